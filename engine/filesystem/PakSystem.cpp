/*
 * Serves files out of "<top folder>.pak" archives lying beside the folders they stand for. Each
 * public archive operation takes mutex_ and calls FindArchive, which turns a native path into an
 * archive and a lower-cased entry key, reading the archive on first use. Archives that were read
 * stay in archives_ until the system is destroyed, and paths that gave none are remembered in
 * refused_. An opened PAKFile borrows its archive and reads without the lock, so it must not be
 * used after the system is gone. The wildcard helpers at the end filter the listings.
 */
#include "filesystem/PakSystem.h"

#include <errno.h>
#include <fcntl.h>
#include <string.h>
#include <sys/stat.h>
#include <unistd.h>

#include "filesystem/VirtualPath.h"

namespace VQFileSystem {

// Copies what it needs from the entry but keeps only a pointer to the archive, whose descriptor it
// reads through.
PAKFile::PAKFile(const PakArchive* archive, const PakEntry& entry, int scheme_index)
    : archive_(archive), data_offset_(entry.offset) {
    size = entry.size;
    value = entry.value;
    flags = VQ_FILE_FLAG_ARCHIVE;
    scheme = scheme_index;
    read_only = 1;
}

int64_t PAKFile::Read(void* buffer, int64_t count) {
    if (!buffer || count <= 0 || position_ >= size) return 0;
    // Cuts the request at the entry's end: with size 100 and position 90, a request for 50 bytes
    // reads 10.
    int64_t want = size - position_;
    if (count < want) want = count;
    int64_t done = 0;
    while (done < want) {
        ssize_t n = pread(archive_->fd, (char*)buffer + done, (size_t)(want - done),
                          (off_t)(data_offset_ + (uint64_t)(position_ + done)));
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break;
        done += n;
    }
    // Advances only by the bytes that arrived, so after a failed or short read the position still
    // matches what the caller received.
    position_ += done;
    return done;
}

// Origins 0, 1 and 2 count from the start, the current position and the end. The target is clamped
// and still reported as success: in a 100-byte entry, origin 2 with -30 gives 70 and with +5 gives
// 100. An unknown origin leaves the position as it was.
int PAKFile::Seek(int32_t offset, int origin) {
    int64_t target;
    switch (origin) {
        case 0:
            target = offset;
            break;
        case 1:
            target = position_ + offset;
            break;
        case 2:
            target = size + offset;
            break;
        default:
            return -1;
    }
    // A position outside the entry would read another entry's bytes.
    if (target < 0) target = 0;
    if (target > size) target = size;
    position_ = target;
    return 0;
}

PAKSystem::~PAKSystem() {
    // Deleting an archive also closes its descriptor.
    for (auto& it : archives_) delete it.second;
}

// With base "/game", both "/game/gfx/ui/a.png" and "/game/gfx" give "/game/gfx.pak". An unset base
// folder gives an empty text.
nString PAKSystem::GetArchivePath(int scheme, const nString& native) const {
    nString result;
    const nString& base = GetBaseFolder(scheme);
    size_t base_len = (size_t)base.Length();
    const char* text = native.Get();
    size_t len = (size_t)native.Length();
    if (base_len == 0 || len <= base_len + 1 || strncmp(text, base.Get(), base_len) != 0) return result;
    // The prefix must end at a folder boundary, otherwise "/games/x" would count as lying below
    // "/game".
    if (text[base_len] != '/' && base.Get()[base_len - 1] != '/') return result;
    size_t start = text[base_len] == '/' ? base_len + 1 : base_len;
    const char* slash = strchr(text + start, '/');
    std::string archive = slash ? std::string(text, (size_t)(slash - text)) : std::string(text, len);
    archive += ".pak";
    result.Set(archive.c_str());
    return result;
}

static bool EndsWith(const char* text, size_t len, const char* suffix) {
    size_t n = strlen(suffix);
    return len >= n && memcmp(text + len - n, suffix, n) == 0;
}

// The caller must hold mutex_, as this reads and changes both tables. Either output pointer may be
// null, and neither is written when null is returned.
PakArchive* PAKSystem::FindArchive(int scheme, const nString& native, std::string* entry_key, nString* archive_folder) {
    // A path ending in ".pak" is left to the loose files, so an archive file is not looked up
    // inside another archive.
    if (EndsWith(native.Get(), (size_t)native.Length(), ".pak")) return nullptr;
    nString archive_path = GetArchivePath(scheme, native);
    if (archive_path.Length() == 0) return nullptr;

    PakArchive* archive = nullptr;
    auto it = archives_.find(archive_path.Get());
    // An archive already read is used without looking at the disk again; later changes to its file
    // go unnoticed.
    if (it != archives_.end()) {
        archive = it->second;
    } else {
        // A refused or absent archive is not read again on every lookup, only once it changed.
        Refusal now = ObserveArchiveFile(archive_path.Get());
        auto refused = refused_.find(archive_path.Get());
        if (refused != refused_.end() && refused->second.exists == now.exists && refused->second.size == now.size &&
            refused->second.mtime_ns == now.mtime_ns)
            return nullptr;
        if (!now.exists) {
            refused_[archive_path.Get()] = now;
            return nullptr;
        }
        open_attempts_++;
        // Non-blocking: a FIFO named like an archive must not stall the lookup.
        int fd = open(archive_path.Get(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
        struct stat st;
        // Checks the opened descriptor rather than the path, so the answer holds for the very file
        // that is read next. A folder named like an archive can be opened read-only and is turned
        // away here.
        if (fd >= 0 && (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode))) {
            close(fd);
            fd = -1;
        }
        if (fd < 0) {
            refused_[archive_path.Get()] = now;
            return nullptr;
        }
        PakFdSource source(fd);
        archive = ReadPAK(&source, archive_path.Get());
        if (!archive) {
            close(fd);
            // The state stored was observed before the open. If the file changed while it was
            // being read, the next lookup sees a difference and tries again.
            refused_[archive_path.Get()] = now;
            return nullptr;
        }
        // Hands the descriptor over to the archive; up to this point each failure path had to
        // close it here.
        archive->fd = fd;
        refused_.erase(archive_path.Get());
        archives_.emplace(archive_path.Get(), archive);
    }

    size_t folder_len = (size_t)archive_path.Length() - 4;  // without ".pak"
    if (archive_folder) {
        std::string folder(archive_path.Get(), folder_len);
        archive_folder->Set(folder.c_str());
    }
    if (entry_key) {
        const char* text = native.Get();
        size_t len = (size_t)native.Length();
        // For "/game/gfx/UI/a.png" folder_len is 9, the length of "/game/gfx", and the key becomes
        // "ui/a.png".
        if (len > folder_len + 1 && text[folder_len] == '/') {
            *entry_key = PakLowerName(text + folder_len + 1, len - folder_len - 1);
        } else {
            entry_key->clear();  // the archive's folder itself names no entry
        }
    }
    return archive;
}

int PAKSystem::ArchiveFileExists(int scheme, const nString& native) {
    std::lock_guard<std::mutex> lock(mutex_);
    std::string key;
    PakArchive* archive = FindArchive(scheme, native, &key, nullptr);
    return archive && !key.empty() && archive->Find(key.c_str()) ? 1 : 0;
}

// Leaves info untouched when it returns 0; otherwise it sets just the size and the modification
// time.
int PAKSystem::ArchiveGetFileInfo(int scheme, const nString& native, vq_file_info_t* info) {
    std::lock_guard<std::mutex> lock(mutex_);
    std::string key;
    PakArchive* archive = FindArchive(scheme, native, &key, nullptr);
    const PakEntry* entry = archive && !key.empty() ? archive->Find(key.c_str()) : nullptr;
    if (!entry) return 0;
    info->size = entry->size;
    info->modification_time = entry->time;
    return 1;
}

File* PAKSystem::ArchiveOpenFile(int scheme, const nString& native) {
    std::lock_guard<std::mutex> lock(mutex_);
    std::string key;
    PakArchive* archive = FindArchive(scheme, native, &key, nullptr);
    const PakEntry* entry = archive && !key.empty() ? archive->Find(key.c_str()) : nullptr;
    if (!entry) return nullptr;
    // The lock covers the lookup only. The new file keeps its own position and reads with pread,
    // so readers of one archive don't disturb each other.
    return new PAKFile(archive, *entry, scheme);
}

void PAKSystem::ArchiveFindFiles(int scheme, const char* virtual_dir, const nString& native_dir,
                                 const Patterns& patterns, int recursive, FoundPaths* result) {
    std::lock_guard<std::mutex> lock(mutex_);
    nString folder;
    // A native directory that is the archive's folder itself still finds its archive.
    nString probe(native_dir);
    probe.Append("/");
    PakArchive* archive = FindArchive(scheme, probe, nullptr, &folder);
    if (!archive) return;
    size_t folder_len = (size_t)folder.Length();
    std::string prefix;
    // For "/game/gfx/UI" the prefix is "ui". For the archive's top folder it stays empty, and
    // every entry counts as below it.
    if ((size_t)native_dir.Length() > folder_len + 1) {
        prefix = PakLowerName(native_dir.Get() + folder_len + 1, (size_t)native_dir.Length() - folder_len - 1);
    }
    std::string vdir = virtual_dir ? virtual_dir : "";
    if (!vdir.empty() && vdir.back() != '/') vdir += '/';
    for (const auto& it : archive->index) {
        const std::string& key = it.first;
        if (key.compare(0, prefix.size(), prefix) != 0) continue;
        size_t skip = prefix.size();
        if (!prefix.empty()) {
            if (key.size() <= skip || key[skip] != '/') continue;  // a sibling such as "gfx2/"
            ++skip;
        }
        // Matching uses the lower-cased key, but the listing returns the stored spelling. With
        // prefix "ui", skip is 3 and "UI/Icons/a.png" leaves "Icons/a.png"; a recursive listing
        // tests "a.png" against the patterns and reports "Icons/a.png" after the virtual folder.
        const char* stored = it.second.name.Get();
        const char* below = stored + skip;
        const char* last_slash = strrchr(below, '/');
        const char* examined = below;
        if (last_slash) {
            if (!recursive) continue;
            examined = last_slash + 1;
        }
        if (!MatchesAnyWildcard(examined, patterns)) continue;
        std::string found = vdir + below;
        AddUniqueFoundPath(result, found.c_str());
    }
}

// A failed stat counts as absent. The time is kept in nanoseconds, 2 s and 5 ns giving 2000000005,
// so a file replaced within the same second can still be told apart.
PAKSystem::Refusal PAKSystem::ObserveArchiveFile(const char* path) {
    Refusal r;
    struct stat st;
    if (stat(path, &st) != 0) return r;
    r.exists = true;
    r.size = (int64_t)st.st_size;
    r.mtime_ns = (int64_t)st.st_mtim.tv_sec * 1000000000 + st.st_mtim.tv_nsec;
    return r;
}

int PAKSystem::ArchiveOpenAttempts() {
    std::lock_guard<std::mutex> lock(mutex_);
    return open_attempts_;
}

int PAKSystem::OpenArchiveCount() {
    std::lock_guard<std::mutex> lock(mutex_);
    int n = 0;
    for (auto& it : archives_) n += it.second->fd >= 0 ? 1 : 0;
    return n;
}

void AddUniqueFoundPath(FoundPaths* result, const char* text) {
    // insert reports true only for a text not seen before, so items keeps the order of first
    // arrival without repeats.
    if (result->seen.insert(text).second) result->items.emplace_back(text);
}

// Only '*' is special; other characters must match exactly, including case. Matching "a*bc"
// against "abbc", the star first takes nothing, 'c' then fails on the second 'b', the star takes
// one 'b' and the rest fits.
bool WildcardMatch(const char* pattern, const char* name) {
    // Iterative match with backtracking to the last '*'.
    const char* star = nullptr;
    const char* resume = nullptr;
    while (*name) {
        if (*pattern == '*') {
            star = pattern++;
            resume = name;
        } else if (*pattern && *pattern == *name) {
            ++pattern;
            ++name;
        } else if (star) {
            pattern = star + 1;
            // Lets the last star swallow one more character and retries the pattern after it.
            // Earlier stars need no retry, because what they matched was already the shortest fit.
            name = ++resume;
        } else {
            return false;
        }
    }
    while (*pattern == '*') ++pattern;
    return *pattern == '\0';
}

// An empty pattern list, or one holding only empty patterns, matches nothing.
bool MatchesAnyWildcard(const char* name, const Patterns& patterns) {
    size_t name_len = strlen(name);
    for (const std::string& p : patterns) {
        if (p.empty()) continue;
        // "*.*" accepts names without a dot too, which WildcardMatch would refuse.
        if (p == "*" || p == "*.*") return true;
        // A pattern such as "*.tga" is settled by comparing the last four bytes of the name with
        // ".tga".
        if (p.size() >= 2 && p[0] == '*' && p[1] == '.') {
            size_t n = p.size() - 1;
            if (name_len >= n && memcmp(name + name_len - n, p.c_str() + 1, n) == 0) return true;
            continue;
        }
        if (WildcardMatch(p.c_str(), name)) return true;
    }
    return false;
}

}  // namespace VQFileSystem
