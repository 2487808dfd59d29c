#version 450
// The colour held by the constant buffer bound to slot 0.
layout(location = 0) in vec4 _vary_color;
layout(location = 1) in vec2 _vary_texture_coordinate;
layout(location = 0) out vec4 _out_color;
layout(set = 0, binding = 0) uniform Material {
    vec4 color;
} material;

void main() { _out_color = material.color; }
