/*
 * Turns one target bit into the translator that writes the text and the version lines that go in
 * front of it. Both switches are keyed by the same bits, so a new target needs a case in each: a
 * missed one falls to the default without an error.
 */
#include "shadertool/translators/Translators.h"

#include "shadertool/driver/ShaderTargets.h"
#include "shadertool/translators/GLSLTranslator.h"
#include "shadertool/translators/HLSL12Translator.h"
#include "shadertool/translators/HLSLTranslator.h"
#include "shadertool/translators/PSSLTranslator.h"
#include "shadertool/translators/SPIRVTranslator.h"

namespace ShaderTool {

Translator* CreateTranslator(uint32_t targetBit, CompilerLog* log) {
    // glslang numbers the line after "#line N" as N + 1 in GLSL 1.40 only.
    switch (targetBit) {
        case TARGET_ESSL20:
            return new ESSL20Translator(log);
        case TARGET_ESSL30:
            return new ESSL30Translator(log);
        case TARGET_GLSL31:
            return new GLSLTranslator(log);
        case TARGET_HLSL11:
            return new HLSLTranslator(log);
        case TARGET_HLSL12:
            return new HLSL12Translator(log);
        case TARGET_PSSL:
            return new PSSLTranslator(log);
        case TARGET_SPIRV:
            return new SPIRVTranslator(log);
        // A mask of several bits matches no case, so it gives null too.
        default:
            return nullptr;
    }
}

const char* TargetVersionPrefix(uint32_t targetBit, int32_t stage) {
    switch (targetBit) {
        case TARGET_ESSL20:
            return "#version 100\n#line 1\n";
        case TARGET_ESSL30:
            return "#version 300 es\n#line 1\n";
        case TARGET_GLSL31:
            return "#version 140\n#line 0\n";
        case TARGET_SPIRV:
            return IsRayTracingStage(stage) ? "#version 460\n#line 1\n" : "#version 450\n#line 1\n";
        default:
            return "";
    }
}

}  // namespace ShaderTool
