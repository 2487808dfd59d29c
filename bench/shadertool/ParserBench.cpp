// Our parser and checker (ParserContext::Parse) against glslang's front end
// (TShader::parse) on the same lit surface stages, ours in the engine's language and
// glslang's in equivalent Vulkan GLSL. Each pair runs side by side; compare the medians.
#include <benchmark/benchmark.h>
#include <glslang/Public/ResourceLimits.h>
#include <glslang/Public/ShaderLang.h>

#include <fstream>
#include <sstream>
#include <string>

#include "shadertool/driver/CompilerLog.h"
#include "shadertool/driver/ShaderDescription.h"
#include "shadertool/driver/ShaderTargets.h"
#include "shadertool/frontend/ParserContext.h"

namespace {

// Parses the same two lit stages with both front ends, where argument 0 picks the vertex stage and
// 1 the pixel stage. Fixtures are read before the timed loops, so file access stays out of the
// results. Our parser also needs the stage's interface, which FillLitDescription builds by hand in
// place of reading a shader XML. Our side reuses one parser for the whole run, while the glslang
// side makes a new TShader in each pass.
std::string ReadParserFixture(const char* name) {
    std::ifstream file(std::string(VQ_PARSER_FIXTURE_DIR) + "/" + name, std::ios::binary);
    std::stringstream text;
    text << file.rdbuf();
    return text.str();
}

void AddConstant(ShaderTool::ConstantList* list, const char* name, const ShaderTool::TypeInfo& type) {
    ShaderTool::ConstantEntry entry;
    entry.id.Set(name);
    entry.type = type;
    list->entries.Add(entry);
}

// The names and sizes here are what the lit fixtures are parsed against, so a fixture that uses a
// new input, texture or constant needs an entry here too.
void FillLitDescription(ShaderTool::ShaderDescription* description) {
    using namespace ShaderTool;
    description->version = ShaderXmlVersion(2, 5);
    const char* inputs[] = {"position", "uv", "normal"};
    // Pairs with the names by index: position has 3 floats, uv 2 and normal 3.
    const int inputSizes[] = {3, 2, 3};
    for (int i = 0; i < 3; ++i) {
        VertexInputEntry input;
        input.id.Set(inputs[i]);
        input.type = MakeVectorType(BASE_FLOAT, inputSizes[i]);
        description->vertexInputs.Add(input);
    }
    const char* outputs[] = {"position", "uv", "normal", "depth"};
    const int outputSizes[] = {4, 2, 3, 1};
    for (int i = 0; i < 4; ++i) {
        VertexOutputEntry output;
        output.id.Set(outputs[i]);
        output.type = MakeVectorType(BASE_FLOAT, outputSizes[i]);
        output.used = true;
        // True for the first output alone, so "position" is marked as the position and uv, normal
        // and depth are not.
        output.isPosition = i == 0;
        description->vertexOutputs.Add(output);
    }
    description->pixelOutputs.Add(nString("color"));
    TextureEntry texture;
    texture.id.Set("diffuse");
    texture.type = MakeTextureType(TEXTURE_KIND_2D);
    texture.stages = 2;
    description->textures.Add(texture);
    AddConstant(&description->vertexConstants, "worldViewProjection", MakeMatrixType(4));
    AddConstant(&description->vertexConstants, "worldView", MakeMatrixType(4));
    AddConstant(&description->pixelConstants, "fogColor", MakeVectorType(BASE_FLOAT, 4));
    AddConstant(&description->pixelConstants, "lightColor", MakeVectorType(BASE_FLOAT, 4));
    AddConstant(&description->pixelConstants, "lightDirection", MakeVectorType(BASE_FLOAT, 4));
}

const char* const kOurStages[] = {"lit.vertex.vqsl", "lit.pixel.vqsl"};
const char* const kGlslStages[] = {"lit.vertex.glsl", "lit.pixel.glsl"};

void BM_Parse_Ours(benchmark::State& state) {
    int index = (int)state.range(0);
    std::string text = ReadParserFixture(kOurStages[index]);
    // Declared before the parser, which is given its address, so the log is destroyed after it.
    ShaderTool::CompilerLog log;
    ShaderTool::ParserContext parser(&log);
    ShaderTool::ShaderDescription description;
    FillLitDescription(&description);
    ShaderTool::ShaderSource source;
    source.file.Set(kOurStages[index]);
    source.code.Set(text.c_str());
    source.stage = index == 0 ? ShaderTool::STAGE_VERTEX : ShaderTool::STAGE_PIXEL;
    for (auto _ : state) {
        // Starts each pass with an empty log, so the text given to SkipWithError comes from the
        // parse that failed.
        log.Clear();
        if (!parser.Parse(&description, &source)) {
            state.SkipWithError(log.text.Get());
            break;
        }
        benchmark::DoNotOptimize(parser.Root());
    }
}

void BM_Parse_Glslang(benchmark::State& state) {
    // The static initialiser runs once in this function, however often the benchmark is called for
    // its arguments and repetitions, and before the first TShader is made.
    static bool initialized = glslang::InitializeProcess();
    (void)initialized;
    int index = (int)state.range(0);
    std::string text = ReadParserFixture(kGlslStages[index]);
    // glslang keeps these pointers and does not copy the text, so text and strings must outlive
    // the shaders that use them.
    const char* strings[] = {text.c_str()};
    EShLanguage stage = index == 0 ? EShLangVertex : EShLangFragment;
    for (auto _ : state) {
        // A TShader holds the result of one parse, so a new one is made in each pass and its setup
        // and destruction are part of the time.
        glslang::TShader shader(stage);
        shader.setStrings(strings, 1);
        shader.setEnvInput(glslang::EShSourceGlsl, stage, glslang::EShClientVulkan, 100);
        shader.setEnvClient(glslang::EShClientVulkan, glslang::EShTargetVulkan_1_0);
        shader.setEnvTarget(glslang::EShTargetSpv, glslang::EShTargetSpv_1_0);
        // 450 is the default version, used where the text has no #version line of its own.
        if (!shader.parse(GetDefaultResources(), 450, false, EShMsgDefault)) {
            state.SkipWithError(shader.getInfoLog());
            break;
        }
        benchmark::DoNotOptimize(shader.getIntermediate());
    }
}

}  // namespace

// With nine repetitions the median is the fifth fastest run, a measured time and not a mean of
// two. The single runs are left out of the report.
BENCHMARK(BM_Parse_Ours)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond)->Repetitions(9)->ReportAggregatesOnly(true);
BENCHMARK(BM_Parse_Glslang)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond)->Repetitions(9)->ReportAggregatesOnly(true);
