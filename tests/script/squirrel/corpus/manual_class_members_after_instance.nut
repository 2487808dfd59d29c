// methods and static members may be added or replaced with <- after an instance exists, and the
// instance sees them; assigning a class member with = is an error that changes nothing
class C { function m() { return "old" } }
local c = C()
C.m <- function() { return "new" }
print(c.m())
C.added <- function() { return "added " + m() }
print(c.added())
function C::later() { return "later" }
print(c.later())
try { C.field <- 1 } catch (e) { print(e) }
class S { static count = 0; x = 1; function get() { return x } }
try { S.count++ } catch (e) { print(e) }
print(S.count)
try { S.x = 7 } catch (e) { print(e) }
print(S.x)
try { S.get = null } catch (e) { print(e) }
print(S().get())
try { S().count = 5 } catch (e) { print(e) }
print(S.count)
