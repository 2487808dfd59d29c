-- ui/MiniGameOptions-events.lua: the screen's own code handles its buttons.

function OnLoad()
end
