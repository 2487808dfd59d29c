// cycles are collected: a ring of tables and a self-referencing closure
for (local i = 0; i < 2000; i++) {
  local a = {}, b = {}
  a.other <- b
  b.other <- a
  local f = null
  f = function() { return f }
}
local before = collectgarbage()
print(before >= 0)
local keep = { self = null }
keep.self = keep
local wk = keep.weakref()
keep = null
collectgarbage()
print(wk.ref())
