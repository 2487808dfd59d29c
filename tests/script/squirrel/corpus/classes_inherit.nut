// inheritance, base calls, overriding and instanceof along the chain
class Animal {
  name = null
  constructor(n) { name = n }
  function speak() { return name + " makes a sound" }
  function kind() { return "animal" }
}
class Dog extends Animal {
  constructor(n) { base.constructor(n + " the dog") }
  function speak() { return base.speak() + ": woof" }
}
local d = Dog("rex")
print(d.speak())
print(d.kind())
print(d instanceof Dog)
print(d instanceof Animal)
print(Dog.getbase() == Animal)
class Base {
  function _inherited(derived) { print("inherited by a new class") }
}
class Derived extends Base {}
print(Derived() instanceof Base)
