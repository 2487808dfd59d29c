-- ui/controls-events.lua: the screen's own code takes the bindings and options; "Back" leaves.

function OnLoad()
end

function OnClick(name)
    if name == "Back" then
        PopScreen ();
    end
end
