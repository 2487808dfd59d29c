// The cursors of the screen manager: the tests on them, moving a cursor onto a component, locks,
// focus, clicks and hold actions, gamepad and keyboard navigation, and the selection frame drawn
// around the component under a gamepad cursor.
#include <math.h>
#include <string.h>

#include "audio/AudioManager.h"
#include "core/CoreServices.h"
#include "core/EngineFlags.h"
#include "core/InputState.h"
#include "core/Log.h"
#include "core/vq_api.h"
#include "script/LuaManager.h"
#include "ui/Screen.h"
#include "ui/ScreenManager.h"
#include "ui/UICompSelector.h"
#include "ui/UIGameHooks.h"
#include "ui/UISet.h"
#include "ui/components/UIComp.h"
#include "ui/components/UICompTouchField.h"

namespace {

// A pad's codes lie at PAD_BASE + PAD_STRIDE * pad plus an offset: 4 and 5 for the left stick's
// axes, 10 to 13 for D-pad up, down, left and right, 26 for accept. Left on the D-pad of pad 2 is
// therefore 800 + 128 + 12 = 940.
enum {
    KEY_TAB = 9,
    KEY_RETURN = 13,
    KEY_SHIFT = 16,
    KEY_CONTROL = 17,
    KEY_LEFT = 37,
    KEY_UP = 38,
    KEY_RIGHT = 39,
    KEY_DOWN = 40,
    KEY_H = 72,
    PAD_BASE = 800,
    PAD_STRIDE = 64,
};

// Written to hold_time once a hold has been dealt with. It is so far below zero that adding frame
// times cannot bring it back to a positive value within one press; LockCursor puts it back to 0
// when the lock is released.
const float kHoldDone = -10000;

bool Held(int code) { return VQ_GetKeyState(code) != 0; }

float Clamp01(float v) { return v < 0 ? 0 : (v > 1 ? 1 : v); }

void CallExtension(const char* name) {
    if (vq && vq->CallExtension) vq->CallExtension(name, nullptr);
}

// An edit box that can be typed into: shown, on a screen of the stack that is not leaving.
bool TakesTyping(UIComp* c) {
    if (!c || c->kind != UICOMP_EDITBOX || !c->screen || c->screen->leaving) return false;
    return ScreenManager::IsScreenPtrInStack(c->screen) && c->IsVisibleInChain();
}

void PlayAtFullVolume(vq_sound_t* sound) {
    if (sound) AudioManager::PlaySound(sound, 1, 0, 1);
}

// Clicks and holds count only on the top screen, fully entered or leaving.
bool ClickGateOpen(UIComp* component) {
    // A component without a screen is refused here, which is why HoldComp can use
    // component->screen without testing it again.
    if (!component || !component->IsActiveInChain() || !component->screen) return false;
    Screen* screen = component->screen;
    // trans counts as complete from 0.999, so a rounding error in the transition does not block
    // clicks. A leaving screen passes whatever its trans is.
    if (!(screen->trans >= 0.999f || screen->leaving)) return false;
    return ScreenManager::PeekScreen(0) == screen;
}

bool PadLeftThumb(int base, int axis, float sign) {
    float v = VQ_GetKeyStateFloat(base + 4 + axis);
    return sign < 0 ? v < -0.45f : v > 0.45f;
}

// The keyboard speaks for player 0 and for negative numbers, which also read pad 0. CONTROL
// silences the arrow keys but not the pad. Axis 1 grows downward, so up is its negative side.
bool DirectionForPlayer(int player, int key) {
    ScreenManagerData& m = ScreenManager::Data();
    if (player <= 0 && m.keyboard_supported && !Held(KEY_CONTROL) && Held(key)) return true;
    int base = PAD_BASE + PAD_STRIDE * (player < 0 ? 0 : player);
    switch (key) {
        case KEY_LEFT:
            return PadLeftThumb(base, 0, -1) || Held(base + 12);
        case KEY_UP:
            return PadLeftThumb(base, 1, -1) || Held(base + 10);
        case KEY_RIGHT:
            return PadLeftThumb(base, 0, 1) || Held(base + 13);
        case KEY_DOWN:
            return PadLeftThumb(base, 1, 1) || Held(base + 11);
        default:
            return false;
    }
}

// The pad is asked before the keyboard, so player 0 holding both gets 3, not 2. The result doubles
// as the cursor's input_source, which Eligible passes to AcceptsInput.
int AcceptForPlayer(int player) {
    if (Held(PAD_BASE + 26 + PAD_STRIDE * player)) return player + 3;
    if (player == 0 && Held(KEY_RETURN)) return 2;
    return 0;
}

bool Eligible(UIComp* c, UICursor* cursor) { return c->IsInteractive() && c->AcceptsInput(cursor->input_source); }

void CentreOf(UIComp* c, float* x, float* y) {
    *x = *y = 0;
    if (c) c->GetRotatedCenter(x, y);
}

UICompSelector& Selector() { return ScreenManager::Data().selector; }

// The end of the stack array is the top. Leaving screens stay in the array for a while and are
// passed over, so navigation already works on the screen below them.
Screen* TopNotLeaving() {
    ScreenManagerData& m = ScreenManager::Data();
    for (int i = m.stack.Count() - 1; i >= 0; --i) {
        if (!m.stack[i]->leaving) return m.stack[i];
    }
    return nullptr;
}

}  // namespace

