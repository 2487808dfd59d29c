#pragma once
// The http:// file system: a file is downloaded once into the cache folder (cache://) and
// read from there afterwards. Only reading is possible; the files it opens belong to the
// cache folder's file system, which closes them.

#include "core/nString.h"
#include "filesystem/System.h"

namespace VQFileSystem {

class HTTPSystem : public System {
public:
    // cache: the folder system behind cache:// (not owned).
    explicit HTTPSystem(System* cache) : cache_(cache) {}

    // 1 when the file is cached or can be downloaded now (it is then cached).
    int FileExists(int scheme, const nString& url) override;
    void FindFiles(int scheme, const char* virtual_dir, const nString& native_dir, const Patterns& patterns,
                   int recursive, FoundPaths* result) override;
    int GetFileInfo(int scheme, const nString& url, vq_file_info_t* info) override;
    File* OpenFile(int scheme, const nString& url, int mode, int hint) override;

private:
    // Downloads the URL into the cache file; false (nothing cached) on any failure.
    bool Download(const nString& url, const nString& local);

    System* cache_;
};

}  // namespace VQFileSystem

// The cache:// name of a download: the URL with every character other than a letter, digit,
// '-', '.' or '_' turned into '_' (cut to stay well below the path limit), then '-' and a
// 64-bit hash of the whole URL in hexadecimal, then the URL's extension (the text after its
// last '.', when that is 1 to 16 letters or digits). Two URLs never share a name by accident,
// and the name keeps the type the URL ends with.
nString CacheNameFromUrl(const char* url);
