-- ui/fw/loading-events.lua: the loading screen's work is its own code.

function OnLoad()
end
