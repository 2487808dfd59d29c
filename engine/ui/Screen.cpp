/*
 * Keeps constructed screens in one circular singly linked list and carries them from construction
 * through preloading to drawing. Lookups by name or index walk the ring from its head until they
 * come round to it again. Preload runs the C++ load, then the Lua load handlers, then
 * localisation, and flags on the screen stop it from running twice or inside itself. DrawComps
 * walks the UI set's components in two passes and hands the visible ones to DrawComp, which puts
 * clipping and transform around each. The ring and its counters are shared without a lock.
 */
#include "ui/Screen.h"

#include <math.h>
#include <stdio.h>
#include <string.h>

#include "core/EngineFlags.h"
#include "core/Log.h"
#include "core/Threading.h"
#include "filesystem/FileSystemService.h"
#include "graphics/GraphicsService.h"
#include "script/LuaManager.h"
#include "ui/ScreenManager.h"
#include "ui/UIGameHooks.h"
#include "ui/UISet.h"
#include "ui/components/UICompMarker.h"
#include "ui/components/UIWidget.h"

bool AllScreensPreloaded = false;

namespace {

// Null when no screen is linked; otherwise the last screen's next points back here, which is how
// walks know where to stop.
Screen* g_head = nullptr;
int g_count = 0;
int g_preloaded_count = 0;

const char kEventsSkeleton[] =
    "function OnScreenMessage (key, value)\nend;\n\nfunction OnLoad()\nend;\n\nfunction OnEnter()\nend;\n\n"
    "function OnLeave()\nend;\n\nfunction OnClick(name)\nend;\n\nfunction OnUpdate(tdelta)\nend;\n\n"
    "function OnDraw()\nend;";

}  // namespace

Screen::Screen() {
    // A placeholder built from the object's address, so that the screen can be told apart before
    // SetName is called.
    name = nString::CreateFormatted("Scr%X", (unsigned)(uintptr_t)this);
    if (!g_head) {
        g_head = this;
        next = this;
    } else {
        for (Screen* s = g_head;; s = s->next) {
            if (s == this) return;
            if (s->next == g_head) break;
        }
        // New screens go directly behind the head, so ring order is not construction order: making
        // A, B, C gives A, C, B.
        next = g_head->next;
        g_head->next = this;
    }
    ++g_count;
}

Screen::~Screen() {
    // The manager is told first, while the UI set and its components still exist.
    ScreenManager::ForgetScreen(this);
    delete ui_set;
    ui_set = nullptr;
    if (preloaded) --g_preloaded_count;
    // A null next means the screen is not in the ring, so neither the ring nor the count may be
    // touched.
    if (!g_head || !next) return;
    if (next == this) {
        g_head = nullptr;
    } else {
        // The list has no back links, so the predecessor is found by going once round the ring.
        Screen* before = this;
        while (before->next != this) before = before->next;
        before->next = next;
        if (g_head == this) g_head = next;
    }
    next = nullptr;
    --g_count;
}

int Screen::GetRequiredPlayerCount() {
    if (gamepad_navigation_off || !ui_set || ui_set->components.IsEmpty()) return 0;
    int highest = 0;
    for (int i = 0; i < ui_set->components.Count(); ++i) {
        // Masks outside 0 to 3 are skipped, so masks of -1, 0 and 2 give 3 players.
        int mask = ui_set->components[i]->control_mask;
        if (mask >= 0 && mask <= 3 && mask > highest) highest = mask;
    }
    return 1 + highest;
}

void Screen::SetDeveloperCompsHidden(bool hidden) {
    // Without developer mode nothing changes here, not even when asked to show the components.
    if (!VQ_IsDeveloperModeEnabled() || !ui_set) return;
    for (int i = 0; i < ui_set->components.Count(); ++i) {
        UIComp* c = ui_set->components[i];
        if (strstr(c->required_features.Get(), "DEVELOPER_MODE")) c->visible = !hidden;
    }
}

