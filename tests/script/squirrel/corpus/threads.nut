// threads: newthread, call, suspend, wakeup, wakeupthrow, getstatus
function coro(a) {
  print("started with " + a)
  local got = suspend("first")
  print("woke with " + got)
  got = suspend("second")
  print("woke again with " + got)
  return "finished"
}
local th = newthread(coro)
print(th.getstatus())
print(th.call(1))
print(th.getstatus())
print(th.wakeup(2))
print(th.wakeup(3))
print(th.getstatus())
try { th.wakeup(4) } catch (e) { print(e) }
local th2 = newthread(function() { [1].map(@(x) suspend(x)) })
try { th2.call() } catch (e) { print(e) }
function producer() { for (local i = 0; i < 3; i++) suspend(i * 10); return null }
local p = newthread(producer)
local v = p.call()
while (v != null) { print("got " + v); v = p.wakeup() }
try { suspend(1) } catch (e) { print(e) }
function guarded() {
  try { suspend("waiting") } catch (e) { print("thread caught " + e); suspend("recovered") }
  return "end"
}
local g = newthread(guarded)
print(g.call())
print(g.wakeupthrow("stop"))
print(g.wakeup())
local h = newthread(function() { suspend(1); return 2 })
h.call()
try { h.wakeupthrow("uncaught in thread") } catch (e) { print("caller got " + e) }
print(h.getstatus())
