#include "core/TextBuffer.h"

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
