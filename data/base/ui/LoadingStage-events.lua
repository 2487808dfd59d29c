-- ui/LoadingStage-events.lua: the stage loading screen is driven by its own code.

function OnLoad()
end
