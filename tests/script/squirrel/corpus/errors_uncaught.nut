// an uncaught error reaches the error handler and stops the script
print("before")
function fails() { local t = {}; return t.nothing }
fails()
print("never printed")
