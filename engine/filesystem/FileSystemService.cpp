/*
 * Turns engine paths into calls on the System that serves their scheme. An operation typically
 * validates the path, reads its scheme, converts it to a native path and hands over to that
 * System; some operations look up a path without a prefix through the search paths. Opening wraps
 * a system's File in a vq_file_t handle, which reading, writing and seeking use until a closing
 * call frees it. Handles opened after early startup, log files aside, also enter a shared list
 * under the CORE_VARIABLE mutex, which the open-file count and summary read.
 */
#include "filesystem/FileSystemService.h"

#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include <algorithm>
#include <atomic>

#include "core/CoreServices.h"
#include "core/Log.h"
#include "core/Threading.h"
#include "core/nArray.h"
#include "filesystem/SearchPaths.h"
#include "filesystem/System.h"
#include "filesystem/VirtualPath.h"

using VQFileSystem::File;
using VQFileSystem::System;

namespace {

std::atomic<bool> g_early_startup_done{false};
nArray<vq_file_t*> g_open_files;  // guarded by CORE_VARIABLE
bool g_save_base_created = false;

// The engine's own log files stay out of the registry.
bool IsLogFile(const char* path) { return path && (strstr(path, "velqo-") || strstr(path, ".log")); }

// GetFileInfo and FindFiles accept just these schemes; a PATH_SAVE path, for example, is refused
// with a popup. PATH_NONE is included because such a path is resolved later through the search
// paths.
bool IsListableScheme(int scheme) {
    return scheme == PATH_RES || scheme == PATH_CACHE || scheme == PATH_DOCS || scheme == PATH_UGC ||
           scheme == PATH_NONE;
}

// "/data/maps/" becomes "/data/maps", while the root "/" keeps its only character. One slash is
// removed, not a run of them.
void StripFinalSlash(nString* native) {
    int n = native->Length();
    if (n > 1 && native->Get()[n - 1] == '/') {
        std::string trimmed(native->Get(), (size_t)n - 1);
        native->Set(trimmed.c_str());
    }
}

vq_string_list_t* EmptyList() { return VQFileSystem::MakeStringList(std::vector<std::string>()); }

bool IsWildcardCharacter(unsigned char c) {
    if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9')) return true;
    // strchr also finds the terminating zero of its string, so a zero byte has to be ruled out
    // separately. The semicolon is absent because FindFiles splits on it before checking
    // characters.
    return strchr(" ()-./@_*", c) != nullptr && c != '\0';
}

}  // namespace

namespace VQFileSystem {

// Until this is set, opened files are not entered in g_open_files and a bad open mode fails
// without a popup.
void SetEarlyStartupDone(bool done) { g_early_startup_done.store(done); }
bool IsEarlyStartupDone() { return g_early_startup_done.load(); }

int GetOpenFileCount() {
    EngineMutexScope lock(VQ_MUTEX_CORE_VARIABLE);
    return g_open_files.Count();
}

void PrintOpenFilesSummary() {
    EngineMutexScope lock(VQ_MUTEX_CORE_VARIABLE);
    VQ_Print("%d files left open..", g_open_files.Count());
    for (int i = 0; i < g_open_files.Count(); ++i) {
        VQ_Log(1, "File '%s' left open.", g_open_files[i]->path ? g_open_files[i]->path : "");
    }
}

// The caller owns the list, its items array and each string, all from the C allocator. No items
// gives a list with count 0 and a null array. A string that cannot be copied is skipped and not
// counted, so the result can be shorter than the input; null is returned only when the list itself
// cannot be allocated.
vq_string_list_t* MakeStringList(const std::vector<std::string>& items) {
    vq_string_list_t* list = (vq_string_list_t*)calloc(1, sizeof(vq_string_list_t));
    if (!list) return nullptr;
    if (items.empty()) return list;
    list->items = (char**)calloc(items.size(), sizeof(char*));
    if (!list->items) return list;
    for (const std::string& s : items) {
        char* copy = strdup(s.c_str());
        if (copy) list->items[list->count++] = copy;
    }
    return list;
}

}  // namespace VQFileSystem

int VQ_FileSystem_IsPathValid(const char* path) { return IsPathValid(path, 0, 0); }

