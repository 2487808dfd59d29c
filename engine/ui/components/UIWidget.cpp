/*
 * Gives the widgets their link to the screen framework, the drawing state around a draw, and small
 * helpers for bitmaps, text, numbers and creation. Questions to the framework go through a table
 * of function pointers; an empty slot yields a fixed fallback and one log line. A draw runs
 * UIWidget_BeginDraw, then the drawing itself when the returned opacity is above 0, then
 * UIWidget_EndDraw. In between, UIWidget_DrawFlatRect may clear the target instead of drawing a
 * quad; it then notes the component and target in two file-level variables, which
 * UIWidget_TakeCover reads and empties.
 */
#include "ui/components/UIWidget.h"

#include <math.h>
#include <stdlib.h>
#include <string.h>

#include "core/Log.h"
#include "core/StringUtil.h"
#include "graphics/Bitmaps.h"
#include "graphics/Fonts.h"
#include "graphics/GraphicsService.h"
#include "graphics/HighLevelRenderer.h"
#include "graphics/Text.h"
#include "ui/components/UICompAligner.h"
#include "ui/components/UICompButton.h"
#include "ui/components/UICompCheckbox.h"
#include "ui/components/UICompDropDownList.h"
#include "ui/components/UICompEditbox.h"
#include "ui/components/UICompEmitter.h"
#include "ui/components/UICompImage.h"
#include "ui/components/UICompListbox.h"
#include "ui/components/UICompMarker.h"
#include "ui/components/UICompPanels.h"
#include "ui/components/UICompPath.h"
#include "ui/components/UICompScriptable.h"
#include "ui/components/UICompShaderFilter.h"
#include "ui/components/UICompSlider.h"
#include "ui/components/UICompSoundSource.h"
#include "ui/components/UICompTextbox.h"
#include "ui/components/UICompTouchField.h"
#include "ui/components/UICompTouchGrid.h"
#include "ui/components/UICompWarpGrid.h"

namespace {

vq_ui_widget_hooks_t g_hooks = {};
// One flag per hook slot, set by the first call that finds the slot empty, so that repeated calls
// add no further log lines.
struct Reported {
    bool click, pressed, pointer, clock, toggle, screen, comp_at, top, lock, locked, clicked, focused, edit;
} g_reported = {};

void ReportAbsent(bool* reported, const char* slot) {
    if (*reported) return;
    *reported = true;
    VQ_Log(1, "UI widget hook '%s' has no screen framework yet.", slot);
}

}  // namespace

// The table is copied, so the caller's struct need not outlive the call, but the functions in it
// must stay callable. Null empties every slot. Clearing the flags lets each empty slot log once
// more after a new table is set.
void UIWidget_SetHooks(const vq_ui_widget_hooks_t* hooks) {
    g_hooks = hooks ? *hooks : vq_ui_widget_hooks_t{};
    g_reported = {};
}

void UIWidget_FocusAndClick(UIComp* component, UICursor* cursor) {
    if (g_hooks.focus_and_click)
        g_hooks.focus_and_click(component, cursor);
    else
        ReportAbsent(&g_reported.click, "focus_and_click");
}

bool UIWidget_CursorPressed(UICursor* cursor) {
    if (g_hooks.cursor_pressed) return g_hooks.cursor_pressed(cursor);
    ReportAbsent(&g_reported.pressed, "cursor_pressed");
    return cursor == nullptr;
}

bool UIWidget_EditorPointer(float* x, float* y) {
    if (g_hooks.editor_pointer) return g_hooks.editor_pointer(x, y);
    ReportAbsent(&g_reported.pointer, "editor_pointer");
    return false;
}

// Writes dx and dy only when there is a pointer. With the component at x 100 and the pointer at
// 130 (or 70), dx is 30; doubled for HCENTER it is 60, because a centred component extends equally
// to both sides of its position.
bool UIWidget_EditorDrag(UIComp* component, bool double_centred, float* dx, float* dy) {
    float px, py, qx = 0, qy = 0;
    if (!UIWidget_EditorPointer(&px, &py)) return false;
    component->GetAbsolutePosition(&qx, &qy);
    *dx = fabsf(px - qx), *dy = fabsf(py - qy);
    if (double_centred && (component->align & UI_ALIGN_HCENTER)) *dx *= 2;
    if (double_centred && (component->align & UI_ALIGN_VCENTER)) *dy *= 2;
    return true;
}

uint32_t UIWidget_UIClock() {
    if (g_hooks.ui_clock_ms) return g_hooks.ui_clock_ms();
    ReportAbsent(&g_reported.clock, "ui_clock_ms");
    return 0;
}

bool UIWidget_DebugToggle() {
    if (g_hooks.debug_toggle) return g_hooks.debug_toggle();
    ReportAbsent(&g_reported.toggle, "debug_toggle");
    return false;
}

