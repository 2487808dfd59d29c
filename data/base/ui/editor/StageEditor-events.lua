-- ui/editor/StageEditor-events.lua: the stage editor's screen answers its components itself.

function OnLoad()
end
