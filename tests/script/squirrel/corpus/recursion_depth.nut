// deep but finite recursion works; the depth bound turns runaway recursion into an error
function depth(n) { return n == 0 ? 0 : 1 + depth(n - 1) }
print(depth(10000))
function sumList(a, i) { if (i >= a.len()) return 0; return a[i] + sumList(a, i + 1) }
local big = array(5000, 1)
print(sumList(big, 0))
try { depth(1000000) } catch (e) { print(e) }
print(depth(3))
