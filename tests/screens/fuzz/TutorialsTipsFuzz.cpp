// "kvorn/tutorials.xml" and "kvorn/tips.xml" from the input through the tutorial manager (every
// step set, clicked, faded, replaced and asked about) and the metagame's slogan choice over dates
// that exist and dates that do not.
//
// Input: the tutorials file's bytes and the tips file's bytes, separated by the byte 0xFF.
#include <stddef.h>
#include <stdint.h>
#include <stdlib.h>

#include <string>

#include "../../framework/FrameworkTestSupport.h"
#include "core/EngineFlags.h"
#include "data/DataManager.h"
#include "filesystem/FileSystemService.h"
#include "framework/FrameworkScreens.h"
#include "framework/Profile.h"
#include "framework/ProfileManager.h"
#include "missions/MetaText.h"
#include "screens/KvornMetagame.h"
#include "screens/TutorialManager.h"
#include "ui/components/UIComp.h"

namespace {

const char kTutorials[] = "mem://fz/kvorn/tutorials.xml";
const char kTips[] = "mem://fz/kvorn/tips.xml";

// The old file is deleted first, so if the open fails nothing of the previous input remains. Empty
// bytes still leave an empty file.
void Put(const char* path, const std::string& bytes) {
    VQ_FileSystem_DeleteFile(path);
    vq_file_t* file = VQ_FileSystem_OpenFile(path, "w");
    if (!file) return;
    if (!bytes.empty()) VQ_FileSystem_WriteFile(bytes.data(), (uint32_t)bytes.size(), file);
    VQ_FileSystem_CloseFile(file);
}

void Ignore(const char*) {}
void IgnorePopup(const char*, const char*) {}

// Made on the first call, which comes after Start has brought up the managers. It is never
// deleted, so no destructor of it runs while the process exits.
KvornMetagame* Hub() {
    static KvornMetagame* hub = new KvornMetagame();
    return hub;
}

void Start() {
    static bool started = false;
    if (started) return;
    started = true;
    // A writable array, because mkdtemp replaces the X characters in place.
    char folder[] = "/tmp/vqtutorialsfuzz-XXXXXX";
    if (!mkdtemp(folder)) abort();
    fwtest::StartIn(folder);
    atexit([] { fwtest::Finish(); });
    ProfileManager::SetFolder("mem://profiles");
    fwtest::StartManagers("NO_MULTITHREADED_SAVING");
    VQI_SetVerbosity(3);
    MetaText::SetDataFolder("mem://fz");
    ProfileManager::LoadAllProfiles();
    FrameworkScreens::SetCallHook(Ignore);
    TutorialManager::Get().SetPopupSink(IgnorePopup);
}

void Exercise(TutorialManager& tutorials) {
    DMDatabase* file = DataManager::GetDatabase(kTutorials);
    DMArray* steps = file->GetArrayByIndex(0);
    UIComp pointed;
    UIComp other;
    other.name.Set("SomethingElse");
    for (int i = 0; steps && i < steps->GetNumberOfNodes() && i < 64; ++i) {
        DMNode* node = steps->GetNodeByIndex(i);
        if (!node || !node->id) continue;
        tutorials.SetTutorial(node->id, nullptr);
        const char* target = tutorials.GetStepValue("point_at_component");
        // A step without a target gives the component an empty name. The name is set before the
        // Update and Draw calls; afterwards target is only tested for null.
        pointed.name.Set(target ? target : "");
        // While a step blocks input, a click on a component it does not point at must be refused,
        // that is, return false.
        if (tutorials.HasStep() && tutorials.BlocksInput() && tutorials.OnComponentClicked(&other)) abort();
        tutorials.Update(nullptr, 0.25f);
        tutorials.Draw(nullptr);
        // HasStep is asked again because the Update above may have ended the step. If it is still
        // there, a click on its target must be accepted.
        if (tutorials.HasStep() && target && !tutorials.OnComponentClicked(&pointed)) abort();
        tutorials.Update(nullptr, 1.0f);
        // Setting a step must mark it as seen; an empty id is exempt.
        if (*node->id && !tutorials.IsTutorialSeen(node->id)) abort();
        tutorials.IsTutorialAcknowledged(node->id);
    }
    if (tutorials.BubbleAlpha() < 0.0f || tutorials.BubbleAlpha() > 1.0f) abort();
    tutorials.GetRandomTip();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    Start();
    std::string parts[2];
    int part = 0;
    for (size_t i = 0; i < size; ++i) {
        // Only the first 0xFF separates; any later one belongs to the tips file.
        if (data[i] == 0xFF && part < 1) {
            ++part;
            continue;
        }
        parts[part] += (char)data[i];
    }
    Put(kTutorials, parts[0]);
    Put(kTips, parts[1]);
    DataManager::ReleaseDatabaseByPath(kTutorials);
    DataManager::ReleaseDatabaseByPath(kTips);
    TutorialManager& tutorials = TutorialManager::Get();
    tutorials.Load();
    Exercise(tutorials);
    // Two real dates among 30 February, a month 13, zeros and negative numbers.
    const int dates[][3] = {{2026, 12, 24}, {2026, 2, 30}, {2026, 13, 1}, {0, 0, 0}, {-1, -1, -1}, {2026, 1, 1}};
    // Each date meets five times, so FindSlogan runs 30 times. The two ends of the 64-bit range
    // show up arithmetic on the time that would overflow.
    for (const auto& date : dates)
        for (int64_t now : {(int64_t)0, (int64_t)-1, (int64_t)86400 * 3, INT64_MAX, INT64_MIN})
            Hub()->FindSlogan(date[0], date[1], date[2], now);
    tutorials.Load();  // no step is left for the next input
    DataManager::ReleaseDatabaseByPath(kTutorials);
    DataManager::ReleaseDatabaseByPath(kTips);
    // The active profile outlives the input, so the category is dropped to give the next input the
    // same start.
    if (Profile* profile = ProfileManager::GetActiveProfile()) profile->RemoveCategory("TUTORIALS");
    return 0;
}
