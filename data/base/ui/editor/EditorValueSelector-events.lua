-- ui/editor/EditorValueSelector-events.lua: the screen's own code answers its components.

function OnLoad()
end
