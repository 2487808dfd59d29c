// ++/-- prefix and postfix on locals, slots and globals; compound assignment
local i = 5
print(i++)
print(i)
print(++i)
print(i--)
print(--i)
local t = { n = 1 }
t.n++
++t.n
print(t.n)
local a = [10]
a[0] += 5
a[0] *= 2
a[0] -= 1
a[0] /= 3
a[0] %= 4
print(a[0])
gcount <- 0
gcount++
gcount += 10
print(gcount)
local f = 1.5
f++
print(f)
local s = "x"
s += 1
print(s)
