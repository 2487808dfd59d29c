#version 450
// Three pixel outputs: the colour, its inverse and the texture coordinate.
layout(location = 0) in vec4 _vary_color;
layout(location = 1) in vec2 _vary_texture_coordinate;
layout(location = 0) out vec4 _out_color0;
layout(location = 1) out vec4 _out_color1;
layout(location = 2) out vec4 _out_color2;

void main() {
    _out_color0 = _vary_color;
    _out_color1 = vec4(1.0) - _vary_color;
    _out_color2 = vec4(_vary_texture_coordinate, 0.0, 1.0);
}
