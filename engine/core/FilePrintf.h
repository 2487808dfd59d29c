#pragma once
// printf-style text writing into an open file of the file-system service.
#include <cstdint>

struct vq_file_t;

// The file system's write operation (source, count, file) -> bytes written.
typedef uint32_t (*vq_file_write_fn)(const void* source, uint32_t count, vq_file_t* file);
// The file system registers its write operation here when it starts; until then FilePrintf
// writes through the service table's file-system slot when the table exists.
void VQI_SetFileWriter(vq_file_write_fn write);

// Formats (4096-byte stack buffer, heap buffer of the exact size when longer; a formatting
// failure writes an empty text) and writes the text without terminator. Returns the bytes written.
uint32_t FilePrintf(vq_file_t* file, const char* fmt, ...) __attribute__((format(printf, 2, 3)));
