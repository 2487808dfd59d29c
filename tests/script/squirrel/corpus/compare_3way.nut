// comparison operators and <=>
print(1 < 2)
print(2 <= 2)
print(3 > 4)
print(4 >= 4.0)
print(1 <=> 2)
print(2 <=> 2)
print("b" <=> "a")
print(1 != 1)
print(null == null)
print(null == false)
print([] == [])
local a = []
print(a == a)
