-- ui/KvornMissionDetails-events.lua: the difficulty buttons and the preview are handled by its own code.

function OnLoad()
end
