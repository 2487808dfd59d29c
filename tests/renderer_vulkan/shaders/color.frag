#version 450
// The vertex colour.
layout(location = 0) in vec4 _vary_color;
layout(location = 1) in vec2 _vary_texture_coordinate;
layout(location = 0) out vec4 _out_color;

void main() { _out_color = _vary_color; }
