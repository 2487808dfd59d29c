#include "data/SaveScrambler.h"

#include <stdlib.h>
#include <string.h>

namespace {

// Default value of the scrambler-key setting; programs may set their own with SetKey.
char g_key[VQ_SCRAMBLE_KEY_LENGTH + 1] = "VelqoSaveKey1";

uint32_t ReadU32(const uint8_t* p) {
    return (uint32_t)p[0] | ((uint32_t)p[1] << 8) | ((uint32_t)p[2] << 16) | ((uint32_t)p[3] << 24);
}

void WriteU32(uint8_t* p, uint32_t v) {
    p[0] = (uint8_t)v;
    p[1] = (uint8_t)(v >> 8);
    p[2] = (uint8_t)(v >> 16);
    p[3] = (uint8_t)(v >> 24);
}

// Sum of index * signed byte, wrapping like 32-bit two's complement; computed unsigned so the
// wrap is defined.
uint32_t Checksum(const uint8_t* s, uint64_t n) {
    uint32_t sum = 0;
    for (uint64_t i = 0; i < n; ++i) {
        sum += (uint32_t)i * (uint32_t)(int32_t)(int8_t)s[i];
    }
    return sum;
}

}  // namespace

namespace SaveScrambler {

int SetKey(const char* key) {
    if (!key || strlen(key) != VQ_SCRAMBLE_KEY_LENGTH) {
        return 0;
    }
    memcpy(g_key, key, VQ_SCRAMBLE_KEY_LENGTH + 1);
    return 1;
}

const char* GetKey() { return g_key; }

int HasTag(const void* image, size_t length) {
    return image && length >= VQ_SCRAMBLE_HEADER_SIZE && memcmp(image, g_key, VQ_SCRAMBLE_TAG_LENGTH) == 0;
}

uint8_t* Scramble(const void* text, size_t n, size_t* outLength) {
    if (outLength) *outLength = 0;
    if (!text || (uint64_t)n > 0xFFFFFFFFull - VQ_SCRAMBLE_HEADER_SIZE) {
        return nullptr;
    }
    uint8_t* image = (uint8_t*)malloc(n + VQ_SCRAMBLE_HEADER_SIZE);
    if (!image) return nullptr;
    const uint8_t* p = (const uint8_t*)text;
    const uint8_t* key = (const uint8_t*)g_key;
    uint8_t* s = image + VQ_SCRAMBLE_HEADER_SIZE;
    for (size_t i = 0; i < n; ++i) {
        s[i] = (uint8_t)(p[i] - (uint8_t)i - key[i % VQ_SCRAMBLE_KEY_LENGTH]);
    }
    memcpy(image, g_key, VQ_SCRAMBLE_TAG_LENGTH);  // 13 characters and their zero byte
    WriteU32(image + 14, (uint32_t)n);
    WriteU32(image + 18, Checksum(s, n));
    if (outLength) *outLength = n + VQ_SCRAMBLE_HEADER_SIZE;
    return image;
}

uint8_t* Unscramble(const void* image, size_t length, size_t* outLength) {
    if (outLength) *outLength = 0;
    if (!HasTag(image, length)) {
        return nullptr;
    }
    const uint8_t* in = (const uint8_t*)image;
    uint64_t n = ReadU32(in + 14);
    // 64-bit so that a length field near 2^32 cannot wrap around the header size.
    if (n + VQ_SCRAMBLE_HEADER_SIZE != (uint64_t)length) {
        return nullptr;
    }
    const uint8_t* s = in + VQ_SCRAMBLE_HEADER_SIZE;
    if (Checksum(s, n) != ReadU32(in + 18)) {
        return nullptr;
    }
    uint8_t* p = (uint8_t*)malloc((size_t)n + 1);
    if (!p) return nullptr;
    const uint8_t* key = (const uint8_t*)g_key;
    for (uint64_t i = 0; i < n; ++i) {
        p[i] = (uint8_t)(s[i] + (uint8_t)i + key[i % VQ_SCRAMBLE_KEY_LENGTH]);
    }
    p[n] = 0;
    if (outLength) *outLength = (size_t)n;
    return p;
}

}  // namespace SaveScrambler
