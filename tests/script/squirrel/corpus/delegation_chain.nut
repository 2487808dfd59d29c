// delegates chain: lookups walk the chain, raw access does not, writes go to the table itself
local grand = { level = "grand", only = "from grand" }
local parent = { level = "parent" }.setdelegate(grand)
local child = { }.setdelegate(parent)
print(child.level)
print(child.only)
print(child.rawin("level"))
print("only" in child)
child.level <- "child"
print(child.level + " " + parent.level)
try { child.rawget("only") } catch (e) { print("rawget: " + e) }
counts <- { hits = 0 }
local spy = {}.setdelegate({ _get = function(k) { ::counts.hits++; return k.len() } })
print(spy.abc + spy.hello)
print(counts.hits)
