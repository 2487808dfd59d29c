// The program the outside kill check runs: it keeps two 2 MB profiles changing and saves them
// every 10 ms until it is killed. Every node of a profile carries the same generation number, so
// a file that loads with mixed or missing nodes was cut.
//
//   profile_kill_writer <user folder> threaded|inline|once|once-as-nobody
//
// "ready" is printed once the first save is on disk. "once" saves one change inline, prints the
// log and exits (the check's last run). "once-as-nobody" does the same but saves under the file
// system identity of nobody (loading as the caller), so a root run meets the read-only folder the
// way a user would, wherever the program itself lies.
#include <stdio.h>
#include <sys/fsuid.h>
#include <unistd.h>

#include <string>

#include "../script/LuaTestSupport.h"
#include "FrameworkTestSupport.h"
#include "framework/FeatureManager.h"
#include "framework/Profile.h"
#include "framework/ProfileManager.h"
#include "framework/ProfileSaver.h"
#include "script/LuaManager.h"

namespace {

const int kNodes = 2000;
const size_t kFill = 1000;  // 2000 x ~1 KB: about 2 MB a profile

void Fill(Profile* profile, int gen) {
    static const std::string filler(kFill, 'f');
    std::string text = std::to_string(gen);
    for (int i = 0; i < kNodes; ++i) {
        std::string node = "n" + std::to_string(i);
        profile->SetValue("BIG", node.c_str(), "gen", text.c_str());
        profile->SetValue("BIG", node.c_str(), "fill", filler.c_str());
    }
    profile->SetValue("GEN", "g", "value", text.c_str());
}

int GenerationOf(Profile* profile) {
    const char* text = profile ? profile->GetValue("GEN", "g", "value") : nullptr;
    return text ? atoi(text) : 0;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 3) {
        fprintf(stderr, "usage: profile_kill_writer <user folder> threaded|inline|once|once-as-nobody\n");
        return 2;
    }
    std::string mode = argv[2];
    const bool as_nobody = mode == "once-as-nobody";
    if (as_nobody) mode = "once";
    luatest::StartTestEngine();
    fwtest::StartIn(argv[1]);
    luatest::LogMark();
    fwtest::StartManagers(mode == "threaded" ? "A" : "NO_MULTITHREADED_SAVING");
    FeatureManager::SetScrambledSaves(mode == "threaded");
    if (!ProfileManager::GetProfileAtIndex(1)) ProfileManager::CreateProfileAtIndex(1);
    int gen = GenerationOf(ProfileManager::GetProfileAtIndex(0));
    if (GenerationOf(ProfileManager::GetProfileAtIndex(1)) > gen)
        gen = GenerationOf(ProfileManager::GetProfileAtIndex(1));
    for (bool first = true;; first = false) {
        ++gen;
        for (int slot = 0; slot < 2; ++slot) Fill(ProfileManager::GetProfileAtIndex(slot), gen);
        if (as_nobody && geteuid() == 0) {
            setfsgid(65534);
            setfsuid(65534);
        }
        ProfileManager::SaveAllProfiles();
        if (mode == "once") {
            ProfileManager::Shutdown();
            for (const std::string& line : luatest::LogSince()) printf("%s\n", line.c_str());
            return 0;
        }
        if (first) {
            ProfileSaver::WaitUntilIdle();
            printf("ready\n");
            fflush(stdout);
        }
        usleep(10000);
    }
}