UIComp* ScreenManager::GetCompUnderCursor() {
    ScreenManagerData& m = Data();
    for (int i = 0; i < m.cursor_count && i < UI_CURSOR_COUNT; ++i) {
        const UICursor& c = m.cursors[i];
        if (!c.active) continue;
        // The first active cursor decides even when it is over nothing; later cursors are not
        // asked.
        return c.over && c.over->kind != UICOMP_UNKNOWN ? c.over : nullptr;
    }
    return nullptr;
}

void ScreenManager::SetCursor(const char* shape) {
    if (!shape) return;
    ScreenManagerData& m = Data();
    if (strcmp(m.cursor_shape.Get(), shape) != 0) m.cursor_shape.Set(shape);
}

bool ScreenManager::IsDirectionPressed(int player, int key) {
    if (Data().input_blocked) return false;
    // The mask also accepts 65535, which is -1 kept in an unsigned 16-bit value, as "any player".
    if (player == -1 || (player & 0xffff) == 0xffff) {
        for (int p = 0; p < 4; ++p) {
            if (DirectionForPlayer(p, key)) return true;
        }
        return false;
    }
    return DirectionForPlayer(player, key);
}

int ScreenManager::GetAcceptInput(int player) {
    if (player == -1) {
        if (Data().keyboard_supported && Held(KEY_RETURN)) return 2;
        for (int p = 0; p < 4; ++p) {
            if (int source = AcceptForPlayer(p)) return source;
        }
        return 0;
    }
    return player >= 0 && player < 4 ? AcceptForPlayer(player) : 0;
}

