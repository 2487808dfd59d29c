// "user://local-cloud-state.xml" through the cloud manager's login (equal and other remote numbers)
// and UseCloud, on a fake back end with the thread run inline: no crash, no leak, no hang.
// Input: a byte for the remote number, then the file's bytes.
#include <stddef.h>
#include <stdint.h>
#include <stdlib.h>

#include <string>

#include "../FrameworkTestSupport.h"
#include "core/EngineFlags.h"
#include "data/DataManager.h"
#include "filesystem/FileSystemService.h"
#include "framework/CloudManager.h"

namespace {

// The state number the fake back end reports, set from the first input byte before each run.
int g_remote = 0;

class FuzzBackend : public CloudBackend {
public:
    int Login(const char*) override { return 0; }
    int Push(CloudStateRecord*) override { return 0; }
    int Pull(CloudStateRecord* record) override {
        // The back end keeps no pointer to the array; it passes to the record with the push_back.
        DMArray* array = new DMArray();
        array->SetId("A");
        array->SetArrayValue("cloud", "1");
        array->AddNode("n")->SetValue("v", "cloud");
        record->arrays.push_back(array);
        return 0;
    }
    int GetStateNumber() override { return g_remote; }
};

class FuzzResolver : public CloudConflictResolver {
public:
    bool ShouldApplyAutomatically(const CloudStateRecord*) override { return true; }
    void PrepareRestoreScreen(Screen*, const CloudStateRecord*) override {}
    void ApplyCloudState(const CloudStateRecord*) override {}
    void OnUseLocal() override {}
};

int64_t Now() { return 1000; }
bool NotInStack(const char*) { return false; }
void Push(const char*) {}
Screen* Find(const char*) { return nullptr; }
bool Settled() { return true; }
void Nothing() {}
void NothingNamed(const char*) {}
bool NotDeveloper() { return false; }
// Runs the thread's work on the caller's stack, so it is over when the call returns and an input
// replays the same way.
void Inline(const char* command) { CloudManager::RunThread(command); }
// Filled by position: Push, NothingNamed and Inline share one signature, so swapping them would
// still compile.
const CloudHooks kHooks = {Now, NotInStack, Push, Find, Settled, Nothing, NothingNamed, NotDeveloper, Inline};

void Start() {
    // The fuzzer calls the entry point many times in one process, but the engine is started once
    // and finished at exit.
    static bool started = false;
    if (started) return;
    started = true;
    // A writable array, because mkdtemp replaces the X's in place.
    char folder[] = "/tmp/vqcloudfuzz-XXXXXX";
    if (!mkdtemp(folder)) abort();
    fwtest::StartIn(folder);
    atexit([] { fwtest::Finish(); });
    VQI_SetVerbosity(3);
    CloudManager::SetHooks(&kHooks);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    Start();
    if (size < 1) return 0;
    // Maps the byte to 0..3; 6 becomes 2, for example.
    g_remote = data[0] % 4;
    vq_file_t* file = VQ_FileSystem_OpenFile(CloudManager::kLocalFile, "w");
    if (file) {
        // With a one-byte input the file is still opened for writing and left empty.
        if (size > 1) VQ_FileSystem_WriteFile(data + 1, (uint32_t)(size - 1), file);
        VQ_FileSystem_CloseFile(file);
    }
    // Static, so the pointers given to Enable stay valid between runs.
    static FuzzBackend backend;
    static FuzzResolver resolver;
    CloudManager::ResetForTests();
    CloudManager::Enable(&backend, &resolver, "fuzz", "");
    for (int frame = 0; frame < 4; ++frame) CloudManager::Update(0.5f);
    CloudManager::UseCloud();
    // Drops this run's state so that the next input starts afresh.
    CloudManager::ResetForTests();
    return 0;
}
