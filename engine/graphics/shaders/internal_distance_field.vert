#version 450
// Built-in distance-field text shader, vertex stage (constants set 0 binding 6: the pixel stage
// has constants of its own in binding 7).
layout(location = 0) in vec3 _in_position;
layout(location = 1) in vec4 _in_color;
layout(location = 2) in vec2 _in_texture_coordinate;

layout(set = 0, binding = 6) uniform Uniforms
{
	mat4 _const_world_view_proj;
};

layout(location = 0) out vec2 _vary_texture_coordinate;
layout(location = 1) out vec4 _vary_color;

void main()
{
	gl_Position = vec4(_in_position, 1.0) * _const_world_view_proj;
	_vary_texture_coordinate = _in_texture_coordinate;
	_vary_color = _in_color;
	gl_Position.y = -gl_Position.y;
}
