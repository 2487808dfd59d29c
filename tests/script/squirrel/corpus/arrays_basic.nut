// array construction, indexing, errors and the array() function
local a = [1, "two", 3.0, null, [5]]
print(a.len())
print(a[1])
print(a[4][0])
a[0] = 100
print(a[0])
try { print(a[10]) } catch (e) { print(e) }
local b = array(3, 0)
print(b[2])
local c = array(2)
print(c[0])
print([].len())
