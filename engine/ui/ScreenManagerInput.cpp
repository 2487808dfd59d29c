// Input routing of the screen manager: every engine event the program hands on passes through
// HandleEvent, which feeds the touch controls, tracks the pointer cursor, routes the event to the
// top screen (its components, OnInput and the Lua handlers of its events script) and answers the
// events that concern the whole UI (display changes, quit requests, focus, the start-up query).
// UpdateCursors, the per-frame cursor step, turns presses into locks and releases into clicks.
#include <math.h>
#include <stdarg.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include <vector>

#include "core/CoreServices.h"
#include "core/EngineFlags.h"
#include "core/Events.h"
#include "core/InputState.h"
#include "core/KeyCodes.h"
#include "core/Log.h"
#include "core/vq_api.h"
#include "core/ProgramDescription.h"
#include "script/LuaManager.h"
#include "ui/Screen.h"
#include "ui/ScreenManager.h"
#include "ui/UIGameHooks.h"
#include "ui/UISet.h"
#include "ui/VirtualControls.h"
#include "ui/components/UIComp.h"
#include "ui/components/UICompButton.h"
#include "ui/components/UICompCheckbox.h"
#include "ui/components/UICompDropDownList.h"
#include "ui/components/UICompEditbox.h"
#include "ui/components/UICompSlider.h"
#include "ui/components/UICompTextbox.h"
#include "ui/components/UICompTouchField.h"

