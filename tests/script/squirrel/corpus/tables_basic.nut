// table construction, slot creation, access, deletion, membership and JSON-style keys
local t = { a = 1, ["b"] = 2, "c" : 3, function d() { return 4 } }
print(t.a + t["b"] + t.c + t.d())
t.e <- 5
print(t.e)
print("e" in t)
print(delete t.e)
print("e" in t)
try { t.zz = 1 } catch (e) { print(e) }
try { print(t.zz) } catch (e) { print(e) }
t[1] <- "int key"
print(t[1])
print(t.len())
local n = { x = { y = { z = "deep" } } }
print(n.x.y.z)
