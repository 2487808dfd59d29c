-- ui/gembine-events.lua: the screen's own code plays the game and handles its buttons.

function OnLoad()
end