namespace {

// Keys of pad p start at PAD_BASE + PAD_STRIDE * p, and a button is an offset from that start:
// offset 27 on pad 2 is 800 + 128 + 27 = 955.
enum {
    KEY_SHIFT = 16,
    KEY_CONTROL = 17,
    KEY_ESCAPE = 27,
    KEY_E = 69,
    KEY_Q = 81,
    KEY_MOUSE_BUTTON_0 = 510,
    PAD_BASE = 800,
    PAD_STRIDE = 64,
};

// Time a press must stay on its locked component before StepHeldCursor calls HoldComp.
const float kHoldSeconds = 0.75f;
// A pointer released up to this far outside the held component still clicks it, so a small slip
// during the press does not lose the click.
const float kClickMargin = 16;
// Must stay above the limit of 5 that UpdateCursors tests: setting idle_time to this value hides
// the pointer on the next step instead of after a wait.
const float kIdleHidden = 6;

// The fields of the event record read here (byte positions of the engine's record).
int EventX(const vq_event_t* e) { return VQ_EventGetInt32(e, 8); }
int EventY(const vq_event_t* e) { return VQ_EventGetInt32(e, 12); }
// A null pointer in the record becomes an empty string, so callers can compare the text or pass it
// to Lua without a test of their own.
const char* EventText(const vq_event_t* e, int offset) {
    const char* text = (const char*)VQ_EventGetPointer(e, offset);
    return text ? text : "";
}

// The components one event already reached, so that none sees it twice when several cursors (or a
// cursor and the delivery to the top screen) lead to it: a drag, a key or a wheel would count twice.
struct ServedComponents {
    // Two entries per cursor are enough for RouteWheel, which adds at most the over and the focus
    // component of each cursor.
    const UIComp* list[2 * UI_CURSOR_COUNT];
    int count = 0;
    bool Has(const UIComp* c) const {
        for (int i = 0; i < count; ++i) {
            if (list[i] == c) return true;
        }
        return false;
    }
    void Add(const UIComp* c) {
        // Duplicates and entries past the capacity are dropped silently.
        if (count < 2 * UI_CURSOR_COUNT && !Has(c)) list[count++] = c;
    }
};
// The focus components that received the event being handled; the delivery to the top screen's
// components skips them.
ServedComponents g_served;

// Empties g_served on every way out of HandleEvent, which has many returns. A leftover entry would
// make the next event skip that component.
struct ServedScope {
    ~ServedScope() { g_served.count = 0; }
};

// Handlers may push or pop screens while an event is delivered, so loops that call them walk this
// copy. Only the pointers are copied, which does not keep a screen alive.
std::vector<Screen*> StackCopy() {
    ScreenManagerData& m = ScreenManager::Data();
    return std::vector<Screen*>(m.stack.Data(), m.stack.Data() + m.stack.Count());
}

// Stricter than the test in RouteEventToScreen: at trans 0.9995 a screen already gets events there
// (0.999 is enough), but typing, hot keys and fresh presses still wait for it to come within a
// millionth of 1.
bool TopScreenSettled(Screen* top) { return top && top->ui_set && !top->leaving && fabsf(top->trans - 1) < 1e-6f; }

// A developer's CONTROL and E belong to the developer tools, not to the screens' scripts.
bool KeyHiddenFromLua(int key) {
    ScreenManagerData& m = ScreenManager::Data();
    // In edit mode every key is hidden from the scripts, with developer mode on or off.
    if (m.edit_mode) return true;
    return VQ_IsDeveloperModeEnabled() && (key == KEY_CONTROL || key == KEY_E);
}

// Returns 0 for a key that is no back key, 2 for the keyboard and 3 to 6 for pads 0 to 3. Key 891
// is 800 + 27 + 64, so it gives 4, which BackActionSource turns into GAMEPAD_1.
int BackActionKind(int key) {
    if (key == KEY_ESCAPE) return 2;
    for (int pad = 0; pad < 4; ++pad) {
        if (key == PAD_BASE + 27 + PAD_STRIDE * pad) return 3 + pad;
    }
    return 0;
}

const char* BackActionSource(int kind) {
    static const char* const kSources[] = {"KEYBOARD", "GAMEPAD_0", "GAMEPAD_1", "GAMEPAD_2", "GAMEPAD_3"};
    // The table starts at kind 2, hence the subtraction; a kind outside 2 to 6 gives "NONE"
    // instead of reading past the table.
    return kind >= 2 && kind <= 6 ? kSources[kind - 2] : "NONE";
}

void RouteKeyDown(const vq_event_t* event, Screen* screen, UISet* set) {
    ScreenManagerData& m = ScreenManager::Data();
    int key = event->small.i;
    // While the selector is off, the first navigation key only turns it on: neither the key
    // handler nor the back action runs. This includes a pad's back key, as offset 27 is also a
    // navigation key, so key 827 goes back only on its second press.
    if (!m.selector_allowed && (m.keyboard_supported || m.gamepad_supported) && ScreenManager::IsNavigationKey(key)) {
        m.selector_allowed = true;
        return;
    }
    if (!KeyHiddenFromLua(key) && set->Has(UISet::ON_KEY_DOWN))
        LuaManager::CallFunctionWithString(set->lua_state, "OnKeyDown", KeyCodeToName(key));
    int kind = BackActionKind(key);
    if (!kind) return;
    screen->OnBackAction(kind);
    // The component set is read from the screen again because the script and OnBackAction have run
    // since the caller fetched it, and either may have changed it.
    if (!m.edit_mode && screen->ui_set && screen->ui_set->Has(UISet::ON_BACK_ACTION))
        LuaManager::CallFunctionWithString(screen->ui_set->lua_state, "OnBackAction", BackActionSource(kind));
}

void RoutePointer(const vq_event_t* event, UISet* set, bool down) {
    const char* button = KeyCodeToName(VQ_EventGetButton(event));
    if (down) ScreenManager::Data().pointer_cursor_shown = true;
    // A button reaches the scripts twice when both handlers exist: first as a key by name, then as
    // a mouse event with pointer index and position.
    if (set->Has(down ? UISet::ON_KEY_DOWN : UISet::ON_KEY_UP))
        LuaManager::CallFunctionWithString(set->lua_state, down ? "OnKeyDown" : "OnKeyUp", button);
    if (set->Has(down ? UISet::ON_MOUSE_DOWN : UISet::ON_MOUSE_UP))
        LuaManager::CallFunctionWithNumbersStringInteger(set->lua_state, down ? "OnMouseDown" : "OnMouseUp", button,
                                                         VQ_EventGetPointerIndex(event), EventX(event), EventY(event));
}

// The edit box that takes what is typed (ScreenManager::GetTypingEditbox). Characters and editing
// keys both go to it alone: another cursor may still hold a box it focused earlier (the keyboard
// cursor's, after the pointer clicked the next box), and a Backspace must not erase that. A hidden
// box, or one on a leaving screen, takes none: the keys are the screens' again.
UIComp* TypingEditbox() { return ScreenManager::GetTypingEditbox(); }

void RouteCharacter(const vq_event_t* event) {
    // The cast makes bytes above 127 negative: 0xE9 arrives as -23. Code that takes the character
    // must expect this or mask it.
    int character = (int8_t)event->small.b[0];
    UIComp* focus = TypingEditbox();
    if (!focus) return;
    focus->OnCharacter(character);
    // The box handles the character before its screen hears of it, so OnCharacterInput sees the
    // box after the change.
    if (focus->screen) focus->screen->OnCharacterInput(focus, character);
}

void RouteHotKeysAndEditKeys(const vq_event_t* event, Screen* top) {
    ScreenManagerData& m = ScreenManager::Data();
    int key = event->small.i;
    for (int i = 0; i < top->ui_set->components.Count(); ++i) {
        UIComp* c = top->ui_set->components[i];
        // Only the first enabled component with this hot key is clicked, in component order; a
        // later one with the same key is not reached. Visibility is not tested here.
        if (c->hotkey != key || !c->features_enabled) continue;
        c->time_cursor_over = 1;
        c->time_cursor_locked = 1;
        // Hot keys act through the pointer's cursor slot, even if the pointer itself is hidden.
        ScreenManager::FocusAndClickComp(&m.cursors[0], c, top->ui_set);
        break;
    }
    // Looked up after the hot key's click, so if that click moves the focus, this same key press
    // already goes by the new focus.
    if (UIComp* focus = TypingEditbox()) {
        // A modifier counts if either the event record or the current key state reports it.
        const bool shift = VQ_EventShiftHeld(event) || (VQI_PeekKeyState(KEY_SHIFT) & VQ_KEY_STATE_DOWN);
        const bool control = VQ_EventControlHeld(event) || (VQI_PeekKeyState(KEY_CONTROL) & VQ_KEY_STATE_DOWN);
        static_cast<UICompEditbox*>(focus)->OnKeyPressHeld(key, shift, control);
    }
}

void RouteWheel(const vq_event_t* event) {
    ScreenManagerData& m = ScreenManager::Data();
    float y;
    // The float is copied out by bytes, which avoids reading the record through a pointer of
    // another type.
    memcpy(&y, (const uint8_t*)event + 28, sizeof y);
    // NaN and amounts past the int range pass nothing.
    double scaled = (double)y * 120.0;
    // Multiplying as double keeps a large float from overflowing before the test, and converting
    // an out-of-range value to int would be undefined. The result is cut toward zero: 1.0 gives
    // 120, 0.5 gives 60 and 0.005 gives 0.
    int amount = isfinite(scaled) && fabs(scaled) < 2147483647.0 ? (int)scaled : 0;
    // A component under or focused by several cursors scrolls once.
    ServedComponents wheeled;
    // Goes through all cursor slots, not just the cursor_count in use this frame.
    for (int i = 0; i < UI_CURSOR_COUNT; ++i) {
        UICursor& c = m.cursors[i];
        if (c.over && !wheeled.Has(c.over)) {
            wheeled.Add(c.over);
            c.over->OnMouseWheel(amount);
        }
        if (c.focus && c.focus != c.over && !wheeled.Has(c.focus)) {
            wheeled.Add(c.focus);
            c.focus->OnMouseWheel(amount);
        }
    }
}

// Returns 2 when the confirmation screen is open already or was pushed just now. Returns 0 when
// that screen is absent or not preloaded, or while "Loading" is in the stack, and then nothing is
// pushed.
int AnswerQuitRequest() {
    ScreenManagerData& m = ScreenManager::Data();
    m.zero_next_step = true;
    Screen* exit = Screen::FindScreen("ExitConfirmation");
    if (!exit || !exit->preloaded) return 0;
    if (ScreenManager::IsScreenInStack("Loading")) return 0;
    // Without this test a second quit request would push the confirmation screen again on top of
    // itself.
    if (ScreenManager::IsScreenInStack("ExitConfirmation")) return 2;
    ScreenManager::PushScreen(exit, 0);
    return 2;
}

// A display size from the profile is taken only when both sides are sane.
int ProfileDisplaySide(const char* name) {
    const char* text = VQI_UIGetProfileValue("!SETTINGS", name, "value");
    // A missing value or one that is not a number gives 0, which AnswerVideoParameters treats as
    // not set.
    return text ? atoi(text) : 0;
}

void AnswerVideoParameters(const vq_event_t* event) {
    void* services = VQ_EventGetPointer(event, 8);
    // The function table carried by the event replaces the global one first, because the feature
    // query below goes through it. A null pointer keeps the current table.
    if (services) vq = (vq_api_t*)services;
    VQI_UIPreInitialise();
    vq_video_parameters_t* params = (vq_video_parameters_t*)VQ_EventGetPointer(event, 16);
    if (!params) return;
    const char* features = vq && vq->CallExtension ? vq->CallExtension("ProgramInfo", "Features") : nullptr;
    if (features && VQI_TextHasToken(features, "FREE_RESOLUTION")) {
        int width = ProfileDisplaySide("DISPLAY_WIDTH"), height = ProfileDisplaySide("DISPLAY_HEIGHT");
        // Both sides must pass or neither is used: 1920 by 0 leaves the size in params alone and
        // logs the rejected pair, while 0 by 0 means nothing was stored and stays silent.
        if (width >= 320 && width <= 16384 && height >= 320 && height <= 16384) {
            params->width = width;
            params->height = height;
        } else if (width || height) {
            VQ_Log(1, "Display size %dx%d from the profile ignored.", width, height);
        }
    }
    // Set whatever became of the size above: windowed is the default and START_FULLSCREEN turns it
    // off.
    params->windowed = !VQ_HasFeature("START_FULLSCREEN");
}

void AnswerDisplayChange() {
    ScreenManagerData& m = ScreenManager::Data();
    int width = m.ui_width, height = m.ui_height;
    // Only with window resizing off and outside the editor is the real display size taken;
    // otherwise the current UI size is applied again.
    if (!m.window_resize_enabled && !m.edit_mode) ScreenManager::GetDisplaySize(&width, &height);
    ScreenManager::SetResolution(width, height);
    for (Screen* s : StackCopy()) {
        // Screens that are leaving or not preloaded keep their old layout.
        if (!s->preloaded || s->leaving || !s->ui_set) continue;
        for (int i = 0; i < s->ui_set->components.Count(); ++i) {
            s->ui_set->components[i]->RefreshLayout();
            s->ui_set->components[i]->UpdateScaleFactor();
        }
    }
}

// Tells the cursors apart by address, so the argument must point into m.cursors, not to a copy.
// Only cursors in use this frame count as holders.
bool CursorHeldElsewhere(const UICursor* cursor, const UIComp* component) {
    ScreenManagerData& m = ScreenManager::Data();
    for (int i = 0; i < m.cursor_count && i < UI_CURSOR_COUNT; ++i) {
        if (&m.cursors[i] != cursor && m.cursors[i].locked == component) return true;
    }
    return false;
}

// The pointer cursor's hover and drag hooks on the components under and held by it.
void PointerHooks(UICursor* c) {
    if (ScreenManager::Data().edit_mode || !c->active) return;
    // A component that is both held and under the pointer gets both hooks, held first. This runs
    // on pointer moves as well as in each UpdateCursors, so a hook may be called several times in
    // one frame and must not count calls as frames.
    if (c->locked) c->locked->OnCursorHeld(c, c->position);
    if (c->over) c->over->OnCursorOver(c, c->position);
}

// Requires a locked component, as held is used without a test. It ends the press in any case, but
// clicks only outside edit mode, on a component that is active through its chain and belongs to a
// screen. A navigation cursor needs no position test; the pointer must be within kClickMargin.
void ReleaseLocked(UICursor* c) {
    ScreenManagerData& m = ScreenManager::Data();
    UIComp* held = c->locked;
    if (!m.edit_mode && held->IsActiveInChain() && held->screen &&
        (c->gamepad_cursor || held->HitTestExpanded(c->position[0], c->position[1], kClickMargin))) {
        ScreenManager::FocusAndClickComp(c, held, held->screen->ui_set);
        if (c->gamepad_cursor)
            m.pointer_cursor_shown = false;
        else
            m.selector_allowed = false;
    }
    // Tested again because the click just made runs other code, which may have dropped the lock.
    if (c->locked) c->locked->UpdateCachedTransform();
    c->locked = nullptr;
    c->lock_kind = 0;
    // The press point and the hold time start afresh here, so time from this press cannot count
    // toward the next one's hold.
    c->press_point[0] = c->position[0];
    c->press_point[1] = c->position[1];
    c->hold_time = 0;
}

// Called only with a component locked. While the press lasts it adds up the hold or moves the
// editor's drag; once the press is gone it hands over to ReleaseLocked.
void StepHeldCursor(UICursor* c, float dt) {
    ScreenManagerData& m = ScreenManager::Data();
    m.editor_hover_comp = c->locked;
    if (c->accept_pressed) {
        if (!m.edit_mode) {
            c->hold_time += dt;
            // With steps of 0.25 s the third one reaches 0.75 and calls HoldComp. Nothing here
            // resets the time, so later steps call it again for as long as the lock and the count
            // stand.
            if (c->hold_time >= kHoldSeconds && c->locked->screen && c->locked->screen->ui_set)
                ScreenManager::HoldComp(c, c->locked, c->locked->screen->ui_set);
        } else if (c == &m.cursors[0]) {
            ScreenManager::StepEditorDrag(c);
        }
        // HoldComp or the drag step may have dropped the lock, hence the second test.
        if (c->locked) c->locked->UpdateCachedTransform();
        return;
    }
    ReleaseLocked(c);
}

void StepFreeCursor(UICursor* c) {
    ScreenManagerData& m = ScreenManager::Data();
    m.editor_drag_comp = nullptr;
    // A navigation cursor's search matters only for a press (its over component is navigation's).
    if (c->gamepad_cursor && !c->accept_pressed) return;
    UIComp* under = ScreenManager::FindCompUnderCursor(c);
    // Only the pointer's over component comes from this search; for a navigation cursor the result
    // serves as the target of the press.
    if (!c->gamepad_cursor) ScreenManager::SetCursorOverComp(c, under);
    if (!c->accept_pressed) return;
    // The editor's drags (move, scale, rotate, resize) start from the pointer's press.
    if (m.edit_mode && c == &m.cursors[0] && ScreenManager::BeginEditorDrag(c)) {
        c->idle_time = 0;
        return;
    }
    // A component is held by one cursor at a time. When nothing is found or another cursor holds
    // it, no lock is made and the next step tries again while the press lasts.
    if (!under || CursorHeldElsewhere(c, under)) return;
    ScreenManager::LockCursor(c, under);
    c->idle_time = 0;
    // Comes after the lock, and is skipped when the component has this cursor's focus already.
    if (c->focus != under) ScreenManager::SetUIFocusForCursor(c, under);
}

// The navigation cursors of this frame: one shared (player -1) or one per player.
void StepNavigationCursors(float dt) {
    ScreenManagerData& m = ScreenManager::Data();
    // Starts with the pointer alone, so edit mode, an empty stack or no navigation input leaves
    // the other slots out of the loops in UpdateCursors.
    m.cursor_count = 1;
    Screen* top = ScreenManager::PeekScreen(0);
    if (m.edit_mode || !(m.keyboard_supported || m.gamepad_supported) || !top) return;
    bool pad[4];
    for (int p = 0; p < 4; ++p) pad[p] = VQ_GetKeyState(PAD_BASE + PAD_STRIDE * p) != 0;
    // A screen for one player shares slot 1 among the keyboard and all pads; player -1 marks it as
    // belonging to no single player.
    if (top->GetRequiredPlayerCount() == 1) {
        m.cursor_count = 2;
        UICursor& c = m.cursors[1];
        if (pad[0] || pad[1] || pad[2] || pad[3] || m.keyboard_supported) {
            c.gamepad_cursor = true;
            c.idle_time = 0;
            // Keeps the source already set and falls back to 3, the number of pad 0, when there is
            // none yet.
            if (!c.input_source) c.input_source = 3;
            c.active = m.selector_allowed;
            c.player = -1;
            ScreenManager::UpdateGamepadCursor(&c, dt);
        } else {
            c.active = false;
            c.active_time = 0;
        }
        return;
    }
    // The pointer plus one cursor per player. Player 2 uses slot 3, input source 5 and the keys
    // from 928 on.
    m.cursor_count = 5;
    for (int k = 0; k < 4; ++k) {
        UICursor& c = m.cursors[k + 1];
        // Switched off first, so that a player the screen does not accept, or one without a pad,
        // stays inactive and UpdateCursors drops any lock it still has.
        c.active = false;
        // The keyboard can stand in for a missing pad only for player 0.
        if (!top->AcceptsPlayer(k) || !(pad[k] || (k == 0 && m.keyboard_supported))) continue;
        c.input_source = 3 + k;
        c.active = m.selector_allowed;
        c.gamepad_cursor = true;
        c.player = (int16_t)k;
        ScreenManager::UpdateGamepadCursor(&c, dt);
    }
}

bool IsOpenDropDownList(const UIComp* c) {
    return c->kind == UICOMP_DROPDOWNLIST && static_cast<const UICompDropDownList*>(c)->open;
}

// One screen's component under a cursor, testing the last drawn first. An open drop-down list lies
// over everything: open ones are tested before the rest.
UIComp* HitTestScreen(Screen* screen, UICursor* cursor) {
    ScreenManagerData& m = ScreenManager::Data();
    if (!screen->ui_set) return nullptr;
    const float x = cursor->position[0], y = cursor->position[1];
    const nArray<UIComp*>& comps = screen->ui_set->components;
    // Two passes in one loop, each from the last drawn to the first. With three components, k = 5,
    // 4, 3 visits 2, 1, 0 and takes only open lists; k = 2, 1, 0 visits them again for the rest.
    // With no components k starts at -1, so k % n never divides by zero.
    for (int n = comps.Count(), k = 2 * n - 1; k >= 0; --k) {
        UIComp* c = comps[k % n];
        if (IsOpenDropDownList(c) != (k >= n)) continue;
        if (m.edit_mode) {
            if (!c->HitTest(x, y)) continue;
            // The editor can also pick hidden components, but only with SHIFT held, so they do not
            // get in the way of visible ones.
            if (!c->IsVisibleInChain() && !VQ_GetKeyState(KEY_SHIFT)) continue;
        } else {
            // The component's own flags first; the whole chain (IsInteractive) only for a hit.
            if (!c->interactive || !c->active || !c->visible) continue;
            if (cursor->gamepad_cursor && !c->AcceptsInput(cursor->input_source)) continue;
            // A component with its own expanded_hit_area is tested with that margin, others by
            // their plain shape.
            bool hit = c->expanded_hit_area > 0 ? c->HitTestExpanded(x, y, c->expanded_hit_area) : c->HitTest(x, y);
            if (!hit || !c->IsInteractive()) continue;
        }
        // Inside a clipping touch field only what the field shows can be hit.
        UIComp* field = UIComp::FindClippingTouchField(c);
        // A miss here goes on to the next component instead of ending the search, so something
        // behind the clipped part can still be hit.
        if (field && !static_cast<UICompTouchField*>(field)->IsPointInside(x, y)) continue;
        return c;
    }
    return nullptr;
}

}  // namespace

