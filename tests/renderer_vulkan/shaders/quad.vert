#version 450
// Test vertex stage: position moved by a vertex-stage constant, colour and texture coordinate
// passed on. Resource layout and the final y negation as the engine's SPIR-V shaders have them.
layout(location = 0) in vec3 _in_position;
layout(location = 1) in vec4 _in_color;
layout(location = 2) in vec2 _in_texture_coordinate;
layout(location = 0) out vec4 _vary_color;
layout(location = 1) out vec2 _vary_texture_coordinate;
layout(set = 0, binding = VERTEX_CONSTANTS_BINDING) uniform Uniforms {
    vec4 _constv_offset;
};

void main() {
    gl_Position = vec4(_in_position.xy + _constv_offset.xy, _in_position.z, 1.0);
    _vary_color = _in_color;
    _vary_texture_coordinate = _in_texture_coordinate;
    gl_Position.y = -gl_Position.y;
}
