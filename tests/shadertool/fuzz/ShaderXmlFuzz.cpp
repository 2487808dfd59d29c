// Feeds arbitrary text to the Shader XML reader, with and without source code, and copies
// the description out as the engine's loader does.
#include <stddef.h>
#include <stdint.h>

#include <string>

#include "core/EngineFlags.h"
#include "core/Log.h"
#include "core/Threading.h"
#include "shadertool/driver/Driver.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    VQI_InitMainThread();
    VQI_CreateEngineMutexes();
    VQI_SetConsoleEnabled(false);
    VQI_SetLoggingEnabled(false);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    // One driver serves all inputs and both passes, so the Reset that ends each pass must come
    // after the last use of its code and description.
    static ShaderTool::Driver* driver = new ShaderTool::Driver();
    std::string text(reinterpret_cast<const char*>(data), size);
    for (int withoutCode = 0; withoutCode < 2; ++withoutCode) {
        // The result is ignored on purpose: a refused text still goes through the copy, the
        // constant block and the translation.
        driver->Reader().ReadText(text.c_str(), withoutCode != 0);
        driver->Log(withoutCode ? "" : "Failed to read the Shader XML");
        ShaderTool::CompiledShader copy(nullptr, driver->Code(), driver->Description());
        ShaderTool::ConstantBlock block;
        // The block is freed only when building it succeeded.
        if (ShaderTool::BuildConstantBlock(&block, copy.description.vertexConstants)) {
            ShaderTool::FreeConstantBlock(&block);
        }
        ShaderTool::TranslateOptions options;
        options.targets = ShaderTool::TARGET_ALL;
        // Goes with the ReadText call above, which has already filled the description that is to
        // be translated.
        options.descriptionRead = true;
        driver->TranslateShaderXml("fuzz.xml", options);
        driver->Reset();
    }
    return 0;
}