// The UI file's name stands in for two cases: an empty slot, which is logged, and a component
// without a screen, which is not, since the hook then has no screen to be asked about.
const char* UIWidget_ScreenName(UIComp* component) {
    if (g_hooks.screen_name && component->screen) return g_hooks.screen_name(component->screen);
    if (!g_hooks.screen_name) ReportAbsent(&g_reported.screen, "screen_name");
    return component->UIFileName();
}

UIComp* UIWidget_CompAtPosition(Screen* screen, float x, float y) {
    if (g_hooks.comp_at_position) return g_hooks.comp_at_position(screen, x, y);
    ReportAbsent(&g_reported.comp_at, "comp_at_position");
    return nullptr;
}

bool UIWidget_IsTopScreen(Screen* screen) {
    if (g_hooks.is_top_screen) return g_hooks.is_top_screen(screen);
    ReportAbsent(&g_reported.top, "is_top_screen");
    return true;
}

void UIWidget_LockCursorsAway(const UIComp* only_from) {
    if (g_hooks.lock_cursors_away)
        g_hooks.lock_cursors_away(only_from);
    else
        ReportAbsent(&g_reported.lock, "lock_cursors_away");
}

bool UIWidget_CursorLockedTo(const UIComp* component) {
    if (g_hooks.cursor_locked_to) return g_hooks.cursor_locked_to(component);
    ReportAbsent(&g_reported.locked, "cursor_locked_to");
    return true;
}

void UIWidget_Click(UIComp* component) {
    if (g_hooks.click)
        g_hooks.click(component);
    else
        ReportAbsent(&g_reported.clicked, "click");
}

bool UIWidget_IsFocused(const UIComp* component) {
    if (g_hooks.is_focused) return g_hooks.is_focused(component);
    ReportAbsent(&g_reported.focused, "is_focused");
    return true;
}

bool UIWidget_EditMode() {
    if (g_hooks.edit_mode) return g_hooks.edit_mode();
    ReportAbsent(&g_reported.edit, "edit_mode");
    return false;
}

// Relies on the four modes having the consecutive values 5 to 8; renumbering the blend modes must
// keep this range in step.
bool UIWidget_IsMultiplyBlend(int32_t blend_mode) { return blend_mode >= 5 && blend_mode <= 8; }

float UIWidget_BeginDraw(UIComp* c) {
    float a = c->GetAbsoluteAlpha() * c->color[3];
    // The drawing state still holds earlier values here, so the caller has to skip its drawing as
    // well.
    if (a <= 0) return a;
    // With opacity 0.5, a red of 0.8 is set as 0.4 in a multiplying mode and stays 0.8 in the
    // others, where only the alpha set below carries the opacity.
    float k = UIWidget_IsMultiplyBlend(c->blend_mode) ? a : 1.0f;
    float r = c->color[0] * k, g = c->color[1] * k, b = c->color[2] * k;
    VQ_Graphics_SetColor(&r, &g, &b);
    VQ_Graphics_SetAlpha(&a);
    VQ_Graphics_SetBlend(c->blend_mode);
    VQ_Graphics_SetPixelFilter(c->pixel_filter);
    return a;
}

namespace {
// A plain pointer without a reference, kept until the next UIWidget_TakeCover or replaced by a
// later covering rectangle.
UIComp* g_cover = nullptr;
// Null stands for the back buffer, so whether a cover is noted at all shows in g_cover, not here.
const vq_bitmap_t* g_cover_target = nullptr;
}  // namespace

const vq_bitmap_t* UIWidget_CurrentTarget() {
    const vq_render_targets_t* targets = VQ_Graphics_GetRenderTargets();
    return targets ? targets->color[0] : nullptr;
}

// Needs the state of UIWidget_BeginDraw, because colour and depth are read back from the renderer.
// Both conditions must hold for the clear: a translucent rectangle has to blend with what lies
// below, and a smaller one must leave the rest of the target alone.
void UIWidget_DrawFlatRect(UIComp* component, float width, float height) {
    HighLevelRenderer* h = VQG_GetHighLevelRenderer();
    float zero = 0;
    if (h->DrawsOpaqueFlat() && h->QuadCoversTarget(nullptr, 0, 0, width, height, h->depth)) {
        // The colour as the quad's vertices would carry it: whole bytes.
        const uint32_t c = VQG_PackColor(h->color[0], h->color[1], h->color[2], 1.0f, false);
        // Unpacks red, green and blue from the top down: 0xFF336699 gives 51, 102 and 153, cleared
        // as 0.2, 0.4 and 0.6. Clearing with the unrounded colour could differ from the quad by
        // one step per channel.
        VQ_Graphics_ClearScreen((float)(c >> 16 & 255u) / 255.0f, (float)(c >> 8 & 255u) / 255.0f,
                                (float)(c & 255u) / 255.0f);
        g_cover = component;
        g_cover_target = UIWidget_CurrentTarget();
        return;
    }
    VQ_Graphics_DrawRect(&zero, &zero, &width, &height);
}

