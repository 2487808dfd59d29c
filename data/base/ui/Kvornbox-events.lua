-- ui/Kvornbox-events.lua: the track checkboxes and "Back" are handled by the screen itself.

function OnLoad()
end
