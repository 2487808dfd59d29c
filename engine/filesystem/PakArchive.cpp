/*
 * Reads the index of a PAK archive into a PakArchive and refuses it as a whole if one part is
 * inconsistent. ReadPAK takes its bytes from a PakByteSource, checks the header against the real
 * size, then walks the entries through a small read window into a map keyed by lower-cased name.
 * Ownership is split: ReadPAK never stores a descriptor, so the caller sets fd after success and
 * from then on the archive closes it.
 */
#include "filesystem/PakArchive.h"

#include <errno.h>
#include <string.h>
#include <sys/stat.h>
#include <unistd.h>

#include "core/Log.h"
#include "filesystem/VirtualPath.h"

const unsigned char kPakMagic[VQ_PAK_MAGIC_SIZE] = {'P', 'A', 'K', 0, 'V', '1', '1', 0};

int64_t PakMemorySource::ReadAt(uint64_t offset, void* buffer, int64_t count) {
    if (count <= 0 || offset >= size_) return 0;
    uint64_t n = size_ - offset;
    if ((uint64_t)count < n) n = (uint64_t)count;
    memcpy(buffer, data_ + offset, (size_t)n);
    return (int64_t)n;
}

// pread leaves the descriptor's own position alone, so several readers can share it. Short reads
// are continued until count is reached; an error ends the loop like the end of the file does, and
// the caller sees only a smaller count.
int64_t PakFdSource::ReadAt(uint64_t offset, void* buffer, int64_t count) {
    int64_t done = 0;
    while (done < count) {
        ssize_t n = pread(fd_, (char*)buffer + done, (size_t)(count - done), (off_t)(offset + done));
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break;
        done += n;
    }
    return done;
}

uint64_t PakFdSource::Size() {
    struct stat st;
    if (fstat(fd_, &st) != 0) return 0;
    return (uint64_t)st.st_size;
}

// fd stays -1 until the caller sets it, so deleting a half-built archive inside ReadPAK closes
// nothing.
PakArchive::~PakArchive() {
    if (fd >= 0) close(fd);
}

// The name must already be lower-cased with PakLowerName. The result points into the index and
// lives as long as the archive.
const PakEntry* PakArchive::Find(const char* lower_name) const {
    auto it = index.find(lower_name);
    return it == index.end() ? nullptr : &it->second;
}

bool PakIsValidEntryName(const char* name, size_t length) {
    // The strlen comparison refuses a name with a zero byte inside its stated length, so name must
    // be zero-terminated. The length test comes first because the next line reads name[length -
    // 1].
    if (!name || length == 0 || length > VQ_PAK_MAX_NAME || strlen(name) != length) return false;
    if (name[length - 1] == '/') return false;
    return GetPathScheme(name) == PATH_NONE && IsPathValid(name, 0, 0);
}

// Changes bytes one for one, so the key is as long as the name and a position in one is valid in
// the other; ArchiveFindFiles relies on this.
std::string PakLowerName(const char* name, size_t length) {
    std::string key(name, length);
    for (char& c : key) {
        if (c >= 'A' && c <= 'Z') c = (char)(c - 'A' + 'a');
    }
    return key;
}

namespace {

uint32_t ReadU32(const unsigned char* p) {
    return (uint32_t)p[0] | ((uint32_t)p[1] << 8) | ((uint32_t)p[2] << 16) | ((uint32_t)p[3] << 24);
}

// Reads the index through one window so a large index costs few system calls.
class WindowReader {
public:
    explicit WindowReader(PakByteSource* source) : source_(source) {}
    int64_t ReadAt(uint64_t offset, void* buffer, int64_t count) {
        if (count > (int64_t)sizeof(window_)) return source_->ReadAt(offset, buffer, count);
        // A request that crosses the end of the window restarts the window at offset instead of
        // being cut. With bytes 0 to 65535 loaded, 16 bytes at 65530 would end at 65546, so the
        // window is refilled from 65530.
        if (offset < start_ || offset + (uint64_t)count > start_ + filled_) {
            start_ = offset;
            filled_ = (uint64_t)source_->ReadAt(offset, window_, sizeof(window_));
        }
        uint64_t avail = offset - start_ < filled_ ? filled_ - (offset - start_) : 0;
        int64_t n = (uint64_t)count < avail ? count : (int64_t)avail;
        if (n > 0) memcpy(buffer, window_ + (offset - start_), (size_t)n);
        return n;
    }

private:
    PakByteSource* source_;
    unsigned char window_[65536];
    uint64_t start_ = 0;
    uint64_t filled_ = 0;
};

// Smallest index entry: an empty name, its zero byte and four words.
const uint64_t kMinEntryBytes = 1 + 16;

}  // namespace

