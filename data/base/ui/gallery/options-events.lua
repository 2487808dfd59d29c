-- ui/gallery/options-events.lua

function OnLoad()
end

function OnClick(name)
    if name == "Back" then
        PopScreen ();
    elseif name == "MusicVolume" then
        Print (string.format ("Gallery: music %.2f", GetProperty ("MusicVolume:slider.value")));
    elseif name == "Windowed" then
        Print ("Gallery: windowed " .. GetProperty ("Windowed:checkbox.value"));
    end
end

-- ESCAPE or a pad's B goes back to the menu.
function OnBackAction(source)
    PopScreen ();
end
