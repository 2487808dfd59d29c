-- ui/fw/screenshot-gallery-events.lua: the native gallery handles its button and keys; nothing is
-- left to the script.

function OnLoad()
end
