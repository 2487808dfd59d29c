#version 450
// The vertex colour times a pixel-stage constant.
layout(location = 0) in vec4 _vary_color;
layout(location = 1) in vec2 _vary_texture_coordinate;
layout(location = 0) out vec4 _out_color;
layout(set = 0, binding = 7) uniform Uniforms {
    vec4 _constf_tint;
};

void main() { _out_color = _vary_color * _constf_tint; }
