// math library
print(sqrt(81))
print(fabs(-2.5))
print(abs(-7))
print(floor(2.7) + " " + ceil(2.1))
print(pow(2, 10))
print(format("%.4f", PI))
print(format("%.3f %.3f %.3f", sin(PI / 2), cos(0), tan(0)))
print(format("%.3f %.3f %.3f", asin(1), acos(1), atan(1)))
print(format("%.3f", atan2(1, 1)))
print(format("%.3f %.3f %.3f", exp(1), log(exp(2)), log10(1000)))
print(RAND_MAX > 0)
srand(7)
local r1 = rand()
srand(7)
print(r1 == rand())
local inRange = true
for (local i = 0; i < 100; i++) { local r = rand(); if (r < 0 || r > RAND_MAX) inRange = false }
print(inRange)
