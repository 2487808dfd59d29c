-- ui/gameplay_options-events.lua: the screen's own code handles its components; "Close" leaves.

function OnLoad()
end

function OnClick(name)
    if name == "Close" then
        PopScreen ();
    end
end
