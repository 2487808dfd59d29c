// Screen: the base of every UI screen. Each screen class has one object that lives for the whole
// run; its constructor links it into one global circular list and the class then gives it the
// name scripts and code find it by. A screen owns at most one UI set (its components and its Lua
// events script) and is driven by ScreenManager through the virtual operations below, which run
// beside the Lua handlers of the same names. Main thread only.
#pragma once

#include <stdint.h>

#include "core/nString.h"
#include "ui/components/UIComp.h"

struct vq_event_t;
struct UICursor;
class UISet;

class Screen {
public:
    Screen();
    // Unlinks the screen from the global list (screens made by tests and scripts may go).
    virtual ~Screen();
    Screen(const Screen&) = delete;
    Screen& operator=(const Screen&) = delete;

    // ---- Virtual operations, in slot order ----
    // 0 when gamepad navigation is off or there are no components; else 1 + the highest player
    // index of the components' control masks ("any player" counts as 0).
    virtual int GetRequiredPlayerCount();
    virtual bool OnLoad() { return true; }
    // After ReloadScreenUI replaced the UI set (the old components are gone): every pointer to a
    // component of the old set must be dropped or looked up again.
    virtual void OnUIReloaded() {}
    virtual void OnReserved() {}
    virtual void OnDraw(float) {}
    virtual void OnDrawComp(UIComp*) {}
    virtual void OnUpdate(float) {}
    virtual void OnEnter() {}
    virtual void OnEntered() {}
    virtual void OnLeave() {}
    virtual void OnLeft() {}
    virtual void OnUpdateLocalizations() {}
    virtual void OnResize(int, int) {}
    virtual void OnBackAction(int) {}
    virtual void OnCharacterInput(UIComp*, int) {}
    virtual void OnBecameTop() {}
    virtual void OnScreenPushed(Screen*) {}
    virtual void OnCursorFocusLeave(UICursor*, UIComp*) {}
    virtual void OnCursorFocusEnter(UICursor*, UIComp*) {}
    virtual void OnCompCursorEnter(UICursor*, UIComp*) {}
    virtual void OnCompCursorLeave(UICursor*, UIComp*) {}
    virtual void OnRefreshGraphics() {}
    virtual bool OnClick(UIComp*, int) { return false; }
    virtual bool OnCompHeld(UIComp*) { return false; }
    virtual bool OnInput(const vq_event_t*) { return true; }
    virtual bool OnScreenMessage(Screen*, const char*, const char*) { return true; }
    virtual void OnScreenMessageHandled(const char*, const char*) {}
    virtual bool OnDefaultCompChanged(UICursor*, UIComp*, UIComp*) { return true; }
    virtual void SetNamedObject(const char*, void*) {}
    virtual void OnListboxSelection(UIComp*, int) {}
    virtual void OnDropDownSelection(UIComp*, int) {}
    // Null for no answer (the manager then asks the Lua handler).
    virtual const char* GetScreenMessage(const char*) { return nullptr; }
    virtual void SetDeveloperCompsHidden(bool hidden);
    virtual bool OnTouchFieldTap(const float*) { return false; }

    // ---- Registry ----
    void SetName(const char* name);
    const char* GetName() const { return name.Get(); }
    // The screen of that exact name; reports an unknown name (level 3) and gives null.
    static Screen* GetScreen(const char* name);
    // The same without a report.
    static Screen* FindScreen(const char* name);
    static Screen* GetScreenByIndex(int index);
    static int GetScreenIndex(const char* name);
    static int GetNumberOfScreens();
    static int GetNumberOfPreloadedScreens();
    // Runs OnLoad and the UI set's Lua OnLoad once; false when refused or failed.
    static bool Preload(Screen* screen);
    // One screen per call, or all; true once every screen of the list is preloaded.
    static bool PreloadScreens(bool one_at_a_time);

    // ---- Per screen ----
    bool LoadUI(const char* file);
    UIComp* GetComp(const char* name) const;
    // As GetComp, but a component of another kind is reported and gives null.
    UIComp* GetCompOfKind(const char* name, int32_t kind, const char* class_name) const;
    bool AcceptsPlayer(int player);
    void DrawComps();
    void DrawComp(UIComp* component, bool force, bool with_selector);

    // ---- Fields ----
    Screen* next = nullptr;
    nString name;
    UISet* ui_set = nullptr;
    UIComp* default_comp = nullptr;
    UIComp* selector_on_enter = nullptr;
    float time_scale = 1;
    bool entered = false, left = false;
    bool gamepad_navigation_off = false;
    bool only_update_when_top_screen = false;
    bool enter_on_timeline_load = false;
    float time_scale_to = 1, time_scale_from = 1, time_scale_progress = 1, time_scale_rate = 1;
    bool in_stack = false;
    float trans = 0;
    float enter_speed = 3, leave_speed = 3;
    bool leaving = true;
    float anim_key = 0;
    double timer = 0;
    bool preloaded = false;
    bool covers_screen = false;
    // The opaque rectangle over the whole target this screen's last drawing cleared with (null when
    // it drew none): while it still would, the screens below it are not drawn.
    UIComp* drawn_cover = nullptr;
    bool blocks_input_below = true;
    bool fully_entered = false;
    bool graphics_refresh_pending = false;
    bool preloading = false;  // between the start and the end of its preload
    // Its layout file was asked for and did not load: pushing it would show nothing and eat every
    // input, so the manager refuses the push (reported once).
    bool layout_missing = false;
    bool layout_refusal_reported = false;

    // Advances the time-scale fade by dt.
    void AdvanceTimeScale(float dt);
    // 1 / duration; a duration that is not above 0 or not finite gives an immediate transition.
    static float SpeedFromDuration(float duration);
};

// Set once every screen has been preloaded (Screen::PreloadScreens).
extern bool AllScreensPreloaded;
