// The special selection from the input: "kvorn/weapons.xml" (its ABILITIES array) and
// "abilities/abilities.xml" through the item list, the item and card refreshes, upgrades, the
// "Purchased" and "Upgrade" answers, the drawing of every button on the null graphics table, and
// clicks and hovers on the component names of the input. No text shown holds "nan" or "inf".
//
// Input: weapons.xml bytes, abilities.xml bytes and component names (one a line), separated by
// 0xFF.
#include <stddef.h>
#include <stdint.h>
#include <stdlib.h>
#include <string.h>

#include <string>
#include <vector>

#include "../../missions/MissionsTestSupport.h"
#include "core/EngineFlags.h"
#include "core/vq_api.h"
#include "data/DataManager.h"
#include "graphics/GraphicsService.h"
#include "missions/KvornGame.h"
#include "missions/KvornMetaState.h"
#include "missions/MetaText.h"
#include "missions/ProgressionModule.h"
#include "player/AbilityDefinition.h"
#include "screens/KvornSelectSpecial.h"
#include "script/VirtualCurrency.h"
#include "ui/ScreenManager.h"
#include "ui/UISet.h"
#include "ui/components/UICompButton.h"
#include "ui/components/UICompTextbox.h"

namespace {

// The kind must match the class made here, because TextOf chooses its cast by kind alone.
UIComp* Add(Screen* screen, const std::string& name, bool text) {
    if (!screen->ui_set) screen->ui_set = new UISet();
    UIComp* c = text ? (UIComp*)new UICompTextbox() : (UIComp*)new UICompButton();
    c->kind = text ? UICOMP_TEXTBOX : UICOMP_BUTTON;
    c->name.Set(name.c_str());
    c->custom_draw = true;
    c->width = 120;
    c->height = 120;
    screen->ui_set->Add(c);
    return c;
}

// OnLoad makes a text box for each of these names and CheckTexts reads each one back, so a name
// added here is both created and checked.
const char* const kTexts[] = {"AbilityName",         "AbilityDesc",         "UpgradeDesc", "NumberOfUses", "DamageDesc",
                              "SelectedAbilityName", "SelectedAbilityDesc", "TotalMedals", "Credits"};

// Takes the place of a loaded layout: OnLoad makes the components by name, builds and refreshes
// the items from the input's files, then sets the text formats by hand. The base OnLoad is not
// called.
class FuzzSpecial : public KvornSelectSpecial {
public:
    bool OnLoad() override {
        for (int n = 0; n < kMaxButtons; ++n) Add(this, "Ability_" + std::to_string(n), false);
        for (const char* text : kTexts) Add(this, text, true);
        for (const char* name : {"Upgrade", "Equip", "Mods", "UpgradeBar", "WeaponAbility", "PreviewAbility",
                                 "TitleDamage", "panel", "marker_info", "Line_a", "Line_a_end"})
            Add(this, name, false);
        BuildItems();
        RefreshItems();
        // A printf format in which %% prints one percent sign: 10 and 15 end as "Damage 10% ->
        // 15%". The number and types of the placeholders must stay as they are.
        damage_text = "|#00ff00ff|Damage %.0f%% -> %.0f%%";
        upgrade_text = "Upgrade %s";
        uses_text = "|#00ff00ff|Increases number of uses +%d";
        maxed_text = "MAXED OUT";
        return true;
    }
};

std::string g_folder;
// Both tables are globals because vq keeps pointing at them after Start returns.
vq_api_t g_api;
vq_graphics_api_t g_graphics;

void Start() {
    static bool started = false;
    if (started) return;
    started = true;
    g_folder = mtest::Start();
    atexit([] {
        AbilityDefinition::SetDataFolder("");
        mtest::Finish();
    });
    VQI_SetVerbosity(3);  // the reports of broken input would fill the console
    KvornGame::Install();
    AbilityDefinition::SetDataFolder(g_folder.c_str());
    ScreenManager::Data();
    // A table that is already installed is kept; otherwise a zeroed one goes in, whose entries are
    // null until they are set. The graphics table is replaced in either case.
    if (!vq) {
        memset(&g_api, 0, sizeof g_api);
        vq = &g_api;
    }
    VQ_Graphics_FillTable(&g_graphics, true);
    vq->graphics = &g_graphics;
}

// A component that is not found and a text box with a null text both read as empty. Anything that
// is not a text box is cast to a button, so no other kind may be passed.
std::string TextOf(UIComp* c) {
    if (!c) return "";
    if (c->kind == UICOMP_TEXTBOX) {
        const char* t = static_cast<UICompTextbox*>(c)->text;
        return t ? t : "";
    }
    return static_cast<UICompButton*>(c)->text.Get();
}

// printf writes a float that is not finite as "nan" or "inf", so a bad number computed from the
// ability data shows up in the text.
void CheckTexts(Screen& screen) {
    for (const char* name : kTexts) {
        const std::string text = TextOf(screen.GetComp(name));
        if (text.find("nan") != std::string::npos || text.find("inf") != std::string::npos) abort();
    }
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
    DataManager::ReleaseDatabaseByPath(MetaText::DataPath("kvorn/weapons.xml").c_str());
    mtest::Write("kvorn/weapons.xml", parts[0]);
    // Built from g_folder because Start made that the data folder of AbilityDefinition, while
    // weapons.xml is found through MetaText. Each path must be released in the form it is looked
    // up by.
    DataManager::ReleaseDatabaseByPath((g_folder + "/abilities/abilities.xml").c_str());
    mtest::Write("abilities/abilities.xml", parts[1]);
    KvornMetaState& meta = ProgressionModule::GetMetaState();
    meta.Init();
    VirtualCurrency::AddVirtualCurrency("CREDITS", 100000);
    FuzzSpecial screen;
    Screen::Preload(&screen);
    // The first ability is owned and equipped before OnEnter, so the screen opens with a
    // selection. A file that yields no items leaves the list empty, and the screen is then entered
    // without this step.
    if (!screen.items.empty()) {
        const char* first = screen.items[0].id.c_str();
        meta.SetAbilityPurchased(first, true);
        meta.SetEquippedAbility(first);
    }
    screen.OnEnter();
    for (size_t i = 0; i < screen.items.size() && i < 40; ++i) {
        // A copy, so the id stays good through the messages below even if they change the item
        // list. The loop reads the list's size again on each pass for the same reason.
        const std::string id = screen.items[i].id;
        screen.OnScreenMessage(nullptr, "AbilityId", id.c_str());
        screen.RefreshSelectedInfo();
        screen.OnScreenMessage(nullptr, "Purchased", id.c_str());
        for (int k = 0; k < 3; ++k) screen.OnScreenMessage(nullptr, "Upgrade", "");
        screen.OnUpdate(0.3f);
        CheckTexts(screen);
    }
    // Every button is drawn, also those with a number past the end of the item list.
    for (int n = 0; n < KvornSelectSpecial::kMaxButtons; ++n)
        screen.OnDrawComp(screen.GetComp(("Ability_" + std::to_string(n)).c_str()));
    for (const char* name : {"UpgradeBar", "WeaponAbility", "PreviewAbility", "Line_a"})
        screen.OnDrawComp(screen.GetComp(name));
    size_t start = 0;
    const std::string& lines = parts[2];
    int clicks = 0;
    // At most 200 lines are used, which bounds the time one input can take. An empty third part
    // still makes one pass, with an empty name.
    while (start <= lines.size() && clicks++ < 200) {
        size_t end = lines.find('\n', start);
        if (end == std::string::npos) end = lines.size();
        const std::string name = lines.substr(start, end - start);
        UIComp* c = screen.GetComp(name.c_str());
        // Stands in for a name the screen does not have, so the hover and click handlers also meet
        // a component that is not in the screen's set. It is made afresh for each line.
        UIComp stray;
        if (!c) {
            stray.name.Set(name.c_str());
            stray.kind = UICOMP_BUTTON;
            c = &stray;
        }
        screen.OnCompCursorEnter(nullptr, c);
        screen.OnClick(c, 0);
        screen.OnUpdate(0.2f);
        if (end == lines.size()) break;
        start = end + 1;
    }
    // Checked again because the clicks above may have changed the texts since the item loop.
    CheckTexts(screen);
    screen.OnLeave();
    return 0;
}
