#pragma once
// The row of upgrade dots the selection screens draw under an item: count dots, the first
// filled_count of them filled.
#include <cstdint>

struct vq_bitmap_t;

// The dots at 0.85 × scale, spaced 0.3825 × scale × the empty dot's width, centred on cx (the
// first at cx + spacing × (0.25 − count ÷ 2)), at y, white with the alpha; inside a component's
// drawing transform. A missing bitmap draws nothing of its kind.
void DrawUpgradeDots(vq_bitmap_t* empty, vq_bitmap_t* filled, int32_t filled_count, int32_t count, float cx, float y,
                     float scale, float alpha);
