/*
 * Keeps the list of game modes and carries saved state between the active mode, the active profile
 * and numbered save files. A mode is picked by name and loaded on first use; saving asks it for
 * its state and records in the profile, under the active timeline, where that state went. Loading
 * runs the other way: the profile gives the timeline, the timeline's values give the mode and the
 * place of the state, and the mode restores itself. The registry, the loaded flags and the active
 * pointer are shared by all of these steps, and saving does nothing until a mode is active.
 */
#include "framework/GameManager.h"

#include <lua5.1/lua.hpp>
#include <stdio.h>
#include <string.h>
#include <strings.h>

#include <string>

#include "core/EngineFlags.h"
#include "core/Log.h"
#include "core/Threading.h"
#include "filesystem/FileSystemService.h"
#include "framework/FeatureManager.h"
#include "framework/FrameworkScreens.h"
#include "framework/Profile.h"
#include "framework/ProfileManager.h"
#include "framework/ProfileSaver.h"
#include "script/LuaManager.h"
#include "script/LuaScriptInterface.h"

namespace {

// Null until a mode is chosen, and null again after a request for an unknown name.
GameImplementation* s_active = nullptr;
// Shares its index with s_registry; only the first s_count slots of both are in use.
bool s_loaded[GameManager::kMaxImplementations];
// Not owned: nothing here deletes an implementation, so each must outlive its registration.
GameImplementation* s_registry[GameManager::kMaxImplementations];
int32_t s_count = 0;

const char kSaveFolder[] = "user://profiles/saves";
// Holds the name of the timeline saved last, which LoadGameState needs before it can look up
// anything else.
const char kSaveState[] = "!SAVE_STATE";
// One entry per timeline, with the attributes "game", "event", "savefile" and "saved_to_profile".
const char kTimelines[] = "!TIMELINES";

Profile* Active() { return ProfileManager::GetActiveProfile(); }
const char* TimelineName() { return Timeline::GetActiveTimelineName(); }

// Reads from the timeline that is active at the moment of the call, so switching timelines changes
// which save the functions below see. Null without an active profile.
const char* TimelineValue(const char* attribute) {
    Profile* profile = Active();
    return profile ? profile->GetValue(kTimelines, TimelineName(), attribute) : nullptr;
}

void SetTimelineValue(const char* attribute, const char* text) {
    if (Profile* profile = Active()) profile->SetValue(kTimelines, TimelineName(), attribute, text);
}

void RemoveTimelineValue(const char* attribute) {
    if (Profile* profile = Active()) profile->RemoveAttribute(kTimelines, TimelineName(), attribute);
}

// The recorded save file, only when it names a save file: the text is profile data that scripts
// and mods can set, and anything else ("profiles/index.xml") must never be read or deleted.
const char* RecordedSaveFile() {
    const char* savefile = TimelineValue("savefile");
    if (!savefile || GameManager::IsSaveFileName(savefile)) return savefile;
    // Callers take the null as no file recorded: nothing is loaded, deleted or queued for
    // deletion.
    VQ_Log(1, "GameManager: refusing save file '%s'.", savefile);
    return nullptr;
}

std::string FullPath(const char* relative) { return std::string("user://") + relative; }

void ReportConflict(const std::string& path) {
    VQ_Log(1, "Conflict: Profile claims save state game state exists, but the file doesn't. Ignoring save state: '%s'",
           path.c_str());
}

void SetTimelineNameValue() {
    if (Profile* profile = Active()) profile->SetValue(kSaveState, "timeline", "value", TimelineName());
}

// Writes the bytes to a new numbered file; true with its relative name when it did.
enum class WriteResult { kWritten, kFailed, kStopped };

// Takes the lowest free number and never overwrites a file: with 001 and 002 present it writes
// save-game-003.dat. kFailed means a file was opened but not filled, kStopped that none could be
// opened or no number was free; WriteSave treats the two differently. *relative is set only for
// kWritten.
WriteResult WriteNumberedFile(const std::vector<uint8_t>& bytes, std::string* relative) {
    VQ_FileSystem_CreateDirectory(kSaveFolder);
    char path[256];
    for (int n = 1; n <= 999; ++n) {
        snprintf(path, sizeof(path), "%s/save-game-%.3d.dat", kSaveFolder, n);
        if (VQ_FileSystem_FileExists(path)) continue;
        VQ_Print("Saving current game (slot #%d)...", n);
        vq_file_t* file = VQ_FileSystem_OpenFile(path, "wb");
        // A failed open ends the search; higher numbers are not tried.
        if (!file) return WriteResult::kStopped;
        uint32_t written = bytes.empty() ? 0 : VQ_FileSystem_WriteFile(bytes.data(), (uint32_t)bytes.size(), file);
        // An empty state passes this test (0 < 0 is false) and leaves an empty file that counts as
        // written.
        if (written < bytes.size()) {
            VQFileSystem::DiscardFile(file);
            VQ_Popup(1, "Error saving full data %d bytes to file %s.", (int)bytes.size(), path);
            return WriteResult::kFailed;
        }
        VQ_FileSystem_CloseFile(file);
        char name[64];
        snprintf(name, sizeof(name), "profiles/saves/save-game-%.3d.dat", n);
        *relative = name;
        return WriteResult::kWritten;
    }
    VQ_Popup(1, "Unable to save game to any file. Last tried: '%s'.", path);
    return WriteResult::kStopped;
}

// Writing the save; *superseded gets the old save file, which goes once the profile naming the
// new one is written.
void WriteSave(std::string* superseded) {
    VQ_Print("Saving current game state...");
    // The profile is offered first; a file is written only when the mode declines.
    if (s_active->SaveStateToProfile()) {
        SetTimelineValue("saved_to_profile", "1");
        return;
    }
    std::vector<uint8_t> bytes;
    // A mode that cannot serialise leaves the earlier save file and its record as they were.
    if (!s_active->SerializeState(&bytes)) return;
    std::string relative;
    WriteResult result = WriteNumberedFile(bytes, &relative);
    // A short write also drops the state saved earlier, while kStopped leaves it in place.
    if (result == WriteResult::kFailed) GameManager::DeleteGameState();
    if (result != WriteResult::kWritten) return;
    SetTimelineNameValue();
    // Must be read before "savefile" is overwritten below, or the old name is lost and its file
    // stays on disk.
    if (const char* recorded = RecordedSaveFile()) {
        // The names can match when the recorded file was missing: if the profile names 001 and
        // that file is gone, 001 is the free number and gets the new save. Queuing it as
        // superseded would delete the state just written.
        if (strstr(relative.c_str(), recorded)) {
            VQ_Log(2, "Trying to delete the game just saved!");
            if (VQ_IsDeveloperModeEnabled()) VQ_Popup(2, "Trying to delete the game just saved (%s)!", recorded);
        } else {
            *superseded = recorded;
        }
    }
    SetTimelineValue("savefile", relative.c_str());
}

int RegistryIndex(GameImplementation* implementation) {
    for (int i = 0; i < s_count; ++i) {
        if (s_registry[i] == implementation) return i;
    }
    return -1;
}

const char* Arg(lua_State* L, int i) { return VQS_LuaArgText(L, i); }

int L_SetActiveGame(lua_State* L) {
    GameManager::LoadGameImplementation(Arg(L, 1));
    return 0;
}

int L_GetActiveGame(lua_State* L) {
    // Scripts get the text "NULL", not nil, when no mode is active.
    lua_pushstring(L, s_active ? s_active->GetName() : "NULL");
    return 1;
}

int L_GetGameNameByIndex(lua_State* L) {
    int index = VQS_LuaToInt(L, 1);
    // Counts from 0: with three games registered, 0 to 2 give names, while 3 or -1 gives "NULL".
    lua_pushstring(L, index >= 0 && index < s_count ? s_registry[index]->GetName() : "NULL");
    return 1;
}

int L_GetNumberOfGames(lua_State* L) {
    lua_pushnumber(L, s_count);
    return 1;
}

int L_SaveGameExists(lua_State* L) {
    lua_pushboolean(L, GameManager::SaveGameExists());
    return 1;
}

int L_InitGameLevel(lua_State* L) {
    GameManager::InitGameLevel(Arg(L, 1));
    return 0;
}

int L_LoadGameState(lua_State* L) {
    lua_pushboolean(L, GameManager::LoadGameState());
    return 1;
}

int L_SaveGameState(lua_State* L) {
    GameManager::SaveGameState(Arg(L, 1));
    return 0;
}

int L_DeleteGameState(lua_State*) {
    GameManager::DeleteGameState();
    return 0;
}

}  // namespace

