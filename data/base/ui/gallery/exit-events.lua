-- ui/gallery/exit-events.lua

function OnLoad()
end

function OnClick(name)
    if name == "Quit" then
        VelqoShutdown ();
    else
        PopScreen ();
    end
end

function OnBackAction(source)
    PopScreen ();
end
