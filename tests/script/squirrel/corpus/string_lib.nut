// string library
print(format("%d|%5d|%-5d|%05d", 42, 42, 42, 42))
print(format("%x %X %o %c", 255, 255, 8, 65))
print(format("%s and %s", "this", 12))
print(format("%.2f %e %g", 1.005, 12345.678, 0.0001))
print(format("100%%"))
try { format("%d") } catch (e) { print(e) }
print("[" + strip("  both  ") + "][" + lstrip("  left") + "][" + rstrip("right  ") + "]")
local parts = split("a b,c", " ,")
print(parts.len() + " " + parts[2])
print(split("a,,b", ",").len())
print(escape("tab\tquote\"nl\n"))
print(startswith("velqo", "vel") + " " + endswith("velqo", "qo") + " " + startswith("v", "velqo"))
