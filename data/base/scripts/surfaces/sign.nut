// A sign on a wall: its text comes from the key value "text"; its size from "size".
text <- "";
size <- 1.0;

function OnLoad() {
    print("sign " + so_self + " loaded");
}

function OnKeyValue(name, value) {
    if (name == "text") text = value;
    else if (name == "size") size = value.tofloat();
}

function OnGetVisualBoundingSphereRadius() {
    return 40.0 * size;
}
