// generators: yield, resume, foreach over a generator, status
function gen(n) {
  for (local i = 1; i <= n; i++) yield i * i
  return "done"
}
local g = gen(3)
print(resume g)
print(g.getstatus())
print(resume g)
print(resume g)
print(resume g)
print(g.getstatus())
try { resume g } catch (e) { print(e) }
foreach (i, v in gen(4)) print(i + ":" + v)
function fibgen() { local a = 0, b = 1; while (true) { yield a; local t = a + b; a = b; b = t } }
local f = fibgen()
local out = []
for (local i = 0; i < 10; i++) out.append(resume f)
print(out.reduce(@(x, y) x + "," + y))