// Only the first letter of mode counts, so "rb" opens like "r". On success the caller owns the
// handle and must end it with one of the closing calls or DiscardFile.
vq_file_t* VQ_FileSystem_OpenFile(const char* path, const char* mode) {
    if (!IsPathValid(path, 0, 0)) {
        ReportInvalidPath("OpenFile", path);
        return nullptr;
    }
    int open_mode;
    switch (mode ? mode[0] : '\0') {
        case 'r':
            open_mode = VQFileSystem::MODE_READ;
            break;
        case 'w':
            open_mode = VQFileSystem::MODE_WRITE;
            break;
        case 'a':
            open_mode = VQFileSystem::MODE_APPEND;
            break;
        default:
            if (VQFileSystem::IsEarlyStartupDone() && !IsLogFile(path)) {
                VQ_Popup(1, "File System OpenFile: mode is invalid, see OpenFile() for more info.");
            }
            return nullptr;
    }
    int scheme = GetPathScheme(path);
    nString native;
    if (scheme == PATH_NONE) {
        if (!VQFileSystem::FindInSearchPaths(path, &native, &scheme)) return nullptr;
    } else {
        native = ConvertPathToNativePath(scheme, path);
    }
    // res:// is read-only.
    if (scheme == PATH_RES && open_mode != VQFileSystem::MODE_READ) return nullptr;
    System* system = VQFileSystem::GetSystem(scheme);
    if (!system) return nullptr;
    File* file = system->OpenFile(scheme, native, open_mode, 0);
    if (!file) return nullptr;

    vq_file_t* handle = (vq_file_t*)calloc(1, sizeof(vq_file_t));
    char* path_copy = strdup(path);
    if (!handle || !path_copy) {
        free(handle);
        free(path_copy);
        VQFileSystem::System* owner = VQFileSystem::GetSystem(file->scheme);
        if (owner) owner->CloseFile(file);
        return nullptr;
    }
    handle->path = path_copy;
    handle->size = file->size;
    handle->value = file->value;
    handle->file = file;

    if (VQFileSystem::IsEarlyStartupDone() && !IsLogFile(path)) {
        EngineMutexScope lock(VQ_MUTEX_CORE_VARIABLE);
        g_open_files.Add(handle);
        // The 16th registered file raises the popup, but it is still opened and returned.
        if (g_open_files.Count() > 15) {
            VQ_Popup(1, "File System OpenFile: %i files are open at the same time, last file opened is '%s'.",
                     g_open_files.Count(), path);
        }
    }
    return handle;
}

void VQ_FileSystem_CloseFile(vq_file_t* handle) { VQFileSystem::CloseFileChecked(handle); }

// Returns 1 when the system reports a good close, which for a written file includes saving it.
// Once past the first check, the handle and its path are freed whatever the result, so the handle
// must not be used again, not even after a 0.
int VQFileSystem::CloseFileChecked(vq_file_t* handle) {
    if (!handle || !handle->file) return 0;
    // The entry leaves the list before the handle is freed; otherwise PrintOpenFilesSummary could
    // read a freed path.
    if (VQFileSystem::IsEarlyStartupDone() && (!handle->path || !IsLogFile(handle->path))) {
        EngineMutexScope lock(VQ_MUTEX_CORE_VARIABLE);
        g_open_files.Remove(handle);
    }
    File* file = handle->file;
    System* system = VQFileSystem::GetSystem(file->scheme);
    int result = 1;
    if (system) {
        result = system->CloseFile(file) ? 1 : 0;
    } else {
        delete file;
    }
    // A mount system answers its mounted flag; closing itself did not fail.
    if (system && system->is_mount_system) result = 1;
    handle->file = nullptr;
    free(handle->path);
    free(handle);
    return result;
}

// KeepReplaced has to come before the close, since the close is what replaces the old file and the
// handle is gone afterwards. Handles opened for reading skip it.
int VQFileSystem::CloseFileKeepingReplaced(vq_file_t* handle) {
    if (!handle || !handle->file) return 0;
    // mem:// writes in place and keeps nothing: there the close is the checked one.
    if (!handle->file->read_only) handle->file->KeepReplaced();
    return CloseFileChecked(handle);
}

// Both paths need a prefix and the same scheme, because a single System does the rename: going
// from PATH_DOCS to PATH_CACHE returns 0.
int VQFileSystem::RenameFile(const char* from, const char* to) {
    if (!IsPathValid(from, 1, 0) || !IsPathValid(to, 1, 0)) {
        ReportInvalidPath("RenameFile", IsPathValid(from, 1, 0) ? to : from);
        return 0;
    }
    int scheme = GetPathScheme(from);
    if (scheme == PATH_RES || scheme == PATH_NONE || GetPathScheme(to) != scheme) return 0;
    System* system = VQFileSystem::GetSystem(scheme);
    if (!system) return 0;
    return system->RenameFile(scheme, ConvertPathToNativePath(scheme, from), ConvertPathToNativePath(scheme, to));
}

