/*
 * Copies a file through file-system handles in one loop: read a chunk, call the optional hook,
 * write the chunk, and stop at the first short count. The length is fixed when the source is
 * opened, so a source that shrinks fails the copy and bytes added later are left out. Success also
 * depends on the checked close of the destination.
 */
#include "filesystem/FileCopy.h"

#include "core/Log.h"
#include "filesystem/FileSystemService.h"

namespace {

const uint32_t kChunk = 4096;

// Drops what was written; file systems that write in place cannot, so the file goes.
void DropDestination(vq_file_t* file, const char* destination) {
    if (!VQFileSystem::DiscardFile(file)) VQ_FileSystem_DeleteFile(destination);
}

}  // namespace

namespace VQFileSystem {

bool CopyFileWithHook(const char* source, const char* destination, CopyChunkHook hook, void* context) {
    if (!source || !destination) return false;
    vq_file_t* in = VQ_FileSystem_OpenFile(source, "r");
    if (!in) {
        VQ_Log(1, "VQ_CopyFile: Unable to open file '%s' for reading.", source);
        return false;
    }
    vq_file_t* out = VQ_FileSystem_OpenFile(destination, "w");
    if (!out) {
        VQ_Log(1, "VQ_CopyFile: Unable to open file '%s' for writing.", destination);
        VQ_FileSystem_CloseFile(in);
        return false;
    }
    unsigned char buffer[kChunk];
    int64_t copied = 0;
    const int64_t size = in->size;
    bool ok = true;
    while (copied < size) {
        // A 10000-byte source is asked for 4096, 4096 and then 1808 bytes.
        const uint32_t want = (uint32_t)(size - copied < (int64_t)kChunk ? size - copied : kChunk);
        const uint32_t got = VQ_FileSystem_ReadFile(buffer, want, in);
        if (hook) hook(got, context);
        if (got != want || VQ_FileSystem_WriteFile(buffer, got, out) != got) {
            ok = false;
            break;
        }
        copied += got;
    }
    if (!ok) {
        // DiscardFile also closes the handle, so out must not be used or closed again after this
        // call.
        DropDestination(out, destination);
        VQ_FileSystem_CloseFile(in);
        VQ_Popup(1, "VQ_CopyFile: Unable to copy '%s' to '%s'.", source, destination);
        return false;
    }
    // The replacing close is the moment the copy appears; a failed save leaves nothing new.
    const int saved = CloseFileChecked(out);
    VQ_FileSystem_CloseFile(in);
    if (!saved) {
        VQ_Popup(1, "VQ_CopyFile: Unable to copy '%s' to '%s'.", source, destination);
        return false;
    }
    return true;
}

}  // namespace VQFileSystem

bool VQ_CopyFile(const char* source, const char* destination) {
    return VQFileSystem::CopyFileWithHook(source, destination, nullptr, nullptr);
}
