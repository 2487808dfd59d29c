/*
 * Highlights one component in its own local space, at the draw phase the component asks for. Draw
 * takes the first look available: the component's bm_selector, then the corner picture, with a
 * plain outline if that file exists but its bitmap cannot be had. Without the corner file, the
 * component's own bitmap glows instead. Draw pushes the component's transform first and pops it at
 * the end, so the helpers work in local units.
 */
#include "ui/UICompSelector.h"

#include <math.h>

#include "filesystem/FileSystemService.h"
#include "graphics/Bitmaps.h"
#include "graphics/GraphicsService.h"
#include "ui/ScreenManager.h"
#include "ui/components/UIComp.h"
#include "ui/components/UICompButton.h"
#include "ui/components/UICompCheckbox.h"
#include "ui/components/UICompSlider.h"

namespace {

const char* const kCornerFile = "ui/gfx/selector-corner.png";

// The component's transform puts its top-left corner at the origin.
void DrawOutline(float hw, float hh) {
    // The corners run clockwise from the top left, and the modulo joins the last one back to the
    // first.
    const float x[4] = {0, 2 * hw, 2 * hw, 0}, y[4] = {0, 0, 2 * hh, 2 * hh};
    for (int i = 0; i < 4; ++i) VQ_Graphics_DrawLine(&x[i], &y[i], &x[(i + 1) % 4], &y[(i + 1) % 4]);
}

// The kind's own bitmap a frame without a corner picture glows with, and where it sits (local
// units of the component's transform): a button's or checkbox's idle bitmap at its centre, a
// slider's knob at the knob. Null for kinds without one.
vq_bitmap_t* KindBitmap(UIComp* c, float* x, float* y) {
    *x = c->width * 0.5f, *y = c->height * 0.5f;
    switch (c->kind) {
        case UICOMP_BUTTON:
            return static_cast<UICompButton*>(c)->bm_idle;
        case UICOMP_CHECKBOX: {
            vq_bitmap_t* box = static_cast<UICompCheckbox*>(c)->bm_idle;
            // The glow is centred on the box bitmap at the component's top-left corner, not on the
            // whole component.
            if (box) *x = (float)box->width * 0.5f, *y = (float)box->height * 0.5f;
            return box;
        }
        case UICOMP_SLIDER:
            static_cast<UICompSlider*>(c)->GetKnobPosition(x, y);
            return static_cast<UICompSlider*>(c)->bm_marker;
        default:
            return nullptr;
    }
}

// Twenty additive layers of the kind's bitmap, brightest in the middle, breathing with the UI
// clock (a 1.5 s period) and wider for narrow components.
void DrawGlow(UIComp* c, vq_bitmap_t* bitmap, float x, float y, float alpha) {
    VQ_Graphics_SetBlend(2);
    float base = alpha * 0.2f * c->GetAbsoluteAlpha();
    float clock = (float)(ScreenManager::Data().ui_clock_ms % 1500) / 1500.0f;
    // A width of 100 gives 1; widths of 80 or less give 1.25, and from about 134 up it stays at
    // 0.75.
    float spread = c->width > 0 ? fminf(fmaxf(100 / c->width, 0.75f), 1.25f) : 1.25f;
    for (int i = 0; i < 20; ++i) {
        // Layer 10 has full weight, layer 0 has none and layer 19 has a tenth.
        float a = base * fminf(fmaxf(1 - 0.1f * fabsf((float)i - 10), 0), 1);
        // At alpha 1 and spread 1, layer 10 swings between 1.0625 at the start of the period and
        // 0.9875 halfway through.
        float scale = 0.95f + 0.5f * alpha * (0.015f * (float)i + 0.075f * cosf(2 * (float)M_PI * clock)) * spread;
        VQ_Graphics_SetAlpha(&a);
        // A button places the bitmap itself, so x and y matter only for the other kinds.
        if (c->kind == UICOMP_BUTTON) {
            static_cast<UICompButton*>(c)->DrawBitmap(bitmap, scale);
        } else {
            float angle = 0;
            VQ_Graphics_DrawBitmapRS(bitmap, &x, &y, &angle, &scale);
        }
    }
    VQ_Graphics_SetBlend(1);
}

}  // namespace

bool UICompSelector::HasCornerFile() {
    // -1 means not asked yet. The answer is kept, so a file that appears later goes unnoticed by
    // this selector.
    if (corner_file_ < 0) corner_file_ = VQ_FileSystem_FileExists(kCornerFile) ? 1 : 0;
    return corner_file_ == 1;
}

void UICompSelector::Draw(UIComp* component, int phase, UICursor* cursor, float alpha, float hover) {
    (void)cursor;
    (void)hover;
    // This must stay ahead of the push: a return after it would leave the transform on the stack.
    if (!component || phase != component->selector_draw_order) return;
    float transform[16];
    component->GetWorldTransform(transform);
    VQ_Graphics_PushWorldTransform(transform);
    float zero = 0, one = 1;
    VQ_Graphics_SetDepth(&zero);
    float a = component->GetAbsoluteAlpha() * alpha;
    VQ_Graphics_SetAlpha(&a);
    VQ_Graphics_SetColor(&one, &one, &one);
    VQ_Graphics_SetBlend(1);
    float hw = component->width * 0.5f, hh = component->height * 0.5f;
    if (component->bm_selector) {
        VQ_Graphics_SetBlend(2);
        // This picture is drawn at half the strength of the corners and the outline.
        float b = alpha * 0.5f * component->GetAbsoluteAlpha();
        VQ_Graphics_SetAlpha(&b);
        float angle = 0;
        VQ_Graphics_DrawBitmapRS(component->bm_selector, &hw, &hh, &angle, &one);
        VQ_Graphics_SetBlend(1);
    } else if (HasCornerFile()) {
        vq_bitmap_t* corner = VQ_Graphics_GetBitmap(kCornerFile);
        if (corner) {
            // The frame starts 10% too large and closes to the exact size as time_cursor_over goes
            // from 0 to 1. For a width of 200 the left corners move from x = -10 to 0.
            float s = 1.1f - 0.1f * component->time_cursor_over;
            const float px[4] = {hw - hw * s, hw + hw * s, hw + hw * s, hw - hw * s};
            const float py[4] = {hh - hh * s, hh - hh * s, hh + hh * s, hh + hh * s};
            // One picture serves all four corners, turned by a quarter turn from each corner to
            // the next.
            const float angles[4] = {0, (float)M_PI / 2, (float)-M_PI, (float)-M_PI / 2};
            for (int i = 0; i < 4; ++i) VQ_Graphics_DrawBitmapRS(corner, &px[i], &py[i], &angles[i], &one);
        } else {
            DrawOutline(hw, hh);
        }
    } else {
        float x, y;
        // A kind without a bitmap, or whose bitmap is null, gets no highlight here.
        if (vq_bitmap_t* bitmap = KindBitmap(component, &x, &y)) DrawGlow(component, bitmap, x, y, alpha);
    }
    VQ_Graphics_PopWorldTransform();
    // The depth was set to 0 for the frame, so it is reset for whatever is drawn next.
    ScreenManager::ResetDrawDepth();
}
