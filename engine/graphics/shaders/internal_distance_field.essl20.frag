#version 100
#ifdef GL_FRAGMENT_PRECISION_HIGH
precision highp float;
#else
precision mediump float;
#endif
varying vec2 _vary_texture_coordinate;
varying vec4 _vary_color;
uniform vec4 _constf_smoothing;
uniform sampler2D _tex_diffuse;
void main()
{
	vec4 texel = texture2D(_tex_diffuse, _vary_texture_coordinate);
	texel.a = smoothstep(0.5 - _constf_smoothing.x, 0.5 + _constf_smoothing.x, texel.a);
	gl_FragColor = _vary_color * texel;
}