// The note is dropped even when the target does not match, so a cover can be taken once at most
// and never carries over to a later question about another target.
UIComp* UIWidget_TakeCover(const vq_bitmap_t* target) {
    UIComp* cover = g_cover_target == target ? g_cover : nullptr;
    g_cover = nullptr;
    g_cover_target = nullptr;
    return cover;
}

// Judges ahead of drawing, so it must agree with the conditions under which UIWidget_DrawFlatRect
// clears. A change to either test needs the same change in the other.
bool UIWidget_WouldCoverTarget(UIComp* c) {
    // The negated comparisons also turn away a NaN size, which a plain "<= 0" would let through.
    if (!c || c->kind != UICOMP_RECTANGLE || !(c->unscaled_width > 0) || !(c->unscaled_height > 0)) return false;
    if (c->blend_mode != VQ_BLEND_NORMAL && c->blend_mode != VQ_BLEND_REPLACE) return false;
    // A touch field that clips the component could cut the rectangle down, so it cannot be counted
    // on to fill the target.
    if (!c->IsVisibleInChain() || UIComp::FindClippingTouchField(c)) return false;
    if (!(c->GetAbsoluteAlpha() * c->color[3] >= 1.0f)) return false;
    // No drawing transform is set up at this point, so the component's own world transform is
    // passed, where UIWidget_DrawFlatRect passes null.
    float transform[16];
    c->GetWorldTransform(transform);
    return VQG_GetHighLevelRenderer()->QuadCoversTarget(transform, 0, 0, c->unscaled_width, c->unscaled_height, 0.0f);
}

// Blend mode and pixel filter are not reset; they stay as the last UIWidget_BeginDraw set them.
void UIWidget_EndDraw() {
    float one = 1, zero = 0;
    VQ_Graphics_SetAlpha(&one);
    VQ_Graphics_SetColor(&one, &one, &one);
    VQ_Graphics_SetTextTransform(&one, &one, &zero);
}

// Takes only red, green and blue from the drawing state; the state's own alpha is ignored in
// favour of the argument.
uint32_t UIWidget_PackedColor(float alpha) {
    vq_color_t c = VQ_Graphics_GetColor();
    return VQG_PackColor(c.r, c.g, c.b, alpha, false);
}

vq_bitmap_t* UIWidget_MakeRenderTarget(const char* name, int32_t format, int32_t width, int32_t height) {
    // Zeroed first, so every field not named below is passed as 0.
    vq_bitmap_desc_t desc = {};
    desc.type = VQ_TEXTURE_TYPE_2D;
    desc.format = format;
    desc.mip_levels = 1;
    desc.width = width;
    desc.height = height;
    desc.depth = 1;
    desc.render_target = 1;
    return VQ_Graphics_CreateBitmap(name, &desc);
}

void UIWidget_DrawQuad(vq_bitmap_t* bitmap, float x, float y, float w, float h, float alpha, bool mirrored) {
    float z = VQ_Graphics_GetDepth();
    uint32_t packed = UIWidget_PackedColor(alpha);
    // Mirroring swaps only the horizontal texture coordinates; the corners keep their places and
    // order (top left, top right, bottom left, bottom right).
    float u0 = mirrored ? 1.0f : 0.0f, u1 = mirrored ? 0.0f : 1.0f;
    vq_vertex_t quad[4] = {{x, y, z, packed, u0, 0},
                           {x + w, y, z, packed, u1, 0},
                           {x, y + h, z, packed, u0, 1},
                           {x + w, y + h, z, packed, u1, 1}};
    VQ_Graphics_DrawBitmapQuad(bitmap, quad);
}

// Each entry of slots is the address of a component's bitmap member, so that enter can work on the
// member itself. Entries must not be null, though the bitmaps they point at may be.
bool UIWidget_EnterLeaveBitmaps(UIComp* component, int kind, vq_bitmap_t** const* slots, int count) {
    if (kind == UI_SCREEN_LEAVE) {
        for (int i = 0; i < count; ++i) {
            // The pointer stays in the member after its reference is gone, because enter passes
            // the same member to RetakeBitmap. Until then it must not be released again.
            if (*slots[i]) VQ_Graphics_ReleaseBitmap(*slots[i]);
        }
        return true;
    }
    if (kind == UI_SCREEN_ENTER) {
        for (int i = 0; i < count; ++i) component->RetakeBitmap(slots[i]);
        return true;
    }
    return false;
}

