// Compressed byte buffers come from files: any input must give null or a buffer of exactly the
// stored size, never a crash or an allocation the stream cannot fill.
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "core/CoreServices.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size > 0xFFFFFFFFu) return 0;
    // Half of the inputs get a well-formed header so the stream itself is exercised.
    uint8_t buf[65536 + 12];
    const uint8_t* input = data;
    uint32_t length = (uint32_t)size;
    if (size >= 5 && size <= 65536 && (data[0] & 1)) {
        memcpy(buf, "OStc", 4);
        uint32_t stored = (uint32_t)data[1] | ((uint32_t)data[2] << 8) | ((uint32_t)data[3] << 16) |
                          ((uint32_t)(data[4] & 0x0f) << 24);
        uint32_t n = (uint32_t)size;
        for (int i = 0; i < 4; ++i) buf[4 + i] = (uint8_t)(stored >> (8 * i));
        for (int i = 0; i < 4; ++i) buf[8 + i] = (uint8_t)(n >> (8 * i));
        memcpy(buf + 12, data, size);
        input = buf;
        length = (uint32_t)size + 12;
    }
    vq_buffer_t* out = VQ_DecompressByteBuffer(input, length);
    if (out) {
        uint32_t stored =
            (uint32_t)input[4] | ((uint32_t)input[5] << 8) | ((uint32_t)input[6] << 16) | ((uint32_t)input[7] << 24);
        if (out->length != stored) __builtin_trap();
        if (stored > 0 && out->data[stored - 1] == 0x5a) out->data[0] ^= 1;  // touch the whole block
        VQ_FreeByteBuffer(out);
    }
    vq_buffer_t* packed = VQ_CompressByteBuffer(data, (uint32_t)size);
    if (size > 0) {
        if (!packed) __builtin_trap();
        vq_buffer_t* back = VQ_DecompressByteBuffer(packed->data, packed->length);
        if (!back || back->length != size || memcmp(back->data, data, size) != 0) __builtin_trap();
        VQ_FreeByteBuffer(back);
    }
    VQ_FreeByteBuffer(packed);
    return 0;
}
