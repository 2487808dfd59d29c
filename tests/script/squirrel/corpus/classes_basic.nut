// classes: fields, constructor, methods, instances, typeof and instanceof
class Point {
  x = 0
  y = 0
  constructor(px, py) { x = px; y = py }
  function len2() { return x * x + y * y }
  function _tostring() { return "(" + x + "," + y + ")" }
}
local p = Point(3, 4)
print(p.len2())
print(p.x + " " + p.y)
print(p.tostring())
print(typeof p)
print(p instanceof Point)
local q = Point(1, 1)
q.x = 5
print(q.x + " " + p.x)
try { q.z <- 1 } catch (e) { print(e) }
try { q.nothere = 1 } catch (e) { print(e) }
print(p.getclass() == Point)
