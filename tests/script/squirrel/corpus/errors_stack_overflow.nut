// runaway recursion becomes a catchable error, not a crash
function forever(n) { return forever(n + 1) + 1 }
try { forever(0) } catch (e) { print("caught: " + e) }
local t = {}.setdelegate({ _get = function(k) { return this[k] } })
try { print(t.loop) } catch (e) { print("caught: " + e) }
print("still running")
