// Recurses 18,000 calls deep and fails there: the report names both ends of the stack, and the
// stage goes on.
function Deep(n) {
    if (n == 18000) throw "deep recursion failed at " + n;
    return Deep(n + 1) + 1;
}

function OnGameStart() {
    print("OnGameStart");
    Deep(0);
}

updates <- 0;

function OnUpdate(seconds) {
    if (updates++ == 0) print("OnUpdate after the error");
}
