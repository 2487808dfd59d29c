-- ui/KvornCollectibles-events.lua: the tiles and "Close" are handled by the screen itself.

function OnLoad()
end
