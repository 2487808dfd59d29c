// return f(...) replaces the running frame: tail recursion and state machines run in constant depth
function countdown(n) { if (n == 0) return "done"; return countdown(n - 1) }
print(countdown(100000))
function isEven(n) { if (n == 0) return true; return isOdd(n - 1) }
function isOdd(n) { if (n == 0) return false; return isEven(n - 1) }
print(isEven(50001))
class Machine {
  steps = 0
  function idle(n) { steps++; if (n == 0) return steps; return walk(n - 1) }
  function walk(n) { steps++; return idle(n) }
}
print(Machine().idle(30000))
function withDefault(a, b = 1) { return a + b }
function callsDefault(x) { return withDefault(x) }
print(callsDefault(41))
function sum(acc, ...) { if (vargv.len() == 0) return acc; return acc + vargv[0] }
function viaVarargs() { return sum(1, 2) }
print(viaVarargs())
function native() { return "abc".toupper() }
print(native())
function inTry() { try { return countdown(5) } catch (e) { return "caught" } }
print(inTry())
function capture(n) { local x = n; local f = @() x; return id(f) }
function id(f) { return f() }
print(capture(7))
