// Packing several bitmaps into one atlas on shelves of equal height, and bleeding colour into
// fully transparent pixels so that filtering at a shape's edge does not pull in black.
#pragma once

#include <stdint.h>

#include "renderer_vulkan/RendererRecords.h"

// Zeroes `atlas`, chooses the smallest power-of-two size (sides 32..4096 in three rounds, each
// limit 0 = the renderer's maximum texture size and clamped to it) in which every input fits,
// copies the inputs' pixels there and sets each input's UV rectangle. Each input is read as
// pixel_width x pixel_height of its buffer (clamped to width x height). 1 when packed; 0 when no
// size fits, count is 0 or the atlas pixels cannot be allocated (nothing is written then).
int VQI_PackBitmaps(vq_bitmap_t* atlas, vq_bitmap_t* const* bitmaps, int32_t count, int32_t max_width,
                    int32_t max_height);

// One pass: every pixel with alpha 0 takes the colour (not the alpha) of its first visible
// neighbour in the order left, below, right, above. Walks pixel_width x pixel_height. Returns
// the number of pixels that changed; 0 without pixels or without the alpha flag.
int32_t VQI_BleedTransparentPixels(vq_bitmap_t* bitmap);

// The size the shelf search picks for `count` inputs within the limits (both 0 when none fits);
// the benchmark measures the fill with it.
bool VQI_ChooseAtlasSize(vq_bitmap_t* const* bitmaps, int32_t count, int32_t limit_width, int32_t limit_height,
                         int32_t* width, int32_t* height);
