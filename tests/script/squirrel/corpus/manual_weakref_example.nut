// the weak reference example of the language manual
local t = {}
local a = ["first","second","third"]
//creates a weakref to the array and assigns it to a table slot
t.thearray <- a.weakref();
print(t.thearray[0]);
a = 123;
// our collector traces instead of counting references: the array goes at the next collection
collectgarbage();
::print(typeof(t.thearray))
local t = {}
local weakobj = t.weakref();
::print(typeof(weakobj))
::print(typeof(weakobj.ref()))
