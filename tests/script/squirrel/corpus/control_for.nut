// for loops with several expressions
for (local i = 0, j = 10; i < 3; i++, j--) print(i + " " + j)
local n = 0
for (;;) { n++; if (n > 3) break }
print(n)
for (local i = 0; i < 10; i += 3) print(i)
