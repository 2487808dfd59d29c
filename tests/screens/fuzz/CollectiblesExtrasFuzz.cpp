// The collectibles and the extra screens on data from the input: "kvorn/collectibles.xml" through
// the catalogue's operations and the information screen; a SECRETS array through the board's
// reveal and layout; rating messages ("key=value" lines) through the rating screen;
// "kvorn/enhancement-groups.xml" and "enhancements/enhancements.xml" through the enhancement
// list's medal requirements and HTML page, written to a memory mount. Nothing may crash, and no
// file may be written outside the list's folders.
//
// Input: collectibles.xml, the SECRETS array's nodes, rating lines, enhancement-groups.xml and
// enhancements.xml bytes, separated by the byte 0xFF.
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
#include "screens/KvornCollectibleInfo.h"
#include "screens/KvornEnhancementList.h"
#include "screens/KvornRating.h"
#include "screens/KvornSecretLevels.h"
#include "ui/ScreenManager.h"
#include "ui/UISet.h"
#include "ui/components/UICompButton.h"
#include "ui/components/UICompCheckbox.h"
#include "ui/components/UICompSlider.h"

namespace {

UIComp* Add(Screen* screen, UIComp* c, const char* name, int kind) {
    if (!screen->ui_set) screen->ui_set = new UISet();
    c->kind = kind;
    c->name.Set(name);
    screen->ui_set->Add(c);
    return c;
}

class FuzzInfo : public KvornCollectibleInfo {
public:
    bool OnLoad() override {
        for (const char* name : {"Button", "OK", "Name", "Desc", "New"})
            Add(this, new UICompButton(), name, UICOMP_BUTTON);
        Add(this, new UICompCheckbox(), "Checkbox", UICOMP_CHECKBOX);
        return true;
    }
};

class FuzzRating : public KvornRating {
public:
    bool OnLoad() override {
        for (const char* name : {"Rate", "SendEmail", "OK", "title", "text", "Progress"})
            Add(this, new UICompButton(), name, UICOMP_BUTTON);
        for (const char* slider : kSliders) Add(this, new UICompSlider(), slider, UICOMP_SLIDER);
        return true;
    }
};

class FuzzList : public KvornEnhancementList {
public:
    bool OnLoad() override {
        for (int i = 0; i < 8; ++i)
            Add(this, new UICompButton(), ("Enhancement_" + std::to_string(i)).c_str(), UICOMP_BUTTON);
        return true;
    }
};

void Ignore(const char*) {}

void Start() {
    static bool started = false;
    if (started) return;
    started = true;
    mtest::Start();
    atexit([] { mtest::Finish(); });
    VQI_SetVerbosity(3);  // the reports of broken input would fill the console
    KvornGame::Install();
    FrameworkScreens::SetCallHook(Ignore);
    ScreenManager::Data();
    KvornEnhancementList::SetFolders("mem://fuzzlist/data", "mem://fuzzlist/out", "mem://fuzzlist/trash");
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
        if (data[i] == 0xFF && parts.size() < 5)
            parts.emplace_back();
        else
            parts.back().push_back((char)data[i]);
    }
    parts.resize(5);
    KvornMetaState& meta = ProgressionModule::GetMetaState();

    // The catalogue and the information screen for each of its first 50 ids.
    Put("kvorn/collectibles.xml", parts[0]);
    CollectibleCatalogue& catalogue = KvornGame::Get().collectibles;
    catalogue.Load();
    FuzzInfo info;
    Screen::Preload(&info);
    for (int i = 0; i < catalogue.GetCount() && i < 50; ++i) {
        const char* id = catalogue.GetIdByIndex(i);
        if (!id) continue;
        meta.SetCollectibleFound(id, (i & 1) == 0);
        catalogue.GetCollectibleValue(id, "enhancements");
        info.OnScreenMessage(nullptr, "ItemId", id);
        info.OnEnter();
        for (const char* click : {"Checkbox", "Button", "OK"}) info.OnClick(info.GetComp(click), 0);
        info.OnUpdate(0.016f);
        info.OnLeave();
    }
    catalogue.HasNewFound();
    catalogue.ShowNextNewCollectible();
    catalogue.ApplyEnabledEffects();

    // The board: its keys, a reveal and the icon layout.
    Put("kvorn/missions.xml", "<?xml version=\"1.0\"?><root><array id=\"SECRETS\">" + parts[1] + "</array></root>");
    const std::vector<std::string> keys = KvornSecretLevels::SecretKeys();
    KvornSecretLevels board;
    board.reveal_timer = 1.0f;
    std::vector<bool> grey;
    board.RevealStep(keys, &grey);
    if (grey.size() != keys.size()) abort();
    for (size_t i = 0; i < keys.size() && i < 300; ++i)
        KvornSecretLevels::IconCentreX((int)i, (int)keys.size(), 600.0f, 29.0f);

    // Rating messages, then a rating.
    FuzzRating rating;
    Screen::Preload(&rating);
    size_t start = 0;
    const std::string& lines = parts[2];
    while (start < lines.size()) {
        size_t end = lines.find('\n', start);
        if (end == std::string::npos) end = lines.size();
        const std::string line = lines.substr(start, end - start);
        start = end + 1;
        const size_t eq = line.find('=');
        const std::string key = line.substr(0, eq), value = eq == std::string::npos ? "" : line.substr(eq + 1);
        if (key == "slider") {
            ScreenManager::SetSliderValue(rating.GetComp("RatingFun"), (float)atof(value.c_str()));
        } else {
            rating.OnScreenMessage(nullptr, key.c_str(), value.c_str());
        }
    }
    rating.OnUpdate(0.0f);
    rating.OnClick(rating.GetComp("RatingFun"), 0);
    rating.OnClick(rating.GetComp("Rate"), 0);

    // The enhancement list's tools on the memory mount.
    Put("kvorn/enhancement-groups.xml", parts[3]);
    Put("enhancements/enhancements.xml", parts[4]);
    FuzzList list;
    Screen::Preload(&list);
    list.OnEnter();
    list.CalculateMedalRequirements();
    list.GenerateHTML();
    for (int i = -1; i < 10; ++i) list.Select(i);
    return 0;
}
