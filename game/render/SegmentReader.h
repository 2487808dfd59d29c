#pragma once
// Reading the little-endian fields of one container segment. Every read stays inside the segment:
// a read past its end answers zero or an empty text and marks the reader failed, so a reader
// checks `ok` once after a group of fields instead of before each one.
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "core/nString.h"

struct SegmentReader {
    const uint8_t* data;
    size_t size;
    size_t offset;
    bool ok;

    SegmentReader(const void* bytes, size_t length) : data((const uint8_t*)bytes), size(length), offset(0), ok(true) {}

    size_t Left() const { return size - offset; }

    uint32_t ReadU32() {
        if (Left() < 4) return Fail();
        uint32_t v = (uint32_t)data[offset] | ((uint32_t)data[offset + 1] << 8) | ((uint32_t)data[offset + 2] << 16) |
                     ((uint32_t)data[offset + 3] << 24);
        offset += 4;
        return v;
    }

    uint8_t ReadU8() {
        if (Left() < 1) return (uint8_t)Fail();
        return data[offset++];
    }

    float ReadF32() {
        uint32_t bits = ReadU32();
        float f;
        memcpy(&f, &bits, sizeof f);
        return f;
    }

    // A text ends at a zero byte (consumed), at the end of the segment or after 2047 characters.
    // Reading a text at the very end of the segment fails.
    nString ReadText() {
        nString text;
        if (Left() == 0) {
            Fail();
            return text;
        }
        size_t start = offset, n = 0;
        while (offset < size && data[offset] != 0 && n < 2047) {
            ++offset;
            ++n;
        }
        char buffer[2048];
        memcpy(buffer, data + start, n);
        buffer[n] = 0;
        if (offset < size && data[offset] == 0) ++offset;
        text.Set(buffer);
        return text;
    }

private:
    uint32_t Fail() {
        ok = false;
        offset = size;
        return 0;
    }
};
