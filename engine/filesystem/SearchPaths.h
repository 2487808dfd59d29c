#pragma once
// The search-path list: an ordered list of virtual folders ("res://", "res://data-src/",
// ...) in which relative paths are looked up, earlier entries first; and the manifests
// loaded for its entries.

#include "core/nString.h"
#include "core/vq_types.h"

namespace VQFileSystem {

// First search path that holds the relative path as a regular file: its native path and
// scheme index. False (native emptied) when none does.
bool FindInSearchPaths(const char* relative_path, nString* native, int* scheme);

// Calls visit for every search path in priority order, holding the search-path mutex.
void SearchPathsForEach(void (*visit)(const nString& search_path, void* context), void* context);

// Loads the manifest for a search path (through the loader set below) unless loaded.
void AddManifest(const char* path, int report_if_missing);

// The data manager reads manifests; the file system only says which and when.
// The loader returns 1 when it read the manifest.
typedef int (*vq_manifest_loader_fn)(const char* path);
void SetManifestLoader(vq_manifest_loader_fn loader);
// Paths of the manifests added so far, newest first.
vq_string_list_t* GetManifestPaths();

// Locates a file: a relative path through the search paths, a scheme path as it is;
// with creation allowed (no_creation 0) a path that can be created counts. The text lives
// in one of 32 rotating buffers; null when nothing fits.
const char* FindFilePath(const char* path, int no_creation);

// Confines a search path (one added already): a file found through it is served only when its
// real location (links resolved) stays inside the entry's real folder, so a linked file or folder
// cannot hand out host files through an untrusted folder (mods). Removing the entry ends it.
// False when the path is not a search path.
bool SetSearchPathConfined(const char* path);
// True when the virtual path exists and its real location stays inside the folder's (both
// resolved, links included).
bool StaysInside(const char* path, const char* folder);

// Empties the search-path and manifest lists (shutdown of the file systems, tests).
void ClearSearchPaths();

}  // namespace VQFileSystem

// check_existence: the folder (or "<folder>.pak") must exist; at_front: highest priority.
int AddSearchPath(const char* path, int check_existence, int at_front);