// Appends the local date and time to path. At 14:07:09 the time part is 140709, zero-padded to a
// fixed width. While taken says that the name is in use, the endings -2, -3 and so on are tried,
// up to -999. A null taken accepts the first name.
std::string VQFileSystem::CorruptName(const char* path, bool (*taken)(const std::string& name)) {
    vq_datetime_t t = VQ_GetLocalDateTime();
    char stamp[48];
    snprintf(stamp, sizeof(stamp), ".corrupt-%04d%02d%02d-%02d%02d%02d", (int)t.year, (int)t.month, (int)t.day,
             (int)t.hour, (int)t.minute, (int)t.second);
    std::string name = std::string(path ? path : "") + stamp;
    for (int n = 2; taken && taken(name) && n < 1000; ++n) name = std::string(path) + stamp + "-" + std::to_string(n);
    return name;
}

static bool FileTaken(const std::string& path) { return VQ_FileSystem_FileExists(path.c_str()) != 0; }

// Returns the new name when the file was moved. FileExists can find a path without a prefix
// through the search paths, but RenameFile refuses such a path, so that file stays where it is.
std::string VQFileSystem::SetAsideDamaged(const char* path) {
    if (!path || !VQ_FileSystem_FileExists(path)) return "";
    std::string aside = CorruptName(path, FileTaken);
    return RenameFile(path, aside.c_str()) ? aside : "";
}

// The result of Discard is taken before CloseFileChecked frees the handle. A 0 means that nothing
// was dropped, as for a handle opened for reading or a system that writes in place;
// CopyFileWithHook then deletes the destination. The handle is closed either way.
int VQFileSystem::DiscardFile(vq_file_t* handle) {
    if (!handle || !handle->file) return 0;
    int dropped = handle->file->read_only ? 0 : handle->file->Discard();
    CloseFileChecked(handle);
    return dropped;
}

// Works only on handles opened for reading; others give 0. A read error is also turned into 0, so
// the caller cannot tell it from the end of the file and has to compare the count with what it
// asked for.
uint32_t VQ_FileSystem_ReadFile(void* destination, uint32_t count, vq_file_t* handle) {
    if (!handle || !destination || !handle->file || !handle->file->read_only) return 0;
    int64_t n = handle->file->Read(destination, count);
    return n > 0 ? (uint32_t)n : 0;
}

uint32_t VQ_FileSystem_WriteFile(const void* source, uint32_t count, vq_file_t* handle) {
    if (!handle || !source || !handle->file || handle->file->read_only) return 0;
    int64_t n = handle->file->Write(source, count);
    return n > 0 ? (uint32_t)n : 0;
}

int VQ_FileSystem_FlushFile(vq_file_t* handle) {
    if (!handle || !handle->file || handle->file->read_only) return 0;
    return handle->file->Flush();
}

int VQ_FileSystem_SeekFile(vq_file_t* handle, int32_t offset, int origin) {
    if (!handle || !handle->file) return 0;
    return handle->file->Seek(offset, origin);
}

int64_t VQ_FileSystem_GetFilePosition(vq_file_t* handle) {
    if (!handle || !handle->file) return 0;
    int64_t pos = handle->file->Tell();
    return pos > 0 ? pos : 0;
}

// A null or empty path is answered with 0 before validation, so it causes no invalid-path report.
int VQ_FileSystem_FileExists(const char* path) {
    if (!path || !path[0]) return 0;
    if (!IsPathValid(path, 0, 0)) {
        ReportInvalidPath("FileExists", path);
        return 0;
    }
    int scheme = GetPathScheme(path);
    if (scheme == PATH_NONE) {
        nString native;
        return VQFileSystem::FindInSearchPaths(path, &native, &scheme) ? 1 : 0;
    }
    System* system = VQFileSystem::GetSystem(scheme);
    if (!system) return 0;
    return system->FileExists(scheme, ConvertPathToNativePath(scheme, path)) ? 1 : 0;
}

int VQ_FileSystem_GetFileInfo(const char* path, vq_file_info_t* info) {
    if (!IsPathValid(path, 0, 0)) {
        ReportInvalidPath("GetFileInfo", path);
        return 0;
    }
    if (!info) return 0;
    int scheme = GetPathScheme(path);
    if (!IsListableScheme(scheme)) {
        VQ_Popup(1, "File System GetFileInfo: path prefix is invalid in path '%s', see GetFileInfo() for more info.",
                 path);
        return 0;
    }
    nString native;
    if (scheme == PATH_NONE) {
        if (!VQFileSystem::FindInSearchPaths(path, &native, &scheme)) return 0;
        // The first check let PATH_NONE through, and the search may have ended in a scheme that is
        // not listable, so the found scheme is checked too.
        if (!IsListableScheme(scheme)) return 0;
    } else {
        native = ConvertPathToNativePath(scheme, path);
    }
    System* system = VQFileSystem::GetSystem(scheme);
    return system && system->GetFileInfo(scheme, native, info) ? 1 : 0;
}

