/*
 * Sets white and the alpha, leaves the row to Firemode::DrawDots, then puts the alpha back to 1.
 */
#include "screens/UpgradeDots.h"

#include "graphics/Bitmaps.h"
#include "graphics/GraphicsService.h"
#include "screens/KvornSelectFiremode.h"

void DrawUpgradeDots(vq_bitmap_t* empty, vq_bitmap_t* filled, int32_t filled_count, int32_t count, float cx, float y,
                     float scale, float alpha) {
    const float one = 1.0f;
    VQ_Graphics_SetColor(&one, &one, &one);
    VQ_Graphics_SetAlpha(&alpha);
    // An empty dot 40 wide at scale 1 gives a spacing of 15.3.
    const float spacing = (empty ? (float)empty->width : 0.0f) * 0.3825f * scale;
    Firemode::DrawDots(empty, filled, count, filled_count, cx, y, spacing, 0.85f * scale);
    VQ_Graphics_SetAlpha(&one);
}
