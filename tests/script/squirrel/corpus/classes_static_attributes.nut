// static members, attributes and Foo::bar definitions
class Counter </ version = 2, label = "counter" /> {
  static count = 0
  </ help = "adds one" />
  function inc() { return 1 }
}
print(Counter.count)
print(Counter.getattributes(null).version)
print(Counter.getattributes("inc").help)
function Counter::twice() { return inc() * 2 }
print(Counter().twice())
class Holder {
  items = []
}
local h1 = Holder(), h2 = Holder()
h1.items.append(1)
print(h2.items.len())
Counter.setattributes("inc", { help = "changed" })
print(Counter.getattributes("inc").help)
