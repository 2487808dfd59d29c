#pragma once
// The archive side of the folder file systems: the table of archives read so far, lookup
// of native paths in them, archive files (VQFileSystem::PAKFile) and archive listings.
// A top folder directly below a base folder may be shipped as "<folder>.pak" beside it;
// its entries are consulted before loose files.

#include <mutex>
#include <string>
#include <unordered_map>

#include "filesystem/PakArchive.h"
#include "filesystem/System.h"

namespace VQFileSystem {

// A file inside an archive. Reads go through the archive's shared descriptor at the
// file's own position and never pass the entry's end.
class PAKFile : public File {
public:
    PAKFile(const PakArchive* archive, const PakEntry& entry, int scheme_index);
    int64_t Tell() override { return position_; }
    int64_t Read(void* buffer, int64_t count) override;
    int Seek(int32_t offset, int origin) override;
    int64_t Write(const void* buffer, int64_t count) override { return 0; }

private:
    const PakArchive* archive_;
    uint64_t data_offset_;
    int64_t position_ = 0;
};

class PAKSystem : public System {
public:
    ~PAKSystem() override;

    // "<base>/<top folder>.pak" for a native path below the base folder of the index;
    // an empty text when the path is not below that base folder.
    nString GetArchivePath(int scheme, const nString& native) const;

    // Archive entry operations; each answers "not in an archive" with 0/null.
    int ArchiveFileExists(int scheme, const nString& native);
    int ArchiveGetFileInfo(int scheme, const nString& native, vq_file_info_t* info);
    File* ArchiveOpenFile(int scheme, const nString& native);
    void ArchiveFindFiles(int scheme, const char* virtual_dir, const nString& native_dir, const Patterns& patterns,
                          int recursive, FoundPaths* result);

    // Number of archive descriptors held open (one per archive read).
    int OpenArchiveCount();
    // Number of times an archive file was opened to be read (tests of the refusal memory).
    int ArchiveOpenAttempts();

private:
    // Under mutex_: the archive for the native path and the lower-cased name inside it.
    PakArchive* FindArchive(int scheme, const nString& native, std::string* entry_key, nString* archive_folder);

    // An archive path that gave no archive: absent, or refused when read. It is tried again
    // only when the file at the path changes (appears, or another size or time).
    struct Refusal {
        bool exists = false;
        int64_t size = 0;
        int64_t mtime_ns = 0;
    };
    static Refusal ObserveArchiveFile(const char* path);

    std::mutex mutex_;
    std::unordered_map<std::string, PakArchive*> archives_;
    std::unordered_map<std::string, Refusal> refused_;
    int open_attempts_ = 0;
};

}  // namespace VQFileSystem
