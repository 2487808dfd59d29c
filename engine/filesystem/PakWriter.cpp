/*
 * Builds a PAK archive in one forward pass over a temporary file. Opening reserves a zeroed
 * header; each add checks the entry, pads to its aligned start, writes the data and records an
 * index entry in memory; finishing appends the index, fills in the header and renames the file
 * into place. The writer's offset mirrors the descriptor's write position, so a write that fails
 * part-way sets a flag that makes later adds return 0 and finishing discard the file. Finishing
 * and aborting both free the writer, so call exactly one of them.
 */
#include "filesystem/PakWriter.h"

#include <errno.h>
#include <fcntl.h>
#include <stdio.h>
#include <string.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>
#include <unordered_set>
#include <vector>

#include "core/Log.h"
#include "filesystem/PakArchive.h"
#include "filesystem/StaleTemps.h"

struct PakWriter {
    std::string path;
    std::string temp_path;
    int fd = -1;
    uint64_t offset = VQ_PAK_HEADER_SIZE;  // where the next entry's data goes
    std::vector<PakEntry> entries;
    // Lower-cased names of the recorded entries, so "A.txt" and "a.txt" collide.
    std::unordered_set<std::string> keys;
    // Never cleared once set: after a failed write the file's real position may no longer match
    // offset.
    bool failed = false;
};

namespace {

const uint64_t kMaxOffset = 0x80000000ull;    // offsets are below 2^31
const uint64_t kMaxFileSize = 0xFFFFFFFFull;  // the total-size field is 32 bits

// write may take fewer bytes than asked, hence the loop. On false, part of the data may already be
// in the file.
bool WriteAll(int fd, const void* data, size_t size) {
    const char* p = (const char*)data;
    while (size > 0) {
        ssize_t n = write(fd, p, size);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        p += n;
        size -= (size_t)n;
    }
    return true;
}

// Low byte first whatever the host's byte order: 0x12345678 is stored as 78 56 34 12.
void PutU32(unsigned char* p, uint32_t v) {
    p[0] = (unsigned char)v;
    p[1] = (unsigned char)(v >> 8);
    p[2] = (unsigned char)(v >> 16);
    p[3] = (unsigned char)(v >> 24);
}

// Entry data starts on a 16-byte boundary, large entries on a page boundary, so reads of
// an entry touch no more pages than reads of a plain file.
uint64_t AlignedStart(uint64_t offset, uint64_t size) {
    uint64_t align = size >= 65536 ? 4096 : 16;
    // Rounds up: from offset 100 a small entry starts at 115 / 16 * 16 = 112 and a 65536-byte one
    // at 4195 / 4096 * 4096 = 4096. An aligned offset stays as it is.
    return (offset + align - 1) / align * align;
}

bool PadTo(PakWriter* w, uint64_t start) {
    static const char zeros[4096] = {0};
    while (w->offset < start) {
        uint64_t n = start - w->offset;
        if (n > sizeof(zeros)) n = sizeof(zeros);
        if (!WriteAll(w->fd, zeros, (size_t)n)) return false;
        w->offset += n;
    }
    return true;
}

// Runs before anything is written, so a refused entry leaves the writer usable. The size is tested
// alone first, so a huge value cannot wrap the sum; at offset 0x7FFFFFF0, 15 bytes still fit and
// 16 do not.
bool CheckEntry(PakWriter* w, const char* name, uint64_t size) {
    size_t len = name ? strlen(name) : 0;
    if (len > VQ_PAK_MAX_NAME) {
        VQ_Log(2, "PakWriter: file name '%s' is longer than %d bytes.", name, VQ_PAK_MAX_NAME);
        return false;
    }
    if (!PakIsValidEntryName(name, len)) {
        VQ_Log(2, "PakWriter: file name '%s' is invalid.", name ? name : "(null)");
        return false;
    }
    if (w->keys.count(PakLowerName(name, len))) {
        VQ_Log(2, "PakWriter: file name '%s' is already in the archive.", name);
        return false;
    }
    // The index follows the data and its offset must stay below 2^31 too.
    if (size >= kMaxOffset || AlignedStart(w->offset, size) + size >= kMaxOffset) {
        VQ_Log(2, "PakWriter: file '%s' does not fit below the archive's 2 GiB offset limit.", name);
        return false;
    }
    return true;
}

// Call only after the data is written: offset still marks the entry's start here and moves past it
// at the end. The casts to 32 bits lose nothing because CheckEntry keeps both values below 2^31.
void Record(PakWriter* w, const char* name, uint64_t size, uint32_t time, uint32_t value) {
    PakEntry e;
    e.name.Set(name);
    e.offset = (uint32_t)w->offset;
    e.size = (uint32_t)size;
    e.time = time;
    e.value = value;
    w->entries.push_back(e);
    w->keys.insert(PakLowerName(name, strlen(name)));
    w->offset += size;
}

}  // namespace

PakWriter* PakWriter_Open(const char* host_path) {
    if (!host_path || !host_path[0]) return nullptr;
    PakWriter* w = new PakWriter();
    w->path = host_path;
    // Also clears the temporary files that killed writes of this archive left.
    w->fd = VQFileSystem::CreateWriterTemp(w->path, &w->temp_path);
    if (w->fd < 0) {
        VQ_Log(2, "PakWriter: failed to create a temporary file for '%s' (%s).", w->path.c_str(), strerror(errno));
        delete w;
        return nullptr;
    }
    fchmod(w->fd, 0644);  // an archive is data to ship, not a private file
    unsigned char header[VQ_PAK_HEADER_SIZE] = {0};
    // A failure here still returns a writer, whose adds and finish then return 0.
    if (!WriteAll(w->fd, header, sizeof(header))) w->failed = true;
    return w;
}

