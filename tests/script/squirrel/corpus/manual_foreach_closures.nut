// closures made in a foreach body capture the loop's variables once per loop, not per round
local fs = []
foreach (v in [10, 20, 30]) fs.append(function() { return v })
foreach (f in fs) print(f())
local ks = []
foreach (k, v in { only = 1 }) ks.append(@() k + "=" + v)
print(ks[0]())
local inner = []
foreach (v in [1, 2, 3]) { local copy = v; inner.append(@() copy) }
print(inner[0]() + " " + inner[2]())
local early = []
foreach (i, v in ["a", "b", "c"]) { early.append(@() i + v); if (i == 1) break }
print(early[0]() + " " + early[1]())
