// The sample yard's puddle: a surface that lies flat and reflects; its size follows its scale.
function OnGetVisualBoundingSphereRadius() {
    return 60.0;
}
