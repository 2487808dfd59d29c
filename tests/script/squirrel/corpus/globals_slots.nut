// global slots are created with <- and assigned with =
g <- 10
print(g)
g = 20
print(::g)
::h <- "root"
print(h)
try { undefined_var = 5 } catch (e) { print(e) }
try { print(missing) } catch (e) { print(e) }
function f() { return g + 1 }
print(f())
