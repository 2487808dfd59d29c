// closures capture outer locals by reference
function makeCounter() {
  local count = 0
  return {
    inc = function() { count++; return count },
    get = function() { return count }
  }
}
local c = makeCounter()
c.inc(); c.inc()
print(c.get())
local fns = []
for (local i = 0; i < 3; i++) {
  local j = i
  fns.append(function() { return j })
}
foreach (f in fns) print(f())
local x = 1
local addx = function(y) { return x + y }
x = 10
print(addx(5))
function outer() {
  local a = 1
  function middle() { return function() { return a + 100 } }
  return middle()()
}
print(outer())
