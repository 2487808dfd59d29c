-- ui/editor/DisplayOptions-events.lua: the screen's own code handles its components.

function OnLoad()
end
