-- ui/editor/ApplyingMods-events.lua: the screen's own code fills the fields and handles the buttons.

function OnLoad()
end
