/*
 * Keeps the list of known mods and the record of which are enabled, mounts the enabled ones as
 * file search paths and runs their autoexec scripts. Init loads the enabled record and must come
 * first, because the calls that change the list, the mounts or the record do nothing before it.
 * RefreshModList then collects the mods, ApplyMods mounts them, and RunModScripts runs the scripts
 * and notes the enabled set that HasChangesSinceApplied later compares with. All of them share one
 * ModState without a lock. The content service is reached through a replaceable table of
 * functions.
 */
#include "framework/ModManager.h"

#include <string.h>

#include <set>

#include "core/CoreServices.h"
#include "core/Log.h"
#include "core/PlatformServices.h"
#include "data/DataManager.h"
#include "filesystem/FileSystemService.h"
#include "filesystem/SearchPaths.h"
#include "filesystem/VirtualPath.h"
#include "framework/MirefallowCore.h"
#include "script/LuaManager.h"
#include "script/SquirrelManager.h"

namespace {

// The platform's service. Its items are opaque records on this platform and it lists none (no
// content service on Linux), so an item it might list cannot be read and is left out with a report.
bool PlatformIsAvailable() { return VQ_Ugc_IsAvailable() != 0; }
int PlatformGetItemCount() { return VQ_Ugc_GetItemCount(); }
bool PlatformGetItem(int, std::string*, std::string*, void**) {
    // Static, so a refresh over many items logs this once. Returning false makes the callers skip
    // the item.
    static bool reported = false;
    if (!reported) VQ_Log(1, "Content service items cannot be read on this platform; only local mods are listed.");
    reported = true;
    return false;
}
void PlatformUnsubscribe(const char* id) { VQ_Ugc_UnsubscribeItem(id); }
void PlatformRequestItems() { VQ_Ugc_RequestItems(); }
bool PlatformIsRequestComplete() { return VQ_Ugc_IsRequestComplete() != 0; }
// The platform's publish record differs from ours and no platform here has the service: nothing
// is uploaded, and the caller reports the failure.
bool PlatformPublish(const ModPublishItem*) { return false; }

// The entries are positional and must follow the member order of ModService.
const ModService kPlatformService = {PlatformIsAvailable, PlatformGetItemCount, PlatformGetItem,
                                     PlatformUnsubscribe, PlatformRequestItems, PlatformIsRequestComplete,
                                     PlatformPublish};

struct ModState {
    bool initialised = false;
    // Owned: created by Init and deleted by ResetForTests. Array "MODS" holds one node per mod id
    // with an "enabled" value.
    DMDatabase* active = nullptr;  // "active-mods.xml"
    // Folder paths of the mods that were enabled when RunModScripts last ran.
    std::vector<std::string> applied;
    // GetMod hands out pointers into this vector, so a refresh or an unsubscribe makes them
    // invalid.
    std::vector<ModDescription> mods;
    const ModService* service = &kPlatformService;
    std::vector<std::string> waiting_nut;  // Squirrel scripts waiting for the game's machine
    std::set<std::string> reported_files;  // "leaves its folder", once per file
    std::set<std::string> reported_skips;  // "skipped", once per mod and reason
    // Kept apart from mods because a refresh can drop a mod whose folder is still mounted.
    std::vector<std::string> mounted;      // folders ApplyMods made search paths
};

ModState s_mods;

// The last part of a folder path, for log lines ("docs://Kvorn Mods/good" -> "good").
std::string FolderName(const std::string& folder) {
    std::string name = folder;
    while (!name.empty() && name.back() == '/') name.pop_back();
    size_t slash = name.rfind('/');
    return slash == std::string::npos ? name : name.substr(slash + 1);
}

std::string WithoutSlash(const char* path) {
    std::string text = path ? path : "";
    while (!text.empty() && text.back() == '/') text.pop_back();
    return text;
}

// The mod may be applied and its scripts run here: made for this program and interface, and a
// folder that is a valid path. report: say why not (ApplyMods).
bool IsUsable(const ModDescription& mod, bool report) {
    // The report flag is tested before the insert into reported_skips in both cases below. A
    // silent check through IsModUsable therefore does not use up the one message that ApplyMods
    // would log later.
    if (mod.path.IsEmpty()) return false;
    nString problem = mod.ValidateForThisProgram();
    if (!problem.IsEmpty()) {
        std::string line = problem.Get();
        while (!line.empty() && line.back() == '\n') line.pop_back();
        // One report a mod and reason: applying the list again (the Mods screen) says nothing new.
        if (report && s_mods.reported_skips.insert(std::string(mod.id.Get()) + "\n" + line).second)
            VQ_Log(1, "Mod '%s' skipped: %s", FolderName(mod.path.Get()).c_str(), line.c_str());
        return false;
    }
    if (!VQ_FileSystem_IsPathValid(mod.path.Get())) {
        if (report && s_mods.reported_skips.insert(std::string(mod.id.Get()) + "\npath").second)
            VQ_Log(1, "Mod folder '%s' skipped.", mod.path.Get());
        return false;
    }
    return true;
}

// A mod's own file: it exists and its real location stays inside the mod's folder.
bool IsOwnFile(const ModDescription& mod, const std::string& file) {
    // Existence comes first, so a mod that simply has no autoexec script is passed over without a
    // message.
    if (!VQ_FileSystem_FileExists(file.c_str())) return false;
    if (VQFileSystem::StaysInside(file.c_str(), mod.path.Get())) return true;
    if (s_mods.reported_files.insert(file).second)
        VQ_Log(1, "Mod file '%s' leaves its folder; not used.", file.c_str());
    return false;
}

void RemoveMounted(const std::string& folder) {
    if (folder.empty()) return;
    // UnmountAll can name the same folder twice, once from each of its lists, so the path is
    // looked up before it is removed.
    if (VQ_FileSystem_SearchPathExists(folder.c_str())) VQ_FileSystem_RemoveSearchPath(folder.c_str());
}

void AddLocalMods() {
    // The list may be null, which the loop condition covers. It is released after the loop, so
    // file must not be used beyond it.
    vq_string_list_t* found = VQ_FileSystem_FindFiles(ModManager::kModsFolder, "mod-info.xml", 1);
    for (int i = 0; found && i < found->count; ++i) {
        const char* file = found->items[i];
        // This text also becomes the mod's id, under which its enabled state is saved. Changing
        // how it is formed would make saved entries stop matching.
        std::string folder = WithoutSlash(PathGetDirectory(file).Get());
        // A folder (or its info file) linked in from outside the mods folder would mount host files:
        // through either link the info file's real place lies outside the mods folder.
        if (!VQ_FileSystem_IsPathValid(folder.c_str()) || !VQFileSystem::StaysInside(file, ModManager::kModsFolder)) {
            VQ_Log(1, "Mod folder '%s' skipped.", folder.c_str());
            continue;
        }
        ModDescription mod;
        // The result is ignored on purpose of the list: a mod with an unreadable info file is
        // still shown, and info_problem later makes IsUsable refuse it with that reason.
        mod.ReadModInfo(folder.c_str());
        nString title;
        // The prefix is added after the read, which would otherwise overwrite it.
        title.Format("[LOCAL] %s", mod.title.Get());
        mod.title = title;
        mod.path.Set(folder.c_str());
        mod.id.Set(folder.c_str());
        mod.is_local = true;
        s_mods.mods.push_back(mod);
    }
    VQ_FreeStringList(found);
}

}  // namespace

