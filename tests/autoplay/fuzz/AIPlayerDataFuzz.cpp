// ai-player.xml from arbitrary bytes through the automatic players' data load (as the manager's
// Init reads it) and the component choice for the screens the file names and a few the game has:
// never a crash, and a chosen component is always one the file names for that screen or a
// "forward" node's id.
#include <stddef.h>
#include <stdint.h>
#include <stdlib.h>
#include <string.h>

#include <string>
#include <vector>

#include "../../filesystem/fuzz/FuzzFileSystem.h"
#include "autoplay/AIPlayer.h"
#include "data/DataManager.h"

namespace {

const char kPath[] = "mem://fz/ai-player.xml";

// Half of the names are components of the screen: the choice must cope with either answer.
bool SomeComponents(void*, const char* name) { return name && (strlen(name) & 1) == 0; }

bool NamedByTheFile(DMArray* navigation, DMArray* forward, const char* screen, const char* chosen) {
    for (int i = 0; navigation && i < navigation->GetNumberOfNodes(); ++i) {
        DMNode* node = navigation->GetNodeByIndex(i);
        if (node && node->id && strcmp(node->id, screen) == 0 && node->GetValue("forward") == chosen) return true;
    }
    for (int i = 0; forward && i < forward->GetNumberOfNodes(); ++i) {
        DMNode* node = forward->GetNodeByIndex(i);
        if (node && node->id == chosen) return true;
    }
    return false;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzzfs::SetUpFileSystems();
    DataManager::ReleaseDatabaseByPath(kPath);
    if (!fuzzfs::WriteMemoryFile(kPath, data, size)) return 0;
    AutoPlayers::LoadData(kPath);
    DMArray* navigation = AutoPlayers::Navigation();
    DMArray* forward = AutoPlayers::Forward();
    std::vector<std::string> screens = {"MainMenu", "KvornMissionDetails", "KvornStory", "PopupOk", ""};
    for (int i = 0; navigation && i < navigation->GetNumberOfNodes() && i < 64; ++i) {
        DMNode* node = navigation->GetNodeByIndex(i);
        if (node && node->id) screens.push_back(node->id);
    }
    srand(1);
    for (const std::string& screen : screens) {
        for (int draw = 0; draw < 4; ++draw) {
            const char* chosen =
                AutoPlayers::ChooseForward(navigation, forward, screen.c_str(), SomeComponents, nullptr);
            if (chosen && !NamedByTheFile(navigation, forward, screen.c_str(), chosen)) abort();
        }
    }
    if (AutoPlayers::ChooseForward(navigation, forward, nullptr, SomeComponents, nullptr)) abort();
    AutoPlayers::LoadData(nullptr);
    DataManager::ReleaseDatabaseByPath(kPath);
    return 0;
}
