-- ui/fw/exit-confirmation-events.lua

function OnLoad()
end

function OnClick(name)
    if name == "Yes" then
        VelqoShutdown ();
    else
        PopScreen ();
    end
end

function OnBackAction(source)
    PopScreen ();
end

-- Return answers the selected "Yes" (the keyboard cursor does not click a button it has not
-- moved to).
function OnKeyDown(key)
    if key == "RETURN" then
        VelqoShutdown ();
    end
end
