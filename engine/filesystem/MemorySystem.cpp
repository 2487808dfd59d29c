/*
 * Keeps whole files in heap blocks and hands them out by path. MemoryFile is a growing byte block
 * with a position that stays between 0 and size; MemorySystem maps each native path to one such
 * file and a flag saying whether it is open. Closing a file only clears the flag, so the contents
 * are there for the next open. A file removed while open moves to orphans_, which then owns it
 * until its handle is closed. One mutex covers the map and the orphans, but not reads and writes
 * through a handle.
 */
#include "filesystem/MemorySystem.h"

#include <stdlib.h>
#include <string.h>

#include "core/Log.h"

namespace VQFileSystem {

MemoryFile::~MemoryFile() { free(data); }

// Copies what is left when count asks for more: at position 90 of 100 bytes, a count of 20 gives
// 10. At the end of the file the result is 0.
int64_t MemoryFile::Read(void* buffer, int64_t count) {
    if (!buffer || count <= 0 || position >= size) return 0;
    int64_t n = size - position;
    if (count < n) n = count;
    memcpy(buffer, data + position, (size_t)n);
    position += n;
    return n;
}

int MemoryFile::Seek(int32_t offset, int origin) {
    int64_t target;
    switch (origin) {
        case 0:
            target = offset;
            break;
        case 1:
            target = position + offset;
            break;
        case 2:
            target = size + offset;
            break;
        default:
            return 0;
    }
    // Clamping keeps Write from starting past the end, which would leave a gap of uninitialised
    // bytes. With size 100, origin 2 and offset 5 the position becomes 100.
    if (target < 0) target = 0;
    if (target > size) target = size;
    position = target;
    return 0;
}

int MemoryFile::Reserve(int64_t needed) {
    if (needed <= capacity) return 1;
    int64_t unit = alignment > 0 ? alignment : 1024;
    // Rounds up to whole units: 1500 bytes with a unit of 1024 give 2523 / 1024 = 2 units, so
    // 2048.
    int64_t rounded = (needed + unit - 1) / unit * unit;
    size_t align = alignment > 0 ? (size_t)alignment : 8;
    void* block = nullptr;
    // posix_memalign wants a power of two that is a multiple of the pointer size; another
    // alignment fails here. The old block is still in place then, so a failed Reserve loses
    // nothing.
    if (posix_memalign(&block, align, (size_t)rounded) != 0 || !block) return 0;
    if (data && size > 0) memcpy(block, data, (size_t)size);
    free(data);
    data = (unsigned char*)block;
    capacity = rounded;
    return 1;
}

int64_t MemoryFile::Write(const void* buffer, int64_t count) {
    if (!buffer || count <= 0) return 0;
    if (!Reserve(position + count)) return 0;
    memcpy(data + position, buffer, (size_t)count);
    position += count;
    // Overwriting inside the file does not change its size: 20 bytes written at position 10 of 100
    // leave it at 100.
    if (position > size) size = position;
    return count;
}

MemorySystem::~MemorySystem() {
    for (auto& it : files_) delete it.second.file;
    for (MemoryFile* f : orphans_) delete f;
}

File* MemorySystem::OpenFile(int scheme, const nString& native, int mode, int hint) {
    std::lock_guard<std::mutex> lock(mutex_);
    // The path alone is the key; scheme is only stored in the file.
    auto it = files_.find(native.Get());
    if (it != files_.end()) {
        Record& rec = it->second;
        if (rec.open) return nullptr;  // one open at a time
        MemoryFile* f = rec.file;
        f->scheme = scheme;
        if (mode == MODE_WRITE) {
            // Only the size is reset. The old block and its capacity stay and are used again by
            // the next writes.
            f->size = 0;
            f->position = 0;
            f->read_only = 0;
        } else if (mode == MODE_READ) {
            f->read_only = 1;
            f->position = 0;
        } else if (mode == MODE_APPEND) {
            f->read_only = 0;
            f->position = f->size;
        } else {
            return nullptr;
        }
        // Set only once the mode is known to be valid, so a refused open does not leave the record
        // locked.
        rec.open = true;
        return f;
    }
    if (mode == MODE_READ || (mode != MODE_WRITE && mode != MODE_APPEND)) return nullptr;
    MemoryFile* f = new MemoryFile();
    f->scheme = scheme;
    files_.emplace(native.Get(), Record{f, true});
    return f;
}

int MemorySystem::CloseFile(File* file) {
    std::lock_guard<std::mutex> lock(mutex_);
    // The map is keyed by path and a handle does not know its path, so the file is found by
    // comparing pointers.
    for (auto& it : files_) {
        if (it.second.file == file) {
            if (!it.second.open) return 0;
            it.second.open = false;
            return 1;
        }
    }
    for (size_t i = 0; i < orphans_.size(); ++i) {
        if (orphans_[i] == file) {
            delete orphans_[i];
            orphans_.erase(orphans_.begin() + (long)i);
            return 1;
        }
    }
    return 0;
}

int MemorySystem::RemoveFile(int scheme, const nString& native) {
    std::lock_guard<std::mutex> lock(mutex_);
    auto it = files_.find(native.Get());
    if (it == files_.end()) return 0;
    // An open handle keeps its file object until closed; only closed files are freed.
    if (it->second.open) {
        orphans_.push_back(it->second.file);
    } else {
        delete it->second.file;
    }
    // The path is free at once: a new file can be made under it while an old handle still uses the
    // orphan.
    files_.erase(it);
    return 1;
}

int MemorySystem::RenameFile(int scheme, const nString& from, const nString& to) {
    std::lock_guard<std::mutex> lock(mutex_);
    auto source = files_.find(from.Get());
    if (source == files_.end() || source->second.open) return 0;
    // Must come before the target lookup. With equal names the target would be the source itself,
    // and it would be deleted.
    if (strcmp(from.Get(), to.Get()) == 0) return 1;
    auto target = files_.find(to.Get());
    if (target != files_.end()) {
        if (target->second.open) return 0;
        delete target->second.file;
        files_.erase(target);
    }
    // Copied out first, because erasing the entry invalidates source. The file object itself does
    // not move.
    Record moved = source->second;
    files_.erase(source);
    files_[to.Get()] = moved;
    return 1;
}

int MemorySystem::FileExists(int scheme, const nString& native) {
    std::lock_guard<std::mutex> lock(mutex_);
    return files_.count(native.Get()) ? 1 : 0;
}

void MemorySystem::FindFiles(int scheme, const char* virtual_dir, const nString& native_dir, const Patterns& patterns,
                             int recursive, FoundPaths* result) {
    VQ_Popup(1, "File System: %s() is not implemented for files in '%s://' on %s.", "FindFiles", "mem", "MemorySystem");
}

int MemorySystem::GetFileInfo(int scheme, const nString& native, vq_file_info_t* info) {
    VQ_Popup(1, "File System: %s() is not implemented for files in '%s://' on %s.", "GetFileInfo", "mem",
             "MemorySystem");
    return 0;
}

}  // namespace VQFileSystem
