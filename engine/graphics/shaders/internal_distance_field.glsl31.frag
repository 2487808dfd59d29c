#version 140
in vec2 _vary_texture_coordinate;
in vec4 _vary_color;
uniform vec4 _constf_smoothing;
uniform sampler2D _tex_diffuse;
out vec4 _out_color;
void main()
{
	vec4 texel = texture(_tex_diffuse, _vary_texture_coordinate);
	texel.a = smoothstep(0.5 - _constf_smoothing.x, 0.5 + _constf_smoothing.x, texel.a);
	_out_color = _vary_color * texel;
}
