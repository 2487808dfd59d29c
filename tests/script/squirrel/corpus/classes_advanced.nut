// virtual dispatch, static functions, iteration over instances, defaults in constructors, _tostring
class Base2 { function who() { return "base" } function call() { return who() } }
class Der2 extends Base2 { function who() { return "derived" } }
print(Der2().call())
class P { static function make() { return P() } x = 1 }
print(P.make().x)
local inst = P()
foreach (k, v in inst) print(k + "=" + typeof v)
class WithCtorArgs { a = null; b = null; constructor(x, y = 5) { a = x; b = y } }
local w = WithCtorArgs(1)
print(w.a + w.b)
try { WithCtorArgs() } catch (e) { print(e) }
class Cnt { static instances = [] ; constructor() { instances.append(this) } }
Cnt(); Cnt()
print(Cnt.instances.len())
class M { function _get(idx) { return idx * 2 } }
print(M()[21])
local c = clone M()
print(typeof c)
local base3 = class { v = 1 }
local der3 = class extends base3 { w = 2 }
local d3 = der3()
print(d3.v + d3.w)
print(der3.getbase() == base3)
print(d3 instanceof base3)
class Ab { x = 0; function setx(v) { this.x = v; return this } }
print(Ab().setx(4).setx(5).x)
class Geo { function area() { return 0 } function _tostring() { return "Geo with area " + area() } }
class Sq extends Geo { s = 0; constructor(n) { s = n } function area() { return s * s } }
print(Sq(3))
print("" + Sq(2))
