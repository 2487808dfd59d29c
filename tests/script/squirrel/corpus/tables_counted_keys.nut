// tables filled with counted integer keys: lookups, deletes inside and at the end of the run,
// keys of other types beside them, iteration in insertion order, delete while iterating, clone
local t = {}
for (local i = 0; i < 10; i++) t[i] <- i * i
print(t.len() + " " + t[0] + " " + t[9] + " " + (10 in t) + " " + (9 in t))
delete t[9]
delete t[4]
print(t.len() + " " + (4 in t) + " " + (9 in t) + " " + t[5] + " " + t[8])
t[4] <- "back"
t[10] <- 100
t["s"] <- "str"
t[1.0] <- "float one"
t[-1] <- "minus"
local keys = ""
foreach (k, v in t) keys += k + ":" + v + " "
print(keys)
print(t[1] + " | " + t[1.0] + " | " + t[4])
local c = clone t
c[0] = "changed"
print(c[0] + " " + t[0] + " " + c.len())
local u = {}
for (local i = 0; i < 100; i++) u[i] <- i
foreach (k, v in u) if (k % 2 == 0) delete u[k]
local sum = 0
foreach (k, v in u) sum += v
print(u.len() + " " + sum + " " + (50 in u) + " " + u[51])
local w = {}
w[2] <- "two"; w[0] <- "zero"; w[1] <- "one"
print(w[0] + w[1] + w[2] + " " + w.len())
local big = {}
for (local i = 0; i < 5000; i++) big[i] <- i
for (local i = 4999; i >= 2500; i--) delete big[i]
for (local i = 2500; i < 6000; i++) big[i] <- -i
print(big.len() + " " + big[2499] + " " + big[2500] + " " + big[5999])
big.clear()
big[0] <- "again"
print(big.len() + " " + big[0])
