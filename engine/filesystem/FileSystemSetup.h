#pragma once
// Start-up of the file systems: the objects behind the schemes and the host folders
// behind res://, user://, docs://, save://, cache:// and logs://.

#include "core/nString.h"

// Host folders the schemes map to. user:// holds "documents" (docs://) and "save" (save://).
struct vq_folder_roots_t {
    nString res;    // the game's data folder
    nString user;   // $XDG_DATA_HOME/<developer>/<user_dir_name>
    nString cache;  // $XDG_CACHE_HOME/<developer>/<user_dir_name>
    nString logs;   // $XDG_STATE_HOME/<developer>/<user_dir_name>
};

namespace VQFileSystem {

// The default folders. res: $VQ_RES_DIR when set, else "data" beside the executable, else
// the source tree's "data". The others follow the XDG variables (unset, empty or relative
// values are ignored) with the fallbacks ~/.local/share, ~/.cache and ~/.local/state.
// Names are used as single folder names ('/' and "." / ".." cannot climb out).
// exe_dir may be null. Returns 0 when no home folder can be found for the user folders.
int ComputeDefaultFolderRoots(const char* exe_dir, const char* developer, const char* user_dir_name,
                              vq_folder_roots_t* roots);

// Makes the file-system objects and sets res:// to res_folder. Returns 1; a missing
// res folder gives the error report and start-up goes on.
int Initialize(const char* res_folder);

// Sets user://, docs://, save://, cache:// and logs:// and creates user, cache, logs and
// documents folders (mode 0700). save:// is made by the first mount of "save".
int InitializeUserPaths(const vq_folder_roots_t* roots);

// The host path of a virtual path with a folder scheme (res, cache, docs, logs, save,
// user): what start-up hands the log for "logs://<name>.log". 0 for other paths.
int GetHostPath(const char* path, nString* host_path);

// Destroys the file-system objects and empties the tables (end of process, tests).
void Shutdown();

// Clears the open-file registry and the save once-flag (Shutdown calls it).
void ResetServiceState();

}  // namespace VQFileSystem