bool ModManager::IsModUsable(const ModDescription& mod) { return IsUsable(mod, false); }

// Accepts exactly "1", "true" and "TRUE". Null, which stands for a missing entry, and other
// spellings such as "True" or "yes" count as disabled.
bool ModManager::IsEnabledText(const char* value) {
    if (!value || value[0] == '0' || value[0] == 'f') return false;
    return strcmp(value, "1") == 0 || strcmp(value, "true") == 0 || strcmp(value, "TRUE") == 0;
}

void ModManager::Init() {
    if (s_mods.initialised) return;
    VQ_FileSystem_CreateDirectory(kModsFolder);
    s_mods.active = new DMDatabase();
    // A missing file is no error, it just means an empty list. Only a file that exists and fails
    // to load is logged.
    if (VQ_FileSystem_FileExists(kActiveModsFile) && !s_mods.active->Load(kActiveModsFile)) {
        VQ_Log(1, "Mods: '%s' could not be read; no mod is enabled.", kActiveModsFile);
        // Drops whatever was read before the failure, so no half-loaded entry can enable a mod.
        s_mods.active->FreeArrays();
    }
    s_mods.active->SetPath(kActiveModsFile);
    DMArray* list = s_mods.active->GetArray("MODS");
    if (!list) list = s_mods.active->AddArray("MODS");
    // Set before the scripts are run, because RunModScripts returns at once while this is false.
    s_mods.initialised = true;
    // Runs backwards because a removal shifts the later nodes down. With nodes 0, 1 and 2,
    // removing 1 moves 2 into its place, and that one has already been checked.
    for (int i = list->GetNumberOfNodes() - 1; i >= 0; --i) {
        DMNode* node = list->GetNodeByIndex(i);
        if (!node || !IsEnabledText(node->GetValue("enabled"))) list->RemoveNodeByIndex(i);
    }
    RunModScripts();
}

