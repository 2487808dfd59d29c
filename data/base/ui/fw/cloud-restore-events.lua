-- ui/fw/cloud-restore-events.lua: the screen's own code handles the buttons.

function OnLoad()
end
