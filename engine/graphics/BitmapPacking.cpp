// Shelf packing of bitmaps into a power-of-two atlas and the one-pixel colour bleed.
#include "graphics/BitmapPacking.h"

#include <stdlib.h>
#include <string.h>

#include "core/CoreServices.h"
#include "core/Log.h"
#include "graphics/GraphicsService.h"

namespace {

// Places bitmaps left to right in the order given on shelves of one common height, and writes each
// one's UV rectangle back into its record. A trial run of the shelf walk tests candidate sizes
// without touching pixels; the real packing then repeats the same walk on the chosen size, so the
// step and wrap rules in the two loops must stay identical, or pixels could land outside the
// buffer. When the atlas has the alpha flag, a final pass spreads edge colours into the zeroed
// gaps. The two-pixel margin leaves each of two neighbours one gap pixel for its own colour.
const int32_t kMargin = 2;  // left and top of the atlas, and the gap after every bitmap

// Polynomial hash that wraps modulo 2^32: "ab" gives 98 + 37 * 97 = 3687. The bytes are read as
// unsigned, so characters above 127 hash alike whether plain char is signed or not.
uint32_t HashName(const char* name) {
    uint32_t h = 0;
    for (const unsigned char* c = (const unsigned char*)name; *c; c++) h = *c + 37u * h;
    return h;
}

// Rounds up and leaves exact powers alone: 100 gives 128, 64 gives 64. It feeds just the ratio in
// the log, not the layout.
int64_t NextPowerOfTwo(int64_t v) {
    if (v <= 0) return 0;
    int64_t p = 1;
    while (p < v) p <<= 1;
    return p;
}

int32_t ShelfHeight(vq_bitmap_t* const* bitmaps, int32_t count) {
    int32_t tallest = 0;
    for (int32_t k = 0; k < count; k++)
        if (bitmaps[k]->height > tallest) tallest = bitmaps[k]->height;
    return tallest + kMargin;
}

// Dry run of the packing loop in 64-bit arithmetic. With width 64 and three bitmaps 28 wide, x
// goes 2, 32, 62; the third would need 92, so it moves to a second shelf.
bool ShelvesFit(vq_bitmap_t* const* bitmaps, int32_t count, int32_t shelf, int64_t width, int64_t height) {
    int64_t x = kMargin, y = kMargin;
    for (int32_t k = 0; k < count; k++) {
        if (y + shelf > height) return false;
        x += (int64_t)bitmaps[k]->width + kMargin;
        // The look-ahead below has already wrapped a bitmap that did not fit the rest of its
        // shelf, so this fails just for one too wide for an empty shelf.
        if (x > width) return false;
        // Looks at the next bitmap, so the last one opens no further shelf and demands no height
        // for it.
        if (k + 1 < count && x + bitmaps[k + 1]->width + kMargin > width) {
            x = kMargin;
            y += shelf;
        }
    }
    return true;
}

// Overwrites the record without releasing anything it held, so the caller frees old buffers first.
// Both strings come from strdup and are released with free, as PackFrames does.
void FillAtlasRecord(vq_bitmap_t* atlas) {
    memset(atlas, 0, sizeof *atlas);
    atlas->name = strdup("atlas");
    atlas->name_hash = HashName("atlas");
    atlas->reserved0 = 1;
    atlas->ref_count = 1;
    atlas->state = 1;
    atlas->source_path = strdup("atlas");
    atlas->depth = 1;
    atlas->format = VQ_TEXTURE_FORMAT_RGBA8;
    atlas->type = VQ_TEXTURE_TYPE_2D;
    atlas->mip_levels = 1;
    atlas->padding_mode = 3;
}

// Copies the part of the input its buffer really holds: pixel_width x pixel_height, within
// the width x height it takes in the atlas.
void CopyInto(uint8_t* atlas, int32_t atlas_width, const vq_bitmap_t* bitmap, int32_t x, int32_t y) {
    // An input without pixels still takes its place and gets UVs; its area stays transparent
    // black.
    if (!bitmap->pixels) return;
    int32_t columns = bitmap->width < bitmap->pixel_width ? bitmap->width : bitmap->pixel_width;
    int32_t rows = bitmap->height < bitmap->pixel_height ? bitmap->height : bitmap->pixel_height;
    if (columns <= 0 || rows <= 0) return;
    for (int32_t row = 0; row < rows; row++)
        memcpy(atlas + ((size_t)(y + row) * atlas_width + x) * 4,
               bitmap->pixels + (size_t)row * bitmap->pixel_width * 4, (size_t)columns * 4);
}

}  // namespace

