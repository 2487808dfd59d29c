/*
 * Keeps the ordered list of virtual folders in which relative paths are looked up, the manifests
 * loaded for them and the entries marked as confined. Adding a folder normalises its text, puts it
 * at the front or back and then loads a manifest named after it. Lookups walk the list from index
 * 0 and give back either a native path or text in a shared ring of buffers. One mutex guards the
 * three lists; FindFilePath takes a second one before it, which also guards the ring. Confinement
 * is judged on real paths, after links are resolved.
 */
#include "filesystem/SearchPaths.h"

#include <stdlib.h>
#include <string.h>

#include <string>
#include <vector>

#include "core/Log.h"
#include "core/Threading.h"
#include "core/nArray.h"
#include "filesystem/FileSystemService.h"
#include "filesystem/System.h"
#include "filesystem/VirtualPath.h"

namespace {

// Entries end in '/' and are unique, so a relative path can be appended directly and removing one
// index removes the folder.
nArray<nString> g_search_paths;
nArray<nString> g_manifests;  // newest first
nArray<nString> g_confined;   // search paths whose files must stay inside them
VQFileSystem::vq_manifest_loader_fn g_manifest_loader = nullptr;

// Room for a search path and a relative path of the longest allowed length each.
const int kFoundPathSize = 2 * (VQ_MAX_VIRTUAL_PATH + 1);
const int kFoundPathBuffers = 32;
// A returned pointer keeps its text until the 32nd later result overwrites the slot, so callers
// that need it longer must copy it.
char g_found_paths[kFoundPathBuffers][kFoundPathSize];
int g_next_found_path = 0;

nString WithTrailingSlash(const char* path) {
    nString s(path);
    if (s.Length() == 0 || s.Get()[s.Length() - 1] != '/') s.Append("/");
    return s;
}

// Exact, case-sensitive match. The caller holds the search-path mutex, and the index is good only
// while it does.
int FindSearchPathIndex(const nString& path) {
    for (int i = 0; i < g_search_paths.Count(); ++i) {
        if (g_search_paths[i].Length() == path.Length() && strcmp(g_search_paths[i].Get(), path.Get()) == 0) {
            return i;
        }
    }
    return -1;
}

int FindConfinedIndex(const nString& path) {
    for (int i = 0; i < g_confined.Count(); ++i)
        if (strcmp(g_confined[i].Get(), path.Get()) == 0) return i;
    return -1;
}

// Both native; false when either cannot be resolved.
bool NativeStaysInside(const char* native_path, const char* native_folder) {
    // With a null buffer realpath allocates its result, which is freed below. It returns null for
    // a path that does not exist, so a missing file is never inside.
    char* file = realpath(native_path, nullptr);
    char* folder = realpath(native_folder, nullptr);
    bool inside = false;
    if (file && folder) {
        size_t n = strlen(folder);
        // The prefix must end at a path separator: folder "/a/mods" accepts "/a/mods/x" but not
        // "/a/mods2/x". The second test is for the root folder "/", whose own text already ends in
        // the slash.
        inside = strncmp(file, folder, n) == 0 && (file[n] == '/' || (n > 0 && folder[n - 1] == '/'));
    }
    free(file);
    free(folder);
    return inside;
}

// A candidate found through search path i may be served (confined entries: it stays inside).
bool MayServe(int i, int scheme, const nString& candidate) {
    // Unconfined entries skip the cost of resolving real paths.
    if (FindConfinedIndex(g_search_paths[i]) < 0) return true;
    nString folder = ConvertPathToNativePath(scheme, g_search_paths[i].Get());
    return NativeStaysInside(candidate.Get(), folder.Get());
}

int SearchPathTargetExists(int scheme, const nString& path) {
    VQFileSystem::System* system = VQFileSystem::GetSystem(scheme);
    if (!system) return 0;
    if (path.Length() >= 3 && strcmp(path.Get() + path.Length() - 3, "://") == 0) return 1;
    nString native = ConvertPathToNativePath(scheme, path.Get());
    // The final slash has to go before ".pak" is appended: a folder ending in "data/" is tested as
    // "data.pak" and then as "data".
    if (native.Length() > 0 && native.Get()[native.Length() - 1] == '/') {
        std::string trimmed(native.Get(), (size_t)native.Length() - 1);
        native.Set(trimmed.c_str());
    }
    nString pak(native);
    pak.Append(".pak");
    return system->PathExists(pak) || system->PathExists(native) ? 1 : 0;
}

}  // namespace

