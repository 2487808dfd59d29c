#pragma once
// Splits a private copy of a text at a separator character (or, with character 0, at a separator
// string). Consecutive separators give empty parts; a final separator adds no empty part.
#include "core/nArray.h"
#include "core/nString.h"

class StringSplitter {
public:
    StringSplitter(const char* text, int separatorChar);
    ~StringSplitter();
    StringSplitter(const StringSplitter&) = delete;
    StringSplitter& operator=(const StringSplitter&) = delete;

    // Separator string used when the separator character is 0; call Split() afterwards.
    void SetSeparatorString(const char* separator);
    void Split();

    int Count() const { return parts_.Count(); }
    const char* Part(int i) const { return parts_[i]; }

    char* text;  // the private copy
    int32_t length;
    nString separator;
    int32_t separatorChar;
    int32_t separatorLength;
    nArray<char*> parts_;
    int32_t cursor;  // read position for callers walking the parts
};
