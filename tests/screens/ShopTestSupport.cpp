/*
 * Supplies what the shop screens' tests share: a screen that stores the messages it gets, helpers
 * that put text boxes and buttons into a screen, an exact credits balance, and a fixture. The
 * fixture starts with no credits; Push puts a screen on the real stack and remembers it, and
 * tear-down pops the remembered ones before the base fixture ends. The two Write methods put data
 * files into the test's folder, so a test calls them before it opens a screen that reads that
 * data.
 */
#include "ShopTestSupport.h"

#include "../missions/MissionsTestSupport.h"
#include "core/Log.h"
#include "data/DataManager.h"
#include "missions/KvornGame.h"
#include "missions/MetaText.h"
#include "script/VirtualCurrency.h"
#include "ui/ScreenManager.h"
#include "ui/UISet.h"
#include "ui/components/UICompButton.h"
#include "ui/components/UICompTextbox.h"

RecordingScreen::RecordingScreen(const char* name) { SetName(name); }

bool RecordingScreen::OnLoad() { return true; }

bool RecordingScreen::OnScreenMessage(Screen*, const char* key, const char* value) {
    // A null key or value is stored as empty text, so a message "Upgrade" with a null value is
    // recorded as "Upgrade=".
    got.push_back(std::string(key ? key : "") + "=" + (value ? value : ""));
    return true;
}

namespace shoptest {

namespace {
UIComp* Add(Screen* screen, UIComp* c, const char* name, UIComp* parent) {
    if (!screen->ui_set) screen->ui_set = new UISet();
    c->name.Set(name);
    c->parent = parent;
    screen->ui_set->Add(c);
    return c;
}
}  // namespace

UIComp* AddText(Screen* screen, const char* name, UIComp* parent) {
    UIComp* c = Add(screen, new UICompTextbox(), name, parent);
    // TextOf picks its static_cast by the kind, so the kind must match the class created here.
    c->kind = UICOMP_TEXTBOX;
    return c;
}

UIComp* AddButton(Screen* screen, const char* name, UIComp* parent) {
    UIComp* c = Add(screen, new UICompButton(), name, parent);
    c->kind = UICOMP_BUTTON;
    return c;
}

std::string TextOf(UIComp* component) {
    if (!component) return "";
    if (component->kind == UICOMP_TEXTBOX) {
        const char* text = static_cast<UICompTextbox*>(component)->text;
        return text ? text : "";
    }
    if (component->kind == UICOMP_BUTTON) return static_cast<UICompButton*>(component)->text.Get();
    return "";
}

void SetCredits(int32_t amount) {
    // Spends the whole balance first, so the amount is set and not added: with 300 held,
    // SetCredits(500) spends 300 and then adds 500.
    VirtualCurrency::SpendVirtualCurrency("CREDITS", VirtualCurrency::GetAmountOfVirtualCurrency("CREDITS"));
    VirtualCurrency::AddVirtualCurrency("CREDITS", amount);
}

int32_t Credits() { return VirtualCurrency::GetAmountOfVirtualCurrency("CREDITS"); }

}  // namespace shoptest

void ShopTest::SetUp() {
    MetagameTest::SetUp();
    ScreenManager::Data();
    shoptest::SetCredits(0);
}

void ShopTest::TearDown() {
    // Last pushed goes first, so a screen leaves before the ones it was pushed on.
    for (auto it = pushed_.rbegin(); it != pushed_.rend(); ++it) Pop(*it);
    pushed_.clear();
    MetagameTest::TearDown();
}

void ShopTest::Push(Screen* screen, int depth) {
    ScreenManager::PushScreen(screen, depth);
    pushed_.push_back(screen);
}

void ShopTest::Pop(Screen* screen) {
    // What the screen manager's update does for a screen that left: it goes from the stack.
    ScreenManager::PopScreen(screen, false);
    ScreenManager::Data().stack.Remove(screen);
}

void ShopTest::WriteCatalogue() {
    // The shop's part of the shipped catalogue: six categorised entries before ARMOR_1.
    struct Row {
        const char* id;
        const char* category;
        int medals;
    } rows[] = {{"ARMOR_PLATING", "BODY", 0},
                {"SERVO_FISTS", "BODY", 0},
                {"EXTENDED_MAG", "GUN", 0},
                {"TOUGH_CIVILIANS", "BODY", 2},
                {"SLOWER_ENEMY_PROJECTILES", "GUN", 4},
                {"LESS_LIGHT", "BODY", 5},
                {"ARMOR_1", "CYBERWARE", 0},
                {"RIOT", "WEAPON_MODS", 2}};
    std::string nodes = "<node id=\"GOD_MODE\" tags=\"SPECIAL\" />";
    mtest::AddEnhancement("GOD_MODE", "", 999);
    // Each row goes both into the file and into the catalogue in memory, in the same order; the
    // medals go only to the catalogue.
    for (const Row& row : rows) {
        nodes += std::string("<node id=\"") + row.id + "\" category=\"" + row.category + "\" />";
        mtest::AddEnhancement(row.id, row.category, row.medals);
    }
    WriteFile("enhancements/enhancements.xml", mtest::Xml("<array id=\"ENHANCEMENTS\">" + nodes + "</array>"));
}

void ShopTest::WriteResearch(const std::string& nodes) {
    WriteFile("kvorn/research.xml", mtest::Xml("<array id=\"RESEARCH\">" + nodes + "</array>"));
    // Loads after the write, so the research holds the new nodes when this returns.
    KvornGame::Get().research.Load();
}
