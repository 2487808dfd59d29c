// Test set-up of the screen framework: the front end on the recording renderer, a res:// folder
// of the test's own (ui/templates.lua, ui/autoexec.lua and what a test writes), the Lua manager
// with its groups, and screens that record the virtual operations called on them.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "GraphicsTestSupport.h"
#include "core/Events.h"
#include "ui/Screen.h"
#include "ui/ScreenManager.h"
#include "ui/UISet.h"

// A screen that notes its operations ("OnEnter", "OnBecameTop", "Message Title=x" ...).
class RecordingScreen : public Screen {
public:
    explicit RecordingScreen(const char* ui_file = nullptr) : ui_file_(ui_file ? ui_file : "") {}
    bool OnLoad() override;
    void OnDraw(float) override { events.push_back("OnDraw"); }
    void OnUpdate(float s) override { updates.push_back(s); }
    void OnEnter() override { events.push_back("OnEnter"); }
    void OnLeave() override { events.push_back("OnLeave"); }
    void OnBecameTop() override { events.push_back("OnBecameTop"); }
    void OnScreenPushed(Screen* s) override { events.push_back(std::string("OnScreenPushed ") + s->GetName()); }
    bool OnScreenMessage(Screen*, const char* key, const char* value) override;
    int Count(const std::string& event) const;

    std::vector<std::string> events;
    std::vector<float> updates;
    std::string ui_file_;
};

// An event of `type` whose small value is `code`, the rest zero: a key down or up, or an event
// that carries nothing more.
vq_event_t KeyEvent(int type, int code);

class ScreenTest : public GraphicsTest {
protected:
    void SetUp() override;
    void TearDown() override;

    // Writes a file under the test's res:// folder.
    void WriteData(const std::string& path, const std::string& text);
    // A recording screen of that name (loading ui_file on preload when given), kept until TearDown.
    RecordingScreen* Make(const char* name, const char* ui_file = nullptr);
    // ScreenManager::Init at the reference size.
    void InitManager(int width = 1280, int height = 720);

    std::string res_;
    std::vector<std::unique_ptr<Screen>> screens_;
};
