// The weapons side of the shop from the input: "kvorn/weapons.xml" (every "$W" in it names the
// weapon file of the input) through the fire-mode screen's entries, tile, card and purchase
// refreshes, both upgrade panels' refreshes and "PanelPosition" lines, and the drawing of every
// tile on the null graphics table. No text shown holds "nan" or "inf", and the panel's place stays
// finite.
//
// Input: weapons.xml bytes, the weapon file's bytes and "PanelPosition" lines, separated by 0xFF.
#include <math.h>
#include <stddef.h>
#include <stdint.h>
#include <stdlib.h>
#include <string.h>

#include <string>
#include <vector>

#include "../../missions/MissionsTestSupport.h"
#include "actors/WeaponType.h"
#include "core/EngineFlags.h"
#include "core/vq_api.h"
#include "data/DataManager.h"
#include "graphics/GraphicsService.h"
#include "missions/KvornGame.h"
#include "missions/KvornMetaState.h"
#include "missions/MetaText.h"
#include "missions/ProgressionModule.h"
#include "screens/KvornSelectFiremode.h"
#include "screens/KvornUpgradePanels.h"
#include "script/VirtualCurrency.h"
#include "ui/ScreenManager.h"
#include "ui/UISet.h"
#include "ui/components/UICompButton.h"
#include "ui/components/UICompTextbox.h"

