-- ui/gallery/edit-events.lua

function OnLoad()
end

function OnBackAction(source)
    PopScreen ();
end