UIComp* ScreenManager::FindCompUnderCursor(UICursor* cursor) {
    ScreenManagerData& m = Data();
    if (!cursor) return nullptr;
    // Searches from the top of the stack downwards; a screen with blocks_input_below hides the
    // ones beneath it from the cursor.
    for (int depth = m.stack.Count() - 1; depth >= 0; --depth) {
        Screen* screen = m.stack[depth];
        if (UIComp* found = HitTestScreen(screen, cursor)) return found;
        if (cursor->over || screen->blocks_input_below || depth == 0) break;
    }
    return nullptr;
}

bool ScreenManager::IsNavigationKey(int key) {
    ScreenManagerData& m = Data();
    if (m.keyboard_supported && key >= 37 && key <= 40) return true;
    if (!m.gamepad_supported) return false;
    for (int pad = 0; pad < 4; ++pad) {
        // Subtracting each pad's base lets one set of offsets serve all four. Key 876 gives 76 for
        // pad 0, which matches nothing, and 12 for pad 1, which does.
        int offset = key - (PAD_BASE + PAD_STRIDE * pad);
        if (offset == 4 || offset == 5 || (offset >= 10 && offset <= 13) || (offset >= 26 && offset <= 29)) return true;
    }
    return false;
}

// Turns a display position into UI space through the inverse projection. Reads two floats from
// point and writes three to out.
void ScreenManager::ScreenToUI(const float* point, float* out) {
    int width = 0, height = 0;
    GetDisplaySize(&width, &height);
    const float* inv = Data().inverse_projection;
    // Maps pixels to -1..1 with y turned upward: on 1920 by 1080 the point (960, 270) becomes (0,
    // 0.5). A display side of zero gives the centre, not a division by zero.
    float nx = width > 0 ? 2 * point[0] / (float)width - 1 : 0;
    float ny = height > 0 ? 1 - 2 * point[1] / (float)height : 0;
    float v[4] = {nx, ny, 1, 1}, r[4];
    for (int row = 0; row < 4; ++row)
        r[row] = inv[row * 4] * v[0] + inv[row * 4 + 1] * v[1] + inv[row * 4 + 2] * v[2] + inv[row * 4 + 3] * v[3];
    // The perspective divide; a zero w is replaced by 1 so that the result stays finite.
    float w = r[3] != 0 ? r[3] : 1;
    for (int i = 0; i < 3; ++i) out[i] = r[i] / w;
}

