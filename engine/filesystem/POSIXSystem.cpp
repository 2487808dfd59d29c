#include "filesystem/POSIXSystem.h"

#include <dirent.h>
#include <errno.h>
#include <fcntl.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <string>
#include <vector>

#include "core/Log.h"
#include "filesystem/StaleTemps.h"
#include "filesystem/VirtualPath.h"

namespace VQFileSystem {

namespace {

// Makes a rename durable: the directory entry itself must reach storage.
void SyncParentFolder(const char* path) {
    const char* slash = strrchr(path, '/');
    std::string dir =
        slash ? (slash == path ? std::string("/") : std::string(path, (size_t)(slash - path))) : std::string(".");
    int fd = open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd >= 0) {
        fsync(fd);
        close(fd);
    }
}

// Copies the file at path, whole and synced, to "<path>.bak" through a temporary file renamed over
// the old .bak: at every moment the .bak is the old one or the new one. True when there was no
// file to keep.
bool KeepAsBackup(const char* path) {
    int in = open(path, O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
    if (in < 0) return errno == ENOENT;
    struct stat st;
    if (fstat(in, &st) != 0 || !S_ISREG(st.st_mode)) {
        close(in);
        return false;
    }
    std::string backup = std::string(path) + ".bak";
    std::string temp;
    int out = CreateWriterTemp(backup, &temp);
    if (out < 0) {
        close(in);
        return false;
    }
    bool ok = true;
    off_t left = st.st_size;
    while (ok && left > 0) {
        ssize_t n = copy_file_range(in, nullptr, out, nullptr, (size_t)left, 0);
        if (n > 0) {
            left -= n;
            continue;
        }
        if (n == 0) break;  // the file shrank meanwhile: what is there is copied
        if (errno != EXDEV && errno != ENOSYS && errno != EOPNOTSUPP && errno != EINVAL) {
            ok = false;
            break;
        }
        // Folders on file systems without copy_file_range: plain reads and writes.
        char buffer[65536];
        ssize_t got = read(in, buffer, sizeof(buffer));
        if (got <= 0) {
            ok = got == 0;
            break;
        }
        for (ssize_t done = 0; ok && done < got;) {
            ssize_t put = write(out, buffer + done, (size_t)(got - done));
            if (put <= 0) ok = false;
            done += put > 0 ? put : 0;
        }
        left -= got;
    }
    close(in);
    ok = ok && fsync(out) == 0 && rename(temp.c_str(), backup.c_str()) == 0;
    if (!ok) unlink(temp.c_str());
    close(out);
    return ok;
}

}  // namespace

bool IsHostPath(const nString& native) { return native.Get()[0] == '/'; }

POSIXFile::~POSIXFile() {
    if (temp_path.Length() > 0) unlink(temp_path.Get());  // removed while still locked as ours
    if (stream) fclose(stream);
}

int POSIXFile::Flush() { return stream ? fflush(stream) : -1; }

int64_t POSIXFile::Tell() {
    if (!stream) return 0;
    off_t pos = ftello(stream);
    return pos > 0 ? (int64_t)pos : 0;
}

int64_t POSIXFile::Read(void* buffer, int64_t count) {
    if (!stream || !buffer || count <= 0) return 0;
    return (int64_t)fread(buffer, 1, (size_t)count, stream);
}

int POSIXFile::Seek(int32_t offset, int origin) {
    if (!stream) return -1;
    return fseeko(stream, (off_t)offset, origin);
}

int64_t POSIXFile::Write(const void* buffer, int64_t count) {
    if (!stream || !buffer || count <= 0) return 0;
    size_t n = fwrite(buffer, 1, (size_t)count, stream);
    if ((int64_t)n != count) write_failed = true;
    // The end of what was written: a writer that seeks back to patch a field does not grow it.
    off_t end = ftello(stream);
    if (end > bytes_written) bytes_written = (int64_t)end;
    return (int64_t)n;
}

int POSIXFile::KeepReplaced() {
    if (temp_path.Length() == 0) return 0;
    keep_replaced = true;
    return 1;
}

int POSIXFile::Discard() {
    if (temp_path.Length() == 0) return 0;
    discarded = true;
    return 1;
}

bool POSIXSystem::UsesArchives(int scheme) { return scheme != PATH_LOGS && scheme != PATH_SAVE && scheme != PATH_USER; }

File* POSIXSystem::OpenFile(int scheme, const nString& native, int mode, int hint) {
    if (!IsHostPath(native)) return nullptr;
    if (mode == MODE_READ && UsesArchives(scheme)) {
        File* archived = ArchiveOpenFile(scheme, native);
        if (archived) return archived;
    }
    POSIXFile* file = nullptr;
    if (mode == MODE_WRITE) {
        std::string temp;
        int fd = CreateWriterTemp(native.Get(), &temp);
        if (fd < 0) return nullptr;
        FILE* stream = fdopen(fd, "wb");
        if (!stream) {
            unlink(temp.c_str());
            close(fd);
            return nullptr;
        }
        file = new POSIXFile();
        file->stream = stream;
        file->temp_path.Set(temp.c_str());
        file->final_path.Set(native.Get());
    } else if (mode == MODE_READ || mode == MODE_APPEND) {
        // Opened without blocking and checked to be a regular file: a FIFO, device or folder
        // under a file's name is absent, never a stall or a handle reading nothing.
        int flags = (mode == MODE_READ ? O_RDONLY : O_WRONLY | O_APPEND | O_CREAT) | O_CLOEXEC | O_NONBLOCK;
        int fd = open(native.Get(), flags, 0666);
        if (fd < 0) return nullptr;
        struct stat st;
        if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
            close(fd);
            return nullptr;
        }
        int fd_flags = fcntl(fd, F_GETFL);
        if (fd_flags != -1) fcntl(fd, F_SETFL, fd_flags & ~O_NONBLOCK);
        FILE* stream = fdopen(fd, mode == MODE_READ ? "rb" : "ab");
        if (!stream) {
            close(fd);
            return nullptr;
        }
        file = new POSIXFile();
        file->stream = stream;
        file->size = (int64_t)st.st_size;
    } else {
        return nullptr;
    }
    file->scheme = scheme;
    file->read_only = mode == MODE_READ ? 1 : 0;
    return file;
}

