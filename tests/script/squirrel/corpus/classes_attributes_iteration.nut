// iterating a class's members and reading their attributes
class Foo </ test = "class level attribute" /> {
  </ test = "method attribute" />
  function PrintTesty() { print("testy") }
  </ flippy = 10, second = [1, 2, 3] />
  TestVar = null
}
foreach (member, val in Foo) {
  print(member)
  local attr
  if ((attr = Foo.getattributes(member)) != null) {
    foreach (i, v in attr) print("\t" + i + " = " + typeof v)
  }
}
local classattr = Foo.getattributes(null)
print(classattr.test)
