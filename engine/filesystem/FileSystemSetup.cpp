#include "filesystem/FileSystemSetup.h"

#include <errno.h>
#include <pwd.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>
#include <unistd.h>

#include <mutex>
#include <set>
#include <string>

#include "core/FilePrintf.h"
#include "core/Log.h"
#include "filesystem/FileSystemService.h"
#include "filesystem/HTTPSystem.h"
#include "filesystem/MemorySystem.h"
#include "filesystem/MountSystem.h"
#include "filesystem/POSIXSystem.h"
#include "filesystem/SearchPaths.h"
#include "filesystem/StaleTemps.h"
#include "filesystem/VirtualPath.h"

namespace VQFileSystem {

namespace {

// Indexed by scheme number; a slot is null before Initialize, after Shutdown, and for a scheme
// without an object.
System* g_systems[VQ_FILESYSTEM_TABLE_SIZE] = {};
LinuxPOSIXSystem* g_folders = nullptr;         // res, cache, docs
LinuxPOSIXSystem* g_synced_folders = nullptr;  // logs, user and under save
MemorySystem* g_memory = nullptr;
MountSystem* g_mount = nullptr;
HTTPSystem* g_http = nullptr;  // downloads into cache://

// Null gives an empty string. "/data//" becomes "/data", but "/" stays, because the loop stops at
// one character.
std::string TrimFolder(const char* folder) {
    std::string s = folder ? folder : "";
    while (s.size() > 1 && s.back() == '/') s.pop_back();
    return s;
}

// An XDG variable counts only when set to an absolute path.
std::string XdgFolder(const char* variable, const char* home, const char* fallback) {
    const char* value = getenv(variable);
    if (value && value[0] == '/') return TrimFolder(value);
    // The empty result is how ComputeDefaultFolderRoots learns that no home folder was found.
    if (!home) return std::string();
    return TrimFolder(home) + "/" + fallback;
}

// One folder level named after program text: it must not climb or split.
std::string FolderName(const char* name) {
    // "a/b" becomes "a_b" and ".." becomes "_". Null gives an empty name, which JoinNames leaves
    // out.
    std::string s = name ? name : "";
    for (char& c : s) {
        if (c == '/') c = '_';
    }
    if (s == "." || s == "..") s = "_";
    return s;
}

// Empty names add no level, so "/d", "dev" and "" give "/d/dev" without a trailing slash.
std::string JoinNames(const std::string& base, const std::string& developer, const std::string& user) {
    std::string out = base;
    if (!developer.empty()) out += "/" + developer;
    if (!user.empty()) out += "/" + user;
    return out;
}

// stat follows symbolic links, so a link to a folder counts as a folder.
bool IsFolder(const std::string& path) {
    struct stat st;
    return stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

// Empty when the folder can be written, else why not.
std::string WhyFolderIsUnusable(const std::string& folder) {
    struct stat st;
    if (stat(folder.c_str(), &st) != 0) {
        // Kept now, because the stat calls in the loop below overwrite errno.
        int error = errno;
        // Find the level that stops it: a file in a folder's place is the usual one.
        std::string level = folder;
        // Walks up one level at a time: for "/a/b/c" it looks at "/a/b", then "/a", and stops
        // before the root. The nearest level that exists decides: a file there is named as the
        // cause, while a folder leaves the saved errno as the reason.
        while (true) {
            size_t slash = level.rfind('/');
            if (slash == std::string::npos || slash == 0) break;
            level.resize(slash);
            if (stat(level.c_str(), &st) == 0) {
                if (!S_ISDIR(st.st_mode)) return "'" + level + "' is a file, not a folder";
                break;
            }
        }
        return std::string("it cannot be created: ") + strerror(error);
    }
    if (!S_ISDIR(st.st_mode)) return "a file is in its place";
    // Making entries in a folder takes search permission as well as write permission.
    if (access(folder.c_str(), W_OK | X_OK) != 0) return std::string("it cannot be written: ") + strerror(errno);
    return std::string();
}

// Once per folder for the process: settings, saves and the log are then not kept there.
void ReportUnusableFolder(const std::string& folder, const std::string& why) {
    static std::mutex reported_mutex;
    static std::set<std::string> reported;
    {
        std::lock_guard<std::mutex> lock(reported_mutex);
        // insert reports false in second for a folder already in the set. The lock ends with this
        // block, so the output below runs without it.
        if (!reported.insert(folder).second) return;
    }
    fprintf(stderr,
            "File System: the user folder '%s' cannot be used (%s); the game runs without keeping files there.\n",
            folder.c_str(), why.c_str());
    VQ_Log(2, "File System: the user folder '%s' cannot be used (%s).", folder.c_str(), why.c_str());
}

}  // namespace

// Callers must be ready for null, both for a number out of range and for an empty slot.
System* GetSystem(int scheme) {
    if (scheme < 0 || scheme >= VQ_FILESYSTEM_TABLE_SIZE) return nullptr;
    return g_systems[scheme];
}

int ComputeDefaultFolderRoots(const char* exe_dir, const char* developer, const char* user_dir_name,
                              vq_folder_roots_t* roots) {
    if (!roots) return 0;
    const char* res_env = getenv("VQ_RES_DIR");
    std::string res;
    if (res_env && res_env[0]) {
        // realpath returns null for a path that does not exist. The variable's text is then used
        // as it is, and Initialize reports the missing folder.
        char* real = realpath(res_env, nullptr);
        res = real ? real : res_env;
        free(real);
    } else if (exe_dir && exe_dir[0] && IsFolder(TrimFolder(exe_dir) + "/data")) {
        res = TrimFolder(exe_dir) + "/data";
    } else {
#ifdef VQ_SOURCE_DATA_DIR
        res = VQ_SOURCE_DATA_DIR;
#else
        res = exe_dir ? TrimFolder(exe_dir) + "/data" : "data";
#endif
    }
    // Set before the home folder is looked up, so res is filled in even when the function returns
    // 0.
    roots->res.Set(res.c_str());

    const char* home = getenv("HOME");
    // Without an absolute HOME the password database is asked; home stays null when that has no
    // absolute path either.
    if (!home || home[0] != '/') {
        struct passwd* pw = getpwuid(getuid());
        home = pw && pw->pw_dir && pw->pw_dir[0] == '/' ? pw->pw_dir : nullptr;
    }
    std::string dev = FolderName(developer), user = FolderName(user_dir_name);
    std::string data = XdgFolder("XDG_DATA_HOME", home, ".local/share");
    std::string cache = XdgFolder("XDG_CACHE_HOME", home, ".cache");
    std::string state = XdgFolder("XDG_STATE_HOME", home, ".local/state");
    // A base is empty only when there is no home and its XDG variable is not usable, so three
    // absolute XDG variables are enough without a home.
    if (data.empty() || cache.empty() || state.empty()) return 0;
    roots->user.Set(JoinNames(data, dev, user).c_str());
    roots->cache.Set(JoinNames(cache, dev, user).c_str());
    roots->logs.Set(JoinNames(state, dev, user).c_str());
    return 1;
}

int Initialize(const char* res_folder) {
    // Makes a repeated call start clean: the objects of an earlier call are deleted before their
    // pointers are overwritten.
    Shutdown();
    for (int i = 0; i < VQ_BASE_FOLDER_COUNT; ++i) SetBaseFolder(i, "");
    std::string res = TrimFolder(res_folder);
    // Resolves links and relative parts. A folder that does not exist keeps the name it was given.
    if (char* real = res.empty() ? nullptr : realpath(res.c_str(), nullptr)) {
        res = real;
        free(real);
    }
    SetBaseFolder(PATH_RES, res.c_str());
    SetBaseFolder(PATH_HTTP, "http://");
    if (res.empty() || !IsFolder(res)) {
        VQ_Popup(2, "File System: failed to initialize one or more critical base paths.");
    }
    // The two folder systems come first, because the mount and HTTP systems are handed pointers to
    // them.
    g_folders = new LinuxPOSIXSystem(false);
    g_synced_folders = new LinuxPOSIXSystem(true);
    g_memory = new MemorySystem();
    g_mount = new MountSystem(g_synced_folders);
    g_http = new HTTPSystem(g_folders);
    g_systems[PATH_RES] = g_folders;
    g_systems[PATH_CACHE] = g_folders;
    g_systems[PATH_DOCS] = g_folders;
    g_systems[PATH_HTTP] = g_http;
    g_systems[PATH_LOGS] = g_synced_folders;
    g_systems[PATH_USER] = g_synced_folders;
    g_systems[PATH_MEM] = g_memory;
    g_systems[PATH_SAVE] = g_mount;
    VQI_SetFileWriter(VQ_FileSystem_WriteFile);  // FilePrintf writes through the service
    return 1;
}

namespace {

// Temporary files that killed saves left, looked for only where the program writes: the user
// folder's own files and its subfolders' (settings, profiles, platform services), profile saves,
// saves, documents and the cache. The user folder may be a folder of the user's own (a start
// option names it), so the walk stays shallow; other files of ours are cleared by their next save.
void RemoveStaleWriterTemps(const std::string& user) {
    // The save, documents and cache folders are read from the base folders, so those must be set
    // before this runs.
    RemoveStaleTempsIn(user, 1);
    RemoveStaleTempsIn(user + "/profiles", 2);
    RemoveStaleTempsIn(GetBaseFolder(PATH_SAVE).Get(), 2);
    RemoveStaleTempsIn(GetBaseFolder(PATH_DOCS).Get(), 2);
    RemoveStaleTempsIn(GetBaseFolder(PATH_CACHE).Get(), 1);
}

}  // namespace

int InitializeUserPaths(const vq_folder_roots_t* roots) {
    if (!roots) return 0;
    std::string user = TrimFolder(roots->user.Get());
    std::string cache = TrimFolder(roots->cache.Get());
    std::string logs = TrimFolder(roots->logs.Get());
    // A relative or empty user folder is refused before any base folder has been changed.
    if (user.empty() || user[0] != '/') return 0;
    SetBaseFolder(PATH_USER, user.c_str());
    SetBaseFolder(PATH_DOCS, (user + "/documents").c_str());
    SetBaseFolder(PATH_SAVE, (user + "/save").c_str());
    // Without a cache or logs root of its own, the folder goes under the user folder.
    SetBaseFolder(PATH_CACHE, cache.empty() ? (user + "/cache").c_str() : cache.c_str());
    SetBaseFolder(PATH_LOGS, logs.empty() ? (user + "/logs").c_str() : logs.c_str());
    // The results are gathered with &=, so a failure does not keep the later folders from being
    // tried. Schemes without an object are skipped, which is the case when Initialize has not run.
    int ok = CreateHostFolder(user.c_str());
    if (g_systems[PATH_CACHE]) ok &= g_systems[PATH_CACHE]->CreateBaseDirectory(PATH_CACHE);
    if (g_systems[PATH_LOGS]) ok &= g_systems[PATH_LOGS]->CreateBaseDirectory(PATH_LOGS);
    if (g_systems[PATH_DOCS]) ok &= g_systems[PATH_DOCS]->CreateBaseDirectory(PATH_DOCS);
    // The log may live in one of these folders, so the reason also goes to stderr.
    const std::string folders[] = {user, GetBaseFolder(PATH_CACHE).Get(), GetBaseFolder(PATH_LOGS).Get()};
    // Checked even when creation succeeded, since a folder that already exists may still refuse
    // writing.
    for (const std::string& folder : folders) {
        std::string why = WhyFolderIsUnusable(folder);
        if (!why.empty()) ReportUnusableFolder(folder, why);
    }
    if (!ok) VQ_Log(2, "File System: failed to create the user folders under '%s'.", user.c_str());
    // Old temporary files are looked for only after the folders above were created without
    // failure.
    if (ok) RemoveStaleWriterTemps(user);
    return ok;
}

// On a return of 0 host_path is left unchanged.
int GetHostPath(const char* path, nString* host_path) {
    if (!host_path || !IsPathValid(path, 1, 0)) return 0;
    int scheme = GetPathScheme(path);
    switch (scheme) {
        case PATH_RES:
        case PATH_CACHE:
        case PATH_DOCS:
        case PATH_LOGS:
        case PATH_SAVE:
        case PATH_USER:
            break;
        default:
            return 0;
    }
    // An empty base means that the scheme's folder has not been set yet, so there is no host path
    // to give.
    if (GetBaseFolder(scheme).Length() == 0) return 0;
    *host_path = ConvertPathToNativePath(scheme, path);
    return 1;
}

void Shutdown() {
    // The table is emptied before the objects go, so GetSystem does not hand out a deleted one.
    for (int i = 0; i < VQ_FILESYSTEM_TABLE_SIZE; ++i) g_systems[i] = nullptr;
    // Deleted in reverse order of creation: the HTTP and mount systems were given pointers to the
    // folder systems, which therefore go last.
    delete g_http;
    delete g_mount;
    delete g_memory;
    delete g_synced_folders;
    delete g_folders;
    // Cleared so that a second Shutdown, such as the one at the start of Initialize, deletes only
    // null pointers.
    g_http = nullptr;
    g_mount = nullptr;
    g_memory = nullptr;
    g_synced_folders = nullptr;
    g_folders = nullptr;
    ClearSearchPaths();
    ResetServiceState();
}

}  // namespace VQFileSystem
