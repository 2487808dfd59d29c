// Feeds arbitrary text to the preprocessor. The input is split at lines "===" into the stage
// source and three include files on the memory mount (a.h, b.h, c.h), so directives, include
// chains and cycles all get exercised; the first byte picks the target and stage. The one-pass
// macro substitution is checked against the macro-by-macro form on the same macros.
#include <stddef.h>
#include <stdint.h>
#include <stdlib.h>

#include <string>
#include <vector>

#include "core/EngineFlags.h"
#include "core/Log.h"
#include "core/Threading.h"
#include "filesystem/FileSystemService.h"
#include "filesystem/FileSystemSetup.h"
#include "shadertool/driver/CompilerLog.h"
#include "shadertool/driver/ShaderDescription.h"
#include "shadertool/driver/ShaderTargets.h"
#include "shadertool/frontend/Preprocessor.h"

namespace {

// An empty text still opens the path for writing and just skips the write, so the file ends up
// empty. A failed open is ignored.
void WriteMemoryFile(const char* path, const std::string& text) {
    vq_file_t* file = VQ_FileSystem_OpenFile(path, "w");
    if (!file) return;
    if (!text.empty()) VQ_FileSystem_WriteFile(text.data(), (uint32_t)text.size(), file);
    VQ_FileSystem_CloseFile(file);
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    VQI_InitMainThread();
    VQI_CreateEngineMutexes();
    VQI_SetConsoleEnabled(false);
    VQI_SetLoggingEnabled(false);
    char folder[] = "/tmp/vqfuzz-pp-XXXXXX";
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
    // One byte drives several choices with overlapping bits. For 0x4A (74), the extra definitions
    // are on, the stage is (74 >> 3) % 7 = 2 and the target is 1 << (74 % 7) = 16.
    uint8_t selector = data[0];
    std::string text(reinterpret_cast<const char*>(data + 1), size - 1);
    std::vector<std::string> parts;
    size_t start = 0;
    for (;;) {
        // The separator needs a newline on both sides, so "===" at the very start of the text does
        // not split. After three splits, the rest goes whole into the fourth part, further
        // separators included.
        size_t split = text.find("\n===\n", start);
        if (split == std::string::npos || parts.size() == 3) {
            parts.push_back(text.substr(start));
            break;
        }
        parts.push_back(text.substr(start, split - start));
        // Skips the 5 characters of the separator: in "main\n===\nA" the match is at 4, so the
        // next part starts at 9 with "A".
        start = split + 5;
    }
    const char* includes[] = {"mem://a.h", "mem://b.h", "mem://c.h"};
    // All three files are written for each input, empty where a part is absent, so includes left
    // by an earlier input do not leak into this one.
    for (size_t i = 0; i < 3; ++i) WriteMemoryFile(includes[i], i + 1 < parts.size() ? parts[i + 1] : "");

    ShaderDescription description;
    description.version = (selector & 0x80) ? 0x20005 : 0x20004;
    DefinitionEntry definition;
    definition.id.Set("DESCRIBED");
    // The quotes belong to the value, so the macro expands to a quoted file name.
    definition.value.Set("\"a.h\"");
    definition.type = DEFINITION_OTHER;
    description.definitions.Add(definition);
    TextureEntry texture;
    texture.id.Set("diffuse");
    description.textures.Add(texture);

    ShaderSource source;
    source.file.Set("mem://main.vqsl");
    source.code.Set(parts[0].c_str());
    source.stage = (selector >> 3) % 7;
    nArray<nString> definitions;
    if (selector & 0x40) {
        definitions.Add(nString("EXTRA"));
        // Repeats an id that the description already defines, so the same name arrives from both
        // sides.
        definitions.Add(nString("DESCRIBED"));
    }
    nArray<nString> dependencies;
    log->Clear();
    uint32_t target = 1u << (selector % 7);
    bool ok = preprocessor->Preprocess(&description, target, &source, definitions, false, &dependencies);
    if (ok && preprocessor->Output().Length() > Preprocessor::MAX_OUTPUT) __builtin_trap();

    // This is a reference into the preprocessor, so it has to be used before Reset. The macros are
    // compared even when preprocessing failed.
    const nArray<Macro>& macros = preprocessor->Macros();
    // Larger macro sets skip the comparison, which keeps the cost of an input bounded.
    if (macros.Count() <= 256) {
        std::vector<MacroText> texts;
        for (int32_t i = 0; i < macros.Count(); ++i) {
            MacroText entry;
            entry.name = macros[i].name.Get();
            entry.replacement = macros[i].text.Get();
            texts.push_back(entry);
        }
        // Both forms start from the raw stage source, not from the preprocessed output.
        std::string fast = parts[0];
        std::string plain = parts[0];
        const size_t limit = 1 << 20;
        bool fastOk = SubstituteMacroTexts(texts, &fast, limit);
        bool plainOk = SubstituteMacroTextsInOrder(texts, &plain, limit);
        // Results are compared only if both forms succeed within the limit of 1048576; a failure
        // of either one is no mismatch.
        if (fastOk && plainOk && fast != plain) __builtin_trap();
    }
    preprocessor->Reset();
    return 0;
}
