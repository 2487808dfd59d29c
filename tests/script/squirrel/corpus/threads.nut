// threads: newthread, call, suspend, wakeup, getstatus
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
