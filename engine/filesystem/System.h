#pragma once
// The two class families behind the virtual paths: a VQFileSystem::System serves one
// or more schemes, a VQFileSystem::File is one open file. Native paths are engine
// strings; the scheme index of a call names the base folder the native path lies under.

#include <stdint.h>

#include <string>
#include <unordered_set>
#include <vector>

#include "core/nString.h"
#include "filesystem/vq_filesystem_types.h"

namespace VQFileSystem {

// Open modes of System::OpenFile.
enum OpenMode { MODE_APPEND = 0, MODE_READ = 1, MODE_WRITE = 2 };

// File::flags value of a file inside an archive.
#define VQ_FILE_FLAG_ARCHIVE 4

// Wildcard patterns of a listing, split at ';' (empty patterns match nothing).
typedef std::vector<std::string> Patterns;

// Texts found by a listing, in the order found; AddUniqueFoundPath keeps them unique.
struct FoundPaths {
    std::vector<std::string> items;
    std::unordered_set<std::string> seen;
};

class File {
public:
    virtual ~File() {}
    virtual int Flush() { return 0; }
    // Position from the file's start; never negative.
    virtual int64_t Tell() = 0;
    virtual int64_t Read(void* buffer, int64_t count) = 0;
    // origin 0 start, 1 current, 2 end; returns 0 on success like fseek.
    virtual int Seek(int32_t offset, int origin) = 0;
    virtual int64_t Write(const void* buffer, int64_t count) = 0;
    // Drops what was written: closing then keeps the old file. 0 when the file cannot.
    virtual int Discard() { return 0; }
    // Closing keeps the file it replaces as "<name>.bak" (written whole before the replace), so
    // the file or its .bak is always whole. 0 when the file system cannot.
    virtual int KeepReplaced() { return 0; }

    int64_t size = 0;
    uint32_t value = 0;
    uint32_t flags = 0;
    int32_t scheme = 0;  // the file system that closes it
    uint8_t read_only = 0;
};

class System {
public:
    virtual ~System() {}
    virtual int CloseFile(File* file) { return 0; }
    virtual int CreateDirectories(int scheme, const nString& native) { return 0; }
    virtual int CreateBaseDirectory(int scheme) { return 0; }
    virtual int RemoveDirectory(int scheme, const nString& native, int recursive) { return 0; }
    virtual int RemoveFile(int scheme, const nString& native) { return 0; }
    virtual int FileExists(int scheme, const nString& native) { return 0; }
    virtual void FindFiles(int scheme, const char* virtual_dir, const nString& native_dir, const Patterns& patterns,
                           int recursive, FoundPaths* result) {}
    virtual int GetFileInfo(int scheme, const nString& native, vq_file_info_t* info) { return 0; }
    virtual int GetWriteAlignment(int scheme, const nString& native, File* source, int mode) { return 0; }
    virtual int IsMounted() { return 0; }
    virtual int QueryMount() { return 0; }
    virtual int Mount(int mode) { return 0; }
    virtual File* OpenFile(int scheme, const nString& native, int mode, int hint) { return nullptr; }
    virtual int PathExists(const nString& native) { return 0; }
    virtual int RenameFile(int scheme, const nString& from, const nString& to) { return 0; }
    virtual void Unmount() {}

    uint8_t is_mount_system = 0;
};

// The file-system table, indexed by scheme (13 entries; null where a scheme has none).
System* GetSystem(int scheme);

// Appends text unless an equal text is already in the result.
void AddUniqueFoundPath(FoundPaths* result, const char* text);

// '*' and "*.*" match everything; "*.ext" matches a name ending in ".ext"; any other
// pattern is matched with WildcardMatch ('*' = any run, case-sensitive).
bool MatchesAnyWildcard(const char* name, const Patterns& patterns);
bool WildcardMatch(const char* pattern, const char* name);

}  // namespace VQFileSystem
