#pragma once
// Growable text used by FormatAppend and the XML and stage writers. FormatAppend does not
// zero-terminate. A fixed buffer does not own its storage and never grows.
#include <cstdint>

struct TextBuffer {
    char* data;
    int32_t length;
    int32_t capacity;
    uint8_t fixed;

    TextBuffer() : data(nullptr), length(0), capacity(0), fixed(0) {}
    // A fixed buffer over caller storage of the given capacity.
    TextBuffer(char* storage, int32_t size) : data(storage), length(0), capacity(size), fixed(1) {}
    TextBuffer(const TextBuffer&) = delete;
    TextBuffer& operator=(const TextBuffer&) = delete;
    ~TextBuffer() { Free(); }
    // Releases owned storage (fixed buffers only forget theirs).
    void Free();
    // Appends raw bytes under the same growth and capacity rules as FormatAppend; false when
    // the text did not fit whole.
    bool AppendBytes(const char* bytes, int32_t count);
};

// Formats (4096-byte stack buffer, heap when longer) and appends without terminator. A growable
// buffer grows to twice the needed length; a fixed buffer that is too small takes what fits and
// the loss is reported at level 2. Returns false when text was lost.
bool FormatAppend(TextBuffer* buffer, const char* fmt, ...) __attribute__((format(printf, 2, 3)));

// Fast forms of FormatAppend for the writers' commonest pieces. AppendInt is "%d".
bool AppendInt(TextBuffer* buffer, int32_t value);
// The text printf's "%.<decimals>f" gives a float (rounded to nearest, ties to even), for
// decimals 0..9, into out (at least kFixedTextSize bytes, zero-terminated); returns its length.
enum { kFixedTextSize = 64 };
int FormatFixed(char* out, float value, int decimals);
bool AppendFixed(TextBuffer* buffer, float value, int decimals);
