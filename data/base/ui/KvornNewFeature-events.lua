-- ui/KvornNewFeature-events.lua: the screen animates itself; "Hit" (the icon landing) needs nothing
-- more here.

function OnLoad()
end