// Gets events of every type while input is not blocked, since focused components are served before
// the type is looked at. Only pointer 0 then drives the cursor.
void ScreenManager::HandlePointerEvent(const vq_event_t* event) {
    ScreenManagerData& m = Data();
    for (int i = 0; i < UI_CURSOR_COUNT; ++i) {
        UIComp* focus = m.cursors[i].focus;
        if (!focus || g_served.Has(focus) || !focus->IsInteractive()) continue;
        // Noted before the call, so another cursor with the same focus, and later
        // RouteEventToScreen, pass over this component.
        g_served.Add(focus);
        focus->OnPointerEvent(event);
    }
    UICursor& c = m.cursors[0];
    int index = VQ_EventGetPointerIndex(event);
    switch (event->type) {
        case VQ_EVENT_POINTER_MOVED:
            m.pointer_cursor_shown = true;
            // Further fingers show the cursor but do not move it.
            if (index != 0) return;
            // On a touch device a move without a press keeps the pointer hidden; during a drag it
            // stays active.
            c.idle_time = !c.accept_pressed && m.touch_supported ? kIdleHidden : 0;
            c.position[0] = (float)EventX(event);
            c.position[1] = (float)EventY(event);
            PointerHooks(&c);
            return;
        case VQ_EVENT_POINTER_DOWN:
            if (index != 0 || VQ_EventGetButton(event) != KEY_MOUSE_BUTTON_0) return;
            // A press seen as it happens on a settled screen is a new one: it may press at once,
            // even as the first input (a tap, or a click with no move in an earlier frame).
            // press_ready otherwise waits for a frame with the pointer up, which keeps a press
            // held over from the screen before off this one.
            m.pointer_cursor_shown = true;
            if (!c.accept_pressed && TopScreenSettled(PeekScreen(0))) c.press_ready = true;
            c.active = true;
            c.accept_pressed = true;
            c.position[0] = (float)EventX(event);
            c.position[1] = (float)EventY(event);
            c.idle_time = 0;
            // The press is handled inside the event, not on the next frame, so a tap that goes
            // down and up between two frames still locks its component. The fields above must be
            // set first, as this call works out active from them; dt 0 adds no time.
            UpdateCursors(0);
            return;
        case VQ_EVENT_POINTER_UP:
            if (index != 0) return;
            c.position[0] = (float)EventX(event);
            c.position[1] = (float)EventY(event);
            c.accept_pressed = false;
            // With the press cleared and the final position stored, this step finds the lock
            // without a press and so makes the click. On touch the pointer is hidden only
            // afterwards, because an inactive cursor would lose its lock without clicking.
            UpdateCursors(0);
            if (m.touch_supported) {
                c.active = false;
                c.idle_time = kIdleHidden;
            }
            return;
        default:
            return;
    }
}

