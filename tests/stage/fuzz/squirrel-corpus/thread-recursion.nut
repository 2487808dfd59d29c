// Recurses through threads calling threads until the machine refuses: "stack overflow", and the
// stage goes on.
function Recurse(n) {
    local thread = newthread(function() { return Recurse(n + 1); });
    return thread.call();
}

function OnGameStart() {
    print("OnGameStart");
    Recurse(0);
}

updates <- 0;

function OnUpdate(seconds) {
    if (updates++ == 0) print("OnUpdate after the error");
}