int POSIXSystem::CloseFile(File* file) {
    if (!file) return 0;
    if (file->flags & VQ_FILE_FLAG_ARCHIVE) {
        delete file;
        return 1;
    }
    POSIXFile* pf = static_cast<POSIXFile*>(file);
    if (pf->discarded) {
        delete pf;  // closes the stream and removes the temporary file
        return 1;
    }
    int result = 1;
    int error = 0;  // a failed save's reason, left in errno for the caller
    if (pf->temp_path.Length() > 0) {
        // Written whole, checked, synced, then renamed over the old file. The file stays open (and
        // so locked as a write in progress) until renamed.
        bool ok = !pf->write_failed && fflush(pf->stream) == 0 && !ferror(pf->stream);
        int fd = fileno(pf->stream);
        // The temporary file is made private; a file saved over keeps the mode it had.
        struct stat old;
        if (ok && stat(pf->final_path.Get(), &old) == 0 && S_ISREG(old.st_mode)) fchmod(fd, old.st_mode & 07777);
        struct stat st;
        ok = ok && fsync(fd) == 0 && fstat(fd, &st) == 0 && (int64_t)st.st_size == pf->bytes_written;
        if (ok && pf->keep_replaced && !KeepAsBackup(pf->final_path.Get())) {
            // The new file still replaces the old one: the older .bak stays whole beside it.
            VQ_Log(1, "File System: could not keep '%s' as '%s.bak' (%s).", pf->final_path.Get(), pf->final_path.Get(),
                   strerror(errno));
        }
        if (ok && rename(pf->temp_path.Get(), pf->final_path.Get()) == 0) {
            pf->temp_path.Set("");
            fclose(pf->stream);  // already flushed and synced: nothing is left to fail
            pf->stream = nullptr;
            SyncParentFolder(pf->final_path.Get());
        } else {
            error = errno;
            VQ_Log(2, "File System: failed to save file '%s' (%s).", pf->final_path.Get(), strerror(error));
            result = 0;  // the destructor removes the temporary file; the old file stays
        }
    } else if (pf->stream) {
        if (sync_on_close_ && !pf->read_only) {
            fflush(pf->stream);
            fsync(fileno(pf->stream));
        }
        fclose(pf->stream);
        pf->stream = nullptr;
    }
    delete pf;
    if (error) errno = error;
    return result;
}

int POSIXSystem::FileExists(int scheme, const nString& native) {
    if (!IsHostPath(native)) return 0;
    if (UsesArchives(scheme) && ArchiveFileExists(scheme, native)) return 1;
    struct stat st;
    return stat(native.Get(), &st) == 0 && S_ISREG(st.st_mode) ? 1 : 0;
}

int POSIXSystem::GetFileInfo(int scheme, const nString& native, vq_file_info_t* info) {
    if (!info || !IsHostPath(native)) return 0;
    if (UsesArchives(scheme) && ArchiveGetFileInfo(scheme, native, info)) return 1;
    struct stat st;
    if (stat(native.Get(), &st) != 0) return 0;
    info->size = (int64_t)st.st_size;
    info->change_time = (uint32_t)st.st_ctime;
    info->modification_time = (uint32_t)st.st_mtime;
    info->access_time = (uint32_t)st.st_atime;
    return 1;
}

int POSIXSystem::PathExists(const nString& native) {
    if (!IsHostPath(native)) return 0;
    struct stat st;
    return stat(native.Get(), &st) == 0 ? 1 : 0;
}

int POSIXSystem::RenameFile(int scheme, const nString& from, const nString& to) {
    if (!IsHostPath(from) || !IsHostPath(to)) return 0;
    return rename(from.Get(), to.Get()) == 0 ? 1 : 0;
}

