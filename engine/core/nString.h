#pragma once
// The engine's string: short texts (up to 14 characters) live inline, longer ones on the heap.
// Copies are deep. A string that was never set has data null and reads as the empty text.
#include <cstddef>
#include <cstdint>

class nString {
public:
    nString();
    nString(const char* text);
    nString(const nString& other);
    nString& operator=(const nString& other);
    nString& operator=(const char* text);
    ~nString();

    // Sets the text; null clears to data null, length 0 (capacity kept).
    void Set(const char* text);
    void Clear() { Set(nullptr); }
    // printf-style; a formatting error gives the empty text.
    void Format(const char* fmt, ...) __attribute__((format(printf, 2, 3)));
    static nString CreateFormatted(const char* fmt, ...) __attribute__((format(printf, 1, 2)));
    void AppendFormat(const char* fmt, ...) __attribute__((format(printf, 2, 3)));
    // Every append reallocates to the exact joined size; builders of long texts use TextBuffer.
    void Append(const char* text);
    static nString Concat(const char* text, const nString& string);
    // Replaces every occurrence of pattern, left to right; inserted text is not scanned again.
    void Replace(const char* pattern, const char* replacement);

    const char* Get() const { return data_ ? data_ : ""; }
    const char* c_str() const { return Get(); }
    const char* Data() const { return data_; }
    int Length() const { return length_; }
    int Capacity() const { return capacity_; }
    bool IsEmpty() const { return length_ == 0; }
    bool IsInline() const { return data_ == inline_; }
    bool operator==(const char* text) const;
    bool operator==(const nString& other) const { return *this == other.Get(); }
    bool operator!=(const char* text) const { return !(*this == text); }

private:
    void SetFormattedV(const char* fmt, __builtin_va_list args, bool append);
    void FreeHeap();

    char* data_;
    char inline_[16];
    int32_t capacity_;
    int32_t length_;
};

nString operator+(const nString& string, const char* text);

static_assert(sizeof(nString) == 32, "nString is a 32-byte record");
