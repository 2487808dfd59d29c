// delegates: lookups fall back to the delegate; metamethods live there
local proto = { greet = function() { return "hi from delegate" }, shared = 7 }
local t = {}
t.setdelegate(proto)
print(t.greet())
print(t.shared)
print(t.getdelegate() == proto)
print(t.rawin("shared"))
local vec = { _add = function(o) { return { x = x + o.x } }, _tostring = function() { return "vec(" + x + ")" } }
local a = { x = 1 }.setdelegate(vec)
local b = { x = 2 }.setdelegate(vec)
local c = (a + b).setdelegate(vec)
print(c.tostring())
local dyn = {}.setdelegate({ _get = function(k) { return "got " + k } })
print(dyn.anything)
local tracked = {}.setdelegate({ _newslot = function(k, v) { print("newslot " + k); rawset(k, v) } })
tracked.q <- 1
print(tracked.q)
