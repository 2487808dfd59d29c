#include "core/FilePrintf.h"

#include <atomic>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>

#include "core/vq_api.h"

namespace {
std::atomic<vq_file_write_fn> s_writer{nullptr};

uint32_t Write(const void* source, uint32_t count, vq_file_t* file) {
    vq_file_write_fn write = s_writer;
    if (!write && vq && vq->filesystem) write = vq->filesystem->WriteFile;
    return write ? write(source, count, file) : 0;
}
}  // namespace

void VQI_SetFileWriter(vq_file_write_fn write) { s_writer = write; }

uint32_t FilePrintf(vq_file_t* file, const char* fmt, ...) {
    char stackBuf[4096];
    va_list args, copy;
    va_start(args, fmt);
    va_copy(copy, args);
    int n = fmt ? vsnprintf(stackBuf, sizeof stackBuf, fmt, args) : -1;
    va_end(args);
    uint32_t written = 0;
    if (n < 0) {
        written = Write("", 0, file);
    } else if (n < (int)sizeof stackBuf) {
        written = Write(stackBuf, (uint32_t)n, file);
    } else {
        char* heap = (char*)malloc((size_t)n + 1);
        if (heap) {
            vsnprintf(heap, (size_t)n + 1, fmt, copy);
            written = Write(heap, (uint32_t)n, file);
            free(heap);
        }
    }
    va_end(copy);
    return written;
}