// Names are not checked for duplicates; FindScreen returns the first match from the head.
void Screen::SetName(const char* new_name) { name.Set(new_name ? new_name : ""); }

Screen* Screen::FindScreen(const char* wanted) {
    if (!wanted || !g_head) return nullptr;
    Screen* s = g_head;
    do {
        if (strcmp(s->name.Get(), wanted) == 0) return s;
        s = s->next;
    } while (s != g_head);
    return nullptr;
}

// Gives null for an unknown name even when the files have just been written, because writing them
// creates no Screen object.
Screen* Screen::GetScreen(const char* wanted) {
    if (!wanted || !g_head) return nullptr;
    Screen* found = FindScreen(wanted);
    if (found) return found;
    // New screens' files go to the base package.
    nString layout = nString::CreateFormatted("res://base/ui/%s.lua", wanted);
    nString events = nString::CreateFormatted("res://base/ui/%s-events.lua", wanted);
    int answer = VQ_Popup(3, "Screen::GetScreen ('%s') -- screen not found.\n\nCreate files:\n-'%s'\n-'%s'?", wanted,
                          layout.Get(), events.Get());
    // The developer popup's positive answer offers to make the two files.
    if (answer == 5) {
        // One existing file is enough to write neither, so hand-made work is not overwritten.
        if (VQ_FileSystem_FileExists(layout.Get()) || VQ_FileSystem_FileExists(events.Get())) {
            VQ_Log(0,
                   "One of the UI files %s and %s already exists. Not overwriting anything. You will need to add the "
                   "screens in c++ code or ui/autoexec.lua file.",
                   layout.Get(), events.Get());
        } else {
            VQI_WriteDataFile(layout.Get(), "--ui file", 9);
            // The size leaves out the string's terminating zero, which does not belong in a Lua
            // file.
            VQI_WriteDataFile(events.Get(), kEventsSkeleton, sizeof kEventsSkeleton - 1);
        }
    }
    return nullptr;
}

Screen* Screen::GetScreenByIndex(int index) {
    if (index < 0 || !g_head) return nullptr;
    Screen* s = g_head;
    for (int i = 0; i < index; ++i) {
        s = s->next;
        // Coming back to the head means the index is past the end: with three screens, index 3
        // arrives here and gives null.
        if (s == g_head) return nullptr;
    }
    return s;
}

// An index holds only until the list changes, since a new screen shifts all those behind the head
// up by one.
int Screen::GetScreenIndex(const char* wanted) {
    if (!wanted || !g_head) return -1;
    Screen* s = g_head;
    int i = 0;
    do {
        if (strcmp(s->name.Get(), wanted) == 0) return i;
        s = s->next;
        ++i;
    } while (s != g_head);
    return -1;
}

int Screen::GetNumberOfScreens() { return g_count; }
int Screen::GetNumberOfPreloadedScreens() { return g_preloaded_count; }

// Only a failing C++ OnLoad makes the preload fail; the results of the Lua handlers are not looked
// at. A failed screen stays unloaded and may be tried again.
bool Screen::Preload(Screen* screen) {
    if (!screen) return false;
    if (screen->preloaded) return true;
    // Layout and event scripts run in Lua states the main thread also uses.
    if (!VQ_Threading_HasEngineAccess()) {
        VQ_Log(1, "Screen::Preload '%s' refused: no engine access.", screen->name.Get());
        return false;
    }
    // Its own OnLoad handlers may push it, which would preload it again without end.
    if (screen->preloading) {
        VQ_Log(1, "Screen::Preload '%s' refused: the screen is already preloading.", screen->name.Get());
        return false;
    }
    VQ_Log(0, "..Preloading Screen '%s'..", screen->name.Get());
    screen->preloading = true;
    bool loaded = screen->OnLoad();
    if (!loaded) {
        screen->preloading = false;
        VQ_Log(1, "Preloading screen '%s' failed.", screen->name.Get());
        return false;
    }
    UISet* set = screen->ui_set;
    if (set) {
        if (set->lua_state) LuaManager::CallFunction(set->lua_state, "OnLoad");
        // The state and the count are read afresh on each round, because a handler may change the
        // set while the loop runs.
        for (int i = 0; set->lua_state && i < set->components.Count(); ++i) {
            UIComp* c = set->components[i];
            if (!c->on_load.IsEmpty()) LuaManager::ExecLuaFile(set->lua_state, c->on_load.Get());
        }
    }
    screen->preloading = false;
    screen->preloaded = true;
    // Runs after the load handlers, so the components and texts they set up are already in place.
    if (screen->ui_set) screen->ui_set->UpdateLocalizations(screen);
    screen->OnUpdateLocalizations();
    ++g_preloaded_count;
    return true;
}

