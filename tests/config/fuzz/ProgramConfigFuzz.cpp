// Arbitrary prog.xml files and configuration texts: loading must report and never crash,
// and the fixed fields of the program record must stay terminated.
#include "core/EngineFlags.h"
#include "core/KeyCodes.h"
#include "core/Log.h"
#include "core/ProgramConfig.h"
#include "core/ProgramDescription.h"
#include "core/runtime/FeatureLists.h"
#include "core/runtime/Packages.h"
#include "core/runtime/ProgramConfigLoader.h"
#include "data/EngineDataManager.h"
#include "filesystem/FileSystemSetup.h"
#include "filesystem/SearchPaths.h"

#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <unistd.h>

#include <string>

static std::string g_progPath;
// mkdtemp replaces the trailing X characters in place, so this has to be a writable array, and the
// real folder name is known only after initialization.
static char g_root[] = "/tmp/vq-config-fuzz-XXXXXX";

// Runs at exit. The file goes first because rmdir removes only an empty folder.
static void RemoveFolder(void) {
    unlink(g_progPath.c_str());
    rmdir(g_root);
}

// Swallows each alert and returns a fixed answer, so reports raised by bad input need no user.
static int QuietAlert(int, int, const char*) { return 4; }

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    if (!mkdtemp(g_root)) abort();
    g_progPath = std::string(g_root) + "/prog.xml";
    atexit(RemoveFolder);
    VQFileSystem::Initialize(g_root);
    VQI_SetNativeAlertHandler(QuietAlert);
    return 0;
}

// One zero byte anywhere within the field's size is enough. Aborting makes the fuzzer record the
// input as a crash.
static void CheckTerminated(const char* field, size_t size) {
    if (!memchr(field, 0, size)) abort();
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    // The fuzzer's bytes carry no terminator, so the text parsers get a terminated copy.
    std::string text((const char*)data, size);
    const char* c = text.c_str();  // cut at the first zero byte

    // Single values.
    VQI_KeyCodeFromName(c);
    VQI_PackageConditionHolds(c, 1920, 1080);
    VQI_VerbosityFromText(c);
    int32_t w = 0, h = 0;
    VQI_ParseResolution(c, &w, &h);
    VQI_FramePeriodFromFpsLimit(c);
    {
        FeatureLists lists;
        lists.SetCheck(true);
        // The same text goes in as program and as variant features, so the second call meets names
        // already listed.
        lists.Append(c, FeatureLists::PROGRAM);
        lists.Append(c, FeatureLists::VARIANT);
        lists.AddPlatformFeatures(c);
    }

    // The whole input as prog.xml.
    FILE* f = fopen(g_progPath.c_str(), "wb");
    if (!f) return 0;
    // Writes the raw bytes, including zero bytes and whatever follows them, unlike the cut text
    // used above.
    fwrite(data, 1, size, f);
    fclose(f);
    // Every input reuses this path, so the database of the previous one is released before
    // loading. The resets that follow likewise make the outcome depend on this input alone, which
    // keeps a crash reproducible.
    EngineDataManager::ReleaseDatabaseByPath("res://prog.xml");
    VQI_ResetProgramConfig();
    for (int i = 0; i < 3; ++i) VQI_SetFeatureText(i, nullptr);
    VQI_SetDeveloperMode(false);
    VQI_SetVerbosity(3);
    memset(VQI_GetConfiguredProgram(), 0, sizeof(vq_program_t));
    VQI_SetCurrentProgram(VQI_GetConfiguredProgram());

    if (VQI_LoadProgramConfig()) {
        VQI_GetProgramParameter("name");
        VQI_MountPackages(VQI_GetProgramConfig()->packages, true);
        VQI_UnmountAddonPackages(VQI_GetProgramConfig());
    }
    // Checked even when loading fails, since it may have filled some fields before giving up.
    const vq_program_t* program = VQI_GetConfiguredProgram();
    CheckTerminated(program->id, sizeof program->id);
    CheckTerminated(program->title, sizeof program->title);
    CheckTerminated(program->user_dir_name, sizeof program->user_dir_name);
    CheckTerminated(program->version, sizeof program->version);
    CheckTerminated(program->developer_name, sizeof program->developer_name);
    VQFileSystem::ClearSearchPaths();
    return 0;
}
