#version 450
// Built-in textured-colour shader, pixel stage: colour times the texture sample.
layout(location = 0) in vec4 _vary_color;
layout(location = 1) in vec2 _vary_texture_coordinate;

layout(set = 1, binding = 0) uniform sampler _smp_diffuse;
layout(set = 2, binding = 0) uniform texture2D _tex_diffuse;

layout(location = 0) out vec4 _out_color;

void main()
{
	_out_color = _vary_color * texture(sampler2D(_tex_diffuse, _smp_diffuse), _vary_texture_coordinate);
}
