// weak references do not keep objects alive
function dropped() {
  local t = {}
  local w = t.weakref()
  print(w.ref() == t)
  return w
}
local w = dropped()
collectgarbage()
print(w.ref())
print((5).weakref())
local a = [1]
local wa = a.weakref()
print(typeof wa)
print(wa.ref()[0])
