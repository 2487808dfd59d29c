// a repeated group that can match nothing repeats like any other: a repeat stops when an
// iteration consumes no input; captures report the last iteration, -1 for a group not taking part
foreach (p in ["(a*)*b", "(a?)*b", "(a*)+b", "(a*)*", "(b*)*a", "(x|)*y"]) {
  local r = regexp(p)
  local m = r.search("aab")
  local line = p + " match=" + r.match("aab")
  if (m) line += " search=" + m.begin + "-" + m.end
  local caps = r.capture("aab")
  if (caps) foreach (c in caps) line += " [" + c.begin + "," + c.end + "]"
  print(line)
}
print(regexp("(a*)*b").match("aaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaab"))
print(regexp("(z)?a").capture("a")[1].begin)