// Moves a cursor to a component, or to nothing for null. The steps run in a fixed order: default
// component and selection, focus and scrolling for a gamepad cursor, hover sound and script call,
// leave event, the new over pointer, enter event. An unchanged component returns at once, so
// calling this repeatedly does not repeat the events.
void ScreenManager::SetCursorOverComp(UICursor* cursor, UIComp* component) {
    ScreenManagerData& m = Data();
    if (!cursor || cursor->over == component) return;
    if (component) {
        Screen* screen = component->screen;
        // selected is not cleared when the cursor moves to nothing, so returning to the same
        // component does not report a new default component.
        if (screen && cursor->selected != component) {
            // The callback runs before the assignment so that it can still be given the former
            // default component.
            screen->OnDefaultCompChanged(cursor, component, screen->default_comp);
            screen->default_comp = component;
            cursor->selected = component;
            if (cursor->gamepad_cursor) {
                cursor->focus = component;
                // A component inside a touch field is scrolled into the middle of the field's view.
                UIComp* field = UIComp::FindAncestorOfKind(component, UICOMP_TOUCHFIELD);
                if (component->IsInteractive() && cursor->active && field) {
                    float at[2] = {0, 0};
                    component->GetAbsolutePosition(&at[0], &at[1]);
                    static_cast<UICompTouchField*>(field)->AutoMoveTo(at, 0.3f);
                    cursor->position[0] = at[0], cursor->position[1] = at[1];
                }
            }
        }
        // over still holds the previous component here, so the sound and OnCursorEnter happen on a
        // move from one component to another, not on arrival from empty space.
        if (cursor->over && component->IsInteractive()) {
            // A pointer swept over many components is limited by the timer, which must pass 0.2
            // between sounds. A gamepad cursor moves in separate steps and skips that limit.
            if (component->snd_over && (m.hover_sound_timer > 0.2f || cursor->gamepad_cursor)) {
                m.hover_sound_timer = 0;
                if (!m.touch_supported || m.selector_allowed) PlayAtFullVolume(component->snd_over);
            }
            Screen* top = PeekScreen(0);
            if (top && top->ui_set && top->ui_set->Has(UISet::ON_CURSOR_ENTER))
                LuaManager::CallFunctionWithString(top->ui_set->lua_state, "OnCursorEnter", component->name.Get());
        }
    }
    // The leave event goes out while over still names the old component, and before the new one
    // hears of the enter. Edit mode and inactive cursors send neither.
    if (!m.edit_mode && cursor->over && cursor->over->screen && cursor->active)
        cursor->over->screen->OnCompCursorLeave(cursor, cursor->over);
    cursor->over = component;
    if (!m.edit_mode && component && component->screen && cursor->active)
        component->screen->OnCompCursorEnter(cursor, component);
}

void ScreenManager::LockCursorsAway(const UIComp* only_from) {
    ScreenManagerData& m = Data();
    // The locks are noted before ResetCursors runs, because the choice of cursors to lock again
    // below depends on what they held before the reset.
    bool held[UI_CURSOR_COUNT] = {};
    bool any = false;
    for (int i = 0; i < UI_CURSOR_COUNT; ++i) {
        const UICursor& c = m.cursors[i];
        held[i] = c.active && c.locked != nullptr;
        if (held[i] && (c.locked == only_from || UIComp::IsDescendantOf(only_from, c.locked))) any = true;
    }
    if (only_from && !any) return;
    ResetCursors();
    if (!m.placeholder) m.placeholder = new UIComp();
    for (int i = 0; i < UI_CURSOR_COUNT; ++i) {
        UICursor& c = m.cursors[i];
        // The lock is written directly rather than through LockCursor, so no press sound or press
        // point comes from it.
        if (c.active && (!only_from || held[i])) c.locked = m.placeholder;
    }
}

void ScreenManager::SetGamepadCursorsOverComponent(UIComp* component) {
    ScreenManagerData& m = Data();
    for (int i = 0; i < m.cursor_count && i < UI_CURSOR_COUNT; ++i) {
        if (m.cursors[i].gamepad_cursor) SetCursorOverComp(&m.cursors[i], component);
    }
}

// Handles both press and release. A null component, the component already locked and edit mode
// take the silent path; a new lock may play the press sound. Both paths store the present position
// as the press point.
void ScreenManager::LockCursor(UICursor* cursor, UIComp* component) {
    if (!cursor) return;
    // The component about to lose the lock gets its cached transform refreshed while the pointer
    // to it is still at hand.
    if (cursor->locked) cursor->locked->UpdateCachedTransform();
    if (Data().edit_mode || !component || component == cursor->locked) {
        cursor->locked = component;
        cursor->press_point[0] = cursor->position[0];
        cursor->press_point[1] = cursor->position[1];
        if (!component) cursor->hold_time = 0;
        return;
    }
    if (component->snd_press && component->IsInteractive()) {
        cursor->hold_time = 0;
        PlayAtFullVolume(component->snd_press);
    }
    cursor->locked = component;
    cursor->press_point[0] = cursor->position[0];
    cursor->press_point[1] = cursor->position[1];
}