bool VQI_ChooseAtlasSize(vq_bitmap_t* const* bitmaps, int32_t count, int32_t limit_width, int32_t limit_height,
                         int32_t* width, int32_t* height) {
    *width = *height = 0;
    if (count <= 0) return false;
    int32_t shelf = ShelfHeight(bitmaps, count);
    // Starts at four times the limit area, above any candidate, so the first size that fits is
    // taken.
    int64_t best_w = 2 * (int64_t)limit_width, best_h = 2 * (int64_t)limit_height;
    int64_t best_area = best_w * best_h;
    bool found = false;
    double area = 0;
    for (int32_t k = 0; k < count; k++) area += (double)bitmaps[k]->width * bitmaps[k]->height;
    // A later round, with both sides shifted up one power of two, runs just when the earlier one
    // found nothing.
    for (int round = 0; round < 3 && !found; round++) {
        for (int e = round + 5; e <= round + 10; e++) {
            int64_t h = (int64_t)1 << e;
            if (h > limit_height) break;
            for (int f = round + 5; f <= round + 10; f++) {
                int64_t w = (int64_t)1 << f;
                if (w > limit_width) break;
                int64_t candidate = w * h;
                if (candidate > best_area) continue;
                // Among equal areas the squarer size wins: 128x32 has squareness 0.25, so 64x64
                // with 1.0 replaces it if the bitmaps fit there too. On equal squareness the
                // later, taller candidate replaces the earlier one.
                if (candidate == best_area) {
                    double squareness = (double)(w < h ? w : h) / (double)(w > h ? w : h);
                    double best_squareness = best_w > 0 && best_h > 0 ? (double)(best_w < best_h ? best_w : best_h) /
                                                                            (double)(best_w > best_h ? best_w : best_h)
                                                                      : 0.0;
                    if (squareness < best_squareness) continue;
                }
                if (!ShelvesFit(bitmaps, count, shelf, w, h)) continue;
                VQ_Print("Fits into %dx%d (%.2f full)", (int)w, (int)h, area / (double)candidate);
                best_w = w, best_h = h, best_area = candidate;
                found = true;
            }
        }
    }
    if (!found) return false;
    *width = (int32_t)best_w;
    *height = (int32_t)best_h;
    return true;
}

