#include "core/StringUtil.h"

#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>

int FormatString(char* buffer, int size, const char* fmt, ...) {
    va_list args;
    va_start(args, fmt);
    int n;
    if (!buffer || size <= 0)
        n = vsnprintf(nullptr, 0, fmt, args);
    else
        n = vsnprintf(buffer, (size_t)size, fmt, args);
    va_end(args);
    return n;
}

int FormatStringShort(char* destination, const char* fmt, ...) {
    char buffer[1023];
    va_list args;
    va_start(args, fmt);
    int n = vsnprintf(buffer, sizeof buffer, fmt, args);
    va_end(args);
    if (n < 0) buffer[0] = 0;
    if (destination) memcpy(destination, buffer, strlen(buffer) + 1);
    return n;
}

char* DuplicateString(const char* text) {
    if (!text) text = "";
    size_t n = strlen(text) + 1;
    char* copy = (char*)malloc(n);
    if (copy) memcpy(copy, text, n);
    return copy;
}

// Finds part n; returns false when it does not exist, else its start and length.
static bool FindToken(const char* text, const char* separator, int n, const char** start, size_t* length) {
    size_t seplen = strlen(separator);
    const char* p = text;
    for (int i = 0; i < n; ++i) {
        const char* hit = seplen ? strstr(p, separator) : nullptr;
        if (!hit) return false;
        p = hit + seplen;
        if (!*p) {
            *start = p;
            *length = 0;
            return true;
        }
    }
    const char* end = seplen ? strstr(p, separator) : nullptr;
    *start = p;
    *length = end ? (size_t)(end - p) : strlen(p);
    return true;
}

nString GetStringToken(const char* string, int n, const char* separator) {
    nString result;
    if (!string || !separator || n < 0) return result;
    const char* start;
    size_t length;
    if (!FindToken(string, separator, n, &start, &length)) return result;
    if (length > 1022) return result;
    char part[1023];
    memcpy(part, start, length);
    part[length] = 0;
    result.Set(part);
    return result;
}

char* CopyStringToken(char* destination, int size, const char* text, const char* separator, int n) {
    if (size <= 0 || !text || !separator || !destination || n < 0) return nullptr;
    const char* start;
    size_t length;
    if (!FindToken(text, separator, n, &start, &length)) return nullptr;
    if (length >= (size_t)size) return nullptr;
    memcpy(destination, start, length);
    destination[length] = 0;
    return destination;
}

char* EscapeCString(const char* text) {
    if (!text) return nullptr;
    size_t n = 0;
    for (const char* p = text; *p; ++p) {
        switch (*p) {
            case '\b':
            case '\t':
            case '\n':
            case '\r':
            case '"':
            case '\\':
                n += 2;
                break;
            default:
                n += 1;
        }
    }
    char* out = (char*)malloc(n + 1);
    if (!out) return nullptr;
    char* o = out;
    for (const char* p = text; *p; ++p) {
        switch (*p) {
            case '\b':
                *o++ = '\\';
                *o++ = 'b';
                break;
            case '\t':
                *o++ = '\\';
                *o++ = 't';
                break;
            case '\n':
                *o++ = '\\';
                *o++ = 'n';
                break;
            case '\r':
                *o++ = '\\';
                *o++ = 'r';
                break;
            case '"':
                *o++ = '\\';
                *o++ = '"';
                break;
            case '\\':
                *o++ = '\\';
                *o++ = '\\';
                break;
            default:
                *o++ = *p;
        }
    }
    *o = 0;
    return out;
}

static int HexDigit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return 0;
}

static float HexPair(const char* p) { return (float)(HexDigit(p[0]) * 16 + HexDigit(p[1])) * 0.003921569f; }

void ParseHexColor(float colour[4], const char* text) {
    if (!colour || !text || !*text) return;
    if (*text == '#') ++text;
    size_t len = strlen(text);
    if (len < 6) return;
    colour[0] = HexPair(text);
    colour[1] = HexPair(text + 2);
    colour[2] = HexPair(text + 4);
    colour[3] = len >= 8 ? HexPair(text + 6) : 1.0f;
}
