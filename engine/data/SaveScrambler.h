#pragma once
// The scrambled save form: a 22-byte header (key tag, payload length, checksum) and the
// payload shifted byte by byte with the key. It keeps casual editors out of save files; it is
// not encryption.
#include <stddef.h>
#include <stdint.h>

#define VQ_SCRAMBLE_KEY_LENGTH 13
#define VQ_SCRAMBLE_TAG_LENGTH 14
#define VQ_SCRAMBLE_HEADER_SIZE 22

namespace SaveScrambler {

// The key is a program setting: exactly 13 single-byte, non-zero characters. Returns 0 and keeps
// the old key when the text does not qualify. The same key must be used to write and to read.
int SetKey(const char* key);
// The key in use (zero-terminated, 13 characters).
const char* GetKey();

// Heap image of n + 22 bytes (free with free()), or null for a null text or when memory or the
// 32-bit length field cannot hold it. *outLength receives the image length.
uint8_t* Scramble(const void* text, size_t n, size_t* outLength);

// The image begins with the current key's tag (and is long enough to hold the header).
int HasTag(const void* image, size_t length);

// Decoded payload (heap, free with free(), one zero byte appended that is not counted) and its
// length, or null when the image is short, carries another tag, its length field disagrees with
// the image or its checksum does not match.
uint8_t* Unscramble(const void* image, size_t length, size_t* outLength);

}  // namespace SaveScrambler
