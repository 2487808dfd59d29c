#include "data/DataBase.h"

int VQI_WriteWholeFile(const char* path, const void* bytes, size_t length) {
    if (!path) return -1;
    if ((uint64_t)length > 0xFFFFFFFFu) return 0;
    // Files opened with "wb" are written beside the target and renamed over it only when closing
    // finds every byte written and synced, so a failure leaves the old file whole.
    vq_file_t* file = VQ_FileSystem_OpenFile(path, "wb");
    if (!file) return -1;
    uint32_t written = length ? VQ_FileSystem_WriteFile(bytes, (uint32_t)length, file) : 0;
    int closed = VQFileSystem::CloseFileChecked(file);
    return written == (uint32_t)length && closed ? 1 : 0;
}