// Converting a NaN or an out-of-range float to an integer is undefined in C++, so these cases are
// settled before the cast. The cast truncates towards zero: 2.9 gives 2 and -2.9 gives -2.
int32_t UIWidget_ToInt(float value) {
    if (!(value == value)) return 0;
    // As a float this constant rounds up to 2147483648, so the test catches every value too large
    // for the cast; the next lower float, 2147483520, still fits.
    if (value >= 2147483647.0f) return 2147483647;
    if (value <= -2147483648.0f) return -2147483647 - 1;
    return (int32_t)value;
}

const char* UIWidget_BitmapName(const vq_bitmap_t* bitmap) { return bitmap && bitmap->name ? bitmap->name : ""; }
const char* UIWidget_FontName(const vq_font_t* font) { return font && font->name ? font->name : ""; }
// Only the first character counts, so a bitmap with an empty name passes too.
bool UIWidget_IsRealBitmap(const vq_bitmap_t* bitmap) { return bitmap && bitmap->name && bitmap->name[0] != '!'; }

char* UIWidget_Unescape(const char* text) {
    if (!text) text = "";
    size_t n = strlen(text);
    // Resolving never lengthens the text, so its own length plus the terminator is enough. The
    // result is null only when this allocation fails.
    char* out = (char*)malloc(n + 1);
    if (!out) return nullptr;
    size_t w = 0;
    for (size_t r = 0; r < n; ++r) {
        // The check for the last character keeps a trailing backslash and guarantees that the read
        // of the following character below stays inside the text.
        if (text[r] != '\\' || r + 1 == n) {
            out[w++] = text[r];
            continue;
        }
        // Moves past the backslash, so an escape uses up two characters and writes one: a
        // backslash and n between two letters turns four characters into three.
        char next = text[++r];
        switch (next) {
            case 'b':
                out[w++] = '\b';
                break;
            case 'n':
                out[w++] = '\n';
                break;
            case 'r':
                out[w++] = '\r';
                break;
            case 't':
                out[w++] = '\t';
                break;
            default:
                out[w++] = next;  // "\\" gives one backslash; others drop the backslash
                break;
        }
    }
    out[w] = 0;
    return out;
}

// A null property is printed as empty text, since passing null for %s is undefined.
void UIWidget_ReportUnknownSet(const char* class_name, const char* property) {
    VQ_Popup(1, "%s::SetProperty: Unknown Property '%s'", class_name, property ? property : "");
}

void UIWidget_ReportUnknownGet(const char* class_name, const char* property) {
    VQ_Popup(1, "%s::GetProperty: Unknown Property '%s'", class_name, property ? property : "");
}

// The widget comes from new and no pointer to it is kept here, so it belongs to the caller. A
// further widget kind needs a case in this switch, or it yields null.
UIComp* UIWidget_Create(int32_t kind) {
    UIComp* c = nullptr;
    switch (kind) {
        case UICOMP_ALIGNER:
            c = new UICompAligner();
            break;
        case UICOMP_BUTTON:
            c = new UICompButton();
            break;
        case UICOMP_CHECKBOX:
            c = new UICompCheckbox();
            break;
        case UICOMP_DROPDOWNLIST:
            c = new UICompDropDownList();
            break;
        case UICOMP_EDITBOX:
            c = new UICompEditbox();
            break;
        case UICOMP_IMAGE:
            c = new UICompImage();
            break;
        case UICOMP_LISTBOX:
            c = new UICompListbox();
            break;
        case UICOMP_NINEPATCH:
            c = new UICompNinePatch();
            break;
        case UICOMP_PATH:
            c = new UICompPath();
            break;
        case UICOMP_RECTANGLE:
            c = new UICompRectangle();
            break;
        case UICOMP_RULER:
            c = new UICompRuler();
            break;
        case UICOMP_SCRIPTABLE:
            c = new UICompScriptable();
            break;
        case UICOMP_SLIDER:
            c = new UICompSlider();
            break;
        case UICOMP_TEXTBOX:
            c = new UICompTextbox();
            break;
        case UICOMP_WARPGRID:
            c = new UICompWarpGrid();
            break;
        case UICOMP_TOUCHGRID:
            c = new UICompTouchGrid();
            break;
        case UICOMP_TOUCHFIELD:
            c = new UICompTouchField();
            break;
        case UICOMP_EMITTER:
            c = new UICompEmitter();
            break;
        case UICOMP_MARKER:
            c = new UICompMarker();
            break;
        case UICOMP_MODEL:
            c = new UICompModel();
            break;
        case UICOMP_LIGHT:
            c = new UICompLight();
            break;
        case UICOMP_SOUNDSOURCE:
            c = new UICompSoundSource();
            break;
        case UICOMP_SHADERFILTER:
            c = new UICompShaderFilter();
            break;
        default:
            return nullptr;
    }
    // Set here for every kind alike; UIWidget_Clone copies this value and UIWidget_Comparison uses
    // it to decide whether a template may be cast to the widget's class.
    c->kind = kind;
    return c;
}
