-- ui/credits-events.lua: the scrolling and the way out are the screen's own.

function OnLoad()
end
