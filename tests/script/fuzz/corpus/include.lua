LuaInclude("mem://inc.lua") LuaInclude("res://x.lua") LuaInclude("http://127.0.0.1/x")
