-- ui/developer-events.lua: the screen's own code handles every button.

function OnLoad()
end
