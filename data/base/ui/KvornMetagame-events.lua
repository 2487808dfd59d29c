-- ui/KvornMetagame-events.lua: the hub's tabs, buttons and map are handled by its own code.

function OnLoad()
end
