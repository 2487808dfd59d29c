// edge cases kept sound: the integer minimum divided by -1 wraps, modulo by zero is an error,
// abs works on all 64 bits, NaN equals nothing (not even itself), a thread may run a native
local m = -9223372036854775807 - 1
print(m / -1)
print(m % -1)
try { print(1 % 0) } catch (e) { print(e) }
print(abs(-5000000000))
local nan = sqrt(-1.0)
print((nan == nan) + " " + (nan != nan))
local t = newthread(print)
t.call("printed from a thread")
print(t.getstatus())
