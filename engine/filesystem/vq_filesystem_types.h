#pragma once
// Records of the file-system service: the open-file handle and the file information.

#include <stdint.h>

namespace VQFileSystem {
class File;
}

// The handle VQ_FileSystem_OpenFile gives; freed by VQ_FileSystem_CloseFile.
struct vq_file_t {
    char* path;                // copy of the virtual path as given (owned)
    int64_t size;              // size when opened (0 for files opened for writing)
    uint32_t value;            // an archive entry's stored value, else 0; bit 0: zlib stream
    VQFileSystem::File* file;  // the file object behind the handle (owned)
};

// Filled by VQ_FileSystem_GetFileInfo; times in seconds since 1970. Files inside an
// archive fill only size and modification time.
struct vq_file_info_t {
    int64_t size;
    uint32_t change_time;
    uint32_t modification_time;
    uint32_t access_time;
};
