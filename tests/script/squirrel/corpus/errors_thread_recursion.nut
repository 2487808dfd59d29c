// recursion through threads calling threads, or generators resuming generators, ends in
// "stack overflow" like any other runaway recursion, and the caller can catch it
function rec2(n) { local t = newthread(function() { return rec2(n + 1) }); return t.call() }
try { rec2(0) } catch (e) { print("caught: " + e) }
function nest(n) { local g = (function() { yield nest(n + 1) })(); return resume g }
try { nest(0) } catch (e) { print("caught: " + e) }
function wake(n) {
  local t = newthread(function() { suspend(0); return wake(n + 1) })
  t.call()
  return t.wakeup()
}
try { wake(0) } catch (e) { print("caught: " + e) }
print("still running")
