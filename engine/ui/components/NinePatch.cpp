/*
 * Cuts the bitmap and the target rectangle at the same margins into a grid of four by four points,
 * then emits one textured quad per cell in the current colour and depth.
 */
#include "ui/components/NinePatch.h"

#include <math.h>

#include "graphics/GraphicsService.h"
#include "graphics/HighLevelRenderer.h"

void DrawNinePatchBitmap(vq_bitmap_t* bitmap, float x, float y, float width, float height, float left, float top,
                         float right, float bottom) {
    if (!bitmap) return;
    float bw = (float)bitmap->width, bh = (float)bitmap->height;
    // With left and right margins of 10, a width of 15 is drawn as 20: the middle column collapses
    // to nothing and the right corner starts at x + 10.
    float tw = fmaxf(width, left + right), th = fmaxf(height, top + bottom);
    const float source_x[4] = {0, left, bw - right, bw};
    const float source_y[4] = {0, top, bh - bottom, bh};
    const float target_x[4] = {x, x + left, x + tw - right, x + tw};
    const float target_y[4] = {y, y + top, y + th - bottom, y + th};
    float z = VQ_Graphics_GetDepth();
    vq_color_t c = VQ_Graphics_GetColor();
    uint32_t packed = VQG_PackColor(c.r, c.g, c.b, c.a, false);
    float inverse_w = bw != 0 ? 1.0f / bw : 0.0f, inverse_h = bh != 0 ? 1.0f / bh : 0.0f;
    for (int row = 0; row < 3; ++row) {
        for (int column = 0; column < 3; ++column) {
            vq_vertex_t quad[4];
            for (int corner = 0; corner < 4; ++corner) {
                // Bit 0 of corner steps right and bit 1 steps down, so corner 2 of row 0, column 1
                // reads target_x[1] and target_y[1].
                int cx = column + (corner & 1), cy = row + (corner >> 1);
                quad[corner] = {
                    target_x[cx], target_y[cy], z, packed, source_x[cx] * inverse_w, source_y[cy] * inverse_h};
            }
            VQ_Graphics_DrawBitmapQuad(bitmap, quad);
        }
    }
}
