// break, continue and switch jumps out of try blocks leave no stale handlers behind
local out = []
for (local i = 0; i < 5; i++) {
  try {
    if (i == 1) continue
    if (i == 3) break
    out.append(i)
  } catch (e) { out.append("x") }
}
print(out.len() + " " + out[0] + " " + out[1])
try { throw "after loop" } catch (e) { print(e) }
function nested() {
  foreach (v in [1, 2, 3]) {
    try {
      try { if (v == 2) throw "inner" } catch (e) { if (v == 2) break }
    } catch (e2) { print("never") }
  }
  throw "outer still caught"
}
try { nested() } catch (e) { print(e) }
local s = 0
switch (1) { case 1: try { s = 1; break } catch (e) {} ; s = 2 }
print(s)
try { throw "ok" } catch (e) { print("last " + e) }
