// The shop's data and messages from the input: "kvorn/research.xml" through the research buttons,
// their clicks and purchases; "kvorn/enhancement-groups.xml" through the grid's entries, slots and
// clicks; and messages to the purchase confirmation followed by purchase clicks. Credits never go
// below zero and nothing is bought without its price.
//
// Input: research.xml bytes, enhancement-groups.xml bytes and message lines ("key=value"), separated
// by the byte 0xFF.
#include <stddef.h>
#include <stdint.h>
#include <stdlib.h>

#include <string>
#include <vector>

#include "../../missions/MissionsTestSupport.h"
#include "core/EngineFlags.h"
#include "data/DataManager.h"
#include "missions/KvornGame.h"
#include "missions/KvornMetaState.h"
#include "missions/MetaText.h"
#include "missions/ProgressionModule.h"
#include "screens/KvornPurchaseConfirmation.h"
#include "screens/KvornSelectEnhancementsGrid.h"
#include "script/VirtualCurrency.h"
#include "ui/ScreenManager.h"
#include "ui/UISet.h"
#include "ui/components/UICompButton.h"

namespace {

// The component set is made on the first button, so a screen that never gets one keeps a null
// ui_set; the research loop tests for that.
UIComp* AddButton(Screen* screen, const std::string& name) {
    if (!screen->ui_set) screen->ui_set = new UISet();
    UIComp* c = new UICompButton();
    c->kind = UICOMP_BUTTON;
    c->name.Set(name.c_str());
    screen->ui_set->Add(c);
    return c;
}

class FuzzScreen : public Screen {
public:
    explicit FuzzScreen(const char* name) { SetName(name); }
    bool OnLoad() override { return true; }
};

// The base class's OnLoad is not called: the two buttons made here stand in for a layout.
class FuzzConfirmation : public KvornPurchaseConfirmation {
public:
    bool OnLoad() override {
        AddButton(this, "Purchase");
        AddButton(this, "Credits");
        return true;
    }
};

// The base OnLoad runs first, then the buttons are added in code: Enhancement_0 to Enhancement_11
// for the grid and SelectedEnhancement_0 to SelectedEnhancement_5 for the slots.
class FuzzGrid : public KvornSelectEnhancementsGrid {
public:
    FuzzGrid() : KvornSelectEnhancementsGrid("FuzzGrid", nullptr) {}
    bool OnLoad() override {
        KvornSelectEnhancementsGrid::OnLoad();
        for (int i = 0; i < 12; ++i) AddButton(this, "Enhancement_" + std::to_string(i));
        for (int i = 0; i < 6; ++i) AddButton(this, "SelectedEnhancement_" + std::to_string(i));
        return true;
    }
};

// The fuzzer calls the entry point many times in one process, so the set-up runs once and the
// tear-down waits for exit. Whatever is built here carries over from input to input.
void Start() {
    static bool started = false;
    if (started) return;
    started = true;
    mtest::Start();
    atexit([] { mtest::Finish(); });
    VQI_SetVerbosity(3);  // the reports of broken input would fill the console
    for (const char* id : {"ARMOR_PLATING", "SERVO_FISTS", "TOUGH_CIVILIANS"}) mtest::AddEnhancement(id, "BODY", 2);
    mtest::AddEnhancement("EXTENDED_MAG", "GUN", 0);
    // Lists the same four ids with the same categories as the AddEnhancement calls above; keep the
    // two in step.
    mtest::Write(
        "enhancements/enhancements.xml",
        mtest::Xml("<array id=\"ENHANCEMENTS\"><node id=\"ARMOR_PLATING\" category=\"BODY\"/>"
                   "<node id=\"SERVO_FISTS\" category=\"BODY\"/><node id=\"TOUGH_CIVILIANS\" category=\"BODY\"/>"
                   "<node id=\"EXTENDED_MAG\" category=\"GUN\"/></array>"));
    KvornGame::Install();
    ScreenManager::Data();
}

// The database held for the path is released before the bytes change, so that the next look-up
// parses this input and not the one before it.
void Put(const char* file, const std::string& bytes) {
    DataManager::ReleaseDatabaseByPath(MetaText::DataPath(file).c_str());
    mtest::Write(file, bytes);
}

// The screens are locals of the entry function, so the manager's stack must hold no pointer to
// them once it returns. The confirmation also goes through here after each Click line, before the
// next one pushes it again.
void Remove(Screen* screen) {
    ScreenManager::PopScreen(screen, false);
    ScreenManager::Data().stack.Remove(screen);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    Start();
    std::vector<std::string> parts(1);
    for (size_t i = 0; i < size; ++i) {
        // Only the first two 0xFF bytes separate; later ones are data of the third part. The bytes
        // 41 FF FF 42 FF give "A", an empty second part and "B" followed by 0xFF.
        if (data[i] == 0xFF && parts.size() < 3)
            parts.emplace_back();
        else
            parts.back().push_back((char)data[i]);
    }
    // An input with fewer than two separators still yields three parts, the absent ones empty.
    parts.resize(3);
    Put("kvorn/research.xml", parts[0]);
    Put("kvorn/enhancement-groups.xml", parts[1]);
    KvornMetaState& meta = ProgressionModule::GetMetaState();
    meta.Init();
    ResearchManager& research = KvornGame::Get().research;
    research.Load();
    // Spending exactly what the previous input left brings the balance to zero, so each input
    // starts its purchases from 5000 credits.
    VirtualCurrency::SpendVirtualCurrency("CREDITS", VirtualCurrency::GetAmountOfVirtualCurrency("CREDITS"));
    VirtualCurrency::AddVirtualCurrency("CREDITS", 5000);

    // Research: every listed id gets a button (at most 500), is refreshed, clicked and bought.
    {
        FuzzScreen hub("FuzzHub");
        DMDatabase* file = DataManager::GetDatabase(MetaText::DataPath("kvorn/research.xml").c_str());
        DMArray* list = file ? file->GetArrayByIndex(0) : nullptr;
        // The limit counts nodes, not buttons: a node without an id is skipped but still uses up
        // one of the 500.
        for (int i = 0; list && i < list->GetNumberOfNodes() && i < 500; ++i) {
            DMNode* node = list->GetNodeByIndex(i);
            if (node && node->id) AddButton(&hub, std::string("Research_") + node->id);
        }
        research.RefreshScreen(&hub);
        for (int i = 0; hub.ui_set && i < hub.ui_set->GetNumberOfComps(); ++i) {
            UIComp* button = hub.ui_set->GetCompByIndex(i);
            research.OnComponentClicked(button);
            // Skips the 9 characters of "Research_", so "Research_LASER" gives "LASER". The
            // pointer leads into the button's own name and is good only while that name stays
            // unchanged.
            const char* id = button->name.Get() + 9;
            if (research.GetResearchCost(id) < 0) abort();
            research.OnMetagameMessage("PurchasedResearch", id);
        }
    }

    // The grid and the confirmation with the message lines.
    FuzzScreen seller("FuzzSeller");
    FuzzGrid grid;
    FuzzConfirmation confirm;
    Screen::Preload(&confirm);
    ScreenManager::PushScreen(&seller, 0);
    // The group is sent before the push, so the grid already has it when it comes onto the stack.
    grid.OnScreenMessage(nullptr, "group", "CYBERWARE");
    ScreenManager::PushScreen(&grid, 0);
    // Taken after the research part, so credits spent there do not count against the purchases
    // below.
    const int32_t before = VirtualCurrency::GetAmountOfVirtualCurrency("CREDITS");
    size_t start = 0;
    const std::string& lines = parts[2];
    int purchases = 0;
    int32_t spent_allowed = 0;
    // With <= an empty third part still makes one pass, with an empty key. "Click\n" makes two:
    // "Click" ends at 5, then start is 6, the size, and an empty line follows before the break.
    while (start <= lines.size()) {
        size_t end = lines.find('\n', start);
        if (end == std::string::npos) end = lines.size();
        const std::string line = lines.substr(start, end - start);
        start = end + 1;
        const size_t eq = line.find('=');
        // Without '=' eq is npos, and substr(0, npos) takes the whole line as the key. Only the
        // first '=' splits: "a=b=c" gives the key "a" and the value "b=c".
        const std::string key = line.substr(0, eq), value = eq == std::string::npos ? "" : line.substr(eq + 1);
        if (key == "Click") {
            ScreenManager::PushScreen(&confirm, 0);
            // Read once after the push and before the clicks, so every purchase of this line is
            // counted at the price the screen opened with.
            const int32_t cost = confirm.cost;
            for (int i = 0; i < 1000; ++i) {
                if (confirm.Purchase()) {
                    ++purchases;
                    spent_allowed += cost;
                }
            }
            Remove(&confirm);
        } else if (key == "group" || key == "ToggleSlot" || key == "categories" || key == "Purchased" ||
                   key == "ShowEnhancement" || key == "PurchasedSlot") {
            grid.OnScreenMessage(nullptr, key.c_str(), value.c_str());
            grid.ClickCell(grid.Cell(0), 0);
            grid.OnUpdate(0.1f);
        } else {
            // Any other key, the empty one included, goes to the confirmation, which is not on the
            // stack at this point; its effect shows at a later Click line.
            ScreenManager::SendScreenMessage(nullptr, &confirm, key.c_str(), value.c_str());
        }
        if (end == lines.size()) break;
    }
    const int32_t after = VirtualCurrency::GetAmountOfVirtualCurrency("CREDITS");
    // The difference is taken in 64 bits so that it cannot overflow. Two purchases at 300 allow
    // the balance to drop by at most 600.
    if (after < 0 || purchases > 1000 || (int64_t)before - after > (int64_t)spent_allowed) abort();
    Remove(&grid);
    Remove(&seller);
    return 0;
}