void ScreenManager::UpdateCursors(float dt) {
    ScreenManagerData& m = Data();
    UICursor& pointer = m.cursors[0];
    // Uses the idle time from before this step's dt is added. A pointer left alone disappears once
    // the count is past 5.
    pointer.active = m.pointer_cursor_shown && pointer.idle_time <= 5;
    pointer.input_source = 1;
    pointer.gamepad_cursor = false;
    pointer.idle_time += dt;
    pointer.active_time += dt;
    if (pointer.accept_pressed)
        pointer.idle_time = 0;
    else if (m.touch_supported)
        pointer.idle_time = kIdleHidden;
    PointerHooks(&pointer);
    StepNavigationCursors(dt);
    Screen* top = PeekScreen(0);
    // During a transition, or with a component selected in the editor, no cursor is stepped: locks
    // are neither made nor released, though times and hooks above have run.
    if (!top || top->trans < 1 || (m.edit_mode && m.editor_selected_comp)) return;
    for (int i = 0; i < m.cursor_count && i < UI_CURSOR_COUNT; ++i) {
        UICursor* c = &m.cursors[i];
        if (!c->active || !c->press_ready) {
            // A cursor that became inactive or is not ready for a press gives up its component
            // without a click.
            if (c->locked) LockCursor(c, nullptr);
            continue;
        }
        if (c->locked)
            StepHeldCursor(c, dt);
        else
            StepFreeCursor(c);
    }
    // Judged after the steps, so a screen that a click has just sent leaving no longer makes
    // cursors ready.
    bool settled = !top->leaving && fabsf(top->trans - 1) < 1e-6f;
    for (int i = 0; i < m.cursor_count && i < UI_CURSOR_COUNT; ++i) {
        UICursor& c = m.cursors[i];
        // Set after the stepping loop, so readiness gained here takes effect from the next step
        // on.
        if (c.active && !c.accept_pressed && settled) c.press_ready = true;
    }
}

