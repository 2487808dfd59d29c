// throwing instances and telling errors apart with instanceof
class MyError { msg = null; constructor(m) { msg = m } }
class NotFound extends MyError {}
function find(t, k) { if (!(k in t)) throw NotFound("no " + k); return t[k] }
foreach (k in ["a", "b"]) {
  try {
    print(find({ a = 1 }, k))
  } catch (e) {
    if (e instanceof NotFound) print("not found: " + e.msg)
    else throw e
  }
}
try { throw MyError("plain") } catch (e) { print((e instanceof NotFound) + " " + e.msg) }
local res = []
foreach (v in [1, "x", 3]) {
  try { res.append(v * 2) } catch (e) { res.append("err") }
}
print(res[0] + " " + res[1] + " " + res[2])
