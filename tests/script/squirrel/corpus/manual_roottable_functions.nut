// a function keeps the root table it was made with after setroottable; functions print as
// "(function : 0x...)"
greeting <- "from the first root"
function Greet() { return greeting }
local first = getroottable()
local other = { greeting = "from the other root", print = print }
local old = setroottable(other)
print(old == first)
print(Greet())
::print(::greeting)
print(compilestring("return ::greeting")())
setroottable(first)
local fn = regexp(@"^\(function : 0x[0-9a-f]+\)$")
print(fn.match("" + Greet))
print(fn.match(print.tostring()))
print(fn.match((@() 1).tostring()))