void ScreenManager::RouteEventToScreen(const vq_event_t* event, Screen* screen) {
    ScreenManagerData& m = Data();
    // Written as a negated comparison so that a NaN trans is refused too. The in_stack test
    // matters for HandleEvent's stack copy, which may name a screen that an earlier handler has
    // popped.
    if (!screen || !screen->in_stack || screen->leaving || !(screen->trans >= 0.999f)) return;
    if (UISet* set = screen->ui_set) {
        UIChainPass walk;
        for (int i = 0; i < set->components.Count(); ++i) {
            UIComp* c = set->components[i];
            // Components already served through a cursor's focus are skipped, as are those hidden
            // themselves or by their chain.
            if (!c->visible || g_served.Has(c) || !c->ChainVisible()) continue;
            c->OnPointerEvent(event);
            c->ForgetChain();
        }
    }
    vq_program_t* program = VQI_GetCurrentProgram();
    // An open console keeps the event from OnInput only; components and scripts still get it.
    if (!(program && program->console_open)) screen->OnInput(event);
    // Fetched again because OnInput may have replaced or removed the set.
    UISet* set = screen->ui_set;
    if (!set) return;
    // Social results and custom text events reach the scripts in every input mode.
    if (event->type == VQ_EVENT_SOCIAL_POST) {
        if (set->Has(UISet::ON_SOCIAL_EVENT))
            LuaManager::CallFunctionWith3StringsAndNumber(set->lua_state, "OnSocialEvent", EventText(event, 8),
                                                          EventText(event, 16), EventText(event, 24),
                                                          VQ_EventGetInt32(event, 32));
        return;
    }
    if (event->type == VQ_EVENT_APP_MESSAGE) {
        if (set->Has(UISet::ON_CUSTOM_EVENT))
            LuaManager::CallFunctionWith3Strings(set->lua_state, "OnCustomEvent", EventText(event, 8),
                                                 EventText(event, 16), EventText(event, 24));
        return;
    }
    // Blocked input stops the pointer and key handlers below; the two event kinds above have
    // returned by now.
    if (m.input_blocked) return;
    switch (event->type) {
        case VQ_EVENT_POINTER_MOVED:
            if (m.mouse_supported) m.pointer_cursor_shown = true;
            break;
        case VQ_EVENT_POINTER_UP:
            RoutePointer(event, set, false);
            break;
        case VQ_EVENT_POINTER_DOWN:
            RoutePointer(event, set, true);
            break;
        case VQ_EVENT_KEY_DOWN:
            RouteKeyDown(event, screen, set);
            break;
        case VQ_EVENT_KEY_UP:
            // The key-down that merely turned the selector on never reached OnKeyDown, but its
            // release arrives here. A script may thus see OnKeyUp without a matching OnKeyDown.
            if (!KeyHiddenFromLua(event->small.i) && set->Has(UISet::ON_KEY_UP))
                LuaManager::CallFunctionWithString(set->lua_state, "OnKeyUp", KeyCodeToName(event->small.i));
            break;
        default:
            break;
    }
}

