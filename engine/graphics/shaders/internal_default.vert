#version 450
// Built-in textured-colour shader, vertex stage (SPIR-V layout: constants set 0 binding 7).
layout(location = 0) in vec3 _in_position;
layout(location = 1) in vec4 _in_color;
layout(location = 2) in vec2 _in_texture_coordinate;

layout(set = 0, binding = 7) uniform Uniforms
{
	mat4 _const_world_view_proj;
};

layout(location = 0) out vec4 _vary_color;
layout(location = 1) out vec2 _vary_texture_coordinate;

void main()
{
	// Row vector times the engine's row-major matrix read column-major: the engine's M * v.
	gl_Position = vec4(_in_position, 1.0) * _const_world_view_proj;
	_vary_color = _in_color;
	_vary_texture_coordinate = _in_texture_coordinate;
	gl_Position.y = -gl_Position.y;
}
