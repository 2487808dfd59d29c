#include "data/Manifests.h"

#include <string.h>

#include <mutex>

#include "core/nArray.h"
#include "core/nString.h"
#include "data/EngineDataManager.h"
#include "filesystem/SearchPaths.h"

namespace {

std::mutex g_mutex;                     // guards the two lists below
nArray<EngineDMDatabase*> g_databases;  // newest first
nArray<EngineDMArray*> g_arrays;        // the first array of each, same order

// Whenever manifests are used (this unit is linked), the file system reads them through here
// without anyone having to remember the call below.
struct AutoInstall {
    AutoInstall() { VQFileSystem::SetManifestLoader(&VQI_LoadManifest); }
} g_autoInstall;

}  // namespace

void VQI_InstallManifestLoader() { VQFileSystem::SetManifestLoader(&VQI_LoadManifest); }

int VQI_LoadManifest(const char* path) {
    if (!path) return 0;
    {
        std::lock_guard<std::mutex> lock(g_mutex);
        for (int i = 0; i < g_databases.Count(); ++i) {
            if (strcmp(g_databases[i]->GetPath(), path) == 0) return 1;
        }
    }
    EngineDMDatabase* db = EngineDataManager::GetDatabase(path);
    EngineDMArray* first = db->GetArrayByIndex(0);
    if (!first) return 0;
    std::lock_guard<std::mutex> lock(g_mutex);
    g_databases.Insert(0, db);
    g_arrays.Insert(0, first);
    return 1;
}

int VQI_GetManifestCount() {
    std::lock_guard<std::mutex> lock(g_mutex);
    return g_arrays.Count();
}

EngineDMDatabase* VQI_GetManifestDatabase(int index) {
    std::lock_guard<std::mutex> lock(g_mutex);
    return index >= 0 && index < g_databases.Count() ? g_databases[index] : nullptr;
}

EngineDMArray* VQI_GetManifestArray(int index) {
    std::lock_guard<std::mutex> lock(g_mutex);
    return index >= 0 && index < g_arrays.Count() ? g_arrays[index] : nullptr;
}

EngineDMNode* VQI_FindManifestNode(const char* id) {
    if (!id) return nullptr;
    std::lock_guard<std::mutex> lock(g_mutex);
    for (int i = 0; i < g_arrays.Count(); ++i) {
        EngineDMNode* node = g_arrays[i]->GetNode(id);
        if (node) return node;
    }
    return nullptr;
}

void VQI_ClearManifests() {
    std::lock_guard<std::mutex> lock(g_mutex);
    g_databases.Clear();
    g_arrays.Clear();
}

const EngineDMNode* VQI_FindImageFile(const char* name) {
    if (!name) return nullptr;
    if (const EngineDMNode* node = VQI_FindManifestNode(name)) return node;
    const char* slash = strrchr(name, '/');
    if (strchr(slash ? slash : name, '.')) return nullptr;  // the name has its extension already
    static const char* const extensions[] = {"png", "jpg", "tga", "bms"};
    for (const char* extension : extensions) {
        nString candidate;
        candidate.Format("%s.%s", name, extension);
        if (const EngineDMNode* node = VQI_FindManifestNode(candidate.Get())) return node;
    }
    return nullptr;
}
