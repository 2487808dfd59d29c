// Feeds arbitrary bytes to the archive index reader; accepted archives are then read
// entry by entry through an archive file, checking every read stays inside its entry.

#include <stdint.h>
#include <stdlib.h>
#include <string.h>
#include <sys/mman.h>
#include <unistd.h>

#include <vector>

#include "filesystem/PakArchive.h"
#include "filesystem/PakSystem.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    PakMemorySource memory(data, size);
    PakArchive* archive = ReadPAK(&memory, "fuzz.pak");
    if (!archive) return 0;

    int fd = memfd_create("fuzz.pak", MFD_CLOEXEC);
    if (fd < 0 || write(fd, data, size) != (ssize_t)size) {
        if (fd >= 0) close(fd);
        delete archive;
        return 0;
    }
    archive->fd = fd;  // closed with the archive

    std::vector<uint8_t> buffer(4096);
    int checked = 0;
    for (const auto& it : archive->index) {
        const PakEntry& entry = it.second;
        if ((uint64_t)entry.offset + entry.size > size) abort();  // the reader must refuse these
        if (archive->Find(it.first.c_str()) == nullptr) abort();
        // Listings hand names out as virtual paths: only names the writer accepts get in.
        if (!PakIsValidEntryName(entry.name.Get(), (size_t)entry.name.Length())) abort();
        VQFileSystem::PAKFile file(archive, entry, 0);
        uint64_t total = 0;
        int64_t n;
        while ((n = file.Read(buffer.data(), (int64_t)buffer.size())) > 0) {
            if (memcmp(buffer.data(), data + entry.offset + total, (size_t)n) != 0) abort();
            total += (uint64_t)n;
        }
        if (total != entry.size) abort();
        file.Seek(-7, 2);
        if (file.Tell() < 0 || file.Tell() > file.size) abort();
        if (++checked == 64) break;
    }
    delete archive;
    return 0;
}