int MakeDirectoryLevel(const char* path) {
    // The process umask is left alone: 0700 needs no widening.
    if (mkdir(path, 0700) == 0) return 1;
    if (errno == EEXIST) {
        struct stat st;
        return stat(path, &st) == 0 && S_ISDIR(st.st_mode) ? 1 : 0;
    }
    return 0;
}

int CreateHostFolder(const char* folder) {
    if (!folder || folder[0] == '\0') return 0;
    std::string path(folder);
    while (path.size() > 1 && path.back() == '/') path.pop_back();
    struct stat st;
    if (stat(path.c_str(), &st) == 0) return S_ISDIR(st.st_mode) ? 1 : 0;
    for (size_t i = 1; i <= path.size(); ++i) {
        if (i == path.size() || path[i] == '/') {
            std::string level = path.substr(0, i);
            if (!MakeDirectoryLevel(level.c_str())) return 0;
        }
    }
    return 1;
}

int CreateDirectoryLevels(int scheme, const nString& native, MakeDirectoryFunction make) {
    const nString& base = GetBaseFolder(scheme);
    size_t base_len = (size_t)base.Length();
    if (base_len == 0 || base.Get()[0] != '/' || strncmp(native.Get(), base.Get(), base_len) != 0) return 0;
    if (!CreateHostFolder(base.Get())) return 0;
    const char* rest = native.Get() + base_len;
    if (*rest == '/') ++rest;
    std::string path(base.Get());
    while (!path.empty() && path.back() == '/') path.pop_back();
    while (*rest) {
        const char* slash = strchr(rest, '/');
        size_t len = slash ? (size_t)(slash - rest) : strlen(rest);
        if (len > 0) {
            path += '/';
            path.append(rest, len);
            if (!make(path.c_str())) return 0;
        }
        rest += len;
        if (*rest == '/') ++rest;
    }
    return 1;
}

int LinuxPOSIXSystem::CreateDirectories(int scheme, const nString& native) {
    return CreateDirectoryLevels(scheme, native, MakeDirectoryLevel);
}

int LinuxPOSIXSystem::CreateBaseDirectory(int scheme) { return CreateHostFolder(GetBaseFolder(scheme).Get()); }

int LinuxPOSIXSystem::RemoveDirectory(int scheme, const nString& native, int recursive) {
    return IsHostPath(native) && rmdir(native.Get()) == 0 ? 1 : 0;
}

int LinuxPOSIXSystem::RemoveFile(int scheme, const nString& native) {
    return IsHostPath(native) && unlink(native.Get()) == 0 ? 1 : 0;
}

namespace {

// Deep enough for any real data tree; guards against runaway recursion.
const int kMaxListingDepth = 64;

void ListLooseFiles(const std::string& virtual_dir, const std::string& native_dir, const Patterns& patterns,
                    int recursive, int depth, FoundPaths* result) {
    DIR* dir = opendir(native_dir.c_str());
    if (!dir) return;
    std::vector<std::string> names;
    while (struct dirent* ent = readdir(dir)) {
        if (strcmp(ent->d_name, ".") == 0 || strcmp(ent->d_name, "..") == 0) continue;
        names.emplace_back(ent->d_name);
    }
    closedir(dir);
    std::sort(names.begin(), names.end());
    for (const std::string& name : names) {
        std::string native = native_dir + "/" + name;
        struct stat st;
        if (lstat(native.c_str(), &st) != 0) continue;
        if (S_ISLNK(st.st_mode) && stat(native.c_str(), &st) != 0) continue;
        if (S_ISREG(st.st_mode)) {
            // A write in progress (or cut short) is not a file yet.
            if (MatchesAnyWildcard(name.c_str(), patterns) && !IsWriterTempName(name.c_str(), nullptr)) {
                AddUniqueFoundPath(result, (virtual_dir + name).c_str());
            }
        } else if (S_ISDIR(st.st_mode) && recursive && depth < kMaxListingDepth) {
            // Linked folders are listed too, but the depth bound stops link cycles.
            ListLooseFiles(virtual_dir + name + "/", native, patterns, recursive, depth + 1, result);
        }
    }
}

}  // namespace

void LinuxPOSIXSystem::FindFiles(int scheme, const char* virtual_dir, const nString& native_dir,
                                 const Patterns& patterns, int recursive, FoundPaths* result) {
    if (!UsesArchives(scheme)) {
        VQ_Popup(1, "File System: %s() is not implemented for files in '%s://' on %s.", "FindFiles",
                 GetPathSchemeName(scheme), "Linux");
        return;
    }
    if (!IsHostPath(native_dir)) return;
    ArchiveFindFiles(scheme, virtual_dir, native_dir, patterns, recursive, result);
    std::string vdir = virtual_dir ? virtual_dir : "";
    if (!vdir.empty() && vdir.back() != '/') vdir += '/';
    ListLooseFiles(vdir, native_dir.Get(), patterns, recursive, 0, result);
}

}  // namespace VQFileSystem