void GameManager::RegisterGameImplementation(GameImplementation* implementation) {
    if (!implementation || s_count >= kMaxImplementations) return;
    // A repeat still takes a slot, but RegistryIndex finds the first one, so both entries share
    // the first slot's loaded flag and Load does not run twice.
    if (RegistryIndex(implementation) >= 0)
        VQ_Popup(1, "Trying to add already registered game imp '%s' to GameManager.", implementation->GetName());
    s_loaded[s_count] = false;
    s_registry[s_count++] = implementation;
}

bool GameManager::LoadGameImplementation(const char* name) {
    GameImplementation* found = nullptr;
    if (name && strcasecmp(name, "!DEFAULT") == 0) {
        found = s_count > 0 ? s_registry[0] : nullptr;
    } else {
        for (int i = 0; name && i < s_count && !found; ++i) {
            if (strcmp(s_registry[i]->GetName(), name) == 0) found = s_registry[i];
        }
    }
    // Set before the check, so an unknown name also deactivates the mode that was running. It is
    // also set before Load, which therefore already sees its own mode as active.
    s_active = found;
    if (!found) {
        VQ_Popup(1, "GameManager::SetActiveGame - Unknown game imp name '%s'", name ? name : "(null)");
        return false;
    }
    int index = RegistryIndex(found);
    if (index < 0) {
        VQ_Popup(1, "GameManager::LoadGameImplementation trying to load unregistered game '%s'", found->GetName());
        return true;
    }
    if (!s_loaded[index]) {
        VQ_Print("Loading Game '%s'..", found->GetName());
        found->Load();
        // Set once Load has returned; later activations skip it, even after another mode was
        // active in between.
        s_loaded[index] = true;
    }
    return true;
}

