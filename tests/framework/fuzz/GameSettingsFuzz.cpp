// Both settings files from the input through Load, Reload and every getter.
//
// Input: the base file's bytes, the byte 0xFF, the override file's bytes, 0xFF, then key names
// separated by newlines (read with every getter besides a few fixed names).
#include <stddef.h>
#include <stdint.h>
#include <stdlib.h>

#include <string>
#include <vector>

#include "../../script/LuaTestSupport.h"
#include "../FrameworkTestSupport.h"
#include "core/EngineFlags.h"
#include "filesystem/FileSystemService.h"
#include "framework/GameSettings.h"

namespace {

void Start() {
    static bool started = false;
    if (started) return;
    started = true;
    char folder[] = "/tmp/vqsettingsfuzz-XXXXXX";
    if (!mkdtemp(folder)) abort();
    fwtest::StartIn(folder);
    atexit([] { fwtest::Finish(); });
    VQI_SetVerbosity(3);  // the reports of broken input would fill the console
}

void Put(const char* path, const std::string& bytes) {
    VQ_FileSystem_DeleteFile(path);
    if (bytes.empty()) return;  // no file at all
    vq_file_t* file = VQ_FileSystem_OpenFile(path, "w");
    if (!file) return;
    VQ_FileSystem_WriteFile(bytes.data(), (uint32_t)bytes.size(), file);
    VQ_FileSystem_CloseFile(file);
}

void ReadAll(const std::vector<std::string>& keys) {
    for (const std::string& key : keys) {
        GameSettings::GetInt(key.c_str(), 3);
        GameSettings::GetFloat(key.c_str(), 0.5f);
        GameSettings::GetBool(key.c_str(), true);
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    Start();
    std::vector<std::string> parts = fwtest::SplitFuzzInput(data, size, 3);

    GameSettings::ResetForTests();
    GameSettings::SetFolder("mem://fuzz-settings");
    Put("mem://fuzz-settings/game_settings.xml", parts[0]);
    Put("mem://fuzz-settings/game_settings_override.xml", parts[1]);
    std::vector<std::string> keys = {"A", "EXPLOSIVE_BULLET_DAMAGE_MULTIPLIER", "", "value"};
    size_t start = 0;
    while (start <= parts[2].size() && keys.size() < 64) {
        size_t end = parts[2].find('\n', start);
        if (end == std::string::npos) end = parts[2].size();
        keys.push_back(parts[2].substr(start, end - start));
        start = end + 1;
    }
    ReadAll(keys);
    GameSettings::Load();
    ReadAll(keys);
    GameSettings::Reload();
    ReadAll(keys);
    GameSettings::GetInt(nullptr, 0);
    GameSettings::GetFloat(nullptr, 0.0f);
    GameSettings::GetBool(nullptr, false);
    GameSettings::ResetForTests();
    return 0;
}
