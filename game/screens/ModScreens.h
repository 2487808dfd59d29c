#pragma once
// The mod screens: "Mods" lists the known mods and enables, plays and publishes them;
// "ModdingTools" gathers the creator's tools; "ApplyingMods" reloads the game's data step by step
// after the enabled mods changed and answers the screen below; "PublishMod" shows, validates and
// prepares a local mod for the content service; "PublishingMod" uploads it and reports. Without a
// content service (Linux) the list holds the local mods and publishing fails at once. Main thread.
#include <string>

#include "framework/ModDescription.h"
#include "ui/Screen.h"

// The reload work of "ApplyingMods", one call per step 0..10 (tests install fakes).
struct ModReloadHooks {
    void (*Work)(int step);
};

class ScreenMods : public Screen {
public:
    static const int kRows = 16;
    ScreenMods();
    bool OnLoad() override;
    void OnDraw(float) override;
    void OnUpdate(float seconds) override;
    void OnEnter() override;
    void OnLeave() override;
    bool OnClick(UIComp* comp, int) override;
    bool OnInput(const vq_event_t* event) override;
    bool OnScreenMessage(Screen*, const char* key, const char* value) override;
    void OnBackAction(int) override;  // Escape or the pad's back: as "Back"

    void RefreshList();
    void SelectMod(int index);
    void RefreshCheckboxes();

    bool list_ready = false;
    int apply_mods_marked = -1;  // what "ApplyMods" shows: 1 "Apply Mods*", 0 "Apply Mods", -1 not set yet
    int selected = 0;
    ModDescription mod;  // the selected mod
    bool ask_about = true;
    bool service_note_shown = false;  // the note on local mods was said (once a run)
};

class ScreenModdingTools : public Screen {
public:
    ScreenModdingTools();
    bool OnLoad() override;
    void OnEnter() override;
    void OnDraw(float) override;
    bool OnClick(UIComp* comp, int) override;
    void OnBackAction(int) override;
};

class ScreenApplyingMods : public Screen {
public:
    ScreenApplyingMods();
    bool OnLoad() override;
    void OnDraw(float) override;
    void OnEnter() override;
    void OnUpdate(float seconds) override;
    bool OnClick(UIComp* comp, int) override;
    bool OnInput(const vq_event_t* event) override;
    bool OnScreenMessage(Screen*, const char* key, const char* value) override;

    static const char* StepLabel(int step);
    // Null: the game's own reload work.
    static void SetHooksForTests(const ModReloadHooks* hooks);

    float enter_timer = 0, step_timer = 0, finish_timer = 0;
    bool running = false, finished = false, answered = false;
    int step = 0;
    std::string return_message;
};

class ScreenPublishMod : public Screen {
public:
    ScreenPublishMod();
    bool OnLoad() override;
    void OnDraw(float) override;
    void OnEnter() override;
    bool OnClick(UIComp* comp, int) override;
    bool OnScreenMessage(Screen*, const char* key, const char* value) override;
    void OnBackAction(int) override;

    void RefreshFields();
    void ShowValidation();
    void Publish();

    ModDescription mod;
};

class ScreenPublishingMod : public Screen {
public:
    ScreenPublishingMod();
    bool OnLoad() override;
    void OnDraw(float) override;
    void OnEnter() override;
    void OnLeave() override;
    void OnUpdate(float seconds) override;
    bool OnClick(UIComp* comp, int) override;
    bool OnInput(const vq_event_t* event) override;

    void Finish(const char* text, const char* popup);

    ModDescription mod;
    float wait_timer = 0, close_timer = 0;
    bool started = false, finished = false, busy_raised = false;
};

// The mod screens' reports and questions through the editor's popup: buttons (none: its "OK"),
// the answer's screen and key. Tests read the last title and text.
void ShowModPopup(const char* title, const char* text, const char* buttons = nullptr, Screen* answer = nullptr,
                  const char* key = nullptr);
const std::string& LastModPopupTitle();
const std::string& LastModPopupText();

// "Mods folder" (here, on "PublishMod" and on "CreateMod"): makes the folder (ModManager::kModsFolder or
// a mod's own), opens it where the desktop can and answers its host path (the virtual path when the
// host has none), for the screen to show.
std::string OpenModFolder(const char* folder);
// The modding guide the game settings name (MODDING_DOCS_URL): a web address, or a shipped file
// ("res://docs/modding.md"). Empty when none is set or the file is missing: the button is hidden.
std::string ModdingGuide();
// Opens the guide (a file in the desktop's viewer); answers what to show: its path or address.
std::string OpenModdingGuide();