GameImplementation* GameManager::GetActiveImplementation() { return s_active; }
int GameManager::GetNumberOfImplementations() { return s_count; }
GameImplementation* GameManager::GetImplementationAt(int index) {
    return index >= 0 && index < s_count ? s_registry[index] : nullptr;
}

bool GameManager::SaveGameExists() {
    // The mode's present state counts too: a recorded save is not reported while the mode says it
    // has nothing to save.
    if (!s_active || !s_active->HasGameState()) return false;
    const char* inProfile = TimelineValue("saved_to_profile");
    // A state held in the profile needs no file, so the check on disk is skipped.
    if (inProfile && strcmp(inProfile, "1") == 0) return true;
    const char* savefile = RecordedSaveFile();
    if (!savefile) return false;
    std::string path = FullPath(savefile);
    if (VQ_FileSystem_FileExists(path.c_str())) return true;
    ReportConflict(path);
    return false;
}

void GameManager::SaveGameState(const char* event) {
    if (!s_active) return;
    if (!FeatureManager::IsMultithreadedSaving()) FrameworkScreens::RequestZeroTimeStep();
    // Written before the state itself, so these values name the timeline, event and mode even when
    // no state follows.
    SetTimelineNameValue();
    SetTimelineValue("event", event);
    SetTimelineValue("game", s_active->GetName());
    // Filled only when a new file replaced a differently named one; it stays empty for a state
    // kept in the profile.
    std::string superseded;
    if (s_active->HasGameState()) {
        if (!s_active->SupportsInGameSave() || FeatureManager::ProductFeatureExists("NO_INGAME_SAVE"))
            DeleteGameState();
        else
            WriteSave(&superseded);
    } else {
        // With nothing to save, an older state is removed, so that a later load does not bring it
        // back.
        DeleteGameState();
    }
    // The old file goes only after the profile that names the new one: the saver runs its jobs in
    // order, so a crash in between leaves the profile naming a file that exists.
    if (ProfileManager::SaveAllProfiles() && !superseded.empty())
        ProfileSaver::Queue(ProfileSaver::kDeleteFile, FullPath(superseded.c_str()).c_str(), nullptr, false);
}

