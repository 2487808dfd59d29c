// switch with fall-through, default and string cases
function kind(x) {
  switch (x) {
    case 1: return "one"
    case 2:
    case 3: return "two or three"
    case "s": return "string"
    default: return "other"
  }
}
print(kind(1)); print(kind(3)); print(kind("s")); print(kind(9))
local log = ""
switch (5) {
  case 5: log += "five "
  case 6: log += "six "; break
  case 7: log += "seven"
}
print(log)
for (local i = 0; i < 3; i++) {
  switch (i) { case 1: continue; default: print("i=" + i) }
}