PakArchive* ReadPAK(PakByteSource* source, const char* archive_path) {
    VQ_Print("Opening PAK '%s'...", archive_path);
    unsigned char header[VQ_PAK_HEADER_SIZE];
    if (source->ReadAt(0, header, VQ_PAK_MAGIC_SIZE) != VQ_PAK_MAGIC_SIZE) return nullptr;
    if (memcmp(header, kPakMagic, VQ_PAK_MAGIC_SIZE) != 0) return nullptr;
    if (source->ReadAt(VQ_PAK_MAGIC_SIZE, header + 8, 8) != 8) return nullptr;
    uint32_t index_offset = ReadU32(header + 8);
    uint32_t total_size = ReadU32(header + 12);
    if (index_offset & 0x80000000u) {
        VQ_Popup(2, "Index table offset of PAK is too large for seeking.");
        return nullptr;
    }
    uint64_t file_size = source->Size();
    // A truncated or extended file is refused here, before its index is touched.
    if ((uint64_t)total_size != file_size) return nullptr;

    WindowReader reader(source);
    unsigned char word[4];
    if (reader.ReadAt(index_offset, word, 4) != 4) return nullptr;
    // The count is signed: a stored 0xFFFFFFFF becomes -1 and gives an empty archive, just as 0
    // does.
    int32_t count = (int32_t)ReadU32(word);

    PakArchive* archive = new PakArchive();
    archive->file_size = file_size;
    if (count <= 0) return archive;

    // The four count bytes were read, so pos is at most file_size and the subtraction below can't
    // wrap. With 100 bytes left, at most 100 / 17 = 5 entries fit, and a count of 6 is refused.
    uint64_t pos = (uint64_t)index_offset + 4;
    if ((uint64_t)count > (file_size - pos) / kMinEntryBytes) {
        // Fewer bytes remain than the entries need: the count is corrupt.
        VQ_Log(1, "File System ReadPAK: PAK '%s' lists %d files, more than it can hold.", archive_path, count);
        delete archive;
        return nullptr;
    }
    // Caps the memory set aside up front; a larger index grows as entries arrive.
    archive->index.reserve((size_t)(count < 65536 ? count : 65536));
    char name[VQ_PAK_MAX_NAME + 1];
    for (int32_t i = 0; i < count; ++i) {
        // Asks for the longest name plus its zero byte. Near the end of the file fewer bytes come
        // back, so the search for the zero covers only the bytes got.
        int64_t got = reader.ReadAt(pos, name, sizeof(name));
        if (got <= 0) {
            delete archive;
            return nullptr;
        }
        const char* end = (const char*)memchr(name, 0, (size_t)got);
        if (!end) {
            VQ_Log(1, "File System ReadPAK: PAK has a file with too long name.");
            delete archive;
            return nullptr;
        }
        size_t name_len = (size_t)(end - name);
        unsigned char words[16];
        if (reader.ReadAt(pos + name_len + 1, words, 16) != 16) {
            delete archive;
            return nullptr;
        }
        pos += name_len + 1 + 16;
        PakEntry entry;
        // Both fields are 32 bits wide; the range check below adds them as 64-bit values, since a
        // 32-bit sum could wrap and pass.
        entry.offset = ReadU32(words);
        entry.size = ReadU32(words + 4);
        entry.time = ReadU32(words + 8);
        entry.value = ReadU32(words + 12);
        // Every read of an entry stays inside it, so an entry must lie inside the archive.
        if ((entry.offset & 0x80000000u) || (uint64_t)entry.offset + entry.size > file_size) {
            VQ_Log(1, "File System ReadPAK: PAK '%s' has a file '%s' that lies outside the archive.", archive_path,
                   name);
            delete archive;
            return nullptr;
        }
        // Listings hand these names out as virtual paths: one the writer would refuse is a hostile
        // or broken index.
        if (!PakIsValidEntryName(name, name_len)) {
            VQ_Log(1, "File System ReadPAK: PAK '%s' has a file with an invalid name '%s'.", archive_path, name);
            delete archive;
            return nullptr;
        }
        entry.name.Set(name);
        archive->index.emplace(PakLowerName(name, name_len), entry);  // the first of equal keys stays
    }
    return archive;
}
