// string concatenation with other types
print("a" + 1)
print(1 + "a")
print("x" + 1.5)
print("n:" + null)
print("b:" + true)
local s = "start"
s += "-end"
print(s)
print("abc" < "abd")
print("b" > "abc")
