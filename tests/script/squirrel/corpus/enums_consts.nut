// enumerations and constants are resolved when compiling
enum Stuff { first, second, third = 10, fourth }
print(Stuff.first + " " + Stuff.second + " " + Stuff.third + " " + Stuff.fourth)
const PI2 = 6.28
const NAME = "velqo"
const NEG = -3
print(PI2 + " " + NAME + " " + NEG)
print(getconsttable().NAME)
enum Mixed { A = "a", B = 1.5 }
print(Mixed.A + Mixed.B)
function usesConst() { return NEG * 2 }
print(usesConst())