int VQI_PackBitmaps(vq_bitmap_t* atlas, vq_bitmap_t* const* bitmaps, int32_t count, int32_t max_width,
                    int32_t max_height) {
    if (!atlas || !bitmaps || count <= 0) return 0;
    FillAtlasRecord(atlas);
    int32_t maximum = (int32_t)VQ_Graphics_GetMaximumTextureSize();
    if (maximum <= 0) maximum = 4096;  // no limit from the renderer: the search's largest side
    // With a maximum of 4096, a requested 0 or 8192 becomes 4096, while 1024 stays.
    int32_t lw = max_width <= 0 || max_width > maximum ? maximum : max_width;
    int32_t lh = max_height <= 0 || max_height > maximum ? maximum : max_height;

    int32_t w = 0, h = 0;
    if (!VQI_ChooseAtlasSize(bitmaps, count, lw, lh, &w, &h)) {
        VQ_Log(1,
               "VQI_PackBitmaps unable to find large enough atlas size for %d bitmaps (first bm size %dx%d). All "
               "bitmaps need to fit into %dx%d atlas for 100%% cross-platform compatibility.",
               count, bitmaps[0]->width, bitmaps[0]->height, lw, lh);
        return 0;
    }
    // Compares against giving each bitmap its own power-of-two texture; a logged ratio above 1
    // means the atlas takes less area.
    double pow2_area = 0;
    for (int32_t k = 0; k < count; k++)
        pow2_area += (double)NextPowerOfTwo(bitmaps[k]->width) * (double)NextPowerOfTwo(bitmaps[k]->height);
    atlas->width = atlas->pixel_width = w;
    atlas->height = atlas->pixel_height = h;
    VQ_Print("Choosing %dx%d, packing pixels... (ratio %.2f vs single images)", w, h, pow2_area / ((double)w * h));
    uint8_t* pixels = (uint8_t*)VQ_AllocateMemory((uint32_t)((size_t)w * h * 4));
    if (!pixels) return 0;
    // Gaps and uncovered parts need alpha 0, because that is how the bleed recognises pixels it
    // may recolour.
    memset(pixels, 0, (size_t)w * h * 4);
    atlas->pixels = pixels;

    int32_t shelf = ShelfHeight(bitmaps, count);
    int32_t x = kMargin, y = kMargin;
    float inv_w = 1.0f / (float)w, inv_h = 1.0f / (float)h;
    for (int32_t k = 0; k < count; k++) {
        vq_bitmap_t* bitmap = bitmaps[k];
        CopyInto(pixels, w, bitmap, x, y);
        // UVs span the drawn width and height, not the buffer size. At x = 2, a bitmap 28 wide in
        // a 32 wide atlas gets u from 0.0625 to 0.9375.
        bitmap->u_min = (float)x * inv_w;
        bitmap->v_min = (float)y * inv_h;
        bitmap->u_max = (float)(x + bitmap->width) * inv_w;
        bitmap->v_max = (float)(y + bitmap->height) * inv_h;
        x += kMargin + bitmap->width;
        // Same test as in ShelvesFit. The height is not checked again, since the search accepted
        // this size with the same shelf height.
        if (k + 1 < count && x + bitmaps[k + 1]->width + kMargin > w) {
            x = kMargin;
            y += shelf;
        }
    }
    // The first input alone decides the atlas's alpha flag, and with it whether the bleed runs.
    atlas->flags = (uint8_t)((atlas->flags & ~VQ_BITMAP_FLAG_ALPHA) | (bitmaps[0]->flags & VQ_BITMAP_FLAG_ALPHA));
    if (atlas->flags & VQ_BITMAP_FLAG_ALPHA) VQI_BleedTransparentPixels(atlas);
    VQ_Print("Successfully packed %d bitmaps into %dx%d atlas.", count, w, h);
    return 1;
}

int32_t VQI_BleedTransparentPixels(vq_bitmap_t* bitmap) {
    if (!bitmap || !bitmap->pixels || !(bitmap->flags & VQ_BITMAP_FLAG_ALPHA)) return 0;
    int32_t w = bitmap->pixel_width, h = bitmap->pixel_height;
    if (w <= 0 || h <= 0) return 0;
    uint8_t* p = bitmap->pixels;
    int32_t changed = 0;
    static const int kDx[4] = {-1, 0, 1, 0};
    static const int kDy[4] = {0, 1, 0, -1};
    for (int32_t y = 0; y < h; y++) {
        for (int32_t x = 0; x < w; x++) {
            uint8_t* pixel = p + ((size_t)y * w + x) * 4;
            // Works in place without a copy: a recoloured pixel keeps alpha 0, so it is no source
            // for later pixels. The colour therefore spreads exactly one pixel whatever the scan
            // direction, and a second call changes nothing.
            if (pixel[3] != 0) continue;
            for (int n = 0; n < 4; n++) {
                int32_t nx = x + kDx[n], ny = y + kDy[n];
                if (nx < 0 || ny < 0 || nx >= w || ny >= h) continue;
                const uint8_t* neighbour = p + ((size_t)ny * w + nx) * 4;
                if (neighbour[3] == 0) continue;
                if (pixel[0] != neighbour[0] || pixel[1] != neighbour[1] || pixel[2] != neighbour[2]) changed++;
                pixel[0] = neighbour[0];
                pixel[1] = neighbour[1];
                pixel[2] = neighbour[2];
                break;
            }
        }
    }
    return changed;
}
