// getstackinfos: function, line and the locals alive at that point
function f(a, b) {
  local c = a + b
  {
    local inner = 1
  }
  local info = getstackinfos(1)
  local names = []
  foreach (k, v in info.locals) if (k != "this") names.append(k + "=" + v)
  names.sort()
  print(info.func + " line " + info.line + ": " + names.reduce(@(x, y) x + " " + y))
}
f(1, 2)
