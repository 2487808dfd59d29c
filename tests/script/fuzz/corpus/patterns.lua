local s = string.rep("ab", 50)
print = print or function() end
local r = {string.find(s, "(a)(b)%1", 3)}
r[#r + 1] = string.gsub(s, "%f[a](%w-)b", "%1%%")
for k, v in string.gmatch("k=v, x=y", "(%w+)=(%w+)") do r[#r + 1] = k .. v end
pcall(string.match, s, string.rep("a?", 1000))
xpcall(function() while true do end end, function(m) return m end)
