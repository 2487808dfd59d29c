-- ui/editor/EngineSettings-events.lua: the screen's own code handles its components.

function OnLoad()
end
