#version 140
in vec4 _vary_color;
in vec2 _vary_texture_coordinate;
uniform sampler2D _tex_diffuse;
out vec4 _out_color;
void main()
{
	_out_color = _vary_color * texture(_tex_diffuse, _vary_texture_coordinate);
}
