// a weak reference read out of a table, array, class or instance slot is the object it refers to;
// in a local it stays a weak reference; weakref() of a value type is the value itself
local t = {}
local arr = [t.weakref()]
print(typeof arr[0])
print(arr[0] == t)
local holder = { w = t.weakref() }
print(typeof holder.w + " " + typeof holder["w"] + " " + typeof holder.rawget("w"))
class Box { item = null }
local b = Box()
b.item = arr.weakref()
print(typeof b.item)
foreach (v in arr) print("foreach " + typeof v)
print(typeof arr.top() + " " + typeof arr.pop())
local w = t.weakref()
print(typeof w + " " + typeof w.ref())
print((5).weakref() + " " + typeof (5).weakref())
print((2.5).weakref() + " " + typeof (2.5).weakref())
print(true.weakref() + " " + typeof true.weakref())
local gone = [{}.weakref()]
collectgarbage()
print(gone[0])
