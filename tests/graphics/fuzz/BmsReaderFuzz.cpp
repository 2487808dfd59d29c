// BMS files from memory: every input fails or leaves frames and an atlas whose pixel buffer
// matches its size; nothing is read past the input.
#include <stdint.h>
#include <stdlib.h>
#include <string.h>

#include "core/CoreServices.h"
#include "core/EngineFlags.h"
#include "graphics/BitmapLoader.h"
#include "graphics/ImageLoaders.h"

// Loads each input as a bms image, then checks and releases what the loader left in the target.
// The holder sits in an inner block, so the loader is destroyed before the target is examined.
// Cleanup does not depend on the read succeeding, so an atlas or frames left by a failed read are
// freed too.
extern "C" int LLVMFuzzerInitialize(int*, char***) {
    VQI_SetVerbosity(3);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size > 1 << 20) return 0;
    vq_bitmap_t target = {};
    bool read = false;
    {
        ImageHolder holder;
        if (CreateImageLoader(&holder, "MEMORY", "bms", data, size, &target))
            read = holder.loader->ReadPixels(nullptr, 1);
    }
    if (read) {
        if (target.frame_count < 1 || target.frame_count > 4096 || !target.frames || !target.packed) abort();
        vq_bitmap_t* atlas = target.packed;
        if (atlas->pixels) {
            if (!VQG_ImageSizeValid((uint32_t)atlas->pixel_width, (uint32_t)atlas->pixel_height)) abort();
            // A 16 x 16 atlas gives index 1023, its last byte; volatile keeps the compiler from
            // dropping the read.
            volatile uint8_t last = atlas->pixels[(size_t)atlas->pixel_width * atlas->pixel_height * 4 - 1];
            (void)last;
        }
    }
    if (vq_bitmap_t* atlas = target.packed) {
        VQ_FreeMemory(atlas->pixels);
        free(atlas->name);
        free(atlas->source_path);
        delete atlas;
    }
    delete[] target.frames;
    return 0;
}
