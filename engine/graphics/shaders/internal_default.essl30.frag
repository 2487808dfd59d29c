#version 300 es
precision highp float;
precision lowp sampler3D;
in vec4 _vary_color;
in vec2 _vary_texture_coordinate;
uniform sampler2D _tex_diffuse;
layout(location = 0) out vec4 _out_color;
void main()
{
	_out_color = _vary_color * texture(_tex_diffuse, _vary_texture_coordinate);
}
