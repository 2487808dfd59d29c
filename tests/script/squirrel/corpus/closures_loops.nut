// closures made in a foreach body share the loop's key and value; block locals are per round
local fs = []
foreach (i, v in ["a", "b", "c"]) fs.append(@() i + v)
foreach (f in fs) print(f())
local ws = []
local n = 0
while (n < 3) { local m = n * 2; ws.append(@() m); n++ }
print(ws[0]() + " " + ws[2]())
function mk() { local x = 0; return [function() { return ++x }, function() { return x }] }
local p = mk(); p[0](); p[0]()
print(p[1]())
function counterGen() {
  local count = 0
  local step = function() { count += 1; return count }
  yield step()
  yield step()
}
foreach (v in counterGen()) print("gen " + v)
