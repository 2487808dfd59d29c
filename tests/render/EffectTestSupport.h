#pragma once
// Shader effect tests: the graphics front end running on the recording renderer, with shaders
// made by hand (their constant tables and texture slots as a test declares them) standing for
// the Shader XML files the test writes under shaders/ (for their user parameters and inputs).
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "RecordingRenderer.h"
#include "RenderTestSupport.h"
#include "core/vq_api.h"
#include "graphics/GraphicsTypes.h"
#include "render/ShaderEffect.h"

// One constant of a hand-made shader: stage 1 vertex, 2 pixel; matrices take 64 bytes an element.
struct TestConstant {
    int stage;
    std::string name;
    int count;
    bool matrix;
};

class EffectTest : public RenderFiles {
protected:
    void SetUp() override;
    void TearDown() override;

    // Writes shaders/<file> with the user parameters and vertex inputs, and makes its shader with
    // the constants and texture slot names.
    vq_shader_t* AddShader(const std::string& file, const std::vector<TestConstant>& constants,
                           const std::vector<std::string>& textures = {}, const std::string& user = "",
                           const std::string& inputs = "");
    // A file without a shader of its own (the graphics service gives none).
    void AddFileOnly(const std::string& file);
    // Value bytes of a constant as the shader holds them (after the effect's uploads).
    const float* Value(vq_shader_t* shader, int stage, const std::string& name);
    // A loaded bitmap of w x h with a recording texture.
    vq_bitmap_t* MakeBitmap(int32_t width, int32_t height);
    std::vector<std::string> Calls(const std::string& prefix);

    vqtest::RecordingRenderer* renderer_ = nullptr;
    vq_graphics_api_t table_ = {};
    vq_api_t api_ = {};
    vq_api_t* previous_ = nullptr;

private:
    std::vector<std::shared_ptr<struct EffectTestHandMade>> shaders_;
    std::vector<vq_bitmap_t*> bitmaps_;
    std::vector<std::string> files_;
};
