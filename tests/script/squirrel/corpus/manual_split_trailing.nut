// split gives no empty piece after the last separator, and nothing for an empty text
print(split(",", ",").len())
print(split("", ",").len())
print(split("a,", ",").len())
local p = split(",a,,b,", ",")
print(p.len() + " [" + p[0] + "][" + p[1] + "][" + p[2] + "][" + p[3] + "]")
print(split("a b", " ").len())
