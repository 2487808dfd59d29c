-- The transition's screen events: the native screen does the work.
function OnLoad()
end

function OnEnter()
end

function OnLeave()
end
