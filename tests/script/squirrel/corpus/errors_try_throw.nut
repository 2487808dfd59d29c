// throw of any value, nested try, rethrow, and errors raised by the machine
try { throw { code = 42 } } catch (e) { print("table code " + e.code) }
try { throw 3.5 } catch (e) { print("float " + e) }
try { throw null } catch (e) { print("null " + e) }
try {
  try { throw "inner" } catch (e) { throw e + " rethrown" }
} catch (e) { print(e) }
function deep(n) { if (n == 0) throw "bottom"; return deep(n - 1) }
try { deep(10) } catch (e) { print("from deep: " + e) }
local after = 0
for (local i = 0; i < 3; i++) {
  try { if (i == 1) throw "skip"; after++ } catch (e) { print("caught " + e) }
}
print(after)
function loopy() {
  while (true) { try { return "returned from try" } catch (e) {} }
}
print(loopy())
try { local q = {}; q.x.y = 1 } catch (e) { print(e) }
