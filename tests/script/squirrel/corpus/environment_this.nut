// names that are not locals resolve through this, then the root table; calls pass this along
counter <- 0
function bump() { counter++; return counter }
class Widget {
  label = "w"
  function update() { bump(); label = "updated"; return label + counter }
}
print(Widget().update())
function whoIsThis() { return this == getroottable() }
print(whoIsThis())
local env = { counter = 100, function run() { return counter } }
print(env.run())
local bound = bump.bindenv({ counter = 5 })
print(bound())
print(counter)
function rootIsThis() { return this == getroottable() }
local holder = { function viaRoot() { return ::rootIsThis() }, function plain() { return rootIsThis() } }
print(holder.viaRoot() + " " + holder.plain())