void ScreenManager::SetUIFocus(UIComp* component) {
    UICursor* pointer = &Data().cursors[0];
    if (!component) {
        pointer->idle_time = 0;
        // The focus has to be cleared before the call below, which would otherwise still find the
        // edit box typing and leave the text entry on.
        pointer->focus = nullptr;
        EndTextEntryUnlessTyping();
        return;
    }
    SetUIFocusForCursor(pointer, component);
}

UIComp* ScreenManager::GetTypingEditbox() {
    ScreenManagerData& m = Data();
    // Goes through all the records without testing active, so an inactive cursor's focus also
    // counts. With two edit boxes in focus the lower record wins.
    for (UICursor& cursor : m.cursors) {
        if (TakesTyping(cursor.focus)) return cursor.focus;
    }
    return nullptr;
}

void ScreenManager::RequestTextEntryFor(const UIComp* component) {
    // Clicking something else does not end the entry by itself: another cursor may still have its
    // focus in an edit box.
    if (!component || component->kind != UICOMP_EDITBOX) {
        EndTextEntryUnlessTyping();
        return;
    }
    // Asked each time: the host may have ended the entry itself (Return, Escape).
    Data().text_entry_requested = true;
    CallExtension("BeginKeyboardInput");
}

void ScreenManager::EndTextEntryUnlessTyping() {
    ScreenManagerData& m = Data();
    // An entry that the UI did not request is left alone, and so are the focus pointers in that
    // case.
    if (!m.text_entry_requested) return;
    for (UICursor& cursor : m.cursors) {
        // Stale edit boxes are dropped first, so the search after the loop finds just those that
        // can still take text. Focus on other kinds of component stays.
        if (cursor.focus && cursor.focus->kind == UICOMP_EDITBOX && !TakesTyping(cursor.focus)) cursor.focus = nullptr;
    }
    if (GetTypingEditbox()) return;
    m.text_entry_requested = false;
    CallExtension("EndKeyboardInput");
}

// Runs the click handlers from the inside out: the component, the set's OnClick function, the
// component's on_click script, then the screen. The component is read again after each of the
// first three, so a handler that wants it gone must use DeferDelete instead of deleting it.
void ScreenManager::ClickComp(UIComp* component, UISet* set) {
    if (!ClickGateOpen(component)) return;
    // Set before any handler runs, so that the handlers find the clicked component there.
    if (set) set->current_component = component;
    RequestTextEntryFor(component);
    PlayAtFullVolume(component->snd_release);
    component->OnClick();
    if (set && set->Has(UISet::ON_CLICK))
        LuaManager::CallFunctionWithString(set->lua_state, "OnClick", component->name.Get());
    if (set && set->lua_state && !component->on_click.IsEmpty())
        LuaManager::ExecLuaFile(set->lua_state, component->on_click.Get());
    if (component->screen) component->screen->OnClick(component, 0);
}

void ScreenManager::FocusAndClickComp(UICursor* cursor, UIComp* component, UISet* set) {
    if (!cursor) return;
    Data().last_click_cursor = cursor;
    cursor->idle_time = 0;
    // The focus moves before the click because ClickComp decides about text entry from the current
    // focus. It moves even when the click is then refused by ClickGateOpen, and a null component
    // is passed on as well.
    if (component != cursor->focus) SetUIFocusForCursor(cursor, component);
    if (!component) return;
    ClickComp(component, set);
}

void ScreenManager::HoldComp(UICursor* cursor, UIComp* component, UISet* set) {
    (void)set;
    if (!cursor) return;
    if (ClickGateOpen(component)) {
        Data().last_click_cursor = cursor;
        cursor->idle_time = 0;
        if (component != cursor->focus) SetUIFocusForCursor(cursor, component);
        // When the screen accepts the hold, the lock and the accept state are dropped, so the
        // later release finds nothing locked and does not count as a click too.
        if (component->screen->OnCompHeld(component)) {
            PlayAtFullVolume(component->snd_release);
            if (cursor->locked) cursor->locked->UpdateCachedTransform();
            cursor->locked = nullptr;
            cursor->press_point[0] = cursor->press_point[1] = 0;
            cursor->accept_pressed = false;
        }
    }
    // Reached whether the hold was accepted, declined or blocked by the gate, which leaves one
    // attempt per press.
    cursor->hold_time = kHoldDone;
}

