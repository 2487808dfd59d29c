-- ui/KvornSelectEnhancementsGrid-events.lua: everything is handled by the screen itself.

function OnLoad()
end
