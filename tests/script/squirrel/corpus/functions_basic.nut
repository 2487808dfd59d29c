// function declarations, return values and recursion
function add(a, b) { return a + b }
print(add(2, 3))
function fact(n) { if (n <= 1) return 1; return n * fact(n - 1) }
print(fact(20))
function noreturn() {}
print(noreturn())
local f = function(x) { return x * 2 }
print(f(21))
try { add(1) } catch (e) { print(e) }
try { add(1, 2, 3) } catch (e) { print(e) }
