// Test set-up of the shop's screens: the metagame set-up with the screens on the real screen stack,
// screens whose components are made by the test (text boxes, buttons, emitters), and a seller that
// records the answers it gets.
#pragma once

#include <string>
#include <vector>

#include "MetagameTestSupport.h"
#include "ui/Screen.h"

class UISet;

// A screen recording every message as "key=value".
class RecordingScreen : public Screen {
public:
    explicit RecordingScreen(const char* name);
    bool OnLoad() override;
    bool OnScreenMessage(Screen*, const char* key, const char* value) override;
    std::vector<std::string> got;
};

namespace shoptest {
// Gives the screen a UI set (when it has none) and a text box of that name in it.
UIComp* AddText(Screen* screen, const char* name, UIComp* parent = nullptr);
UIComp* AddButton(Screen* screen, const char* name, UIComp* parent = nullptr);
// The text of a text box or a button ("" for none).
std::string TextOf(UIComp* component);
void SetCredits(int32_t amount);
int32_t Credits();
}  // namespace shoptest

class ShopTest : public MetagameTest {
protected:
    void SetUp() override;
    void TearDown() override;
    // Pushed on top of the stack; popped again at the end.
    void Push(Screen* screen, int depth = 0);
    static void Pop(Screen* screen);
    // The shipped catalogue of the shop (in file order) in the test's data folder and catalogue.
    void WriteCatalogue();
    void WriteResearch(const std::string& nodes);
    std::vector<Screen*> pushed_;
};
