// `in` looks at a table's own slots, not its delegates
local proto = { inherited = 1 }
local t = { own = 2 }.setdelegate(proto)
print("own" in t)
print("inherited" in t)
print(t.inherited)
print("inherited" in proto)
class K { m = 1 }
print(("m" in K()) + " " + ("len" in []) + " " + (0 in [5]))
