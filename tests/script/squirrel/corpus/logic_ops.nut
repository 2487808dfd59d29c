// && and || return operands; ! negates; falsy values are null, 0, 0.0 and false
print(1 && 2)
print(0 && 2)
print(null || "default")
print("x" || "y")
print(!0)
print(!"")
print(!null)
print(!0.0)
print(true ? "yes" : "no")
print(0 ? "yes" : "no")
local n = null
print(n ? 1 : 2)