// Steps through the set in component order without wrapping: at either end, or with no other
// eligible component that way, the current one is returned. Null comes back when there is no
// current one and nothing is eligible.
UIComp* ScreenManager::FindNextComp(UICursor* cursor, UISet* set, UIComp* current, bool forward) {
    if (!cursor || !set) return current;
    int at = -1;
    for (int i = 0; i < set->components.Count(); ++i) {
        if (set->components[i] == current) at = i;
    }
    // A current component that is not in this set leaves at at -1: forward then starts from index
    // 0, and backward finds nothing and returns current.
    if (!current || at < 0) {
        for (int i = 0; i < set->components.Count() && !current; ++i) {
            if (Eligible(set->components[i], cursor)) {
                current = set->components[i];
                at = i;
            }
        }
        if (!current) return nullptr;
    }
    if (forward) {
        for (int i = at + 1; i < set->components.Count(); ++i) {
            if (Eligible(set->components[i], cursor)) return set->components[i];
        }
    } else {
        for (int i = at - 1; i >= 0; --i) {
            if (Eligible(set->components[i], cursor)) return set->components[i];
        }
    }
    return current;
}

// Looks for the best component in the pressed direction. Candidates must lie on the right side
// within a band around the current one, then the smallest weighted gap wins. Null means nothing
// fits, and UpdateGamepadCursor then stays where it is.
UIComp* ScreenManager::FindCompInDirection(UICursor* cursor, UISet* set, UIComp* current, int player, float dx,
                                           float dy) {
    // The negated comparison sends a NaN direction back here as well as one that is almost zero.
    if (!cursor || !set || !(sqrtf(dx * dx + dy * dy) >= 0.001f)) return current;
    UIComp* reference = current;
    if (!reference) {
        for (int i = 0; i < set->components.Count() && !reference; ++i) {
            UIComp* c = set->components[i];
            if (Eligible(c, cursor) && c->AcceptsPlayer(player)) reference = c;
        }
    }
    float rx, ry;
    CentreOf(current, &rx, &ry);
    float rw = reference ? reference->width : 0, rh = reference ? reference->height : 0;
    UIComp* best = nullptr;
    float best_score = 100000;
    for (int i = 0; i < set->components.Count(); ++i) {
        UIComp* c = set->components[i];
        if (c == reference || !Eligible(c, cursor) || !c->AcceptsPlayer(player)) continue;
        float cx, cy;
        c->GetRotatedCenter(&cx, &cy);
        float hx = cx - rx, hy = cy - ry;
        // Sums of both sizes: half of w or h is the centre distance at which two unrotated boxes
        // just touch, so the tests below scale with the components.
        float w = rw + c->width, h = rh + c->height;
        // For two boxes of 100 x 40, w is 200 and h is 80: a candidate to the right needs its
        // centre more than 50 away across and less than 132 up or down.
        bool horizontal = dx != 0 && (hx >= 0) == (dx > 0) && fabsf(hy) < 1.65f * h && fabsf(hx) > 0.25f * w;
        bool vertical = dy != 0 && (hy >= 0) == (dy > 0) && fabsf(hx) < 1.65f * w && fabsf(hy) > 0.25f * h;
        if (!horizontal && !vertical) continue;
        // Gaps between the edges, not the centres; boxes that overlap along an axis have a gap of
        // 0 there.
        float gx = fmaxf(fabsf(hx) - 0.5f * w, 0), gy = fmaxf(fabsf(hy) - 0.5f * h, 0);
        // Distance along the move counts 0.15, distance off the line counts fully. With 100 x 40
        // boxes, a candidate at (150, 60) has gaps 50 and 20 and scores about 21.4; one straight
        // ahead at (200, 0) has gaps 100 and 0, scores 15 and wins.
        if (horizontal)
            gx *= 0.15f;
        else
            gy *= 0.15f;
        float score = sqrtf(gx * gx + gy * gy);
        // The strict comparison gives a tie to the component that comes earlier in the set.
        if (score < best_score) {
            best_score = score;
            best = c;
        }
    }
    return best;
}

