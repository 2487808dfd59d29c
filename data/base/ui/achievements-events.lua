-- ui/achievements-events.lua: the items and the backdrop are handled by the screen itself.

function OnLoad()
end