int AddSearchPath(const char* path, int check_existence, int at_front) {
    if (!IsPathValid(path, 1, 1)) {
        ReportInvalidPath("AddSearchPath", path);
        return 0;
    }
    int scheme = GetPathScheme(path);
    if (scheme != PATH_RES && scheme != PATH_DOCS && scheme != PATH_UGC) {
        VQ_Popup(1,
                 "File System AddSearchPath: path prefix is invalid in path '%s', see AddSearchPath() for more info.",
                 path);
        return 0;
    }
    nString entry = WithTrailingSlash(path);
    VQ_Print("Adding search path '%s'...", entry.Get());
    int added = 0;
    {
        // Held over removal, check and insertion, so no lookup sees the list with the entry
        // missing half-way through a move.
        EngineMutexScope lock(VQ_MUTEX_UNKNOWN);
        int old = FindSearchPathIndex(entry);
        // Adding a listed folder again moves it instead of duplicating it. This comes before the
        // existence check, so a folder that has since vanished drops out of the list. Its confined
        // mark is left alone.
        if (old >= 0) g_search_paths.RemoveAt(old);
        if (!check_existence || SearchPathTargetExists(scheme, entry)) {
            if (at_front) {
                g_search_paths.Insert(0, entry);
            } else {
                g_search_paths.Add(entry);
            }
            added = 1;
            // A warning, not a limit: the entry stays and more can follow. Testing for equality
            // reports when the count reaches 64, not on each later add.
            if (g_search_paths.Count() == 64) {
                VQ_Popup(1, "File System AddSearchPath: search path array contains %i paths.", 64);
            }
        }
        for (int i = 0; i < g_search_paths.Count(); ++i) {
            VQ_Print("Search path priority #%i: '%s'.", i + 1, g_search_paths[i].Get());
        }
    }
    if (!added) {
        VQ_Print("Search path '%s' doesn't exist.", entry.Get());
        return 0;
    }
    const char* rest = GetPathRest(entry.Get());
    size_t rest_len = strlen(rest);
    if (rest_len > 0) {
        std::string name(rest, rest_len - 1);  // without the final '/'
        for (char& c : name) {
            if (c == '/') c = '-';
        }
        nString manifest;
        manifest.Format("%s://manifest-%s.xml", GetPathSchemeName(scheme), name.c_str());
        // A manifest name past the path limit cannot exist; don't report it as a bad path.
        if (manifest.Length() <= VQ_MAX_VIRTUAL_PATH) VQFileSystem::AddManifest(manifest.Get(), 0);
    }
    return 1;
}

void VQ_FileSystem_RemoveSearchPath(const char* path) {
    if (!path) return;
    nString entry = WithTrailingSlash(path);
    int found = -1;
    {
        EngineMutexScope lock(VQ_MUTEX_UNKNOWN);
        found = FindSearchPathIndex(entry);
        if (found >= 0) g_search_paths.RemoveAt(found);
        // The mark goes with the entry, so adding the same folder again later starts unconfined.
        int confined = FindConfinedIndex(entry);
        if (confined >= 0) g_confined.RemoveAt(confined);
    }
    if (found >= 0) {
        VQ_Print("Removed search path #%i: '%s'.", found + 1, entry.Get());
    } else {
        VQ_Popup(1, "File System RemoveSearchPath: path '%s' was not found in search paths.", path);
    }
}