// One frame of a gamepad or keyboard cursor: find a valid component to stand on, read accept, then
// let the directions move it, and finally place the cursor on its component. move_delay spaces the
// repeats while a direction is held.
void ScreenManager::UpdateGamepadCursor(UICursor* cursor, float dt) {
    ScreenManagerData& m = Data();
    if (!cursor || !(m.gamepad_navigation || VQI_UIAutomaticPlayerEnabled())) return;
    Screen* top = TopNotLeaving();
    if (!top || top->gamepad_navigation_off) {
        cursor->over = nullptr;
        // The selector's opacity is built from active_time, so the frame fades in again once
        // navigation is possible.
        cursor->active_time = 0;
        return;
    }
    cursor->active_time += dt;
    if (cursor->over && !cursor->over->IsInteractive()) {
        if (!m.edit_mode && cursor->over->screen && cursor->active)
            cursor->over->screen->OnCompCursorLeave(cursor, cursor->over);
        cursor->over = nullptr;
    }
    // After a push or pop the old component belongs to another screen; dropping it makes the
    // cursor pick a starting place on the present top screen.
    if (cursor->over && cursor->over->screen != top) cursor->over = nullptr;
    if (!cursor->over) {
        if (top->default_comp && top->default_comp->IsInteractive()) {
            cursor->over = top->default_comp;
        } else if (top->ui_set) {
            UIComp* first = nullptr;
            for (int i = 0; i < top->ui_set->components.Count() && !first; ++i) {
                UIComp* c = top->ui_set->components[i];
                if (c->IsInteractive() && c->AcceptsPlayer(cursor->player) && c->AcceptsInput(cursor->input_source))
                    first = c;
            }
            m.hover_sound_timer = 0.2f;
            // If nothing qualified, first is null like over, and the call returns without effect.
            SetCursorOverComp(cursor, first);
        }
    }
    cursor->move_delay = fmaxf(cursor->move_delay - dt, -5);
    int accept = GetAcceptInput(cursor->player);
    cursor->accept_pressed = accept != 0;
    // A cursor open to any player takes on the device that last pressed accept, and the
    // eligibility tests follow that device from then on.
    if (accept && cursor->player == -1) cursor->input_source = accept;
    // While accept is held, the directions are not read, so the cursor cannot slide off the
    // component being pressed.
    if (!cursor->accept_pressed) {
        bool ready = cursor->move_delay <= 0 && cursor->hold_off <= 0;
        bool pressed = false;
        if (VQ_IsDeveloperModeEnabled() && Held(KEY_TAB)) {
            pressed = true;
            if (ready && top->ui_set) {
                cursor->move_delay = 0.25f;
                SetCursorOverComp(cursor, FindNextComp(cursor, top->ui_set, cursor->over, !Held(KEY_SHIFT)));
                ready = false;
            }
        }
        const int keys[4] = {KEY_UP, KEY_DOWN, KEY_RIGHT, KEY_LEFT};
        const float dirs[4][2] = {{0, -1}, {0, 1}, {1, 0}, {-1, 0}};
        bool held[4];
        for (int k = 0; k < 4; ++k) held[k] = IsDirectionPressed(cursor->player, keys[k]);
        // The component under the cursor may take the arrows itself (a slider moves its knob).
        for (int k = 0; k < 4; ++k) {
            if (!held[k]) continue;
            pressed = true;
            if (k >= 2) m.pointer_cursor_shown = false;
            // A component that takes the key uses up this step, so the cursor does not also move.
            // Left and right repeat every 0.1 s, up and down every 0.25 s.
            if (ready && cursor->over && cursor->over->OnNavigate(cursor, keys[k], dt)) {
                cursor->move_delay = k >= 2 ? 0.1f : 0.25f;
                ready = false;
            }
        }
        // One move at most per update, in the order up, down, right, left: with up and right held
        // together, up is taken. The delay starts even when no component lies that way.
        for (int k = 0; k < 4 && ready; ++k) {
            if (!held[k]) continue;
            cursor->move_delay = 0.25f;
            ready = false;
            UIComp* next =
                FindCompInDirection(cursor, top->ui_set, cursor->over, cursor->player, dirs[k][0], dirs[k][1]);
            if (next) SetCursorOverComp(cursor, next);
            cursor->last_direction[0] = dirs[k][0];
            cursor->last_direction[1] = dirs[k][1];
        }
        if (cursor->hold_off > 0) cursor->hold_off -= dt;
        if (pressed || cursor->hold_off > 0) {
            cursor->idle_time = 0;
        } else {
            // Letting go clears the delay, so a quick second press moves at once instead of
            // waiting out the 0.25 s.
            cursor->move_delay = 0;
            cursor->idle_time += dt;
        }
    }
    if (cursor->active && cursor->over) {
        // Remembered as the screen's default, so that the search above starts from this component
        // when the cursor next has none.
        if (cursor->player == -1 && cursor->over->screen) cursor->over->screen->default_comp = cursor->over;
        // Read again on each update, so the cursor follows a component that moves or scrolls.
        cursor->over->GetAbsolutePosition(&cursor->position[0], &cursor->position[1]);
    }
}

