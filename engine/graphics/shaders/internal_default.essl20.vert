#version 100
attribute vec3 _in_position;
attribute vec4 _in_color;
attribute vec2 _in_texture_coordinate;
uniform mat4 _constv_world_view_proj;
varying vec4 _vary_color;
varying vec2 _vary_texture_coordinate;
void main()
{
	gl_Position = vec4(_in_position, 1.0) * _constv_world_view_proj;
	_vary_color = _in_color;
	_vary_texture_coordinate = _in_texture_coordinate;
}
