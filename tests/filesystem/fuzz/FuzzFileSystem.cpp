/*
 * Sets up the engine once per process for the fuzz targets and moves whole files through the
 * virtual file system for them. Later set-up calls return the stored folder, so a target can call
 * it for each input.
 */
#include "FuzzFileSystem.h"

#include <stdlib.h>

#include "core/EngineFlags.h"
#include "core/Log.h"
#include "core/Threading.h"
#include "filesystem/FileSystemService.h"
#include "filesystem/FileSystemSetup.h"

namespace fuzzfs {

const std::string& SetUpFileSystems() {
    static std::string cache;
    if (!cache.empty()) return cache;
    VQI_InitMainThread();
    VQI_CreateEngineMutexes();
    VQI_SetConsoleEnabled(false);
    VQI_SetLoggingEnabled(false);
    char folder[] = "/tmp/vqfuzz-XXXXXX";
    std::string root = mkdtemp(folder) ? folder : "/tmp";
    VQFileSystem::Initialize(root.c_str());
    vq_folder_roots_t roots;
    roots.res.Set(root.c_str());
    roots.user.Set((root + "/user").c_str());
    roots.cache.Set((root + "/cache").c_str());
    roots.logs.Set((root + "/logs").c_str());
    VQFileSystem::InitializeUserPaths(&roots);
    // Assigned last, because a non-empty string is also the mark that set-up is done.
    cache = root + "/cache";
    return cache;
}

bool WriteMemoryFile(const char* path, const void* data, size_t size) {
    vq_file_t* file = VQ_FileSystem_OpenFile(path, "w");
    if (!file) return false;
    bool whole = size == 0 || VQ_FileSystem_WriteFile(data, (uint32_t)size, file) == size;
    // The close stands first so that a short write still closes the file.
    return VQFileSystem::CloseFileChecked(file) && whole;
}

bool ReadWholeFile(const char* path, std::string* content) {
    vq_file_t* file = VQ_FileSystem_OpenFile(path, "r");
    if (!file) return false;
    content->assign((size_t)file->size, '\0');
    // An empty file skips the read, and its 0 bytes count as whole.
    uint32_t n = file->size > 0 ? VQ_FileSystem_ReadFile(&(*content)[0], (uint32_t)file->size, file) : 0;
    VQ_FileSystem_CloseFile(file);
    return (int64_t)n == (int64_t)content->size();
}

}  // namespace fuzzfs