namespace {

// Builds one component in code and puts it in the screen's set, making the set on first use. The
// kind is set by hand to match the class created, because TextOf picks its cast from it.
UIComp* Add(Screen* screen, const std::string& name, bool text) {
    if (!screen->ui_set) screen->ui_set = new UISet();
    UIComp* c = text ? (UIComp*)new UICompTextbox() : (UIComp*)new UICompButton();
    c->kind = text ? UICOMP_TEXTBOX : UICOMP_BUTTON;
    c->name.Set(name.c_str());
    c->custom_draw = true;
    c->width = 150;
    c->height = 190;
    screen->ui_set->Add(c);
    return c;
}

// Both the text boxes FuzzFiremode creates and the texts checked after the refreshes, so a name
// added here is covered in both places.
const char* const kTexts[] = {"WeaponName",     "WeaponDesc",  "WeaponFireInterval", "WeaponReloadTime", "WeaponDamage",
                              "WeaponClipSize", "WeaponRange", "upgrade_desc",       "Credits",          "TotalMedals"};

class FuzzFiremode : public KvornSelectFiremode {
public:
    bool OnLoad() override {
        for (int n = 0; n < kMaxTiles; ++n) Add(this, "Weapon_" + std::to_string(n), false);
        for (const char* text : kTexts) Add(this, text, true);
        for (const char* name : {"Upgrade", "Equip", "Mods", "UpgradeBar", "WeaponFiremode"}) Add(this, name, false);
        return true;
    }
};

// The "panel" component must stay: the position loop reads its place without a null check.
class FuzzPanel : public KvornUpgradeFiremode {
public:
    bool OnLoad() override {
        Add(this, "upgrade_desc", true);
        Add(this, "Upgrade", false);
        Add(this, "panel", false);
        return true;
    }
};

std::string g_folder;
vq_api_t g_api;
vq_graphics_api_t g_graphics;

// The fuzzer calls the entry point many times in one process, so the static flag keeps the setup
// to the first call.
void Start() {
    static bool started = false;
    if (started) return;
    started = true;
    g_folder = mtest::Start();
    atexit([] { mtest::Finish(); });
    VQI_SetVerbosity(3);  // the reports of broken input would fill the console
    KvornGame::Install();
    ScreenManager::Data();
    // With no engine table yet, a zeroed one stands in, and of its entries only graphics is filled
    // here.
    if (!vq) {
        memset(&g_api, 0, sizeof g_api);
        vq = &g_api;
    }
    VQ_Graphics_FillTable(&g_graphics, true);
    vq->graphics = &g_graphics;
}

// printf writes non-finite floats as "nan" or "inf", perhaps with a sign, so a substring search
// finds them anywhere in a text. abort makes the fuzzer keep the input.
void CheckText(const std::string& text) {
    if (text.find("nan") != std::string::npos || text.find("inf") != std::string::npos) abort();
}

// A null component gives an empty text, which passes CheckText. Any kind other than a text box is
// cast to a button, so pass only those two.
std::string TextOf(UIComp* c) {
    if (!c) return "";
    if (c->kind == UICOMP_TEXTBOX) {
        const char* t = static_cast<UICompTextbox*>(c)->text;
        return t ? t : "";
    }
    return static_cast<UICompButton*>(c)->text.Get();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    Start();
    std::vector<std::string> parts(1);
    for (size_t i = 0; i < size; ++i) {
        // Only the first two 0xFF bytes separate: A FF B FF C FF D gives "A", "B" and "C FF D".
        if (data[i] == 0xFF && parts.size() < 3)
            parts.emplace_back();
        else
            parts.back().push_back((char)data[i]);
    }
    // Input with fewer separators leaves the remaining parts empty, so parts[1] and parts[2] can
    // always be read.
    parts.resize(3);
    const std::string weapon_file = g_folder + "/weapons/fuzz.xml";
    // Each input reuses the same paths, so the database of the previous input is released before
    // its file is rewritten.
    DataManager::ReleaseDatabaseByPath(weapon_file.c_str());
    mtest::Write("weapons/fuzz.xml", parts[1]);
    WeaponType::DeleteAll();
    std::string list = parts[0];
    // Done before the list is written, so an input can name the weapon file without knowing the
    // run's folder.
    MetaText::ReplaceAll(&list, "$W", weapon_file);
    DataManager::ReleaseDatabaseByPath(MetaText::DataPath("kvorn/weapons.xml").c_str());
    mtest::Write("kvorn/weapons.xml", list);
    KvornMetaState& meta = ProgressionModule::GetMetaState();
    meta.Init();
    VirtualCurrency::AddVirtualCurrency("CREDITS", 1000);
    meta.SetWeaponPurchased(weapon_file.c_str(), true);
    meta.SetEquippedWeapon(weapon_file.c_str());
    {
        FuzzFiremode screen;
        Screen::Preload(&screen);
        screen.OnEnter();
        // Each entry is made the shown weapon directly, without a click, then refreshed, upgraded
        // and checked.
        for (FiremodeEntry& entry : screen.entries) {
            screen.shown = entry.weapon;
            screen.RefreshTiles();
            screen.OnUpdate(0.1f);
            screen.Upgrade();
            screen.OnUpdate(0.5f);
            for (const char* text : kTexts) CheckText(TextOf(screen.GetComp(text)));
            // Tested after the work, so the first entry with an index above 40 is still run before
            // the loop stops. This bounds the time a long list takes.
            if (entry.index > 40) break;
        }
        screen.OnScreenMessage(nullptr, "Purchased", weapon_file.c_str());
        screen.OnUpdate(0.2f);
        for (int n = 0; n < KvornSelectFiremode::kMaxTiles; ++n)
            screen.OnDrawComp(screen.GetComp(("Weapon_" + std::to_string(n)).c_str()));
        screen.OnDrawComp(screen.GetComp("UpgradeBar"));
        screen.OnDrawComp(screen.GetComp("WeaponFiremode"));
        for (int i = 0; i < 1000; ++i) screen.OnClick(screen.GetComp("Weapon_0"), 0);
        for (const char* text : kTexts) CheckText(TextOf(screen.GetComp(text)));
        screen.OnLeave();
    }
    FuzzPanel panel;
    Screen::Preload(&panel);
    panel.OnScreenMessage(nullptr, "WeaponType", weapon_file.c_str());
    panel.OnEnter();
    panel.OnDrawComp(panel.GetComp("UpgradeBar"));
    CheckText(TextOf(panel.GetComp("upgrade_desc")));
    size_t start = 0;
    const std::string& lines = parts[2];
    // The <= gives empty text one pass with an empty line. "5\n" sends "5", then start equals the
    // size 2, so an empty line is sent and the loop ends.
    while (start <= lines.size()) {
        size_t end = lines.find('\n', start);
        if (end == std::string::npos) end = lines.size();
        panel.OnScreenMessage(nullptr, "PanelPosition", lines.substr(start, end - start).c_str());
        UIComp* p = panel.GetComp("panel");
        // Checked after every line, so a bad place is caught before a later line can overwrite it.
        if (!isfinite(p->position[0]) || !isfinite(p->position[1])) abort();
        if (end == lines.size()) break;
        start = end + 1;
    }
    return 0;
}
