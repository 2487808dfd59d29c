-- ui/fw/main-menu-events.lua: the menu's buttons are handled by its own code.

function OnLoad()
end
