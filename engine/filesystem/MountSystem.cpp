/*
 * Holds files opened for writing as MemoryFile objects and leaves storage to an inner System.
 * While mounted, a write or append open adds a record with the whole file, and a read open goes to
 * the inner system, so it sees stored data and not the records. Closing a record's handle only
 * marks it closed. Unmount writes the records to temporary files, renames them into place and
 * drops them; a file whose handle is still open moves to detached_ until it is closed. The lists
 * and read_count_ have no lock of their own, so calls that use them must not overlap.
 */
#include "filesystem/MountSystem.h"

#include <string.h>

#include "core/Log.h"

namespace VQFileSystem {

namespace {

nString WithSuffix(const nString& path, const char* suffix) {
    nString s(path);
    s.Append(suffix);
    return s;
}

}  // namespace

// Frees the files without writing them, so Unmount has to run first for changes to reach storage.
// A file is in only one of the two lists, so none is freed twice.
MountSystem::~MountSystem() {
    for (Record& r : records_) delete r.file;
    for (MemoryFile* f : detached_) delete f;
}

int MountSystem::Mount(int mode) {
    bool now = mode == 0 && !mounted_.load(std::memory_order_acquire);
    mounted_.store(now, std::memory_order_release);
    return now ? 1 : 0;
}

// The result points into records_, so it is valid only until a record is added or erased.
MountSystem::Record* MountSystem::FindRecord(File* file) {
    for (Record& r : records_) {
        if (r.file == file) return &r;
    }
    return nullptr;
}

File* MountSystem::OpenForReading(int scheme, const nString& native) {
    vq_file_info_t info;
    memset(&info, 0, sizeof(info));
    File* file = nullptr;
    // An empty file counts as missing here, so the backup is opened in its place.
    if (inner_->GetFileInfo(scheme, native, &info) && info.size != 0) {
        file = inner_->OpenFile(scheme, native, MODE_READ, 0);
    } else {
        file = inner_->OpenFile(scheme, WithSuffix(native, ".backup"), MODE_READ, 0);
    }
    // Counts open handles of the inner system; CloseFile, or the append path in OpenFile, takes
    // each one off again.
    if (file) ++read_count_;
    return file;
}

MemoryFile* MountSystem::MakeMemoryFile(int scheme, const nString& native, File* source, int mode) {
    MemoryFile* f = new MemoryFile();
    // Set before Reserve, which uses it both to place the block and to round its size.
    f->alignment = inner_->GetWriteAlignment(scheme, native, source, mode);
    f->scheme = scheme;
    f->read_only = mode == MODE_READ ? 1 : 0;
    int64_t source_size = source ? source->size : 0;
    // Asks for at least one byte, so that data is not null even for an empty file. With alignment
    // 0 that gives a block of 1024 bytes.
    if (!f->Reserve(source_size > 0 ? source_size : 1)) {
        delete f;
        return nullptr;
    }
    if (source_size > 0) {
        // A short read fails the open, so a partly loaded file cannot later replace the complete
        // stored one. The older record for this path has not been touched yet.
        if (source->Read(f->data, source_size) != source_size) {
            delete f;
            return nullptr;
        }
        f->size = source_size;
    }
    f->position = mode == MODE_APPEND ? f->size : 0;

    // One record per path: a file made again for the same path replaces the older one.
    for (size_t i = 0; i < records_.size(); ++i) {
        if (strcmp(records_[i].path.Get(), native.Get()) != 0) continue;
        if (records_[i].open) {
            // The older handle stays usable, but its file has left records_ and so is no longer
            // written at unmount.
            detached_.push_back(records_[i].file);
        } else {
            delete records_[i].file;
        }
        records_.erase(records_.begin() + (long)i);
        break;
    }
    records_.push_back(Record{f, native, true, true});
    return f;
}

File* MountSystem::OpenFile(int scheme, const nString& native, int mode, int hint) {
    if (!IsMounted()) return nullptr;
    if (mode == MODE_READ) return OpenForReading(scheme, native);
    if (mode == MODE_WRITE) return MakeMemoryFile(scheme, native, nullptr, mode);
    if (mode == MODE_APPEND) {
        // The stored file is copied whole into memory, so its handle is closed at once, also when
        // MakeMemoryFile failed. With neither a file nor a backup, source is null and the new file
        // starts empty.
        File* source = OpenForReading(scheme, native);
        MemoryFile* f = MakeMemoryFile(scheme, native, source, mode);
        if (source) {
            inner_->CloseFile(source);
            --read_count_;
        }
        return f;
    }
    return nullptr;
}

// Looks in the records, then in detached_, and takes any other pointer for a read handle of the
// inner system. The result is the mount state, so a close after unmount returns 0 although the
// file was released.
int MountSystem::CloseFile(File* file) {
    if (!file) return 0;
    if (Record* r = FindRecord(file)) {
        r->open = false;
        return IsMounted();
    }
    for (size_t i = 0; i < detached_.size(); ++i) {
        if (detached_[i] == file) {
            delete detached_[i];
            detached_.erase(detached_.begin() + (long)i);
            return IsMounted();
        }
    }
    // A file opened for reading belongs to the inner system.
    inner_->CloseFile(file);
    if (read_count_ > 0) --read_count_;
    return IsMounted();
}

int MountSystem::CreateDirectories(int scheme, const nString& native) {
    return IsMounted() ? inner_->CreateDirectories(scheme, native) : 0;
}

int MountSystem::CreateBaseDirectory(int scheme) { return IsMounted() ? inner_->CreateBaseDirectory(scheme) : 0; }

int MountSystem::RemoveDirectory(int scheme, const nString& native, int recursive) {
    return IsMounted() ? inner_->RemoveDirectory(scheme, native, recursive) : 0;
}

int MountSystem::RemoveFile(int scheme, const nString& native) {
    if (!IsMounted()) return 0;
    // The backup has to go too, or FileExists and reads would still find the removed file through
    // it. Only the result for the file itself is returned.
    inner_->RemoveFile(scheme, WithSuffix(native, ".backup"));
    inner_->RemoveFile(scheme, WithSuffix(native, ".tmp"));
    return inner_->RemoveFile(scheme, native);
}

int MountSystem::FileExists(int scheme, const nString& native) {
    if (!IsMounted()) return 0;
    return inner_->FileExists(scheme, native) || inner_->FileExists(scheme, WithSuffix(native, ".backup")) ? 1 : 0;
}

void MountSystem::FindFiles(int scheme, const char* virtual_dir, const nString& native_dir, const Patterns& patterns,
                            int recursive, FoundPaths* result) {
    if (IsMounted()) inner_->FindFiles(scheme, virtual_dir, native_dir, patterns, recursive, result);
}

int MountSystem::GetFileInfo(int scheme, const nString& native, vq_file_info_t* info) {
    if (!IsMounted()) return 0;
    if (inner_->GetFileInfo(scheme, native, info)) return 1;
    return inner_->GetFileInfo(scheme, WithSuffix(native, ".backup"), info);
}

// Writes every temporary file before CommitFiles renames the first one. A record that fails has
// modified cleared, so the commit skips it and its stored file and backup stay as they were.
void MountSystem::WriteBackFiles() {
    for (Record& r : records_) {
        if (!r.modified) continue;
        nString tmp = WithSuffix(r.path, ".tmp");
        File* out = inner_->OpenFile(r.file->scheme, tmp, MODE_WRITE, 1);
        if (!out) {
            VQ_Log(2, "File System: failed to open file '%s' for writing at unmount.", tmp.Get());
            r.modified = false;
            continue;
        }
        int64_t want = r.file->size;
        int64_t written = want > 0 ? out->Write(r.file->data, want) : 0;
        // The inner system flushes, syncs and checks the file as it closes it.
        int closed = inner_->CloseFile(out);
        if (written != want || !closed) {
            VQ_Log(2, "File System: failed to write file '%s' at unmount.", tmp.Get());
            r.modified = false;
        }
    }
}

void MountSystem::CommitFiles() {
    for (Record& r : records_) {
        if (!r.modified) continue;
        int scheme = r.file->scheme;
        nString backup = WithSuffix(r.path, ".backup");
        nString tmp = WithSuffix(r.path, ".tmp");
        vq_file_info_t info;
        memset(&info, 0, sizeof(info));
        // An empty file is not worth keeping and must not push out a good backup: with a stored
        // file of 0 bytes and a backup of 300, the backup stays and the temporary file replaces
        // the empty one.
        if (inner_->GetFileInfo(scheme, r.path, &info) && info.size != 0) {
            if (!inner_->RenameFile(scheme, r.path, backup)) {
                VQ_Log(2, "File System: failed to rename file '%s' to '%s' at unmount.", r.path.Get(), backup.Get());
            }
        }
        // Between the two renames no file exists under the path itself; reads are then served by
        // the backup just made.
        if (!inner_->RenameFile(scheme, tmp, r.path)) {
            VQ_Log(2, "File System: failed to rename file '%s' to '%s' at unmount.", tmp.Get(), r.path.Get());
        }
    }
}

void MountSystem::Flush() {
    WriteBackFiles();
    CommitFiles();
    for (Record& r : records_) {
        if (r.open) {
            // Its contents so far were handled above. Whatever is written through the handle from
            // now on stays in memory and is freed at its close.
            detached_.push_back(r.file);  // a handle still holds it
        } else {
            delete r.file;
        }
    }
    records_.clear();
    mounted_.store(false, std::memory_order_release);
}

void MountSystem::Unmount() {
    // A second call does nothing, because Flush clears mounted_ at its end.
    if (IsMounted()) Flush();
}

}  // namespace VQFileSystem