// The order matters: the automatic player comes first, then touch controls, focused components and
// screens, then events for the whole UI, and typing, hot keys and the wheel last. Returning 1
// marks the event as used; a quit request returns the value of AnswerQuitRequest instead.
int ScreenManager::HandleEvent(const vq_event_t* event) {
    ScreenManagerData& m = Data();
    if (!event) return 0;
    ServedScope served;
    // The automatic player's switch keys are its own.
    if (VQI_UIAutomaticPlayerEvent(event)) return 1;
    if (!m.edit_mode && !m.input_blocked) {
        // The switch does not use up the event: Q still goes on to the screens.
        if (event->type == VQ_EVENT_KEY_DOWN && event->small.i == KEY_Q && VQ_GetKeyState(KEY_CONTROL))
            m.fast_forward = !m.fast_forward;
        VirtualControls::HandleTouch(event);
    }
    if (event->type == VQ_EVENT_GRAPHICS_REFRESH) {
        for (int i = 0; i < m.stack.Count(); ++i) {
            if (m.stack[i]->preloaded) m.stack[i]->graphics_refresh_pending = true;
        }
    }
    if (!m.input_blocked) HandlePointerEvent(event);
    if (m.edit_mode) {
        // In the editor a selected component takes the event alone; without a selection it goes to
        // the last editor screen, past RouteEventToScreen and so past the scripts.
        if (m.editor_selected_comp) {
            m.editor_selected_comp->HandleEvent(event);
        } else if (!m.editor_screens.IsEmpty()) {
            Screen* top = m.editor_screens.Last();
            if (top->ui_set && !top->leaving) {
                for (int i = 0; i < top->ui_set->components.Count(); ++i)
                    top->ui_set->components[i]->OnPointerEvent(event);
            }
            if (top->OnInput(event)) return 1;
        }
    } else if (!m.stack.IsEmpty()) {
        std::vector<Screen*> stack = StackCopy();
        Screen* top = stack.back();
        RouteEventToScreen(event, top);
        if (event->type == VQ_EVENT_SOCIAL_POST) {
            // A social result goes to every screen of the copied stack, the top one first and then
            // from the bottom up, since the screen that waits for it may be covered by now.
            for (size_t i = 0; i + 1 < stack.size(); ++i) RouteEventToScreen(event, stack[i]);
        }
    }
    // Runs in edit mode and with input blocked as well, since these events concern the program and
    // not the player's input.
    switch (event->type) {
        case VQ_EVENT_VIDEO_PARAMETERS:
            AnswerVideoParameters(event);
            break;
        case VQ_EVENT_VIDEO_REINIT:
            if (event->small.b[0]) {
                AnswerDisplayChange();
                for (Screen* s : StackCopy()) {
                    if (s->preloaded && !s->leaving) s->OnInput(event);
                }
                // Two separate passes, so OnInput has run on the screens before the first
                // OnResize. The stack is copied afresh because those handlers may have changed it.
                for (Screen* s : StackCopy()) {
                    if (s->preloaded && !s->leaving) s->OnResize(m.ui_width, m.ui_height);
                }
            }
            break;
        case VQ_EVENT_SOCIAL_POST:
            // The profile keeps the social service's user data.
            VQI_UIProfilePlatformEvent(event);
            break;
        case VQ_EVENT_FOCUS:
            // A nonzero first byte clears both flags, zero sets both.
            m.gamepad_navigation = !event->small.b[0];
            m.has_focus = !event->small.b[0];
            break;
        default:
            break;
    }
    if (VQ_IsDeveloperModeEnabled()) HandleDeveloperKeys(event);
    // Placed before the edit mode and blocked input tests, so a quit request is answered in those
    // states too.
    if (event->type == VQ_EVENT_QUIT_REQUESTED) return AnswerQuitRequest();
    if (m.edit_mode) return 0;
    if (!m.input_blocked) {
        // Looked up again, as the handlers above may have changed the stack; hot keys and typing
        // go to whichever screen is on top now.
        Screen* top = PeekScreen(0);
        switch (event->type) {
            case VQ_EVENT_CHARACTER:
                if (!top) return 0;
                // The event counts as used even when the screen has not settled: what is typed
                // during a transition is dropped, not kept for later.
                if (TopScreenSettled(top)) RouteCharacter(event);
                return 1;
            case VQ_EVENT_KEY_DOWN:
                if (!top) return 0;
                if (TopScreenSettled(top)) RouteHotKeysAndEditKeys(event, top);
                return 1;
            case VQ_EVENT_WHEEL:
                RouteWheel(event);
                return 1;
            default:
                break;
        }
    }
    // Reached with input blocked too, so moves are reported as used in that state as well.
    if (event->type == VQ_EVENT_POINTER_MOVED) return 1;
    if (event->type == VQ_EVENT_CONSOLE_COMMAND && VQ_IsDeveloperModeEnabled()) {
        const char* text = EventText(event, 8);
        if (strcasecmp(text, "fastforward") == 0) {
            m.fast_forward = !m.fast_forward;
            VQ_Log(1, "Autoplayer toggled to %d", m.fast_forward ? 1 : 0);
            return 1;
        }
    }
    return 0;
}

