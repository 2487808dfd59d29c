// assorted syntax: local function recursion, newline-separated table slots, nested class names,
// __FILE__ and __LINE__, comments of every kind
local function rec(n) { return n == 0 ? 0 : 1 + rec(n - 1) }
print(rec(5))
local tbl = {
  a = 1
  b = 2 /* block comment */
  c = [1, 2
       3]   # hash comment
}
print(tbl.b + tbl.c.len())
class Outer {}
class Outer.Inner { v = 3 }
print(Outer.Inner().v)
print(__FILE__ + " " + __LINE__)
local t2 = {}
t2[1.5] <- "f"
t2[true] <- "b"
print(t2[1.5] + t2[true])
try { t2[null] <- 1 } catch (e) { print(e) }
local cls = class { z = 9; function get() { return z } }
print(cls().get())
local obj = { name = "x", function hello() { return "hi " + name } }
print(obj.hello())
print([1, [2, [3]]][1][1][0])
local a = 1; local b = 2; print(a + b);
