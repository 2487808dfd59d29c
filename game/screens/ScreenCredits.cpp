/*
 * Runs the credits as a pure function of the scroll position: on each update the lines and the
 * city picture are styled from where they stand now, and only then is the scroll moved on. No
 * effect keeps a state of its own, so winding back plays the fades in reverse. Drawing first
 * decides whether the screens below still show, and input leads to nothing but closing.
 */
#include "screens/ScreenCredits.h"

#include <math.h>
#include <string.h>

#include "core/EngineFlags.h"
#include "core/Events.h"
#include "core/KeyCodes.h"
#include "framework/Timeline.h"
#include "graphics/GraphicsService.h"
#include "graphics/Text.h"
#include "screens/MetagameServices.h"
#include "ui/ScreenManager.h"
#include "ui/UISet.h"
#include "ui/components/UICompTextbox.h"
#include "ui/components/UICompTouchField.h"

const float ScreenCredits::kScrollSpeed = 50.0f;
const float ScreenCredits::kWindSpeed = 600.0f;

namespace {

const float kPi = 3.14159265358979f;
const int kUp = 38, kDown = 40;

float Clamp01(float v) { return v < 0 ? 0 : v > 1 ? 1 : v; }

// The nine names are resolved once, on the first call, and kept in statics; the array size, the
// list and the loop bound must change together. Codes of zero or below never match, so a name
// without a positive code cannot close the credits.
bool IsCloseKey(int key) {
    static int codes[9] = {0};
    static bool known = false;
    if (!known) {
        known = true;
        const char* names[] = {"GAMEPAD_0_BUTTON_A", "GAMEPAD_0_BUTTON_B", "GAMEPAD_1_BUTTON_A",
                               "GAMEPAD_1_BUTTON_B", "GAMEPAD_2_BUTTON_A", "GAMEPAD_2_BUTTON_B",
                               "GAMEPAD_3_BUTTON_A", "GAMEPAD_3_BUTTON_B", "ESCAPE"};
        for (int i = 0; i < 9; ++i) codes[i] = VQI_KeyCodeFromName(names[i]);
    }
    for (int code : codes)
        if (code > 0 && code == key) return true;
    return false;
}

}  // namespace

ScreenCredits::ScreenCredits() { SetName("Credits"); }

bool ScreenCredits::OnLoad() {
    LoadUI(layout_file.c_str());
    return true;
}

void ScreenCredits::OnDraw(float) {
    // Only a finished transition covers: while the credits fade in, the screens below must still
    // be drawn.
    covers_screen = trans >= 1.0f;
    ScreenManagerData& m = ScreenManager::Data();
    // Covering, the screens below are not drawn and the frame is not cleared: without the backdrop
    // the lines smeared over their own earlier frames.
    if (m.stack.Count() == 1 || covers_screen) {
        const float one = 1.0f, zero = 0.0f;
        VQ_Graphics_SetTextTransform(&one, &one, &zero);
        const int32_t left = 0;
        VQ_Graphics_SetTextAlign(&left);
        Metagame::ResetDrawState();
        // Alone on the stack nothing is drawn below: a dark backdrop under the white lines.
        const float dark = 0.0f;
        VQ_Graphics_SetColor(&dark, &dark, &dark);
        // The UI area's top-left: the projection's origin (ui_origin) is the screen's middle.
        float x = m.ui_offset[0], y = m.ui_offset[1], w = (float)m.ui_width, h = (float)m.ui_height;
        VQ_Graphics_DrawRect(&x, &y, &w, &h);
        // Back to white, or the components would be drawn while the backdrop's black is still the
        // current colour.
        VQ_Graphics_SetColor(&one, &one, &one);
    }
    DrawComps();
}

void ScreenCredits::LineEffect(float e, int index, float* alpha, float* offset_x) {
    if (e > 0.7f) {
        const float s = index % 2 == 0 ? -1.0f : 1.0f;
        *alpha = Clamp01(3.3333333f * (1.0f - e));
        *offset_x = s * 0.1f * (1.0f - cosf((3.3333333f * e - 2.3333333f) * kPi * 0.5f));
    } else {
        *alpha = 1.0f;
        *offset_x = 0.0f;
    }
}

// The factor is 1/150, so the picture starts to appear at scroll 300, is half there at 375 and
// full at 450. Its offset stays at 0.05 until 300, then shrinks by 0.01 for every further 150
// pixels, with no lower limit.
void ScreenCredits::CityEffect(float scroll_y, float transition, float* alpha, float* offset_y) {
    const float d = scroll_y * 0.006666667f - 2.0f;
    *alpha = Clamp01(d) * transition;
    *offset_y = 0.05f - 0.01f * fmaxf(d, 0.0f);
}

void ScreenCredits::OnUpdate(float dt) {
    if (!ui_set) return;
    ScreenManagerData& m = ScreenManager::Data();
    // The fallback of 1 keeps the division below valid before the UI has a height.
    const float height = m.ui_height > 0 ? (float)m.ui_height : 1.0f;
    const nArray<UIComp*>& components = ui_set->components;
    for (int i = 0; i < components.Count(); ++i) {
        UIComp* c = components[i];
        if (!c->parent || c->parent->kind != UICOMP_ALIGNER) continue;
        // The credits' names are Latin-1: the flag alone, the text is not set again.
        if (c->kind == UICOMP_TEXTBOX) static_cast<UICompTextbox*>(c)->convert_from_latin1 = true;
        float x = 0, y = 0;
        c->GetTopLeft(&x, &y);
        float offset = 0;
        // Only y is read and only the sideways offset is written, so a line's effect cannot feed
        // back into its own place on the next frame. The index counts all components of the set,
        // not just the lines.
        LineEffect((y - m.ui_offset[1]) / height, i, &c->color[3], &offset);
        c->position_offset[0] = offset;
    }
    UIComp* field = GetComp("TF");
    if (!field || field->kind != UICOMP_TOUCHFIELD) return;
    UICompTouchField* touch = static_cast<UICompTouchField*>(field);
    float y = touch->GetScrollY();
    if (UIComp* city = GetComp("image_city")) CityEffect(y, trans, &city->color[3], &city->position_offset[1]);
    // A finger or a running scroll animation owns the position; setting it here as well would
    // fight it.
    if (touch->dragging || touch->axis_y.animating) return;
    if (ScreenManager::IsDirectionPressed(-1, kUp))
        y -= kWindSpeed * dt;
    else if (ScreenManager::IsDirectionPressed(-1, kDown))
        y += kWindSpeed * dt;
    else
        y += kScrollSpeed * dt;
    touch->SetScrollY(y);
}

// Popping the only screen would leave the stack empty, hence the timeline event in that case.
void ScreenCredits::Close() {
    if (leaving) return;
    if (ScreenManager::Data().stack.Count() == 1 && ScreenManager::PeekScreen(0) == this)
        Timeline::StartEvent("KvornMetagame", 0, 3, true);
    else
        ScreenManager::PopScreen(this, true);
}

// Key and pointer presses give true even when they do not close anything: edit mode blocks closing
// by key, developer mode closing by pointer.
bool ScreenCredits::OnInput(const vq_event_t* event) {
    if (!event) return false;
    if (event->type == VQ_EVENT_KEY_DOWN) {
        if (IsCloseKey(event->small.i) && !ScreenManager::Data().edit_mode) Close();
        return true;
    }
    if (event->type == VQ_EVENT_POINTER_DOWN) {
        if (!VQ_IsDeveloperModeEnabled()) Close();
        return true;
    }
    return false;
}
