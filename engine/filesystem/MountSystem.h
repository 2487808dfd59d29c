#pragma once
// save://: while mounted, files written are kept in memory and reach storage at unmount,
// each written whole to "<file>.tmp" and renamed over the file, whose previous contents
// become "<file>.backup". Reads fall back to the backup when the file is missing or empty.

#include <atomic>
#include <vector>

#include "filesystem/MemorySystem.h"

namespace VQFileSystem {

class MountSystem : public System {
public:
    explicit MountSystem(System* inner) : inner_(inner) { is_mount_system = 1; }
    ~MountSystem() override;

    int CloseFile(File* file) override;
    int CreateDirectories(int scheme, const nString& native) override;
    int CreateBaseDirectory(int scheme) override;
    int RemoveDirectory(int scheme, const nString& native, int recursive) override;
    int RemoveFile(int scheme, const nString& native) override;
    int FileExists(int scheme, const nString& native) override;
    void FindFiles(int scheme, const char* virtual_dir, const nString& native_dir, const Patterns& patterns,
                   int recursive, FoundPaths* result) override;
    int GetFileInfo(int scheme, const nString& native, vq_file_info_t* info) override;
    int IsMounted() override { return mounted_.load(std::memory_order_acquire) ? 1 : 0; }
    int QueryMount() override { return 0; }
    int Mount(int mode) override;
    File* OpenFile(int scheme, const nString& native, int mode, int hint) override;
    void Unmount() override;

    // Unmount steps: write every modified file to "<path>.tmp", then commit the renames.
    void Flush();
    void WriteBackFiles();
    void CommitFiles();

    int OpenReadCount() const { return read_count_; }
    int RecordCount() const { return (int)records_.size(); }

private:
    struct Record {
        MemoryFile* file;
        nString path;
        bool open;
        bool modified;
    };
    MemoryFile* MakeMemoryFile(int scheme, const nString& native, File* source, int mode);
    File* OpenForReading(int scheme, const nString& native);
    Record* FindRecord(File* file);

    System* inner_;
    std::vector<Record> records_;
    // In-memory files still open at unmount; freed when their handle closes.
    std::vector<MemoryFile*> detached_;
    int read_count_ = 0;
    std::atomic<bool> mounted_{false};
};

}  // namespace VQFileSystem