int VQ_FileSystem_SearchPathExists(const char* path) {
    if (!path) return 0;
    nString entry = WithTrailingSlash(path);
    EngineMutexScope lock(VQ_MUTEX_UNKNOWN);
    return FindSearchPathIndex(entry) >= 0 ? 1 : 0;
}

vq_string_list_t* VQ_FileSystem_GetSearchPaths() {
    EngineMutexScope lock(VQ_MUTEX_UNKNOWN);
    std::vector<std::string> items;
    for (int i = 0; i < g_search_paths.Count(); ++i) items.emplace_back(g_search_paths[i].Get());
    return VQFileSystem::MakeStringList(items);
}

// Existence is not checked, so a folder can be listed before it is made.
int VQ_FileSystem_AddSearchPath(const char* path, int first) { return AddSearchPath(path, 0, first); }

namespace VQFileSystem {

bool FindInSearchPaths(const char* relative_path, nString* native, int* scheme) {
    native->Set("");
    // Held for the whole walk, since the index i is also used by MayServe to read the list.
    EngineMutexScope lock(VQ_MUTEX_UNKNOWN);
    for (int i = 0; i < g_search_paths.Count(); ++i) {
        int s = GetPathScheme(g_search_paths[i].Get());
        System* system = GetSystem(s);
        if (!system) continue;
        nString candidate = ConvertPathToNativePath(s, g_search_paths[i].Get());
        candidate.Append(relative_path);
        // A confined hit that leads outside does not end the search; a later entry may still
        // supply the file. *scheme is written only on success.
        if (system->FileExists(s, candidate) && MayServe(i, s, candidate)) {
            *native = candidate;
            *scheme = s;
            return true;
        }
    }
    return false;
}

void SearchPathsForEach(void (*visit)(const nString& search_path, void* context), void* context) {
    EngineMutexScope lock(VQ_MUTEX_UNKNOWN);
    // visit must not add or remove search paths: the loop goes by index, so a change would make it
    // skip or repeat entries.
    for (int i = 0; i < g_search_paths.Count(); ++i) visit(g_search_paths[i], context);
}

void SetManifestLoader(vq_manifest_loader_fn loader) { g_manifest_loader = loader; }

void AddManifest(const char* path, int report_if_missing) {
    if (!path) return;
    {
        // The lock covers only this scan and is released before the loader runs. A path already
        // listed is not loaded a second time.
        EngineMutexScope lock(VQ_MUTEX_UNKNOWN);
        for (int i = 0; i < g_manifests.Count(); ++i) {
            if (g_manifests[i] == path) return;
        }
    }
    // A missing manifest is not listed, so a later call for the same path looks for it again.
    if (VQ_FileSystem_FileExists(path)) {
        if (g_manifest_loader) g_manifest_loader(path);
        {
            EngineMutexScope lock(VQ_MUTEX_UNKNOWN);
            g_manifests.Insert(0, nString(path));
        }
        VQ_Log(0, "Added manifest '%s'.", path);
    } else if (report_if_missing) {
        nString text;
        text.Format("Manifest file '%s' not found.", path);
        VQI_ShowNativeAlert(2, 0, text.Get());
    }
}

vq_string_list_t* GetManifestPaths() {
    EngineMutexScope lock(VQ_MUTEX_UNKNOWN);
    std::vector<std::string> items;
    for (int i = 0; i < g_manifests.Count(); ++i) items.emplace_back(g_manifests[i].Get());
    return MakeStringList(items);
}

namespace {

// Probes a path by creating and deleting it.
bool CanCreate(const char* path) {
    // Use only for a path that has no file: the delete below would remove an existing one.
    vq_file_t* probe = VQ_FileSystem_OpenFile(path, "wb");
    if (!probe) return false;
    VQ_FileSystem_CloseFile(probe);
    VQ_FileSystem_DeleteFile(path);
    return true;
}

// Joins a and b in the next slot. The caller must hold the path mutex, because the slot index is
// shared.
const char* StoreFoundPath(const char* a, const char* b) {
    char* slot = g_found_paths[g_next_found_path];
    size_t la = strlen(a), lb = strlen(b);
    // A cut path would name another file: refuse instead.
    if (la + lb + 1 > (size_t)kFoundPathSize) return nullptr;
    memcpy(slot, a, la);
    memcpy(slot + la, b, lb + 1);
    // Moves on only after a successful store; slot 31 is followed by slot 0.
    g_next_found_path = (g_next_found_path + 1) % kFoundPathBuffers;
    return slot;
}

}  // namespace

const char* FindFilePath(const char* path, int no_creation) {
    if (!path) return nullptr;
    // Taken before the search-path mutex. Code that needs both must keep this order, or two
    // threads could each wait for the other.
    EngineMutexScope path_lock(VQ_MUTEX_GET_PATH);
    int scheme = GetPathScheme(path);
    if (scheme == PATH_NONE || scheme == PATH_UNSUPPORTED) {
        EngineMutexScope lock(VQ_MUTEX_UNKNOWN);
        for (int i = 0; i < g_search_paths.Count(); ++i) {
            std::string candidate = std::string(g_search_paths[i].Get()) + path;
            if (VQ_FileSystem_FileExists(candidate.c_str())) {
                int s = GetPathScheme(g_search_paths[i].Get());
                // Skips the creation probe as well, so a refused link is not probed by creating
                // and deleting a file through it.
                if (!MayServe(i, s, ConvertPathToNativePath(s, candidate.c_str()))) continue;
                return StoreFoundPath(g_search_paths[i].Get(), path);
            }
            // Probed folder by folder, so with creation allowed an earlier folder that can take
            // the file wins even when a later one already holds it.
            if (!no_creation && CanCreate(candidate.c_str())) return StoreFoundPath(g_search_paths[i].Get(), path);
        }
        return nullptr;
    }
    // A path with a scheme bypasses the search list, and a successful open for reading is what
    // counts as found.
    vq_file_t* file = VQ_FileSystem_OpenFile(path, "rb");
    if (file) {
        VQ_FileSystem_CloseFile(file);
        return StoreFoundPath(path, "");
    }
    if (!no_creation && CanCreate(path)) return StoreFoundPath(path, "");
    return nullptr;
}

bool SetSearchPathConfined(const char* path) {
    if (!path) return false;
    nString entry = WithTrailingSlash(path);
    // Held over both steps, so the entry cannot be removed between the check and the marking.
    EngineMutexScope lock(VQ_MUTEX_UNKNOWN);
    if (FindSearchPathIndex(entry) < 0) return false;
    // Marked at most once, which lets RemoveSearchPath lift the confinement by removing a single
    // element.
    if (FindConfinedIndex(entry) < 0) g_confined.Add(entry);
    return true;
}

bool StaysInside(const char* path, const char* folder) {
    if (!path || !folder) return false;
    int path_scheme = GetPathScheme(path), folder_scheme = GetPathScheme(folder);
    // Both paths need a usable scheme, since it selects the base folder for the native path.
    if (path_scheme == PATH_NONE || path_scheme == PATH_UNSUPPORTED || folder_scheme == PATH_NONE ||
        folder_scheme == PATH_UNSUPPORTED)
        return false;
    nString native = ConvertPathToNativePath(path_scheme, path);
    nString native_folder = ConvertPathToNativePath(folder_scheme, folder);
    return NativeStaysInside(native.Get(), native_folder.Get());
}

void ClearSearchPaths() {
    // Confined marks are emptied too, so folders added afterwards start unconfined. The manifest
    // loader stays set.
    EngineMutexScope lock(VQ_MUTEX_UNKNOWN);
    while (g_confined.Count() > 0) g_confined.RemoveAt(g_confined.Count() - 1);
    while (g_search_paths.Count() > 0) g_search_paths.RemoveAt(g_search_paths.Count() - 1);
    while (g_manifests.Count() > 0) g_manifests.RemoveAt(g_manifests.Count() - 1);
}

}  // namespace VQFileSystem
