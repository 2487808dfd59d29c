-- ui/gallery/options-events.lua

function OnLoad()
end

function OnClick(name)
    if name == "Back" then
        PopScreen ();
    end
end
