-- ui/fw/screen-browser-events.lua: the native screen steps, lists and shows the screens; nothing
-- is left to the script.

function OnLoad()
end
