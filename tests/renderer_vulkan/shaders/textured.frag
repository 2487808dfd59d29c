#version 450
// The vertex colour times texture 0.
layout(location = 0) in vec4 _vary_color;
layout(location = 1) in vec2 _vary_texture_coordinate;
layout(location = 0) out vec4 _out_color;
layout(set = 1, binding = 0) uniform sampler _smp_diffuse;
layout(set = 2, binding = 0) uniform texture2D _tex_diffuse;

void main() { _out_color = _vary_color * texture(sampler2D(_tex_diffuse, _smp_diffuse), _vary_texture_coordinate); }
