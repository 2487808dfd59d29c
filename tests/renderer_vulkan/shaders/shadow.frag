#version 450
// Texture 0 plain, texture 1 a depth texture read through a comparison sampler.
layout(location = 0) in vec4 _vary_color;
layout(location = 1) in vec2 _vary_texture_coordinate;
layout(location = 0) out vec4 _out_color;
layout(set = 1, binding = 0) uniform sampler _smp_diffuse;
layout(set = 1, binding = 1) uniform samplerShadow _smp_shadow;
layout(set = 2, binding = 0) uniform texture2D _tex_diffuse;
layout(set = 2, binding = 1) uniform texture2D _tex_shadow;

void main() {
    float lit = texture(sampler2DShadow(_tex_shadow, _smp_shadow), vec3(_vary_texture_coordinate, 0.5));
    _out_color = _vary_color * texture(sampler2D(_tex_diffuse, _smp_diffuse), _vary_texture_coordinate) * lit;
}
