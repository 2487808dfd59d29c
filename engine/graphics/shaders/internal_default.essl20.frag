#version 100
#ifdef GL_FRAGMENT_PRECISION_HIGH
precision highp float;
#else
precision mediump float;
#endif
varying vec4 _vary_color;
varying vec2 _vary_texture_coordinate;
uniform sampler2D _tex_diffuse;
void main()
{
	gl_FragColor = _vary_color * texture2D(_tex_diffuse, _vary_texture_coordinate);
}