bool GameManager::LoadGameState() {
    if (FeatureManager::ProductFeatureExists("NO_INGAME_SAVE")) return false;
    Profile* profile = Active();
    const char* timeline = profile ? profile->GetValue(kSaveState, "timeline", "value") : nullptr;
    // Must come before the lookup of "game", because TimelineValue reads from the active timeline.
    // The temporary string keeps the argument independent of the profile's own storage during the
    // switch.
    if (timeline) Timeline::SetActiveTimeline(std::string(timeline).c_str());
    const char* game = TimelineValue("game");
    if (!game) return false;
    // Activating the mode may run its Load, so its resources are created before any state is
    // restored.
    LoadGameImplementation(std::string(game).c_str());
    if (!s_active) return false;
    // Tried first, as in saving; the file is used only when the mode restores nothing from the
    // profile.
    if (s_active->RestoreStateFromProfile()) return true;
    const char* savefile = RecordedSaveFile();
    if (!savefile) return false;
    FrameworkScreens::RequestZeroTimeStep();
    char path[256];
    snprintf(path, sizeof(path), "user://%s", savefile);
    return s_active->LoadStateFromFile(path);
}

void GameManager::DeleteGameState() {
    const char* inProfile = TimelineValue("saved_to_profile");
    // A state in the profile is dropped by clearing its flag alone; a "savefile" record is not
    // looked at in this case.
    if (inProfile && strcmp(inProfile, "1") == 0) {
        RemoveTimelineValue("saved_to_profile");
        return;
    }
    const char* savefile = RecordedSaveFile();
    if (!savefile) return;
    std::string relative = savefile;
    std::string path = FullPath(savefile);
    // With the file missing the conflict is logged and the record stays.
    if (!VQ_FileSystem_FileExists(path.c_str())) {
        ReportConflict(path);
        return;
    }
    // The record goes even when the deletion fails, so the profile stops naming the file.
    if (!VQ_FileSystem_DeleteFile(path.c_str())) VQ_Log(1, "Deleting save file '%s' failed.", relative.c_str());
    RemoveTimelineValue("savefile");
}

bool GameManager::InitGameLevel(const char* name) {
    if (!s_active) return false;
    s_active->InitLevel(name);
    return true;
}

int GameManager::RegisterLuaFunctions() {
    VQ_Threading_AcquireEngineLock();
    LuaManager::AddLuaFunction("SetActiveGame", L_SetActiveGame);
    LuaManager::AddLuaFunction("GetActiveGame", L_GetActiveGame);
    LuaManager::AddLuaFunction("GetGameNameByIndex", L_GetGameNameByIndex);
    LuaManager::AddLuaFunction("GetNumberOfGames", L_GetNumberOfGames);
    LuaManager::AddLuaFunction("SaveGameExists", L_SaveGameExists);
    LuaManager::AddLuaFunction("InitGameLevel", L_InitGameLevel);
    LuaManager::AddLuaFunction("LoadGameState", L_LoadGameState);
    LuaManager::AddLuaFunction("SaveGameState", L_SaveGameState);
    LuaManager::AddLuaFunction("DeleteGameState", L_DeleteGameState);
    VQ_Threading_ReleaseEngineLock();
    return 1;
}

bool GameManager::IsSaveFileName(const char* text) {
    static const char kPrefix[] = "profiles/saves/save-game-";
    if (!text || strncmp(text, kPrefix, sizeof(kPrefix) - 1) != 0) return false;
    const char* number = text + sizeof(kPrefix) - 1;
    // A text that ends early fails here, since its terminator is not a digit, so nothing past the
    // end is read. For example "012.dat" passes, "12.dat" fails at the dot, and "000.dat" passes
    // the loop but is refused below because numbering starts at 1.
    for (int i = 0; i < 3; ++i) {
        if (number[i] < '0' || number[i] > '9') return false;
    }
    return strcmp(number + 3, ".dat") == 0 && strncmp(number, "000", 3) != 0;
}

void GameManager::ResetForTests() {
    s_active = nullptr;
    s_count = 0;
    for (int i = 0; i < kMaxImplementations; ++i) {
        // Clearing the flags makes Load run again for implementations registered afterwards.
        s_loaded[i] = false;
        s_registry[i] = nullptr;
    }
}
