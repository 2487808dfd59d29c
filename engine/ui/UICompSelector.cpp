#include "ui/UICompSelector.h"

#include <math.h>

#include "filesystem/FileSystemService.h"
#include "graphics/Bitmaps.h"
#include "graphics/GraphicsService.h"
#include "ui/ScreenManager.h"
#include "ui/components/UIComp.h"

namespace {

const char* const kCornerFile = "ui/gfx/selector-corner.png";

// The component's transform puts its top-left corner at the origin.
void DrawOutline(float hw, float hh) {
    const float x[4] = {0, 2 * hw, 2 * hw, 0}, y[4] = {0, 0, 2 * hh, 2 * hh};
    for (int i = 0; i < 4; ++i) VQ_Graphics_DrawLine(&x[i], &y[i], &x[(i + 1) % 4], &y[(i + 1) % 4]);
}

}  // namespace

bool UICompSelector::HasCornerFile() {
    if (corner_file_ < 0) corner_file_ = VQ_FileSystem_FileExists(kCornerFile) ? 1 : 0;
    return corner_file_ == 1;
}

void UICompSelector::Draw(UIComp* component, int phase, UICursor* cursor, float alpha, float hover) {
    (void)cursor;
    (void)hover;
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
        float b = alpha * 0.5f * component->GetAbsoluteAlpha();
        VQ_Graphics_SetAlpha(&b);
        float angle = 0;
        VQ_Graphics_DrawBitmapRS(component->bm_selector, &hw, &hh, &angle, &one);
        VQ_Graphics_SetBlend(1);
    } else if (HasCornerFile()) {
        vq_bitmap_t* corner = VQ_Graphics_GetBitmap(kCornerFile);
        if (corner) {
            float s = 1.1f - 0.1f * component->time_cursor_over;
            const float px[4] = {hw - hw * s, hw + hw * s, hw + hw * s, hw - hw * s};
            const float py[4] = {hh - hh * s, hh - hh * s, hh + hh * s, hh + hh * s};
            const float angles[4] = {0, (float)M_PI / 2, (float)-M_PI, (float)-M_PI / 2};
            for (int i = 0; i < 4; ++i) VQ_Graphics_DrawBitmapRS(corner, &px[i], &py[i], &angles[i], &one);
        } else {
            DrawOutline(hw, hh);
        }
    }
    // Without a corner picture the kinds with bitmaps glow in layers; that comes with those widgets.
    VQ_Graphics_PopWorldTransform();
    ScreenManager::ResetDrawDepth();
}
