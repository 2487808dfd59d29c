#version 450
// Test vertex stage for instanced draws: each instance's world matrix from the constant block,
// then the shared view-projection. Matrices are the engine's (row-major, translation in the
// fourth column, applied to column vectors); resource layout and the final y negation as the
// engine's SPIR-V shaders have them.
layout(location = 0) in vec3 _in_position;
layout(location = 1) in vec4 _in_color;
layout(location = 2) in vec2 _in_texture_coordinate;
layout(location = 0) out vec4 _vary_color;
layout(location = 1) out vec2 _vary_texture_coordinate;
layout(set = 0, binding = VERTEX_CONSTANTS_BINDING, row_major) uniform Uniforms {
    mat4 _constv_view_projection;
    mat4 _constv_world[INSTANCES];
};

void main() {
    vec4 world = _constv_world[gl_InstanceIndex] * vec4(_in_position, 1.0);
    gl_Position = _constv_view_projection * world;
    _vary_color = _in_color;
    _vary_texture_coordinate = _in_texture_coordinate;
    gl_Position.y = -gl_Position.y;
}
