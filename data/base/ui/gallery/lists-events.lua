-- ui/gallery/lists-events.lua

local last_selected = nil
local last_value_y = nil

function OnLoad()
    for level = 1, 40 do
        AddListboxLine ("Levels", "Level " .. level);
        if level % 10 == 0 then
            SetListboxLineTextRight ("Levels", "boss");
        end
    end
end

-- Changes of the list's selection and of the map's scroll, as they happen.
function OnUpdate(seconds)
    local selected = GetProperty ("Levels:listbox.selected");
    if selected ~= last_selected then
        last_selected = selected;
        Print ("Gallery: Levels " .. selected);
    end
    local value_y = GetProperty ("Map:touchfield.value_y");
    if value_y ~= last_value_y then
        last_value_y = value_y;
        Print (string.format ("Gallery: Map %.2f", value_y));
    end
end

function OnClick(name)
    Print ("Gallery: clicked " .. name);
    if name == "Name" then
        Print ("Gallery: Name " .. (GetProperty ("Name:editbox.text") or ""));
    elseif name == "Back" then
        PopScreen ();
    end
end

-- ESCAPE or a pad's B goes back to the menu.
function OnBackAction(source)
    PopScreen ();
end
