-- ui/KvornRating-events.lua: the screen's buttons are handled by the screen itself.

function OnLoad()
end
