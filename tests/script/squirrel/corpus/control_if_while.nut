// if/else, while, do-while, break and continue
local i = 0
while (i < 5) {
  i++
  if (i == 2) continue
  if (i == 4) break
  print("while " + i)
}
local j = 0
do {
  print("do " + j)
  j++
} while (j < 2)
if (i > 10) print("big")
else if (i > 3) print("medium")
else print("small")
