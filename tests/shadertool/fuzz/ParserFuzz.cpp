// Preprocesses and parses arbitrary text as one stage of a fixed two-stage description; the
// first byte picks the stage (vertex or pixel) and the description's version. After each
// input the context is cleared and must hold no node and one empty scope.
#include <stddef.h>
#include <stdint.h>
#include <stdlib.h>

#include <string>

#include "core/EngineFlags.h"
#include "core/Log.h"
#include "core/Threading.h"
#include "filesystem/FileSystemService.h"
#include "filesystem/FileSystemSetup.h"
#include "shadertool/driver/CompilerLog.h"
#include "shadertool/driver/ShaderDescription.h"
#include "shadertool/driver/ShaderTargets.h"
#include "shadertool/frontend/ParserContext.h"
#include "shadertool/frontend/Preprocessor.h"

namespace {

// Builds the declarations that the fuzzed code can refer to. Entries are reused after Add, so a
// field that is not set again carries over to the next entry.
void FillDescription(ShaderTool::ShaderDescription* description, bool newer) {
    using namespace ShaderTool;
    description->version = newer ? ShaderXmlVersion(2, 5) : ShaderXmlVersion(2, 2);
    VertexInputEntry input;
    input.id.Set("position");
    input.type = MakeVectorType(BASE_FLOAT, 3);
    description->vertexInputs.Add(input);
    VertexOutputEntry output;
    output.id.Set("position");
    output.type = MakeVectorType(BASE_FLOAT, 4);
    output.used = true;
    output.isPosition = true;
    description->vertexOutputs.Add(output);
    output.id.Set("color");
    // Both flags must be reset here, or "color" would inherit them from "position" and count as a
    // second position output. The four-float type is meant to carry over.
    output.used = false;
    output.isPosition = false;
    description->vertexOutputs.Add(output);
    description->pixelOutputs.Add(nString("color"));
    TextureEntry texture;
    texture.id.Set("diffuse");
    texture.type = MakeTextureType(TEXTURE_KIND_2D);
    texture.stages = 2;
    description->textures.Add(texture);
    ConstantEntry constant;
    constant.id.Set("world");
    constant.type = MakeMatrixType(4);
    description->vertexConstants.entries.Add(constant);
    constant.id.Set("tint");
    constant.type = MakeVectorType(BASE_FLOAT, 4);
    description->pixelConstants.entries.Add(constant);
}

}  // namespace

// libFuzzer calls this once, before the first input.
extern "C" int LLVMFuzzerInitialize(int*, char***) {
    VQI_InitMainThread();
    VQI_CreateEngineMutexes();
    VQI_SetConsoleEnabled(false);
    VQI_SetLoggingEnabled(false);
    // mkdtemp replaces the X characters in place, so this has to be a writable array and not a
    // pointer to a literal. If it fails, root falls back to /tmp.
    char folder[] = "/tmp/vqfuzz-parser-XXXXXX";
    const char* root = mkdtemp(folder) ? folder : "/tmp";
    VQFileSystem::Initialize(root);
    VQFileSystem::SetEarlyStartupDone(true);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    using namespace ShaderTool;
    if (size == 0) return 0;
    // These three live for the whole process, so state that one input leaves behind would reach
    // the next. That is why the cleanup at the end runs for each input.
    static CompilerLog* log = new CompilerLog();
    static Preprocessor* preprocessor = new Preprocessor(log);
    static ParserContext* parser = new ParserContext(log);
    // Bit 0 picks the stage and bit 1 the version: 3 gives a pixel stage at version 2.5, 0 a
    // vertex stage at 2.2.
    uint8_t selector = data[0];
    ShaderDescription description;
    FillDescription(&description, (selector & 2) != 0);
    ShaderSource source;
    source.file.Set("mem://stage.vqsl");
    // A one-byte input gives empty code, which is still preprocessed.
    source.code.Set(std::string(reinterpret_cast<const char*>(data + 1), size - 1).c_str());
    source.stage = (selector & 1) ? STAGE_PIXEL : STAGE_VERTEX;
    nArray<nString> definitions;
    nArray<nString> dependencies;
    log->Clear();
    if (preprocessor->Preprocess(&description, TARGET_SPIRV, &source, definitions, false, &dependencies)) {
        ShaderSource parsed = source;
        parsed.code = preprocessor->Output();
        parser->Parse(&description, &parsed);
    }
    // Runs also after a failed preprocess or parse, so the counts below must hold for a program
    // abandoned halfway.
    parser->ClearProgram();
    if (parser->NodeCount() != 0 || parser->ScopeDepth() != 1 || parser->SymbolCount() != 0) __builtin_trap();
    preprocessor->Reset();
    return 0;
}
