#version 450
// Built-in distance-field text shader, pixel stage: the sample's alpha is the distance, turned
// into coverage over 0.5 +- smoothing.x.
layout(location = 0) in vec2 _vary_texture_coordinate;
layout(location = 1) in vec4 _vary_color;

layout(set = 0, binding = 7) uniform Uniforms
{
	vec4 _const_smoothing;
};

layout(set = 1, binding = 0) uniform sampler _smp_diffuse;
layout(set = 2, binding = 0) uniform texture2D _tex_diffuse;

layout(location = 0) out vec4 _out_color;

void main()
{
	vec4 texel = texture(sampler2D(_tex_diffuse, _smp_diffuse), _vary_texture_coordinate);
	texel.a = smoothstep(0.5 - _const_smoothing.x, 0.5 + _const_smoothing.x, texel.a);
	_out_color = _vary_color * texel;
}
