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
