// the generator loop of the manual: an assignment used as the loop condition
function geny(n) {
  for (local i = 1; i <= n; i += 1) yield i
  return null
}
local gtor = geny(10)
local x
local out = ""
while (x = resume gtor) out += x + " "
print(out)
