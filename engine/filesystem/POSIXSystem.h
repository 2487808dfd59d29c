#pragma once
// The folder file systems: files of a host folder reached with standard I/O, archives
// consulted first (except for logs://, save:// and user://), and on Linux the folder
// operations (LinuxPOSIXSystem) including listings of loose files.

#include <stdio.h>

#include "filesystem/PakSystem.h"

namespace VQFileSystem {

class POSIXFile : public File {
public:
    ~POSIXFile() override;
    int Flush() override;
    int64_t Tell() override;
    int64_t Read(void* buffer, int64_t count) override;
    int Seek(int32_t offset, int origin) override;
    int64_t Write(const void* buffer, int64_t count) override;
    int Discard() override;
    int KeepReplaced() override;

    FILE* stream = nullptr;
    // Files opened for writing are written to a temporary file beside the target and
    // renamed over it when closed, so a failed write never leaves a cut file behind.
    nString temp_path;
    nString final_path;
    int64_t bytes_written = 0;
    bool write_failed = false;
    bool discarded = false;
    bool keep_replaced = false;  // the replaced file becomes "<final>.bak" at close
};

class POSIXSystem : public PAKSystem {
public:
    explicit POSIXSystem(bool sync_on_close) : sync_on_close_(sync_on_close) {}

    int CloseFile(File* file) override;
    int FileExists(int scheme, const nString& native) override;
    int GetFileInfo(int scheme, const nString& native, vq_file_info_t* info) override;
    File* OpenFile(int scheme, const nString& native, int mode, int hint) override;
    int PathExists(const nString& native) override;
    int RenameFile(int scheme, const nString& from, const nString& to) override;

    bool SyncsOnClose() const { return sync_on_close_; }

protected:
    // Archives are never consulted for logs://, save:// and user://.
    static bool UsesArchives(int scheme);

private:
    bool sync_on_close_;
};

// Folder systems work only on absolute host paths: a scheme whose base folder is not set
// yet must not fall through to the working directory.
bool IsHostPath(const nString& native);

// Makes one folder level with mode 0700; an existing folder counts as made.
typedef int (*MakeDirectoryFunction)(const char* path);
int MakeDirectoryLevel(const char* path);

// Creates every missing level of native below the base folder of the index (the base
// folder itself too, when it is missing); stops at the first failure.
int CreateDirectoryLevels(int scheme, const nString& native, MakeDirectoryFunction make);

// Creates every missing level of an absolute host folder with mode 0700.
int CreateHostFolder(const char* folder);

class LinuxPOSIXSystem : public POSIXSystem {
public:
    explicit LinuxPOSIXSystem(bool sync_on_close) : POSIXSystem(sync_on_close) {}

    int CreateDirectories(int scheme, const nString& native) override;
    int CreateBaseDirectory(int scheme) override;
    int RemoveDirectory(int scheme, const nString& native, int recursive) override;
    int RemoveFile(int scheme, const nString& native) override;
    void FindFiles(int scheme, const char* virtual_dir, const nString& native_dir, const Patterns& patterns,
                   int recursive, FoundPaths* result) override;
};

}  // namespace VQFileSystem
