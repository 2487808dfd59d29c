-- ui/fw/ostrel-news-events.lua: the screen's own code handles the picture and "Close".

function OnLoad()
end