// Fades the selection frame in at 3 per second and out at 1.5 per second. With dt 0.1, an alpha of
// 0.5 becomes 0.8 or 0.35.
void ScreenManager::UpdateSelectorVisibility(float dt) {
    ScreenManagerData& m = Data();
    m.selector_shown = false;
    float rate = -1.5f;
    if (m.selector_allowed) {
        if (VQ_IsDeveloperModeEnabled() && Held(KEY_H)) m.selector_allowed = false;
        m.selector_shown = m.gamepad_connected;
        // A keyboard is enough to fade the frame in, although selector_shown reports a connected
        // gamepad alone.
        if (m.keyboard_supported || m.selector_shown) rate = 3;
    }
    // Tested again because the H key may have cleared selector_allowed after the rate was set to
    // 3.
    if (!m.selector_allowed) rate = -1.5f;
    m.selector_alpha = Clamp01(m.selector_alpha + rate * dt);
}

void ScreenManager::DrawSelectorFor(UIComp* component, int phase) {
    if (!component || !component->screen || !component->ChainInteractive()) return;
    ScreenManagerData& m = Data();
    bool drawn = false;
    for (int i = 0; i < m.cursor_count && i < UI_CURSOR_COUNT; ++i) {
        UICursor* c = &m.cursors[i];
        if (!c->active || !c->gamepad_cursor || c->over != component) continue;
        // Refreshed while a gamepad cursor is on the component; the fade-out below counts from
        // this moment.
        component->selector_seen_time = (int32_t)m.ui_clock_ms;
        if (m.selector_alpha > 0 && component->screen->AcceptsPlayer(c->player)) {
            // Kept so that the frame can still be drawn with this cursor after it has moved on.
            component->selector_cursor = c;
            float hover = Clamp01(5 * component->time_cursor_over);
            // Three factors multiply: the cursor's first third of a second, the global fade and
            // the first 0.2 s of hovering. After 0.1 s on the component, hover is 0.5 and halves
            // the result.
            float alpha = Clamp01(3 * c->active_time) * m.selector_alpha * hover;
            Selector().Draw(component, phase, c, alpha, hover);
            drawn = true;
        }
    }
    if (drawn) return;
    float since = (float)(m.ui_clock_ms - component->selector_seen_time) * 0.001f;
    // With a fade_time of 0.5, a component left 250 ms ago draws its frame at half of
    // selector_alpha, and nothing from 500 ms on.
    float alpha = m.selector_alpha * (1 - Clamp01(since / Selector().fade_time));
    if (alpha > 0 && component->selector_cursor)
        Selector().Draw(component, phase, component->selector_cursor, alpha, Clamp01(5 * component->time_cursor_over));
}
