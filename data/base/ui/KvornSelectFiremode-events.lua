-- ui/KvornSelectFiremode-events.lua: everything is handled by the screen itself.

function OnLoad()
end