int VQ_FileSystem_CreateDirectory(const char* path) {
    if (!IsPathValid(path, 1, 1)) {
        ReportInvalidPath("CreateDirectory", path);
        return 0;
    }
    int scheme = GetPathScheme(path);
    if (scheme == PATH_RES) return 0;
    System* system = VQFileSystem::GetSystem(scheme);
    if (!system) return 0;
    nString native = ConvertPathToNativePath(scheme, path);
    StripFinalSlash(&native);
    return system->CreateDirectories(scheme, native);
}

int VQ_FileSystem_DeleteDirectory(const char* path, int recursive) {
    if (recursive) {
        VQ_Popup(1, "File System DeleteDirectory: deleting directory '%s' with existing files is not allowed.",
                 path ? path : "(null)");
        return 0;
    }
    if (!IsPathValid(path, 1, 0)) {
        ReportInvalidPath("DeleteDirectory", path);
        return 0;
    }
    int scheme = GetPathScheme(path);
    if (scheme == PATH_RES) return 0;
    System* system = VQFileSystem::GetSystem(scheme);
    if (!system) return 0;
    nString native = ConvertPathToNativePath(scheme, path);
    StripFinalSlash(&native);
    return system->RemoveDirectory(scheme, native, 0);
}

int VQ_FileSystem_DeleteFile(const char* path) {
    if (!IsPathValid(path, 1, 0)) {
        ReportInvalidPath("DeleteFile", path);
        return 0;
    }
    int scheme = GetPathScheme(path);
    if (scheme == PATH_RES) return 0;
    System* system = VQFileSystem::GetSystem(scheme);
    if (!system) return 0;
    return system->RemoveFile(scheme, ConvertPathToNativePath(scheme, path));
}

namespace {

// Carries the arguments of FindFiles through the single context pointer of SearchPathsForEach. The
// pointers are borrowed from that call, so nothing may keep them after it returns.
struct RelativeListing {
    const char* relative;
    const VQFileSystem::Patterns* patterns;
    int recursive;
    VQFileSystem::FoundPaths* found;
};

void ListUnderSearchPath(const nString& search_path, void* context) {
    RelativeListing* listing = (RelativeListing*)context;
    if (strcmp(search_path.Get(), "res://") == 0) return;
    int scheme = GetPathScheme(search_path.Get());
    System* system = VQFileSystem::GetSystem(scheme);
    if (!system || !IsListableScheme(scheme)) return;
    nString native = ConvertPathToNativePath(scheme, search_path.Get());
    native.Append(listing->relative);
    StripFinalSlash(&native);
    system->FindFiles(scheme, listing->relative, native, *listing->patterns, listing->recursive, listing->found);
}

struct InstanceSearch {
    const char* relative;
    std::vector<std::string>* found;
};

void FindInstanceUnderSearchPath(const nString& search_path, void* context) {
    InstanceSearch* search = (InstanceSearch*)context;
    int scheme = GetPathScheme(search_path.Get());
    System* system = VQFileSystem::GetSystem(scheme);
    if (!system) return;
    nString native = ConvertPathToNativePath(scheme, search_path.Get());
    native.Append(search->relative);
    if (system->FileExists(scheme, native)) search->found->push_back(std::string(search_path.Get()) + search->relative);
}

}  // namespace

