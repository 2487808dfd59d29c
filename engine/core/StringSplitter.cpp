#include "core/StringSplitter.h"

#include <cstdlib>
#include <cstring>

#include "core/StringUtil.h"

StringSplitter::StringSplitter(const char* source, int sepChar)
    : text(DuplicateString(source)), length(0), separatorChar(sepChar), separatorLength(0), parts_(false), cursor(0) {
    length = text ? (int32_t)strlen(text) : 0;
    Split();
}

StringSplitter::~StringSplitter() { free(text); }

void StringSplitter::SetSeparatorString(const char* sep) {
    separator.Set(sep);
    separatorLength = separator.Length();
}

void StringSplitter::Split() {
    int cap = length / 6;
    if (cap > 512) cap = 512;
    if (cap <= 16) cap = 16;
    if (cap != parts_.Capacity()) parts_.SetCapacity(cap);
    parts_.Clear();
    cursor = 0;
    if (!text || length == 0) return;
    // Earlier splits left terminators in the copy; restore nothing, parts are rebuilt from scratch
    // only over the text still in the copy.
    char* part = text;
    if (separatorChar != 0) {
        for (int i = 0; i < length; ++i) {
            if (text[i] == (char)separatorChar) {
                text[i] = 0;
                parts_.Add(part);
                part = text + i + 1;
            }
        }
    } else if (separatorLength > 0) {
        const char* sep = separator.Get();
        int i = 0;
        while (i + separatorLength <= length) {
            if (memcmp(text + i, sep, (size_t)separatorLength) == 0) {
                memset(text + i, 0, (size_t)separatorLength);
                parts_.Add(part);
                i += separatorLength;
                part = text + i;
            } else {
                ++i;
            }
        }
    }
    parts_.Add(part);
    if (*parts_.Last() == 0 && part == text + length) parts_.RemoveLast();
}
