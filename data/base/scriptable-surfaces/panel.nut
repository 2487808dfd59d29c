// A wall panel that glows on and off: the key value "period" (seconds, default 2) sets its beat,
// "label" the text a stage script may read back.
period <- 2.0;
label <- "";
clock <- 0.0;
lit <- false;

function OnKeyValue(name, value) {
    if (name == "period") {
        local seconds = value.tofloat();
        if (seconds > 0.1) period = seconds;
    } else if (name == "label") {
        label = value;
    }
}

function OnUpdate(seconds) {
    clock += seconds;
    if (clock >= period) {
        clock -= period;
        lit = !lit;
    }
}

function OnGetVisualBoundingSphereRadius() {
    return 30.0;
}
