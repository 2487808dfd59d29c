// call, pcall, acall, bindenv and this
function show(a, b) { return this.tag + a + b }
local env = { tag = "env:" }
print(show.call(env, 1, 2))
print(show.pcall(env, 3, 4))
print(show.acall([env, 5, 6]))
local bound = show.bindenv({ tag = "bound:" })
print(bound(7, 8))
local obj = { tag = "obj:", m = show }
print(obj.m(9, 0))
local infos = show.getinfos()
print(infos.parameters.len() + " " + infos.name)
local nat = print.getinfos()
print(nat.native)
