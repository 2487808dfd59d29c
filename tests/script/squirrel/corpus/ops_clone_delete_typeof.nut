// clone, delete, typeof, instanceof, in
local t = { a = [1, 2] }
local c = clone t
c.b <- 3
print(("b" in t) + " " + ("b" in c))
print(c.a == t.a)
local arr = [1, 2, 3]
local arr2 = clone arr
arr2[0] = 9
print(arr[0] + " " + arr2[0])
print(typeof null + " " + typeof 1 + " " + typeof 1.0 + " " + typeof "s" + " " + typeof true)
print(typeof {} + " " + typeof [] + " " + typeof print + " " + typeof function(){})
class C {}
print(typeof C + " " + typeof C())
print(typeof (function(){ yield 1 })())
print(typeof "x".weakref())
print(2 in [0, 1, 2])
print(3 in [0, 1, 2])
local d = { k = "v" }
print(delete d.k)
print(d.len())
print(clone 5)
