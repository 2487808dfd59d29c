-- ui/fw/cloud-update-required-events.lua: the screen's own code handles the buttons.

function OnLoad()
end
