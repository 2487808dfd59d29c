// The timeline's tests on the real screen manager: res:// is the game's data folder (its
// templates, the transition's, browser's and popups' layouts), user:// a fresh folder with one
// active profile, a fake game implementation active so that saves are recorded, and template
// screens A, B, C ... made per test whose native side notes messages and update steps, and the
// front end on the recording renderer. Frames are driven with explicit time steps (the fake
// clock).
#pragma once

#include <gtest/gtest.h>

#include "GraphicsTestSupport.h"

#include <string>
#include <vector>

#include "framework/GameManager.h"
#include "ui/ScreenTemplate.h"

class Profile;
class TimelineTransition;

// A template screen that notes its messages ("key=value") and update steps.
class NotingScreen : public ScreenTemplate {
public:
    explicit NotingScreen(const char* ui_file) : ScreenTemplate(ui_file) {}
    bool OnScreenMessage(Screen*, const char* key, const char* value) override;
    void OnUpdate(float seconds) override { steps.push_back(seconds); }

    std::vector<std::string> messages;
    std::vector<float> steps;
};

class SavingGame : public GameImplementation {
public:
    const char* GetName() override { return "Stage"; }
    void InitLevel(const char* name) override { levels.push_back(name ? name : "(null)"); }
    std::vector<std::string> levels;
};

class TimelineTest : public GraphicsTest {
protected:
    void SetUp() override { Start("NO_MULTITHREADED_SAVING,NO_MULTITHREADED_LOADING"); }
    void TearDown() override;
    // SetUp with another feature text.
    void Start(const char* features);

    // A template screen of that name (a plain layout).
    NotingScreen* Make(const char* name);
    // Writes a timeline file of these event lines ("<node id=... />") and makes it active.
    bool UseTimeline(const std::string& events, const char* path = "mem://timeline-test.xml");
    // One frame of the screen manager.
    void Frame(float seconds);
    // Frames until the transition has left the stack (false after `limit` frames).
    bool FinishTransition(float seconds = 0.1f, int limit = 2000);
    // Names of the stack, bottom first, "," between.
    std::string Stack() const;
    void Lua(const char* text);
    const char* Saved(const char* attribute) const;

    Profile* profile_ = nullptr;
    SavingGame game_;
    TimelineTransition* transition_ = nullptr;
    std::string path_;
};
