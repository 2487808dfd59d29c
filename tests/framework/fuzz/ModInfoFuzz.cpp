// A mod's mod-info.xml and the active list through the mod manager: the first part of the input
// (up to the byte 0xFF) is "docs://Kvorn Mods/fuzz/mod-info.xml", the second "active-mods.xml".
// Init, the list, ReadModInfo, Validate, IsModEnabled and MakePublishItem must neither crash nor
// leak, whatever the bytes.
#include <stddef.h>
#include <stdint.h>
#include <stdlib.h>
#include <string.h>

#include <string>
#include <vector>

#include "../FrameworkTestSupport.h"
#include "core/EngineFlags.h"
#include "core/ProgramDescription.h"
#include "filesystem/FileSystemService.h"
#include "framework/ModDescription.h"
#include "framework/ModManager.h"

namespace {

void Start() {
    static bool started = false;
    if (started) return;
    started = true;
    char folder[] = "/tmp/vqmodfuzz-XXXXXX";
    if (!mkdtemp(folder)) abort();
    fwtest::StartIn(folder);
    atexit([] { fwtest::Finish(); });
    strcpy(VQI_GetCurrentProgram()->id, "kvorn");
    VQI_SetVerbosity(3);
    VQ_FileSystem_CreateDirectory("docs://Kvorn Mods");
    VQ_FileSystem_CreateDirectory("docs://Kvorn Mods/fuzz");
}

void Put(const char* path, const std::string& bytes) {
    vq_file_t* file = VQ_FileSystem_OpenFile(path, "w");
    if (!file) return;
    if (!bytes.empty()) VQ_FileSystem_WriteFile(bytes.data(), (uint32_t)bytes.size(), file);
    VQ_FileSystem_CloseFile(file);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    Start();
    std::vector<std::string> parts = fwtest::SplitFuzzInput(data, size, 2);
    Put("docs://Kvorn Mods/fuzz/mod-info.xml", parts[0]);
    Put("docs://Kvorn Mods/active-mods.xml", parts[1]);
    ModManager::ResetForTests();
    ModManager::Init();
    ModManager::RefreshModList();
    for (int i = 0; i < ModManager::GetModCount(); ++i) {
        ModDescription* mod = ModManager::GetMod(i);
        (void)mod->Validate();
        (void)ModManager::IsModEnabled(mod->id.Get());
        FreeModPublishItem(MakePublishItem(*mod));
    }
    ModDescription direct;
    if (direct.ReadModInfo("docs://Kvorn Mods/fuzz/")) (void)direct.IsValid();
    ModManager::ResetForTests();
    return 0;
}
