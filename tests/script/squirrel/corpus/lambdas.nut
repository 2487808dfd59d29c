// lambda expressions
local sq = @(x) x * x
print(sq(9))
local arr = [1, 2, 3, 4]
print(arr.map(@(v) v * 10).reduce(@(a, b) a + b))
local k = 3
local addk = @(v) v + k
print(addk(4))