vq_string_list_t* VQ_FileSystem_FindFiles(const char* path, const char* wildcards, int recursive) {
    if (!path) {
        ReportInvalidPath("FindFiles", path);
        return EmptyList();
    }
    if (path[0] && !IsPathValid(path, 0, 1)) {
        ReportInvalidPath("FindFiles", path);
        return EmptyList();
    }
    if (!wildcards) return EmptyList();
    int scheme = GetPathScheme(path);
    if (!IsListableScheme(scheme)) {
        VQ_Popup(1, "File System FindFiles: path prefix is invalid in path '%s', see FindFiles() for more info.", path);
        return EmptyList();
    }
    VQFileSystem::Patterns patterns;
    const char* start = wildcards;
    // Splits at semicolons: "*.png;*.jpg" gives the patterns *.png and *.jpg. Each must be under
    // 512 characters, and one bad piece refuses the whole search. A semicolon at the end adds a
    // pattern of length 0.
    while (true) {
        const char* end = strchr(start, ';');
        size_t len = end ? (size_t)(end - start) : strlen(start);
        bool ok = len < 512;
        for (size_t i = 0; ok && i < len; ++i) ok = IsWildcardCharacter((unsigned char)start[i]);
        if (!ok) {
            VQ_Popup(1, "File System FindFiles: wildcards (%s) are invalid, see FindFiles() for more info.", wildcards);
            return EmptyList();
        }
        patterns.emplace_back(start, len);
        if (!end) break;
        start = end + 1;
    }

    VQFileSystem::FoundPaths found;
    if (scheme != PATH_NONE) {
        System* system = VQFileSystem::GetSystem(scheme);
        if (system) {
            nString vdir(path);
            if (vdir.Length() > 0 && vdir.Get()[vdir.Length() - 1] != '/') vdir.Append("/");
            nString native = ConvertPathToNativePath(scheme, path);
            StripFinalSlash(&native);
            system->FindFiles(scheme, vdir.Get(), native, patterns, recursive, &found);
        }
    } else {
        RelativeListing listing{path, &patterns, recursive, &found};
        VQFileSystem::SearchPathsForEach(ListUnderSearchPath, &listing);
    }
    std::sort(found.items.begin(), found.items.end());
    return VQFileSystem::MakeStringList(found.items);
}

// Searches only for a path without a prefix; a valid one with a prefix gets an empty list. The
// hits are not sorted: they keep the order in which the search paths are visited.
vq_string_list_t* VQ_FileSystem_FindFileInstances(const char* path) {
    if (!IsPathValid(path, 0, 0)) {
        ReportInvalidPath("FindFileInstances", path);
        return EmptyList();
    }
    std::vector<std::string> found;
    if (GetPathScheme(path) == PATH_NONE) {
        InstanceSearch search{path, &found};
        VQFileSystem::SearchPathsForEach(FindInstanceUnderSearchPath, &search);
    }
    return VQFileSystem::MakeStringList(found);
}

namespace {

// Only "save" is mapped to a scheme of its own; other names go to PATH_UNSUPPORTED. Mount and
// Unmount check for null and is_mount_system before using the result.
System* MountTarget(const char* name) {
    return VQFileSystem::GetSystem(strcmp(name, "save") == 0 ? PATH_SAVE : PATH_UNSUPPORTED);
}

}  // namespace

int VQ_FileSystem_Mount(const char* name, int mode) {
    if (!name || mode < 0 || mode > 3) return 0;
    System* system = MountTarget(name);
    if (!system || !system->is_mount_system) return 0;
    int result = system->Mount(mode);
    // The base directory is made after mounting, and the flag limits this to the first successful
    // save mount. That call then returns the result of the creation instead of the mount's.
    if (result && strcmp(name, "save") == 0 && !g_save_base_created) {
        result = system->CreateBaseDirectory(PATH_SAVE);
        g_save_base_created = true;
    }
    return result;
}

void VQ_FileSystem_Unmount(const char* name) {
    if (!name) return;
    System* system = MountTarget(name);
    if (system && system->is_mount_system) system->Unmount();
}

int VQ_FileSystem_QueryUserMount() {
    System* system = VQFileSystem::GetSystem(PATH_SAVE);
    if (!system || system->IsMounted()) return 0;
    return system->QueryMount();
}

int VQ_FileSystem_OpenPath(const char* path) {
    if (!IsPathValid(path, 1, 0)) {
        ReportInvalidPath("OpenPath", path);
        return 0;
    }
    VQ_Popup(1, "File System: OpenPath() is not implemented on the target platform.");
    return 0;
}

int VQ_FileSystem_ShowNativeFileSelectDialog(const char* start_path) {
    if (start_path && start_path[0] && !IsPathValid(start_path, 1, 1)) {
        ReportInvalidPath("ShowNativeFileSelectDialog", start_path);
        return 0;
    }
    VQ_Popup(1, "File System: ShowNativeFileSelectDialog() is not implemented on the target platform.");
    return 0;
}

namespace VQFileSystem {
// Forgets the registered handles without closing or freeing them; they still belong to whoever
// opened them. Clearing the flag lets the next save mount create the base directory again.
void ResetServiceState() {
    EngineMutexScope lock(VQ_MUTEX_CORE_VARIABLE);
    while (g_open_files.Count() > 0) g_open_files.RemoveAt(g_open_files.Count() - 1);
    g_save_base_created = false;
}
}  // namespace VQFileSystem
