-- ui/Stage-events.lua: the stage screen's game is driven by its own code.

function OnLoad()
end
