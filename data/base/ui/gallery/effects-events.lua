-- ui/gallery/effects-events.lua

function OnLoad()
end

-- ESCAPE or a pad's B goes back to the menu.
function OnBackAction(source)
    PopScreen ();
end
