// Where the sound readers read from: an engine file, or bytes in memory (fuzzers, benchmarks and
// music streams over loaded data). The readers see only this record.
#pragma once

#include <stddef.h>
#include <stdint.h>

struct vq_file_t;

struct SoundSource {
    void* handle;
    uint32_t (*read)(void* destination, uint32_t count, void* handle);
    void (*seek)(void* handle, int64_t offset, int whence);  // whence 0 start, 1 current, 2 end
    int64_t (*tell)(void* handle);
    int64_t size;      // bytes in the whole source
    const char* path;  // for messages
};

// Over an open engine file; the size is measured once by seeking to the end and back.
SoundSource SoundSource_FromFile(vq_file_t* file, const char* path);

// A cursor over bytes held elsewhere.
struct SoundMemoryCursor {
    const uint8_t* data;
    uint64_t size;
    uint64_t position;
};
SoundSource SoundSource_FromMemory(SoundMemoryCursor* cursor, const char* path);
// The memory callbacks on their own (the Vorbis stream decoder and the mp3 stream use them).
uint32_t SoundMemory_Read(void* destination, uint64_t count, SoundMemoryCursor* cursor);
// Moves the position, clamped to 0..size.
void SoundMemory_Seek(SoundMemoryCursor* cursor, int64_t offset, int whence);
