#include "core/TextBuffer.h"

#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "core/Log.h"

void TextBuffer::Free() {
    if (!fixed) free(data);
    data = nullptr;
    length = 0;
    capacity = 0;
}

bool TextBuffer::AppendBytes(const char* bytes, int32_t count) {
    if (count <= 0) return true;
    int64_t needed = (int64_t)length + count;
    if (needed > capacity) {
        if (fixed) {
            // Never write past the caller's storage: keep what fits and say so.
            int32_t room = capacity - length;
            if (room > 0) {
                memcpy(data + length, bytes, (size_t)room);
                length += room;
            }
            VQ_Log(2, "TextBuffer: fixed buffer of %d bytes is full, %d bytes dropped.", (int)capacity,
                   (int)(count - (room > 0 ? room : 0)));
            return false;
        }
        int64_t grown = needed * 2;
        if (grown > 0x7fffffff) grown = needed;
        if (grown > 0x7fffffff) {
            VQ_Log(2, "TextBuffer: cannot grow to %lld bytes.", (long long)needed);
            return false;
        }
        char* block = (char*)realloc(data, (size_t)grown);
        if (!block) {
            VQ_Log(2, "TextBuffer: cannot grow to %lld bytes.", (long long)grown);
            return false;
        }
        data = block;
        capacity = (int32_t)grown;
    }
    memcpy(data + length, bytes, (size_t)count);
    length += count;
    return true;
}

bool FormatAppend(TextBuffer* buffer, const char* fmt, ...) {
    if (!buffer || !fmt) return false;
    char stackBuf[4096];
    va_list args, copy;
    va_start(args, fmt);
    va_copy(copy, args);
    int n = vsnprintf(stackBuf, sizeof stackBuf, fmt, args);
    va_end(args);
    if (n < 0) {
        va_end(copy);
        return false;
    }
    bool ok;
    if (n < (int)sizeof stackBuf) {
        ok = buffer->AppendBytes(stackBuf, n);
    } else {
        char* heap = (char*)malloc((size_t)n + 1);
        if (!heap) {
            va_end(copy);
            return false;
        }
        vsnprintf(heap, (size_t)n + 1, fmt, copy);
        ok = buffer->AppendBytes(heap, n);
        free(heap);
    }
    va_end(copy);
    return ok;
}

bool AppendInt(TextBuffer* buffer, int32_t value) {
    if (!buffer) return false;
    char digits[16];
    char* end = digits + sizeof digits;
    char* p = end;
    // In unsigned arithmetic, so that INT_MIN has a magnitude.
    uint32_t magnitude = value < 0 ? 0u - (uint32_t)value : (uint32_t)value;
    do {
        *--p = (char)('0' + magnitude % 10);
        magnitude /= 10;
    } while (magnitude);
    if (value < 0) *--p = '-';
    return buffer->AppendBytes(p, (int32_t)(end - p));
}

int FormatFixed(char* out, float value, int decimals) {
    static const double kScale[10] = {1e0, 1e1, 1e2, 1e3, 1e4, 1e5, 1e6, 1e7, 1e8, 1e9};
    if (decimals < 0) decimals = 0;
    if (decimals > 9) decimals = 9;
    // A float has 24 significant bits and 10^9 needs 21 more: the scaled value is exact in a
    // double, so rounding it to a whole number rounds the decimal text exactly as printf does.
    double scaled = std::fabs((double)value * kScale[decimals]);
    if (!(scaled < 1e15)) return snprintf(out, kFixedTextSize, "%.*f", decimals, (double)value);
    double whole = std::floor(scaled);
    double rest = scaled - whole;
    uint64_t digits = (uint64_t)whole;
    if (rest > 0.5 || (rest == 0.5 && (digits & 1))) ++digits;
    char text[kFixedTextSize];
    char* end = text + sizeof text;
    char* p = end;
    for (int i = 0; i < decimals; ++i) {
        *--p = (char)('0' + digits % 10);
        digits /= 10;
    }
    if (decimals > 0) *--p = '.';
    do {
        *--p = (char)('0' + digits % 10);
        digits /= 10;
    } while (digits);
    // printf keeps the sign of a negative value that rounds to zero ("-0.00").
    if (std::signbit(value)) *--p = '-';
    int length = (int)(end - p);
    memcpy(out, p, (size_t)length);
    out[length] = '\0';
    return length;
}

bool AppendFixed(TextBuffer* buffer, float value, int decimals) {
    if (!buffer) return false;
    char text[kFixedTextSize];
    int length = FormatFixed(text, value, decimals);
    return buffer->AppendBytes(text, length);
}
