// default parameters and variable arguments
function greet(name, greeting = "hello", mark = "!") { return greeting + " " + name + mark }
print(greet("bob"))
print(greet("bob", "hi"))
print(greet("bob", "hi", "?"))
function sum(...) {
  local s = 0
  foreach (v in vargv) s += v
  return s
}
print(sum())
print(sum(1, 2, 3))
function first(a, ...) { return a + " and " + vargv.len() + " more" }
print(first("x", 1, 2))
