// error texts a script or a log reader may match
try { 1 < "a" } catch (e) { print(e) }
try { "b" > 2.5 } catch (e) { print(e) }
try { sqrt("a") } catch (e) { print(e) }
try { "abc".slice(5, 2) } catch (e) { print(e) }
try { [1, 2].slice(2, 1) } catch (e) { print(e) }
try { "abc".slice(1, 9) } catch (e) { print(e) }
