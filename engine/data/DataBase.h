#pragma once
// The engine services the data library builds on: the base (log, threads, byte buffers, clocks,
// arrays, text buffers) and the file-system service.
#include <stddef.h>
#include <stdint.h>

#include "core/CoreServices.h"
#include "core/Log.h"
#include "core/TextBuffer.h"
#include "core/Threading.h"
#include "core/nArray.h"
#include "core/vq_types.h"
#include "filesystem/FileSystemService.h"
#include "filesystem/vq_filesystem_types.h"

// Writes a whole file through the file-system service: -1 when it does not open, 0 when the
// write or the final replace failed (the old file is kept), 1 on success.
int VQI_WriteWholeFile(const char* path, const void* bytes, size_t length);
