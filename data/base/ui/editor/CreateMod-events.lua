-- ui/editor/CreateMod-events.lua: the screen's own code reads the fields and handles the buttons.

function OnLoad()
end
