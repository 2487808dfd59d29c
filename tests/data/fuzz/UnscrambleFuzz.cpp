// Any bytes as a scrambled image; images that decode must scramble back to the same bytes.
#include <stddef.h>
#include <stdint.h>
#include <stdlib.h>
#include <string.h>

#include "data/SaveScrambler.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    // Half the inputs get a proper tag so the length and checksum checks are reached.
    uint8_t* image = (uint8_t*)malloc(size + 14);
    if (!image) return 0;
    size_t n = size;
    if (size && (data[0] & 1)) {
        memcpy(image, SaveScrambler::GetKey(), 14);
        memcpy(image + 14, data + 1, size - 1);
        n = size + 13;
    } else if (size) {
        memcpy(image, data, size);
    }
    size_t plainLength = 0;
    uint8_t* plain = SaveScrambler::Unscramble(image, n, &plainLength);
    if (plain) {
        size_t again = 0;
        uint8_t* back = SaveScrambler::Scramble(plain, plainLength, &again);
        if (!back || again != n || memcmp(back, image, n) != 0) __builtin_trap();
        free(back);
        free(plain);
    }
    free(image);
    return 0;
}