int PakWriter_AddData(PakWriter* w, const char* name, const void* data, uint64_t size, uint32_t time, uint32_t value) {
    if (!w || w->failed) return 0;
    if (!CheckEntry(w, name, size)) return 0;
    // Null data is accepted only with size 0. With a larger size it counts as a failed write,
    // since padding may already have gone out.
    if (!PadTo(w, AlignedStart(w->offset, size)) || (size > 0 && (!data || !WriteAll(w->fd, data, (size_t)size)))) {
        VQ_Log(2, "PakWriter: failed to write '%s'.", name);
        w->failed = true;
        return 0;
    }
    Record(w, name, size, time, value);
    return 1;
}

int PakWriter_AddFile(PakWriter* w, const char* name, const char* host_file, uint32_t value) {
    if (!w || w->failed || !host_file) return 0;
    int in = open(host_file, O_RDONLY | O_CLOEXEC | O_NONBLOCK);  // a FIFO must not stall the writer
    struct stat st;
    // Checks the open descriptor, not the path, so the file tested is the one read. A refusal here
    // does not spoil the archive.
    if (in < 0 || fstat(in, &st) != 0 || !S_ISREG(st.st_mode)) {
        VQ_Log(2, "PakWriter: failed to read '%s'.", host_file);
        if (in >= 0) close(in);
        return 0;
    }
    uint64_t size = (uint64_t)st.st_size;
    if (!CheckEntry(w, name, size)) {
        close(in);
        return 0;
    }
    if (!PadTo(w, AlignedStart(w->offset, size))) {
        close(in);
        w->failed = true;
        return 0;
    }
    std::vector<char> buffer(1 << 20);
    uint64_t copied = 0;
    // Must deliver exactly the size that alignment and limits were worked out from. A file that
    // shrank makes read return 0 early, which leaves copied short and fails the archive.
    while (copied < size) {
        ssize_t n = read(in, buffer.data(), buffer.size());
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break;
        uint64_t take = (uint64_t)n;
        if (copied + take > size) take = size - copied;  // the file grew while read
        if (!WriteAll(w->fd, buffer.data(), (size_t)take)) break;
        copied += take;
    }
    close(in);
    if (copied != size) {
        VQ_Log(2, "PakWriter: failed to copy '%s' into the archive.", host_file);
        w->failed = true;
        return 0;
    }
    Record(w, name, size, (uint32_t)st.st_mtime, value);
    return 1;
}

int PakWriter_Finish(PakWriter* w) {
    if (!w) return 0;
    // ok gates only the file operations, so a failed writer still reaches the cleanup below.
    bool ok = !w->failed;
    uint64_t index_offset = w->offset;
    std::vector<unsigned char> index;
    unsigned char word[4];
    PutU32(word, (uint32_t)w->entries.size());
    index.insert(index.end(), word, word + 4);
    for (const PakEntry& e : w->entries) {
        // The name goes in with its terminating zero, so the record for "a.txt" takes 5 + 1 + 16 =
        // 22 bytes.
        index.insert(index.end(), e.name.Get(), e.name.Get() + e.name.Length() + 1);
        unsigned char words[16];
        PutU32(words, e.offset);
        PutU32(words + 4, e.size);
        PutU32(words + 8, e.time);
        PutU32(words + 12, e.value);
        index.insert(index.end(), words, words + 16);
    }
    uint64_t total = index_offset + index.size();
    if (ok && (index_offset >= kMaxOffset || total > kMaxFileSize)) {
        VQ_Log(2, "PakWriter: archive '%s' would pass the 2 GiB offset limit.", w->path.c_str());
        ok = false;
    }
    if (ok) ok = WriteAll(w->fd, index.data(), index.size());
    if (ok) {
        unsigned char header[VQ_PAK_HEADER_SIZE];
        memcpy(header, kPakMagic, VQ_PAK_MAGIC_SIZE);
        PutU32(header + 8, (uint32_t)index_offset);
        PutU32(header + 12, (uint32_t)total);
        // pwrite goes back to the start without moving the file position. Until this point the
        // header on disk is all zeros.
        ok = pwrite(w->fd, header, sizeof(header), 0) == (ssize_t)sizeof(header);
    }
    // Synced before the rename, or a crash could leave the target name on contents that never
    // reached the disk.
    if (ok) ok = fsync(w->fd) == 0;
    // Renamed while still open: the lock keeps other writers' sweeps off it until then.
    if (ok) ok = rename(w->temp_path.c_str(), w->path.c_str()) == 0;
    if (!ok) {
        VQ_Log(2, "PakWriter: failed to write archive '%s'.", w->path.c_str());
        // An older archive at the target path is still whole, as only a successful rename replaces
        // it.
        unlink(w->temp_path.c_str());
    }
    close(w->fd);
    delete w;
    return ok ? 1 : 0;
}

void PakWriter_Abort(PakWriter* w) {
    if (!w) return;
    // Unlinked before closing, so the lock is held until the name is gone.
    unlink(w->temp_path.c_str());
    if (w->fd >= 0) close(w->fd);
    delete w;
}
