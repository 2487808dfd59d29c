// Preprocesses, parses and translates arbitrary text as one stage of a fixed description
// for every target with a translator; the first byte picks the stage. A translation must
// succeed or fail with a report, and a failed one must leave nothing for the next stage.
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
#include "shadertool/translators/Translators.h"

namespace {

// Declares at least one entry of each kind that the fuzzed code may name. Entries are reused after
// Add, so later ones inherit whatever is not set again.
void FillDescription(ShaderTool::ShaderDescription* description) {
    using namespace ShaderTool;
    description->version = ShaderXmlVersion(2, 5);
    VertexInputEntry input;
    input.id.Set("position");
    input.type = MakeVectorType(BASE_FLOAT, 4);
    description->vertexInputs.Add(input);
    input.id.Set("bones");
    input.type = MakeVectorType(BASE_UINT, 4);
    // Set after "position" was added, so only "bones" carries this semantic.
    input.semantic = VERTEX_4_BONE_INDICES;
    description->vertexInputs.Add(input);
    VertexOutputEntry output;
    output.id.Set("position");
    output.type = MakeVectorType(BASE_FLOAT, 4);
    output.used = true;
    output.isPosition = true;
    description->vertexOutputs.Add(output);
    output.id.Set("color");
    // Only the position flag is cleared. The used flag stays true, so both outputs count as read
    // and, unlike in a real run, none has to be filtered out before translating.
    output.isPosition = false;
    description->vertexOutputs.Add(output);
    description->pixelOutputs.Add(nString("color"));
    TextureEntry texture;
    texture.id.Set("diffuse");
    texture.type = MakeTextureType(TEXTURE_KIND_2D);
    // Sets the five lowest bits, and "volume" below inherits the same mask.
    texture.stages = 31;
    texture.slot = 0;
    description->textures.Add(texture);
    texture.id.Set("volume");
    texture.type = MakeTextureType(TEXTURE_KIND_3D);
    texture.slot = 1;
    description->textures.Add(texture);
    ConstantEntry constant;
    constant.id.Set("world");
    constant.type = MakeMatrixType(3);
    description->vertexConstants.entries.Add(constant);
    constant.id.Set("tint");
    constant.type = MakeVectorType(BASE_FLOAT, 4);
    description->pixelConstants.entries.Add(constant);
    // The entry is still "tint", so the name exists twice: as a single vector in the pixel
    // constants and as an array of two in the general constants.
    constant.type.arraySize = 2;
    description->constants.entries.Add(constant);
    ConstantBufferEntry buffer;
    buffer.id.Set("frame");
    buffer.slot = 1;
    description->constantBuffers.Add(buffer);
    RayPayloadEntry payload;
    payload.id.Set("hit");
    payload.type = MakeVectorType(BASE_FLOAT, 4);
    payload.slot = 0;
    payload.input = true;
    description->rayPayloads.Add(payload);
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    VQI_InitMainThread();
    VQI_CreateEngineMutexes();
    VQI_SetConsoleEnabled(false);
    VQI_SetLoggingEnabled(false);
    // mkdtemp writes the final name into this array, so it must be writable; on failure /tmp
    // itself becomes the root.
    char folder[] = "/tmp/vqfuzz-translate-XXXXXX";
    const char* root = mkdtemp(folder) ? folder : "/tmp";
    VQFileSystem::Initialize(root);
    VQFileSystem::SetEarlyStartupDone(true);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    using namespace ShaderTool;
    if (size == 0) return 0;
    static CompilerLog* log = new CompilerLog();
    static Preprocessor* preprocessor = new Preprocessor(log);
    static ParserContext* parser = new ParserContext(log);
    static Translator* translators[TARGET_COUNT] = {};
    static ShaderDescription* description = nullptr;
    // The description and translators are built at the first input and then kept, so later inputs
    // run on the same objects.
    if (!description) {
        description = new ShaderDescription;
        FillDescription(description);
        // Visits one target bit at a time, 1, 2, 4 and so on, up to and including TARGET_SPIRV.
        // TargetIndex turns each bit into its array slot.
        for (uint32_t bit = 1; bit <= TARGET_SPIRV; bit <<= 1)
            translators[TargetIndex(bit)] = CreateTranslator(bit, log);
    }
    ShaderSource source;
    source.file.Set("mem://stage.vqsl");
    source.code.Set(std::string(reinterpret_cast<const char*>(data + 1), size - 1).c_str());
    // The remainder keeps each byte value within 0 to STAGE_COUNT - 1.
    source.stage = data[0] % STAGE_COUNT;
    nArray<nString> definitions;
    for (uint32_t bit = 1; bit <= TARGET_SPIRV; bit <<= 1) {
        Translator* translator = translators[TargetIndex(bit)];
        // Nothing has run for this target yet, so skipping the cleanup below is fine.
        if (!translator) continue;
        // Cleared per target, so that an error reported for an earlier target can't satisfy the
        // hasError check below.
        log->Clear();
        // Preprocessing is repeated for each target because it takes the target as an input, so
        // the parsed program may differ between targets.
        if (preprocessor->Preprocess(description, bit, &source, definitions, false, nullptr)) {
            ShaderSource parsed = source;
            parsed.code = preprocessor->Output();
            if (parser->Parse(description, &parsed)) {
                bool ok = translator->Translate(description, bit, 0, source.stage, parser->Root());
                // A refusal is always reported.
                if (!ok && !log->hasError) __builtin_trap();
            }
        }
        // Has to follow Translate, which works on the parser's root. It also runs when a step
        // failed, so the next target starts without leftovers.
        parser->ClearProgram();
        preprocessor->Reset();
    }
    return 0;
}
