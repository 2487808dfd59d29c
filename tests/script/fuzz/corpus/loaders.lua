local f = loadstring(string.dump(function() end)) x = load(function() return nil end) math.randomseed(1) y = math.random(1, 6)
