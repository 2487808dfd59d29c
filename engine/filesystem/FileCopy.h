#pragma once
// Copying one file to another through the file-system service, in 4096-byte chunks. The
// destination is opened for replacing ("w"), so it only changes when the copy is whole: a
// failed copy drops what was written and leaves no partial file behind.

#include <stdint.h>

// True when every byte of the source reached the destination.
bool VQ_CopyFile(const char* source, const char* destination);

namespace VQFileSystem {

// Called after each chunk is read, with its size (tests watch the chunks, or change the
// source between two reads).
typedef void (*CopyChunkHook)(uint32_t bytes, void* context);

bool CopyFileWithHook(const char* source, const char* destination, CopyChunkHook hook, void* context);

}  // namespace VQFileSystem