bool ModManager::IsInitialised() { return s_mods.initialised; }

int ModManager::GetModCount() { return (int)s_mods.mods.size(); }

ModDescription* ModManager::GetMod(int index) {
    if (index < 0 || index >= (int)s_mods.mods.size()) return nullptr;
    return &s_mods.mods[(size_t)index];
}

bool ModManager::IsModEnabled(const char* id) {
    if (!s_mods.initialised || !id) return false;
    return IsEnabledText(s_mods.active->GetValue("MODS", id, "enabled"));
}

void ModManager::SetModEnabled(const char* id, bool enabled) {
    if (!s_mods.initialised || !id || !*id) return;
    DMArray* list = s_mods.active->GetArray("MODS");
    if (!list) list = s_mods.active->AddArray("MODS");
    // Changes memory only; the file is written by SaveActiveMods, which ApplyMods calls. Disabling
    // stores "false" and leaves the node, and the next Init removes it.
    list->AddNode(id)->SetValue("enabled", enabled ? "true" : "false");
}

bool ModManager::SaveActiveMods() {
    if (!s_mods.initialised) return false;
    if (s_mods.active->Save(kActiveModsFile, 0)) return true;
    VQ_Log(2, "Mods: '%s' could not be written.", kActiveModsFile);
    return false;
}

void ModManager::RefreshModList() {
    if (!s_mods.initialised) return;
    // Only the list is emptied. Folders mounted earlier stay mounted until UnmountAll, which finds
    // them through s_mods.mounted.
    s_mods.mods.clear();
    const ModService* service = s_mods.service;
    int count = service->IsAvailable() ? service->GetItemCount() : 0;
    for (int i = 0; i < count; ++i) {
        std::string id, folder;
        void* item = nullptr;
        if (!service->GetItem(i, &id, &folder, &item)) continue;
        ModDescription mod;
        mod.id.Set(id.c_str());
        mod.path.Set(folder.c_str());
        mod.ugc_item = item;
        mod.ReadModInfo(folder.c_str());
        s_mods.mods.push_back(mod);
    }
    // Local mods follow the service's items, and ApplyMods and RunModScripts go through the mods
    // in that same order.
    AddLocalMods();
}

void ModManager::UnmountAll() {
    // Two passes are needed: the first covers the mods listed now, the second the folders
    // ApplyMods mounted for mods that may have left the list since.
    for (const ModDescription& mod : s_mods.mods) RemoveMounted(mod.path.Get());
    for (const std::string& folder : s_mods.mounted) RemoveMounted(folder);
    s_mods.mounted.clear();
}

void ModManager::ApplyMods() {
    if (!s_mods.initialised) return;
    SaveActiveMods();
    // Everything is unmounted and mounted afresh, so a mod disabled since the last call loses its
    // search path.
    UnmountAll();
    for (const ModDescription& mod : s_mods.mods) {
        // The enabled test comes first, so that a disabled mod is never reported as skipped.
        if (!IsModEnabled(mod.id.Get()) || !IsUsable(mod, true)) continue;
        if (!VQ_FileSystem_AddSearchPath(mod.path.Get(), 1)) continue;
        // Follows the successful add because it refers to the search path by its folder. Only
        // folders that get this far are recorded as mounted.
        VQFileSystem::SetSearchPathConfined(mod.path.Get());
        s_mods.mounted.push_back(mod.path.Get());
    }
    // The editor's save folder stays first: what the player edits wins over every mod.
    if (VQ_FileSystem_SearchPathExists(kEditorFolder)) VQ_FileSystem_AddSearchPath(kEditorFolder, 1);
}