// Switches at once and leaves the fade fields alone; FadeCompVisible is the gradual way. The
// setters here return false only for a null component, except SetCompText.
bool ScreenManager::SetCompVisible(UIComp* component, bool visible) {
    if (!component) return false;
    component->visible = visible;
    return true;
}

bool ScreenManager::FadeCompVisible(UIComp* component, bool visible) {
    if (!component) return false;
    if (component->visible) {
        // Hiding only starts the fade, and visible stays true here. Asking to show a component
        // that is fading out cancels that fade.
        component->fading = !visible;
    } else if (visible) {
        component->fading = false;
        // A hidden component starts from zero so that it fades in instead of appearing at full
        // strength. Hiding one that is already hidden changes nothing and still returns true.
        component->fading_akey = 0;
        component->visible = true;
    }
    return true;
}

bool ScreenManager::SetCompActive(UIComp* component, bool active) {
    if (!component) return false;
    component->active = active;
    return true;
}

bool ScreenManager::SetCompFading(UIComp* component, bool fading, bool jump) {
    if (!component) return false;
    component->fading = fading;
    // A jump puts the fade straight at its end: 0 when fading out, 1 when coming back.
    if (jump) component->fading_akey = fading ? 0 : 1;
    return true;
}

// Both output pointers must be valid: they are written even for a null component, which gives (10,
// 10) and false.
bool ScreenManager::GetCompAbsolutePosition(UIComp* component, float* x, float* y) {
    if (!component) {
        *x = *y = 10;
        return false;
    }
    component->GetAbsolutePosition(x, y);
    return true;
}

bool ScreenManager::SetCompText(UIComp* component, const char* format, ...) {
    if (!component) return false;
    char text[2048] = "";
    if (format) {
        va_list args;
        va_start(args, format);
        // Text longer than 2047 characters is cut, and a null format leaves it empty.
        vsnprintf(text, sizeof text, format, args);
        va_end(args);
    }
    switch (component->kind) {
        case UICOMP_BUTTON:
            // Passed through "%s" because the text is formatted already: a percent sign left in
            // it, as in "50%", would otherwise be read as a new format.
            static_cast<UICompButton*>(component)->SetText("%s", text);
            return true;
        case UICOMP_CHECKBOX:
            static_cast<UICompCheckbox*>(component)->SetText("%s", text);
            return true;
        case UICOMP_TEXTBOX:
            static_cast<UICompTextbox*>(component)->SetText("%s", text);
            return true;
        case UICOMP_EDITBOX:
            static_cast<UICompEditbox*>(component)->SetText("%s", text);
            return true;
        default:
            return false;
    }
}

// A null component, an unsupported kind or a list without a selected line gives an empty string,
// so the caller cannot tell these from empty text. Lists can be read here, though SetCompText does
// not set them.
nString ScreenManager::GetCompText(UIComp* component) {
    nString text;
    if (!component) return text;
    switch (component->kind) {
        case UICOMP_BUTTON:
            text.Set(static_cast<UICompButton*>(component)->text.Get());
            break;
        case UICOMP_CHECKBOX:
            text.Set(static_cast<UICompCheckbox*>(component)->text.Get());
            break;
        case UICOMP_EDITBOX: {
            const char* t = static_cast<UICompEditbox*>(component)->GetText();
            text.Set(t ? t : "");
            break;
        }
        case UICOMP_TEXTBOX: {
            const char* t = static_cast<UICompTextbox*>(component)->text;
            text.Set(t ? t : "");
            break;
        }
        case UICOMP_DROPDOWNLIST: {
            DropDownListLine* line = static_cast<UICompDropDownList*>(component)->GetSelectedLine();
            if (line) text.Set(line->text.Get());
            break;
        }
        default:
            break;
    }
    return text;
}

// Zero also stands for a null component or one of another kind, so it does not prove that a slider
// is at 0.
float ScreenManager::GetSliderValue(UIComp* component) {
    return component && component->kind == UICOMP_SLIDER ? static_cast<UICompSlider*>(component)->value : 0;
}

bool ScreenManager::SetSliderValue(UIComp* component, float value) {
    if (!component) return false;
    // The value is stored as given, with no range check here. A component of another kind is left
    // alone, yet the result is still true.
    if (component->kind == UICOMP_SLIDER) static_cast<UICompSlider*>(component)->value = value;
    return true;
}

bool ScreenManager::GetCheckboxValue(UIComp* component) {
    // Any nonzero stored value counts as checked; null or another kind reads as unchecked.
    return component && component->kind == UICOMP_CHECKBOX && static_cast<UICompCheckbox*>(component)->value != 0;
}

bool ScreenManager::SetCheckboxValue(UIComp* component, bool value) {
    if (!component) return false;
    // Stores exactly 1 or 0. As with sliders, true means only that the component was not null.
    if (component->kind == UICOMP_CHECKBOX) static_cast<UICompCheckbox*>(component)->value = value ? 1 : 0;
    return true;
}
