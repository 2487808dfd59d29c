// metamethods on class instances
class Vec {
  x = 0
  constructor(a) { x = a }
  function _add(o) { return Vec(x + o.x) }
  function _sub(o) { return Vec(x - o.x) }
  function _mul(o) { return Vec(x * o) }
  function _div(o) { return Vec(x / o) }
  function _modulo(o) { return Vec(x % o) }
  function _unm() { return Vec(-x) }
  function _cmp(o) { return x <=> o.x }
  function _typeof() { return "Vec" }
  function _tostring() { return "Vec(" + x + ")" }
  function _call(self, a) { return x + a }
  function _cloned(orig) { x = orig.x + 1000 }
}
local a = Vec(6), b = Vec(4)
print((a + b).x + " " + (a - b).x + " " + (a * 2).x + " " + (a / 3).x + " " + (a % 4).x + " " + (-a).x)
print(a > b)
print(a < b)
print(a <=> b)
print(typeof a)
print(a.tostring())
print(a(1))
print((clone a).x)
class Bag {
  data = null
  constructor() { data = {} }
  function _get(k) { if (k in data) return data[k]; throw null }
  function _set(k, v) { data[k] <- v }
  function _delslot(k) { delete data[k] }
  function _nexti(prev) {
    local keys = data.keys(); keys.sort()
    if (prev == null) return keys.len() ? keys[0] : null
    local i = keys.find(prev)
    return i + 1 < keys.len() ? keys[i + 1] : null
  }
}
local bag = Bag()
bag.apple = 1
bag.pear = 2
print(bag.apple + bag.pear)
foreach (k, v in bag) print(k + "=" + v)
delete bag.apple
foreach (k, v in bag) print(k + "=" + v)
try { print(bag.missing) } catch (e) { print("missing: " + e) }
