// The input as the local leaderboards' file "leaderboards-db.xml", plain and in the scrambled save
// form: loaded through the storage, every stored category answered for both filters and a few
// ranges, then one more score stored and answered.
#include <stddef.h>
#include <stdint.h>
#include <stdlib.h>
#include <string.h>

#include <string>
#include <vector>

#include "core/EngineFlags.h"
#include "core/Events.h"
#include "core/Log.h"
#include "core/Threading.h"
#include "data/EngineDataManager.h"
#include "data/SaveScrambler.h"
#include "filesystem/FileSystemService.h"
#include "filesystem/FileSystemSetup.h"
#include "services/LocalLeaderboardsImplementation.h"

namespace {
const char kPath[] = "mem://fuzz/leaderboards-db.xml";

void Start() {
    static bool started = false;
    if (started) return;
    started = true;
    VQI_InitMainThread();
    VQI_CreateEngineMutexes();
    VQI_SetVerbosity(0);
    VQI_SetConsoleEnabled(false);
    VQFileSystem::Initialize("/tmp");
    VQFileSystem::SetEarlyStartupDone(true);
}

void Run(const void* bytes, size_t size) {
    vq_file_t* file = VQ_FileSystem_OpenFile(kPath, "w");
    if (!file) abort();
    if (size) VQ_FileSystem_WriteFile(bytes, (uint32_t)size, file);
    VQ_FileSystem_CloseFile(file);
    EngineDataManager::ReleaseDatabaseByPath(kPath);
    {
        LocalLeaderboardsImplementation local(kPath);
        EngineDMDatabase* database = local.GetStorage()->GetDatabase();
        std::vector<std::string> categories;
        for (int i = 0; database && i < database->GetNumberOfArrays() && i < 16; i++) {
            EngineDMArray* array = database->GetArrayByIndex(i);
            if (array && array->id) categories.push_back(array->id);
        }
        categories.push_back("missing");
        for (const std::string& category : categories) {
            for (int filter : {0, 1, 7}) local.SendScores(1, 100, filter, category.c_str());
            local.SendScores(0, 3, 0, category.c_str());
            local.SendScores(INT32_MAX, INT32_MAX, 0, category.c_str());
            local.SendScores(1, -1, 0, category.c_str());
        }
        LeaderboardScore score;
        memset(&score, 0, sizeof score);
        score.score = size > 0 ? ((const uint8_t*)bytes)[0] : 0;
        score.data_size = size > 188 ? 188 : (int)size;
        if (score.data_size) memcpy(score.data, bytes, (size_t)score.data_size);
        if (!categories.empty()) local.StoreScore(&score, categories[0].c_str());
        local.SendScores(1, 200, 0, categories[0].c_str());
    }
    VQI_ClearEventQueues();  // frees every answer's texts and scores
    EngineDataManager::ReleaseDatabaseByPath(kPath);
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    Start();
    Run(data, size);
    size_t scrambledSize = 0;
    uint8_t* scrambled = SaveScrambler::Scramble(data, size, &scrambledSize);
    if (scrambled) {
        Run(scrambled, scrambledSize);
        free(scrambled);
    }
    VQ_FileSystem_DeleteFile(kPath);
    VQ_FileSystem_DeleteFile("mem://fuzz/leaderboards-db.xml.damaged");
    return 0;
}
