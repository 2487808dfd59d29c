#include "shadertool/translators/Translators.h"

#include "shadertool/driver/ShaderTargets.h"
#include "shadertool/translators/GLSLTranslator.h"
#include "shadertool/translators/SPIRVTranslator.h"

namespace ShaderTool {

Translator* CreateTranslator(uint32_t targetBit, CompilerLog* log) {
    switch (targetBit) {
        case TARGET_ESSL20:
            return new ESSL20Translator(log);
        case TARGET_ESSL30:
            return new ESSL30Translator(log);
        case TARGET_GLSL31:
            return new GLSLTranslator(log);
        case TARGET_SPIRV:
            return new SPIRVTranslator(log);
        default:
            return nullptr;
    }
}

}  // namespace ShaderTool
