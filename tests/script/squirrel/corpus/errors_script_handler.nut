// a script can install its own error handler; it runs inside the failing call and sees the stack
seterrorhandler(function(e) {
  local where = getstackinfos(2)
  print("handled: " + e + " in " + where.func + " at line " + where.line)
})
function broken() {
  local t = []
  return t[3]
}
print(typeof geterrorhandler())
broken()
print("not reached")
