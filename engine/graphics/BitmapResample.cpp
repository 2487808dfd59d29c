// Resampling of a bitmap's pixels: integer bilinear taps with 11-bit fractions, and a box
// filter over such taps when a side shrinks by more than 1.5.
#include <string.h>

#include "core/CoreServices.h"
#include "core/Log.h"
#include "graphics/BitmapPacking.h"
#include "graphics/Bitmaps.h"

namespace {

struct Image {
    const uint8_t* pixels;
    int32_t width, height;
    bool alpha;
};

// One bilinear sample at (sx, sy): four taps, clamped into the image; with alpha, a clamped
// tap gives alpha 0.
void Tap(const Image& image, double sx, double sy, uint32_t out[4]) {
    int32_t ix = (int32_t)sx, iy = (int32_t)sy;
    uint32_t fx = (uint32_t)((sx - ix) * 2048.0), fy = (uint32_t)((sy - iy) * 2048.0);
    const uint32_t weights[4] = {(2048 - fx) * (2048 - fy), fx * (2048 - fy), (2048 - fx) * fy, fx * fy};
    const int32_t xs[2] = {ix, ix + 1}, ys[2] = {iy, iy + 1};
    uint64_t sum[4] = {0, 0, 0, 0};
    for (int32_t t = 0; t < 4; t++) {
        int32_t x = xs[t & 1], y = ys[t >> 1];
        bool clamped = false;
        if (x < 0) x = 0, clamped = true;
        if (x >= image.width) x = image.width - 1, clamped = true;
        if (y < 0) y = 0, clamped = true;
        if (y >= image.height) y = image.height - 1, clamped = true;
        const uint8_t* p = image.pixels + ((size_t)y * image.width + x) * 4;
        for (int32_t c = 0; c < 4; c++) {
            uint32_t value = (c == 3 && clamped && image.alpha) ? 0 : p[c];
            sum[c] += (uint64_t)weights[t] * value;
        }
    }
    for (int32_t c = 0; c < 4; c++) {
        uint64_t v = sum[c] >> 22;
        out[c] = v > 255 ? 255 : (uint32_t)v;
    }
}

}  // namespace

int VQ_Bitmaps_Resize(vq_bitmap_t* target, vq_bitmap_t* source, int32_t width, int32_t height) {
    if (!target) {
        VQ_Popup(1, "VQ_Bitmaps_Resize - target is null.");
        return 0;
    }
    if (!source) {
        VQ_Popup(1, "VQ_Bitmaps_Resize - source is null.");
        return 0;
    }
    if (!source->pixels) {
        VQ_Popup(1, "VQ_Bitmaps_Resize - source ('%s') has no pixel data.", source->name ? source->name : "(null)");
        return 0;
    }
    if (width < 1 || width > 65534 || height < 1 || height > 65534) return 0;
    // Transparent pixels take their neighbours' colours first, so filtering at a shape's edge
    // does not pull in the black of empty pixels.
    if (source->flags & VQ_BITMAP_FLAG_ALPHA) VQI_BleedTransparentPixels(source);
    // The pixel buffer's own size: a manifest may have changed the drawn size.
    const Image image = {source->pixels, source->pixel_width, source->pixel_height,
                         (source->flags & VQ_BITMAP_FLAG_ALPHA) != 0};
    if (image.width < 1 || image.height < 1) return 0;
    const size_t bytes = (size_t)width * (size_t)height * 4;
    if (bytes > 0xFFFFFFFFu) return 0;
    uint8_t* pixels = (uint8_t*)VQ_AllocateMemory((uint32_t)bytes);
    if (!pixels) return 0;
    VQ_FreeMemory(target->pixels);
    target->pixels = pixels;
    target->width = target->pixel_width = width;
    target->height = target->pixel_height = height;
    target->flags = (uint8_t)((target->flags & ~VQ_BITMAP_FLAG_ALPHA) | (image.alpha ? VQ_BITMAP_FLAG_ALPHA : 0));
    const int32_t W = image.width, H = image.height;
    if (W == width && H == height) {
        memcpy(pixels, image.pixels, bytes);
        return 1;
    }
    const bool box = (double)W / width > 1.5 || (double)H / height > 1.5;
    const double step_x = (double)W / width, step_y = (double)H / height;
    for (int32_t y = 0; y < height; y++) {
        for (int32_t x = 0; x < width; x++) {
            const double sx = (double)W * x / width, sy = (double)H * y / height;
            uint8_t* out = pixels + ((size_t)y * width + x) * 4;
            uint32_t tap[4];
            if (!box) {
                Tap(image, sx, sy, tap);
                for (int32_t c = 0; c < 4; c++) out[c] = (uint8_t)tap[c];
                continue;
            }
            double sum[4] = {0, 0, 0, 0};
            int32_t all = 0, opaque = 0;
            for (double ty = sy; ty <= sy + step_y; ty += 1.0) {
                for (double tx = sx; tx <= sx + step_x; tx += 1.0) {
                    Tap(image, tx, ty, tap);
                    all++;
                    if (tap[3] == 0) continue;
                    opaque++;
                    for (int32_t c = 0; c < 4; c++) sum[c] += tap[c] / 255.0;
                }
            }
            for (int32_t c = 0; c < 4; c++) {
                double value = c == 3 ? (all ? sum[c] / all : 0.0) : (opaque ? sum[c] / opaque : 0.0);
                value = value < 0 ? 0 : value > 1 ? 1 : value;
                // The small bias keeps an exact average of equal values from truncating one below.
                out[c] = (uint8_t)(value * 255.0 + 1e-7);
            }
        }
    }
    if (target->flags & VQ_BITMAP_FLAG_ALPHA) VQI_BleedTransparentPixels(target);
    return 1;
}
