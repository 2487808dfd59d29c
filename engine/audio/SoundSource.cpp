/*
 * Gives the sound readers one set of read, seek and tell callbacks over either an engine file or a
 * block of memory. The source only borrows its handle: the caller closes the file, and must keep
 * the cursor and its bytes alive while the source is used. Reads and seeks move the position held
 * in that handle, so two sources over one handle disturb each other.
 */
#include "audio/SoundSource.h"

#include <string.h>

#include "filesystem/FileSystemService.h"

namespace {

uint32_t FileRead(void* destination, uint32_t count, void* handle) {
    return VQ_FileSystem_ReadFile(destination, count, (vq_file_t*)handle);
}

void FileSeek(void* handle, int64_t offset, int whence) {
    // The file service seeks by 32-bit offsets; sound files beyond 2 GiB are refused by size first.
    if (offset > INT32_MAX) offset = INT32_MAX;
    if (offset < INT32_MIN) offset = INT32_MIN;
    VQ_FileSystem_SeekFile((vq_file_t*)handle, (int32_t)offset, whence);
}

int64_t FileTell(void* handle) { return VQ_FileSystem_GetFilePosition((vq_file_t*)handle); }

uint32_t MemoryRead(void* destination, uint32_t count, void* handle) {
    return SoundMemory_Read(destination, count, (SoundMemoryCursor*)handle);
}

void MemorySeek(void* handle, int64_t offset, int whence) {
    SoundMemory_Seek((SoundMemoryCursor*)handle, offset, whence);
}

int64_t MemoryTell(void* handle) { return (int64_t)((SoundMemoryCursor*)handle)->position; }

}  // namespace

SoundSource SoundSource_FromFile(vq_file_t* file, const char* path) {
    // The starting position is restored after measuring, but size covers the whole file, not just
    // what follows that position. A negative result becomes 0.
    int64_t start = VQ_FileSystem_GetFilePosition(file);
    VQ_FileSystem_SeekFile(file, 0, 2);
    int64_t size = VQ_FileSystem_GetFilePosition(file);
    VQ_FileSystem_SeekFile(file, (int32_t)start, 0);
    return SoundSource{file, FileRead, FileSeek, FileTell, size < 0 ? 0 : size, path};
}

SoundSource SoundSource_FromMemory(SoundMemoryCursor* cursor, const char* path) {
    return SoundSource{cursor, MemoryRead, MemorySeek, MemoryTell, (int64_t)cursor->size, path};
}

uint32_t SoundMemory_Read(void* destination, uint64_t count, SoundMemoryCursor* cursor) {
    // The comparison comes first because the unsigned subtraction would wrap to a huge count if
    // position were past size.
    uint64_t left = cursor->position < cursor->size ? cursor->size - cursor->position : 0;
    uint64_t n = count < left ? count : left;
    // The result is 32-bit, so a larger request is cut short and the position moves only by what
    // was copied.
    if (n > UINT32_MAX) n = UINT32_MAX;
    if (n) memcpy(destination, cursor->data + cursor->position, (size_t)n);
    cursor->position += n;
    return (uint32_t)n;
}

void SoundMemory_Seek(SoundMemoryCursor* cursor, int64_t offset, int whence) {
    int64_t base = 0;
    if (whence == 1) base = (int64_t)cursor->position;
    if (whence == 2) base = (int64_t)cursor->size;
    // An unknown whence leaves the position where it is.
    if (whence != 0 && whence != 1 && whence != 2) offset = 0, base = (int64_t)cursor->position;
    int64_t target = base + offset;
    if (offset > 0 && target < base) target = INT64_MAX;  // overflow
    if (target < 0) target = 0;
    // With size 100, offset -120 from the end gives 0, and offset 5 from position 98 gives 100.
    cursor->position = (uint64_t)target > cursor->size ? cursor->size : (uint64_t)target;
}