bool Screen::PreloadScreens(bool one_at_a_time) {
    if (!g_head) {
        AllScreensPreloaded = true;
        return true;
    }
    Screen* s = g_head;
    if (one_at_a_time) {
        // Handles the first screen that is not yet preloaded and returns, which lets a caller
        // spread the loading over many calls.
        do {
            if (!s->preloaded) {
                Preload(s);
                if (s->next == g_head) AllScreensPreloaded = true;
                return AllScreensPreloaded;
            }
            s = s->next;
        } while (s != g_head);
        AllScreensPreloaded = true;
        return true;
    }
    // Preloading may add screens (CreateScreen in an OnLoad): walk by index.
    for (int i = 0; (s = GetScreenByIndex(i)) != nullptr; ++i) {
        // The test also skips a screen met a second time, which happens when an insertion behind
        // the head moves it up by one index.
        if (!s->preloaded) Preload(s);
    }
    AllScreensPreloaded = true;
    return true;
}

bool Screen::LoadUI(const char* file) {
    ScreenManager::GetUISetForScreen(file, this);
    // A layout that runs partly still shows what it made; one that is not there shows nothing.
    nString name = file ? nString(file) : nString::CreateFormatted("ui/%s.lua", this->name.Get());
    // Kept apart from the return value: a set can exist although the file does not, and then this
    // is true while LoadUI still returns true.
    layout_missing = !ui_set || !VQ_FileSystem_FileExists(name.Get());
    return ui_set != nullptr;
}

UIComp* Screen::GetComp(const char* wanted) const { return ui_set ? ui_set->FindComp(wanted) : nullptr; }

// An unknown name gives null without a log entry here; only a wrong kind is logged.
UIComp* Screen::GetCompOfKind(const char* wanted, int32_t kind, const char* class_name) const {
    UIComp* c = GetComp(wanted);
    if (c && c->kind != kind) {
        VQ_Log(1, "Screen::GetComp %s : component '%s' type is not '%s'", class_name, wanted,
               GetUICompTypeString(kind));
        return nullptr;
    }
    return c;
}

bool Screen::AcceptsPlayer(int player) {
    if (gamepad_navigation_off || !ui_set) return false;
    // Player -1 is accepted as soon as there is a UI set, even one without components.
    if (player == -1) return true;
    for (int i = 0; i < ui_set->components.Count(); ++i) {
        if (ui_set->components[i]->AcceptsPlayer(player)) return true;
    }
    return false;
}

