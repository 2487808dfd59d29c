-- ui/announcement-events.lua: "ActionButton" and "Back" are handled by the screen itself.

function OnLoad()
end
