-- ui/editor/KeepDisplaySettings-events.lua: the screen's own code handles "Keep" and "Revert".

function OnLoad()
end
