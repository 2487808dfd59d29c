#include "core/nString.h"

#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {
const int kFormatBuffer = 4096;
const int kInlineMax = 14;
}  // namespace

nString::nString() : data_(nullptr), capacity_(0), length_(0) { inline_[0] = 0; }

nString::nString(const char* text) : nString() { Set(text); }

nString::nString(const nString& other) : nString() { Set(other.data_); }

nString& nString::operator=(const nString& other) {
    if (this != &other) Set(other.data_);
    return *this;
}

nString& nString::operator=(const char* text) {
    Set(text);
    return *this;
}

nString::~nString() { FreeHeap(); }

void nString::FreeHeap() {
    if (data_ && data_ != inline_) free(data_);
    data_ = nullptr;
}

bool nString::operator==(const char* text) const { return strcmp(Get(), text ? text : "") == 0; }

void nString::Set(const char* text) {
    int len = text ? (int)strlen(text) : 0;
    if (length_ == len && data_ && text && strcmp(data_, text) == 0) return;
    bool pointsInside = data_ && text && text >= data_ && text <= data_ + length_;
    if (text && data_ && !pointsInside && length_ >= len && length_ - len <= 255) {
        memcpy(data_, text, (size_t)len + 1);
        length_ = len;
        return;
    }
    if (!text) {
        // Capacity is kept as the record says; the storage itself is given back.
        FreeHeap();
        length_ = 0;
        return;
    }
    char* old = (data_ && data_ != inline_) ? data_ : nullptr;
    if (len <= kInlineMax) {
        memmove(inline_, text, (size_t)len + 1);  // text may be a suffix of the inline text
        data_ = inline_;
        capacity_ = kInlineMax + 1;
    } else {
        char* block = (char*)malloc((size_t)len + 1);
        if (!block) {
            // Out of memory: leave an empty result rather than a half-set one.
            free(old);
            data_ = nullptr;
            length_ = 0;
            return;
        }
        memcpy(block, text, (size_t)len + 1);
        data_ = block;
        capacity_ = len;
    }
    length_ = len;
    free(old);
}

void nString::SetFormattedV(const char* fmt, va_list args, bool append) {
    char stackBuf[kFormatBuffer];
    va_list copy;
    va_copy(copy, args);
    int n = fmt ? vsnprintf(stackBuf, sizeof stackBuf, fmt, args) : -1;
    if (n < 0) {
        va_end(copy);
        if (!append) Set("");
        return;
    }
    if (n < kFormatBuffer) {
        va_end(copy);
        if (append)
            Append(stackBuf);
        else
            Set(stackBuf);
        return;
    }
    char* heap = (char*)malloc((size_t)n + 1);
    if (!heap) {
        va_end(copy);
        if (!append) Set("");
        return;
    }
    vsnprintf(heap, (size_t)n + 1, fmt, copy);
    va_end(copy);
    if (append)
        Append(heap);
    else
        Set(heap);
    free(heap);
}

void nString::Format(const char* fmt, ...) {
    va_list args;
    va_start(args, fmt);
    SetFormattedV(fmt, args, false);
    va_end(args);
}

nString nString::CreateFormatted(const char* fmt, ...) {
    nString s;
    va_list args;
    va_start(args, fmt);
    s.SetFormattedV(fmt, args, false);
    va_end(args);
    return s;
}

void nString::AppendFormat(const char* fmt, ...) {
    va_list args;
    va_start(args, fmt);
    SetFormattedV(fmt, args, true);
    va_end(args);
}

void nString::Append(const char* text) {
    if (!text) return;
    if (!data_) {
        Set(text);
        return;
    }
    int add = (int)strlen(text);
    int total = length_ + add;
    char* block = (char*)malloc((size_t)total + 1);
    if (!block) return;
    memcpy(block, data_, (size_t)length_);
    memcpy(block + length_, text, (size_t)add + 1);  // text may point into our own storage
    if (data_ != inline_) free(data_);
    data_ = block;
    capacity_ = total;
    length_ = total;
}

nString nString::Concat(const char* text, const nString& string) {
    nString s(text);
    s.Append(string.Get());
    return s;
}

nString operator+(const nString& string, const char* text) {
    nString s(string);
    s.Append(text);
    return s;
}

void nString::Replace(const char* pattern, const char* replacement) {
    if (!pattern || !replacement || length_ == 0 || !*pattern) return;
    if (!strstr(data_, pattern)) return;
    size_t plen = strlen(pattern);
    size_t rlen = strlen(replacement);
    size_t bound = (size_t)length_;
    if (rlen > plen) bound = rlen * ((size_t)length_ / plen) + rlen;
    char* heap = nullptr;
    char stackBuf[65535];
    char* work = stackBuf;
    if (bound >= 65533) {
        heap = (char*)malloc(bound + 3);
        if (!heap) return;
        work = heap;
    }
    size_t out = 0;
    const char* src = data_;
    while (*src) {
        if (strncmp(src, pattern, plen) == 0 && out + rlen <= bound) {
            memcpy(work + out, replacement, rlen);
            out += rlen;
            src += plen;
        } else {
            if (out + 1 > bound) break;
            work[out++] = *src++;
        }
    }
    work[out] = 0;
    Set(work);
    free(heap);
}
