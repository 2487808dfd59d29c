// operator precedence, compound operations on nested slots; statics are read through instances
// but an instance cannot assign them
class A { static count = 0; x = 0; function inc() { x++; count++; return count } }
local a = A(), b = A()
try { a.inc() } catch (e) { print(e) }
print(A.count + " " + a.x + " " + b.count)
class B extends A {}
try { B().inc() } catch (e) { print(e) }
print(A.count + " " + B.count)
local t = { function f() { return base } }
print(t.f())
local s = "héllo"
print(s.len())
print("a\u00e9b".len())
local arr = [1,2,3]
arr[0]++
++arr[1]
print(arr[0] + arr[1])
::gx <- 1
::gx += 4
print(gx)
delete ::gx
print("gx" in getroottable())
local q = [[1, 2], [3, 4]]
q[1][0] += 10
print(q[1][0])
print(typeof typeof 1)
print(-(2 + 3) * 2)
print(!true || false)
print(1 < 2 == true)
print(5 - 3 - 1)
print(2 * 3 % 4)
print(1 + 2 << 1)
print(6 & 3 | 8)
print(1 | 2 ^ 3)
