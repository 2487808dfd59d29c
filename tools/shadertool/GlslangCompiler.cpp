/*
 * Compiles the GLSL text of one shader stage to SPIR-V bytes with glslang. A request is first
 * checked for target, level and stage; then the version line is put in front of the text, which is
 * parsed, linked as a program of one shader and translated to words. Each step that fails puts its
 * text in the result's message and returns false, so the code bytes are added only at the very
 * end. Ray tracing stages take newer language and target versions than vertex and pixel stages.
 */
#include "GlslangCompiler.h"

#include <glslang/Public/ResourceLimits.h>
#include <glslang/Public/ShaderLang.h>
#include <glslang/SPIRV/GlslangToSpv.h>

#include <string>
#include <vector>

#include "shadertool/driver/ShaderTargets.h"
#include "shadertool/translators/Translators.h"

namespace ShaderTool {

namespace {

// On an unknown stage this returns false and leaves the output unset, so the caller must test the
// result before using it.
bool StageLanguage(int32_t stage, EShLanguage* language) {
    switch (stage) {
        case STAGE_VERTEX:
            *language = EShLangVertex;
            return true;
        case STAGE_PIXEL:
            *language = EShLangFragment;
            return true;
        case STAGE_RCHIT:
            *language = EShLangClosestHit;
            return true;
        case STAGE_RGEN:
            *language = EShLangRayGen;
            return true;
        case STAGE_RMISS:
            *language = EShLangMiss;
            return true;
        default:
            return false;
    }
}

}  // namespace

// glslang keeps process-wide tables: one initialisation per compiler object is counted.
GlslangCompiler::GlslangCompiler() { glslang::InitializeProcess(); }

// Balances the constructor's call; glslang's tables are released when the last counted user is
// gone.
GlslangCompiler::~GlslangCompiler() { glslang::FinalizeProcess(); }

bool GlslangCompiler::Compile(uint32_t targetBit, uint32_t levelBit, int32_t stage, const char* text, uint32_t options,
                              CompileResult* result) {
    (void)options;
    // Level 0 means no particular level and passes. The message names the level if one was given,
    // otherwise the target.
    if (targetBit != TARGET_SPIRV || (levelBit != 0 && levelBit != LEVEL_SPIRV_DEFAULT)) {
        const char* level = levelBit ? LevelName(levelBit) : TargetName(targetBit);
        result->message.Format("level '%s' is not supported here.", level ? level : "");
        return false;
    }
    EShLanguage language;
    if (!StageLanguage(stage, &language)) {
        result->message.Format("stage %d is not supported here.", (int)stage);
        return false;
    }
    bool rayTracing = IsRayTracingStage(stage);
    // The shader keeps pointers to its strings, not copies, so this string must outlive the parse.
    // Null text counts as empty.
    std::string source = std::string(TargetVersionPrefix(targetBit, stage)) + (text ? text : "");
    const char* strings[] = {source.c_str()};
    glslang::TShader shader(language);
    shader.setStrings(strings, 1);
    shader.setEnvInput(glslang::EShSourceGlsl, language, glslang::EShClientVulkan, 100);
    // SPIR-V ray tracing needs at least SPIR-V 1.4, which is core from Vulkan 1.2 on; the other
    // stages stay at 1.0 so that any Vulkan device can load them.
    shader.setEnvClient(glslang::EShClientVulkan,
                        rayTracing ? glslang::EShTargetVulkan_1_2 : glslang::EShTargetVulkan_1_0);
    shader.setEnvTarget(glslang::EShTargetSpv, rayTracing ? glslang::EShTargetSpv_1_4 : glslang::EShTargetSpv_1_0);
    EShMessages messages = (EShMessages)(EShMsgSpvRules | EShMsgVulkanRules);
    // The number is the version for text without a #version line; the false lets such a line in
    // the text win.
    if (!shader.parse(GetDefaultResources(), rayTracing ? 460 : 450, false, messages)) {
        result->message.Set(shader.getInfoLog());
        return false;
    }
    glslang::TProgram program;
    program.addShader(&shader);
    // Linking is needed even for one stage, as the program's intermediate tree exists only
    // afterwards.
    if (!program.link(messages)) {
        result->message.Set(program.getInfoLog());
        return false;
    }
    std::vector<unsigned int> words;
    spv::SpvBuildLogger logger;
    glslang::SpvOptions spvOptions;
    spvOptions.validate = true;
    glslang::GlslangToSpv(*program.getIntermediate(language), words, &logger, &spvOptions);
    std::string spvMessages = logger.getAllMessages();
    if (words.empty()) {
        result->message.Set(spvMessages.empty() ? "no SPIR-V was generated." : spvMessages.c_str());
        return false;
    }
    const uint8_t* bytes = (const uint8_t*)words.data();
    // Bytes go out in the machine's own order: on a little-endian one the leading word 0x07230203
    // is stored as 03 02 23 07.
    for (size_t i = 0; i < words.size() * sizeof(unsigned int); ++i) result->code.Add(bytes[i]);
    return true;
}

}  // namespace ShaderTool
