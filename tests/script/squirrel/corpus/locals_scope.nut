// local variables and block scope
local a = 1
{
  local a = 2
  print(a)
}
print(a)
local x = 1, y = 2, z
print(x + y)
print(z)
if (true) { local inner = 5; print(inner) }
for (local i = 0; i < 2; i++) { local k = i * 10; print(k) }
