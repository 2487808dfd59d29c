// Nine-patch drawing: a bitmap drawn into a rectangle of any size, the four corners at their
// pixel size, the edges stretched along one direction and the centre along both. Buttons, edit
// boxes, list boxes and drop-down lists draw their panels with it. Draws in the current
// transform, colour, blend mode and depth; main thread, inside the frame's drawing.
#pragma once

struct vq_bitmap_t;

// The bitmap into (x, y, width, height) with margins in bitmap pixels; the drawn size is at
// least left + right by top + bottom, so corners never overlap. Nine quads, top-left corner to
// bottom-right corner row by row; no bitmap draws nothing.
void DrawNinePatchBitmap(vq_bitmap_t* bitmap, float x, float y, float width, float height, float left, float top,
                         float right, float bottom);
