// base library functions
print(type(1) + " " + type("s") + " " + type(print))
assert(true)
try { assert(false) } catch (e) { print(e) }
try { assert(1 == 2, "custom message") } catch (e) { print(e) }
print(getroottable() == ::getroottable())
local f = compilestring("return 6 * 7")
print(f())
try { compilestring("local = ") } catch (e) { print("compile failed") }
function whoami() { return callee() }
print(whoami() == whoami)
print(collectgarbage() >= 0)
local info = getstackinfos(1)
print(info.line + " " + info.src)
print(_versionnumber_ >= 300)
print(typeof _version_)
local arr = array(2, "z")
print(arr[1])
