#pragma once
// mem://: named files kept in memory for the rest of the run (MemorySystem), and the
// in-memory file both it and the save:// mount system use (MemoryFile).

#include <mutex>
#include <string>
#include <unordered_map>
#include <vector>

#include "filesystem/System.h"

namespace VQFileSystem {

class MemoryFile : public File {
public:
    ~MemoryFile() override;
    int64_t Tell() override { return position; }
    int64_t Read(void* buffer, int64_t count) override;
    // The result position is clamped to [0, size].
    int Seek(int32_t offset, int origin) override;
    int64_t Write(const void* buffer, int64_t count) override;

    // Makes the block hold at least `needed` bytes: a new block of needed rounded up to
    // the alignment (1024 when 0), the old contents copied. 0 when allocation fails.
    int Reserve(int64_t needed);

    unsigned char* data = nullptr;
    int32_t alignment = 0;
    int64_t capacity = 0;
    int64_t position = 0;
};

class MemorySystem : public System {
public:
    ~MemorySystem() override;
    int CloseFile(File* file) override;
    int CreateDirectories(int scheme, const nString& native) override { return 1; }
    int RemoveDirectory(int scheme, const nString& native, int recursive) override { return 1; }
    int RemoveFile(int scheme, const nString& native) override;
    int FileExists(int scheme, const nString& native) override;
    void FindFiles(int scheme, const char* virtual_dir, const nString& native_dir, const Patterns& patterns,
                   int recursive, FoundPaths* result) override;
    int GetFileInfo(int scheme, const nString& native, vq_file_info_t* info) override;
    File* OpenFile(int scheme, const nString& native, int mode, int hint) override;
    // Neither file may be open; an existing target is replaced.
    int RenameFile(int scheme, const nString& from, const nString& to) override;

private:
    struct Record {
        MemoryFile* file;
        bool open;
    };
    std::mutex mutex_;
    std::unordered_map<std::string, Record> files_;
    // Files deleted while a handle still had them open; freed at that handle's close.
    std::vector<MemoryFile*> orphans_;
};

}  // namespace VQFileSystem
