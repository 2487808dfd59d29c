// division by zero and invalid operands raise errors that try/catch sees
try { print(1 / 0) } catch (e) { print("caught: " + e) }
try { print(1 % 0) } catch (e) { print("caught: " + e) }
print(1.0 / 0 > 1e308)
try { local x = [] - 1 } catch (e) { print("caught: " + e) }
try { local y = null + 1 } catch (e) { print("caught: " + e) }
