// The editor's file picker opened on a recursive tree of 5,000 files (the scan, the empty filter and
// the filled list of its entering), side by side with the file system's listing of the same tree
// alone. Goals: at most 1.5x the listing, and 100 ms an opening.
#include <benchmark/benchmark.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "../../tests/editor/EditorTestSupport.h"
#include "core/CoreServices.h"
#include "core/EngineFlags.h"
#include "editor/screens/ScreenFilePicker.h"
#include "filesystem/FileSystemService.h"
#include "ui/ScreenManager.h"

namespace {

class World : public EditorTest {
public:
    using EditorTest::FixturesPath;
    using EditorTest::SetUp;
    void TestBody() override {}
};

ScreenFilePicker* Picker() {
    static ScreenFilePicker* picker = [] {
        World* world = new World();
        world->SetUp();
        VQI_SetVerbosity(3);
        // 5,000 files in 50 folders of 100, under docs://fixtures/picker-bench/.
        const std::string root = world->FixturesPath() + "picker-bench";
        for (int folder = 0; folder < 50; ++folder) {
            const std::string dir = root + "/set-" + std::to_string(folder);
            std::filesystem::create_directories(dir);
            for (int i = 0; i < 100; ++i) std::ofstream(dir + "/file-" + std::to_string(i) + ".xml").put('x');
        }
        ScreenFilePicker* made = new ScreenFilePicker();
        if (!Screen::Preload(made)) abort();
        ScreenManager::SendScreenMessage(nullptr, made, "SearchFolder", "picker-bench");
        ScreenManager::SendScreenMessage(nullptr, made, "SearchWildcard", "*.xml");
        ScreenManager::SendScreenMessage(nullptr, made, "RecurseSubdirectories", "1");
        ScreenManager::SendScreenMessage(nullptr, made, "ReturnMessageKey", "Bench");
        return made;
    }();
    return picker;
}

void BM_OpenFilePicker(benchmark::State& state) {
    ScreenFilePicker* picker = Picker();
    for (auto _ : state) {
        ScreenManager::PushScreen(picker, 0);
        benchmark::DoNotOptimize(picker->FoundFiles().size());
        state.PauseTiming();
        ScreenManager::PopScreen(picker, false);
        ScreenManager::Data().stack.Remove(picker);
        state.ResumeTiming();
    }
    state.counters["files"] = (double)picker->FoundFiles().size();
}
BENCHMARK(BM_OpenFilePicker)->Unit(benchmark::kMillisecond);

void BM_FindFilesAlone(benchmark::State& state) {
    Picker();
    int32_t count = 0;
    for (auto _ : state) {
        vq_string_list_t* names = VQ_FileSystem_FindFiles("picker-bench", "*.xml", 1);
        count = names ? names->count : 0;
        VQ_FreeStringList(names);
    }
    state.counters["files"] = count;
}
BENCHMARK(BM_FindFilesAlone)->Unit(benchmark::kMillisecond);

}  // namespace