void ModManager::RunModScripts() {
    if (!s_mods.initialised) return;
    // Noted before any script runs and without a usability test. HasChangesSinceApplied builds its
    // side with the same function, so an enabled but unusable mod does not look like a change.
    s_mods.applied = GetEnabledModPaths();
    for (const ModDescription& mod : s_mods.mods) {
        // Asked again for each mod, so a shutdown requested while one mod's scripts run keeps the
        // next mod's from starting.
        if (VQ_IsShutdownRequested()) return;
        if (!IsModEnabled(mod.id.Get()) || !IsUsable(mod, false)) continue;
        std::string folder = WithoutSlash(mod.path.Get());
        std::string lua = folder + "/mod-autoexec.lua";
        // Lua scripts run right here, while a Squirrel script below may be put off. A mod's Lua
        // file therefore always goes before its Squirrel file.
        if (IsOwnFile(mod, lua)) LuaManager::ExecLuaFile(LuaManager::GetMainState(), lua.c_str());
        std::string nut = folder + "/mod-autoexec.nut";
        if (IsOwnFile(mod, nut)) {
            // Before the game's machine exists (start-up) the script waits for the game's start.
            if (HSQUIRRELVM vm = MirefallowCore::GetGameVM())
                SquirrelManager::ExecFile(vm, nut.c_str());
            else
                s_mods.waiting_nut.push_back(nut);
        }
    }
}

void ModManager::RunWaitingSquirrelScripts() {
    std::vector<std::string> waiting;
    // Takes the whole queue before running anything, so a script is not run twice and one queued
    // meanwhile does not disturb the loop.
    waiting.swap(s_mods.waiting_nut);
    HSQUIRRELVM vm = MirefallowCore::GetGameVM();
    if (!vm) return;
    for (const std::string& nut : waiting) {
        if (VQ_IsShutdownRequested()) return;
        SquirrelManager::ExecFile(vm, nut.c_str());
    }
}

std::vector<std::string> ModManager::GetEnabledModPaths() {
    std::vector<std::string> paths;
    for (const ModDescription& mod : s_mods.mods)
        if (!mod.path.IsEmpty() && IsModEnabled(mod.id.Get())) paths.push_back(mod.path.Get());
    return paths;
}

bool ModManager::HasChangesSinceApplied() {
    if (!s_mods.initialised) return false;
    // The order counts as well as the content. Enabling a mod and disabling it again gives the
    // same list and so no change.
    return GetEnabledModPaths() != s_mods.applied;
}

void ModManager::UnsubscribeMod(const char* id) {
    if (!s_mods.initialised || !id) return;
    // Copied because the caller may pass the id text of the very entry that is erased below.
    std::string key = id;
    for (size_t i = 0; i < s_mods.mods.size(); ++i) {
        if (!(s_mods.mods[i].id == key.c_str())) continue;
        // Unmounted while the entry still exists, since its path is gone after the erase.
        RemoveMounted(s_mods.mods[i].path.Get());
        SetModEnabled(key.c_str(), false);
        s_mods.service->Unsubscribe(key.c_str());
        s_mods.mods.erase(s_mods.mods.begin() + (long)i);
        // Leaves at once: the erase has shifted the later entries, so the index no longer fits.
        return;
    }
}

bool ModManager::IsServiceAvailable() { return s_mods.service->IsAvailable(); }

void ModManager::RequestServiceItems() {
    if (s_mods.service->IsAvailable()) s_mods.service->RequestItems();
}

bool ModManager::IsServiceRequestComplete() {
    // Without a service there is nothing to wait for, so a caller polling this does not hang.
    return !s_mods.service->IsAvailable() || s_mods.service->IsRequestComplete();
}

std::string ModManager::FindServiceItemByTitle(const char* title) {
    if (!title || !s_mods.service->IsAvailable()) return "";
    int count = s_mods.service->GetItemCount();
    for (int i = 0; i < count; ++i) {
        std::string id, folder;
        void* item = nullptr;
        if (!s_mods.service->GetItem(i, &id, &folder, &item)) continue;
        ModDescription mod;
        // The info file is read from the item's folder, and the title must match exactly. The
        // first match wins, and items that cannot be read are passed over.
        if (mod.ReadModInfo(folder.c_str()) && mod.title == title) return id;
    }
    return "";
}

bool ModManager::PublishToService(const ModPublishItem* item) {
    if (!item || !s_mods.service->IsAvailable()) return false;
    // With the built-in platform table this is false, since PlatformPublish uploads nothing.
    return s_mods.service->Publish(item);
}

// The table is kept by pointer and must outlive its use; null brings back the platform's own. The
// current mod list is not refreshed.
void ModManager::SetService(const ModService* service) { s_mods.service = service ? service : &kPlatformService; }

void ModManager::ResetForTests() {
    // Must precede the reset, which discards the lists of folders to unmount. The fresh state also
    // restores the platform service, and deleting a null database is harmless if Init never ran.
    UnmountAll();
    delete s_mods.active;
    s_mods = ModState();
}
