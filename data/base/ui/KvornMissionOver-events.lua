-- ui/KvornMissionOver-events.lua: the report and its buttons are handled by its own code.

function OnLoad()
end
