// _newmember intercepts member declaration; classes can gain members before instantiation
class Logged {
  function _newmember(name, value, attrs, isstatic) {
    print("member " + name)
    this.rawnewmember(name, value, attrs, isstatic)
  }
}
class Child extends Logged {
  a = 1
  function f() { return a }
}
print(Child().f())
class Open {}
Open.extra <- 5
print(Open().extra)
local o = Open()
try { Open.late <- 1 } catch (e) { print(e) }
