-- ui/fw/game-pop-menu-events.lua: the pause menu's own code handles its buttons; "Resume"
-- closes it like the back action.

function OnLoad()
end

function OnClick(name)
    if name == "Resume" then
        PopScreen ();
    end
end
