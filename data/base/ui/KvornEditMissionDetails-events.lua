-- ui/KvornEditMissionDetails-events.lua: the native screen edits and saves the mission's details;
-- nothing is left to the script.

function OnLoad()
end
