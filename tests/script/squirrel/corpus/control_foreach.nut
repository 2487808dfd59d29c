// foreach over arrays, tables, strings and with only the value
foreach (i, v in [10, 20, 30]) print(i + "=" + v)
foreach (v in ["a", "b"]) print(v)
local t = { one = 1 }
foreach (k, v in t) print(k + "->" + v)
foreach (i, c in "hi") print(i + ":" + c.tochar())
local sum = 0
foreach (v in [1, 2, 3, 4]) { if (v == 3) continue; sum += v }
print(sum)
