// escape sequences and verbatim strings
print("I'm a string")
print("tab:\t|newline follows\nsecond line")
print("quote \" backslash \\ hex \x41")
local v = @"I'm a verbatim string
with ""quotes"" and a \n that stays"
print(v)
print("abc"[1])
print(typeof 'x')