void Screen::DrawComps() {
    if (!ui_set) return;
    ScreenManagerData& m = ScreenManager::Data();
    bool with_selector = m.keyboard_supported || m.gamepad_supported;
    UIWidget_BeginMarkedDrawing();
    UIChainPass walk;
    // Drop-down lists are drawn last: an open one lies over everything.
    for (int pass = 0; pass < 2; ++pass) {
        for (int i = 0; i < ui_set->components.Count(); ++i) {
            UIComp* c = ui_set->components[i];
            // Pass 0 skips the drop-down lists and pass 1 skips everything else, so a component is
            // drawn in one pass only.
            if ((c->kind == UICOMP_DROPDOWNLIST) != (pass == 1)) continue;
            // Written as a negated comparison so that a NaN alpha is skipped too.
            if (!c->ChainVisible() || !(c->ChainAlpha() > 0)) continue;
            c->RefreshLayout();
            DrawComp(c, m.resolution_preset_active, with_selector);
            c->ForgetChain();  // drawing (a script's OnDrawComp) may change what it hands down
        }
    }
    UIWidget_EndMarkedDrawing();
    // Puts alpha, colour and blend back, so that the last component's settings do not leak into
    // whatever is drawn next.
    float one = 1;
    VQ_Graphics_SetAlpha(&one);
    VQ_Graphics_SetColor(&one, &one, &one);
    VQ_Graphics_SetBlend(1);
}

void Screen::DrawComp(UIComp* component, bool force, bool with_selector) {
    if (!component) return;
    // Inside a touch field that clips its content: only the field's visible area.
    UIComp* field = component->ChainClippingTouchField();
    if (field) {
        float left = 0, top = 0;
        field->GetTopLeft(&left, &top);
        // A touch field's unscaled size is its view (content units).
        int width = UIWidget_ToInt(field->unscaled_width * field->dynamic_scale);
        int height = UIWidget_ToInt(field->unscaled_height * field->dynamic_scale);
        VQ_Graphics_PushScissorRectangle(left > 0 ? UIWidget_ToInt(left) : 0, top > 0 ? UIWidget_ToInt(top) : 0,
                                         width > 1 ? width : 1, height > 1 ? height : 1);
    }
    // With force set, or for an emitter, the in-view test is not consulted.
    bool drawn = force || component->kind == UICOMP_EMITTER || component->ChainInView();
    if (drawn) {
        if (with_selector) ScreenManager::DrawSelectorFor(component, 0);
        // These draw without the component's world transform being pushed; the other branch must
        // pop what it pushes.
        if (component->kind == UICOMP_ALIGNER || component->kind == UICOMP_MARKER || !component->IsSupported()) {
            component->Draw();
        } else {
            float transform[16];
            component->ChainWorldTransform(transform);
            VQ_Graphics_PushWorldTransform(transform);
            float zero = 0;
            VQ_Graphics_SetDepth(&zero);
            component->Draw();
            VQ_Graphics_PopWorldTransform();
            ScreenManager::ResetDrawDepth();
        }
        if (with_selector) ScreenManager::DrawSelectorFor(component, 1);
    }
    // Outside the test above, so custom drawing runs even for a component that is out of view,
    // still clipped by its field. The C++ handler comes before the Lua one.
    if (component->custom_draw) {
        OnDrawComp(component);
        if (ui_set && ui_set->Has(UISet::ON_DRAW_COMP))
            LuaManager::CallFunctionWithString(ui_set->lua_state, "OnDrawComp", component->name.Get());
    }
    // Matches the push above; a return added in between would leave the clipping on for later
    // components.
    if (field) VQ_Graphics_PopScissorRectangle();
}

void Screen::AdvanceTimeScale(float dt) {
    if (time_scale_progress >= 1) return;
    time_scale_progress += time_scale_rate * dt;
    if (time_scale_progress >= 1) {
        time_scale_progress = 1;
        // Takes the target itself, so no rounding error from the curve remains.
        time_scale = time_scale_to;
    } else {
        float p = time_scale_progress;
        // Smoothstep easing, slow at both ends: going from 1 to 0.5 at progress 0.25, the eased
        // share is 0.15625 and the scale about 0.922.
        time_scale = time_scale_from + (time_scale_to - time_scale_from) * p * p * (3 - 2 * p);
    }
}

float Screen::SpeedFromDuration(float duration) {
    // The negated test catches NaN as well as zero and negative values. A normal duration of 0.25
    // gives a speed of 4.
    if (!(duration > 0) || !isfinite(duration)) return INFINITY;
    return 1.0f / duration;
}
