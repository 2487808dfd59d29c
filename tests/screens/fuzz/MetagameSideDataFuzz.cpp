// "announcements/announcements.xml", "kvorn/collectibles.xml" and component names from the input
// through the announcement's pick and buttons, the collectibles' tiles (visibility, look, clicks),
// the achievements' and tiles' index reading and the music player's track names.
//
// Input: the announcements file's bytes, the catalogue's bytes and up to 8 component names (one a
// line), separated by the byte 0xFF.
#include <stddef.h>
#include <stdint.h>
#include <stdlib.h>

#include <string>
#include <vector>

#include "../../missions/MissionsTestSupport.h"
#include "core/EngineFlags.h"
#include "data/DataManager.h"
#include "framework/FrameworkScreens.h"
#include "missions/KvornGame.h"
#include "missions/KvornMetaState.h"
#include "missions/MetaText.h"
#include "missions/ProgressionModule.h"
#include "screens/MetagameServices.h"
#include "screens/ScreenAchievements.h"
#include "screens/ScreenAnnouncement.h"
#include "screens/ScreenKvornCollectibles.h"
#include "screens/ScreenKvornbox.h"
#include "ui/ScreenManager.h"
#include "ui/UISet.h"
#include "ui/components/UICompButton.h"
#include "ui/components/UICompImage.h"

namespace {

UIComp* Add(Screen* screen, UIComp* c, const char* name, int kind) {
    if (!screen->ui_set) screen->ui_set = new UISet();
    c->kind = kind;
    c->name.Set(name);
    screen->ui_set->Add(c);
    return c;
}

class FuzzAnnouncement : public ScreenAnnouncement {
public:
    bool OnLoad() override {
        Add(this, new UICompImage(), "announcement", UICOMP_IMAGE);
        Add(this, new UICompButton(), "ActionButton", UICOMP_BUTTON);
        Add(this, new UICompButton(), "Back", UICOMP_BUTTON);
        return true;
    }
};

class FuzzCollectibles : public ScreenKvornCollectibles {
public:
    bool OnLoad() override {
        for (int i = 0; i < 10; ++i)
            Add(this, new UICompButton(), ("Collectible_" + std::to_string(i)).c_str(), UICOMP_BUTTON);
        // A tile that is no button ends the hidden run.
        Add(this, new UIComp(), "Collectible_10", UICOMP_UNKNOWN);
        return true;
    }
};

void Ignore(const char*) {}
void IgnorePopup(const char*, const char*) {}
const char* NoAnswer(const char*, const char*) { return nullptr; }
void IgnoreAnalytics(const char*, float) {}
const Metagame::Sinks kSinks = {IgnorePopup, NoAnswer, IgnoreAnalytics};

void Start() {
    static bool started = false;
    if (started) return;
    started = true;
    mtest::Start();
    atexit([] { mtest::Finish(); });
    VQI_SetVerbosity(3);  // the reports of broken input would fill the console
    KvornGame::Install();
    FrameworkScreens::SetCallHook(Ignore);
    Metagame::SetSinks(&kSinks);
    VQI_SetFeatureText(VQ_FEATURES_COMMAND_LINE, "ANNOUNCEMENTS");
    ScreenManager::Data();
}

void Put(const char* file, const std::string& bytes) {
    DataManager::ReleaseDatabaseByPath(MetaText::DataPath(file).c_str());
    mtest::Write(file, bytes);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    Start();
    std::vector<std::string> parts(1);
    for (size_t i = 0; i < size; ++i) {
        if (data[i] == 0xFF && parts.size() < 3)
            parts.emplace_back();
        else
            parts.back().push_back((char)data[i]);
    }
    parts.resize(3);
    std::vector<std::string> names(1);
    for (char c : parts[2]) {
        if (c == '\n' && names.size() < 8)
            names.emplace_back();
        else
            names.back().push_back(c);
    }

    // Three picks (the profile remembers what was shown), each followed by a button.
    Put(ScreenAnnouncement::kFile, parts[0]);
    FuzzAnnouncement announcement;
    Screen::Preload(&announcement);
    for (const char* button : {"ActionButton", "Back", "ActionButton"}) {
        if (announcement.SelectAnnouncement() && announcement.id.empty()) abort();
        announcement.OnClick(announcement.GetComp(button), 0);
    }
    // The data released under a shown announcement: its texts are the screen's own.
    const std::string id = announcement.id;
    Put(ScreenAnnouncement::kFile, "");
    DataManager::GetArray(MetaText::DataPath(ScreenAnnouncement::kFile).c_str(), "ANNOUNCEMENTS_FULLSCREEN");
    if (announcement.id != id) abort();
    announcement.OnClick(announcement.GetComp("ActionButton"), 0);

    // The catalogue behind ten tiles; every tile looked at and clicked, found and not.
    Put("kvorn/collectibles.xml", parts[1]);
    CollectibleCatalogue& catalogue = KvornGame::Get().collectibles;
    catalogue.Load();
    FuzzCollectibles tiles;
    Screen::Preload(&tiles);
    tiles.UpdateCollectibleVisibility();
    KvornMetaState& meta = ProgressionModule::GetMetaState();
    for (int i = 0; i < 10; ++i) {
        UIComp* tile = tiles.GetComp(("Collectible_" + std::to_string(i)).c_str());
        ScreenKvornCollectibles::TileLook look;
        const bool drawn = tiles.LookOf(tile, &look);
        if (drawn != (i < catalogue.GetCount())) abort();
        if (const char* cid = catalogue.GetIdByIndex(i)) meta.SetCollectibleFound(cid, (i & 1) != 0);
        tiles.OnClick(tile, 0);
    }

    // Component names from the input: read as indices (digits only, inside the lists) and clicked.
    UISet loose;
    for (const std::string& name : names) {
        const int tile = ScreenKvornCollectibles::TileIndex(name.c_str());
        if (tile < -1 || tile >= catalogue.GetCount()) abort();
        const int item = ScreenAchievements::ItemIndex(name.c_str());
        if (item < -1 || item >= ScreenAchievements::kItems) abort();
        UIComp* c = new UICompButton();
        c->kind = UICOMP_BUTTON;
        c->name.Set(name.c_str());
        loose.Add(c);
        tiles.OnClick(c, 0);
        ScreenKvornCollectibles::TileLook look;
        tiles.LookOf(c, &look);
        announcement.OnClick(c, 0);
        ScreenKvornbox::GetTrackDisplayName(name.c_str());
    }
    return 0;
}
