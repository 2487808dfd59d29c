/*
 * Four profile slots and an index database are kept in one shared state; the index remembers the
 * active slot, the settings and the global values. Init loads everything and leaves one profile
 * active, creating one in slot 0 when no slot is used. SaveAllProfiles writes the index when it no
 * longer matches the running game, then the dirty profiles, and SaveDatabase either queues the
 * text for the saver or writes it in place. A listener hears of activations once
 * SetReadyToLogInProfiles has been called. CheckReadyToLogIn is the step that takes a frame time:
 * it serves requested saves and counts played time.
 */
#include "framework/ProfileManager.h"
#include "framework/CloudManager.h"

#include <errno.h>
#include <inttypes.h>
#include <math.h>
#include <stdio.h>
#include <string.h>

#include <atomic>
#include <string>

#include "audio/AudioManager.h"
#include "core/CoreServices.h"
#include "core/EngineFlags.h"
#include "core/Events.h"
#include "core/Log.h"
#include "core/ProgramDescription.h"
#include "core/Threading.h"
#include "data/DataManager.h"
#include "framework/FeatureManager.h"
#include "framework/Profile.h"
#include "framework/ProfileFiles.h"
#include "framework/ProfileSaver.h"
#include "framework/ProfileScriptFunctions.h"
#include "stage/GameInterfaces.h"
#include "ui/Screen.h"
#include "ui/ScreenManager.h"

namespace {

// Slot i is stored as "i.xml" in the profile folder, so the slots are 0.xml to 3.xml.
const int kSlotCount = 4;
const char kState[] = "!STATE";
const char kSettings[] = "!SETTINGS";
const char kGlobals[] = "!GLOBALS";
// Event type of the platform's social service results.
const int kSocialEvent = 36;

// Read by the saver thread as well.
std::atomic<bool> g_use_cloud{false};

// Every field has a default, so that ResetForTests can start over by assigning a fresh object.
struct ManagerState {
    ProfileChangeListener* listener = nullptr;
    // Set by SetReadyToLogInProfiles. While a listener is set and this is false, activations are
    // not announced and played time does not count.
    bool ready = false;
    // Marks edits to settings and global values, which IndexNeedsSaving cannot find by comparing
    // with the running game.
    bool index_changed = false;
    // Owned here; null means the slot is unused.
    Profile* slots[kSlotCount] = {};
    DMDatabase* index = nullptr;
    // Points to one of the slots and is not owned separately, so it must be cleared or moved
    // before that slot's profile is deleted.
    Profile* active = nullptr;
    double carried_ms = 0.0;      // play time below a whole millisecond, carried to the next frame
    bool save_requested = false;  // RequestSave: saved at the next frame
    std::string folder = "user://profiles";
};
ManagerState g_manager;

std::string IndexPath() { return g_manager.folder + "/index.xml"; }

// Gives -1 for null and for a profile that is in no slot.
int SlotOf(const Profile* profile) {
    for (int i = 0; profile && i < kSlotCount; ++i) {
        if (g_manager.slots[i] == profile) return i;
    }
    return -1;
}

Profile* FirstUsedSlot() {
    for (Profile* profile : g_manager.slots) {
        if (profile) return profile;
    }
    return nullptr;
}

void QueueFolderCreation() {
    ProfileSaver::Queue(ProfileSaver::kMakeDirectory, g_manager.folder.c_str(), nullptr, false);
}

// Makes the profile active without asking whether it changed (the listener hears it when ready).
void ActivateFirstUsedSlot() {
    Profile* first = FirstUsedSlot();
    if (!first) return;
    g_manager.active = first;
    if (g_manager.listener && g_manager.ready) g_manager.listener->OnProfileActivated(first);
    first->SetDirty(true);
}

// Volumes read from the index; NaN or infinite ones take the default with one report.
void ApplySettings() {
    DMDatabase* index = g_manager.index;
    if (!index || !index->GetArray(kSettings)) return;
    double sound = 0.0, music = 0.0;
    // A volume that is absent or unreadable leaves has_sound or has_music false and the current
    // volume alone; one that parses but is not finite brings the default.
    bool has_sound = ProfileFiles::ParseDecimal(index->GetValue(kSettings, "SOUND_VOLUME", "value"), &sound);
    bool has_music = ProfileFiles::ParseDecimal(index->GetValue(kSettings, "MUSIC_VOLUME", "value"), &music);
    bool sound_bad = has_sound && !isfinite(sound);
    bool music_bad = has_music && !isfinite(music);
    if (sound_bad || music_bad) {
        VQ_Popup(
            1, "Profile settings hold a volume that is not a number (sound '%s', music '%s'); the default is used.",
            index->GetValue(kSettings, "SOUND_VOLUME", "value") ? index->GetValue(kSettings, "SOUND_VOLUME", "value")
                                                                : "",
            index->GetValue(kSettings, "MUSIC_VOLUME", "value") ? index->GetValue(kSettings, "MUSIC_VOLUME", "value")
                                                                : "");
        // The reset comes before the setters below, so that a good volume is still applied when
        // the other one is bad.
        AudioManager::ResetVolumes();
    }
    // Clamped to 0..1: a stored 1.7 plays at 1.0 and -0.2 at 0.
    if (has_sound && !sound_bad) AudioManager::SetSoundVolume((float)(sound < 0.0 ? 0.0 : sound > 1.0 ? 1.0 : sound));
    if (has_music && !music_bad) AudioManager::SetMusicVolume((float)music, 0.0f);
    int windowed = 0;
    vq_program_t* program = VQI_GetCurrentProgram();
    if (program && ProfileFiles::ParseInt(index->GetValue(kSettings, "WINDOWED", "value"), &windowed)) {
        program->windowed = windowed != 0 ? 1 : 0;
    }
}

bool WindowedNow() {
    vq_program_t* program = VQI_GetCurrentProgram();
    return program && program->windowed;
}

// A stored volume differs from the current one enough to be written again.
bool VolumeDiffers(const char* stored_text, float current) {
    double stored = -1.0;
    // -1 stands for a missing or unreadable volume. Against a current volume of 0 the difference
    // is 1, above the 0.05 limit, so the index gets written.
    if (!ProfileFiles::ParseDecimal(stored_text, &stored) || !isfinite(stored)) stored = -1.0;
    bool stored_zero = fabs(stored) < 1e-6;
    bool current_zero = fabsf(current) < 1e-6f;
    // Going to or from silence counts even when the step is small: stored 0.03 against 0 is
    // written again, while 0.50 against 0.54 is not.
    if (stored_zero != current_zero && (stored > 0.0 || current > 0.0f)) return true;
    return fabs(stored - (double)current) > 0.05;
}

void WriteIndexState() {
    DMDatabase* index = g_manager.index;
    // Rebuilt from nothing, so that no old active slot remains when there is no active profile.
    index->RemoveArray(kState);
    DMArray* state = index->AddArray(kState);
    if (g_manager.active) {
        char slot[16];
        snprintf(slot, sizeof(slot), "%d", SlotOf(g_manager.active));
        state->SetValue("ACTIVE_PROFILE", "index", slot);
    }
    if (!index->GetArray(kSettings)) index->AddArray(kSettings);
    index->SetValue(kSettings, "SOUND_VOLUME", "value",
                    ProfileFiles::FormatDecimal2(AudioManager::GetSoundVolume()).c_str());
    index->SetValue(kSettings, "MUSIC_VOLUME", "value",
                    ProfileFiles::FormatDecimal2(AudioManager::GetMusicVolume()).c_str());
    index->SetValue(kSettings, "WINDOWED", "value", WindowedNow() ? "1" : "0");
}

bool PlayingModLevel() { return g_cindervale_game && g_cindervale_game->IsPlayingModLevel(); }
int32_t GameMode() { return g_cindervale_game ? g_cindervale_game->GetGameMode() : 0; }

}  // namespace

void ProfileManager::Init() {
    VQ_Threading_CreateMutex("ProfileSaving");
    ProfileScriptFunctions::RegisterLuaFunctions();
    ProfileScriptFunctions::RegisterSquirrelFunctions();
    // Must be set before LoadAllProfiles, which chooses between files and the cloud store by it.
    g_use_cloud = FeatureManager::ProductFeatureExists("USE_CLOUD");
    LoadAllProfiles();
}

void ProfileManager::Shutdown() {
    // What changed since the last save (time played, a mission's statistics) would be lost with
    // the process: written now, in place, through the same writer as every save.
    // Time played counts every frame without marking the profile changed (a save a frame would be
    // too many): the active profile is written at the end whenever it has been counting.
    if (g_manager.active && (!g_manager.listener || g_manager.ready)) g_manager.active->SetDirty(true);
    if (g_manager.index) SaveAllProfiles();
    // SaveAllProfiles may have put its writes in the queue instead of making them, so the flush
    // has to follow it.
    ProfileSaver::Flush();
    VQMutex* saving = VQ_Threading_CreateMutex("ProfileSaving");
    // Taking the mutex and letting it go waits until whoever holds it has finished.
    VQ_Threading_LockMutex(saving);
    VQ_Threading_UnlockMutex(saving);
}

// Announces nothing by itself: a listener set after loading hears of the active profile from
// SetReadyToLogInProfiles.
void ProfileManager::SetListener(ProfileChangeListener* listener) { g_manager.listener = listener; }

// Starts over from storage: changes that were not saved are lost, and Profile pointers handed out
// earlier become invalid. The order is index, slots, settings, then the active profile, because
// the last two are read from the index and the active one must be a loaded slot.
int ProfileManager::LoadAllProfiles() {
    VQ_Print("Loading all profiles.");
    for (Profile*& profile : g_manager.slots) {
        delete profile;
        profile = nullptr;
    }
    g_manager.active = nullptr;
    QueueFolderCreation();

    VQMutex* saving = VQ_Threading_CreateMutex("ProfileSaving");
    VQ_Threading_LockMutex(saving);

    std::string index_path = IndexPath();
    bool found = false;
    g_manager.index = ProfileFiles::LoadDatabase(index_path.c_str(), g_use_cloud, &found);
    // Null means that the cloud store is not available; an empty index stands in, since the code
    // below uses it without a check.
    if (!g_manager.index) {
        g_manager.index = DataManager::CreateDatabase(index_path.c_str());
        g_manager.index->FreeArrays();
    } else if (!found && !g_use_cloud) {
        VQ_Log(1, "Profiles database index doesn't exists. Creating new.");
        AudioManager::ResetVolumes();
    }

    for (int i = 0; i < kSlotCount; ++i) {
        Profile* profile = new Profile((uint32_t)i);
        char name[16];
        snprintf(name, sizeof(name), "%d.xml", i);
        if (profile->Load(name)) {
            // A failed Load means an unused slot, which stays null.
            g_manager.slots[i] = profile;
        } else {
            delete profile;
        }
    }
    // Creation already makes the new profile active; setting the same one again does not call the
    // listener twice, since it is told only of a change.
    if (!FirstUsedSlot()) SetActiveProfile(CreateProfileAtIndex(0));

    ApplySettings();

    int active = -1;
    const char* active_text = g_manager.index->GetValue(kState, "ACTIVE_PROFILE", "index");
    // "2" picks slot 2; "7" or "abc" is logged. If the named slot is empty, SetActiveProfile
    // refuses the null, and the fallback below picks the first used slot when nothing is active
    // yet.
    if (ProfileFiles::ParseInt(active_text, &active) && active >= 0 && active < kSlotCount) {
        SetActiveProfile(g_manager.slots[active]);
    } else if (active_text) {
        VQ_Log(1, "Profile index names active profile '%s', which is no slot; the first used slot is active.",
               active_text);
    }
    if (!g_manager.active) ActivateFirstUsedSlot();

    g_manager.index_changed = false;
    VQ_Threading_UnlockMutex(saving);
    return 1;
}

// Null for a slot outside 0..3. A slot in use is returned as it is, without being made active.
Profile* ProfileManager::CreateProfileAtIndex(int slot) {
    if (slot < 0 || slot >= kSlotCount) return nullptr;
    QueueFolderCreation();
    if (g_manager.slots[slot]) {
        VQ_Log(1, "Profile already exists in index %d. Using that instead.", slot);
        return g_manager.slots[slot];
    }
    Profile* profile = new Profile((uint32_t)slot);
    char name[16];
    snprintf(name, sizeof(name), "%d.xml", slot);
    profile->CreateEmpty(name);
    // Stored before activation, because SlotOf must find the profile when the index is written.
    g_manager.slots[slot] = profile;
    SetActiveProfile(profile);
    profile->SetValueFormatted("!INFO", "time_created", "value", "%" PRId64, VQ_GetTimeSecondsElapsedSinceEpoch());
    if (g_manager.listener) {
        // Called before the save, so values the listener puts into the new profile are part of its
        // first write. Without a listener nothing is saved here and the profile waits, dirty, for
        // the next save.
        g_manager.listener->OnProfileCreated(profile);
        SaveAllProfiles();
    }
    return profile;
}

int ProfileManager::DeleteProfile(Profile* profile) {
    if (!profile) return 0;
    int slot = SlotOf(profile);
    VQ_Print("Deleting profile #%d for deletion.", slot);
    // The slot is emptied first, so that neither FirstUsedSlot nor the save at the end can reach
    // the profile being deleted.
    if (slot >= 0) g_manager.slots[slot] = nullptr;
    profile->DeleteFiles();
    if (g_manager.active == profile) {
        g_manager.active = nullptr;
        // Another used slot takes over if there is one; after the last profile is deleted a new
        // one is made in slot 0, so the game still has an active profile.
        if (FirstUsedSlot()) {
            ActivateFirstUsedSlot();
        } else {
            SetActiveProfile(CreateProfileAtIndex(0));
        }
    }
    delete profile;
    // Puts the new active slot into the index and writes the profile that took over, which
    // activation marked dirty.
    SaveAllProfiles();
    return 1;
}

Profile* ProfileManager::GetProfileAtIndex(int slot) {
    return slot >= 0 && slot < kSlotCount ? g_manager.slots[slot] : nullptr;
}

Profile* ProfileManager::GetActiveProfile() { return g_manager.active; }

void ProfileManager::SetActiveProfile(Profile* profile) {
    if (!profile) {
        VQ_Popup(1, "ProfileManager::SetActiveProfile Trying to set null profile!");
        return;
    }
    Profile* previous = g_manager.active;
    // Changed before the listener is called, so that GetActiveProfile already gives the new
    // profile inside the callback.
    g_manager.active = profile;
    if (profile != previous && g_manager.listener && g_manager.ready) g_manager.listener->OnProfileActivated(profile);
    // Also done when the profile was active already, so this call makes the next save write it.
    profile->SetDirty(true);
}

int ProfileManager::GetNumberOfUsedProfiles() {
    int used = 0;
    for (Profile* profile : g_manager.slots) used += profile ? 1 : 0;
    return used;
}

// The cloud manager takes the active profile's cloud-marked arrays before a save (nothing while it
// is disabled, as on platforms without a cloud account).
static void HandCloudArraysToCloudManager() { CloudManager::QueueProfileArrays(g_manager.active); }

int ProfileManager::SaveAllProfiles() {
    // Both refusals leave the dirty flags and index_changed as they are, so the changes wait for a
    // later save.
    if (PlayingModLevel()) {
        VQ_Log(1, "Not saving profiles because playing a mod level.");
        return 0;
    }
    if (GameMode() == 2) {
        VQ_Log(1, "Not saving profiles because the autoplayer is playing.");
        return 0;
    }
    uint32_t started = VQ_GetTime();
    VQ_Print("Saving all profiles.");
    // Speaks for the index alone: it stays 1 when the index needs no write, and the profile writes
    // below do not change it.
    int result = 1;
    bool wrote = false;
    if (IndexNeedsSaving()) {
        if (!g_manager.index) {
            std::string path = IndexPath();
            g_manager.index = DataManager::CreateDatabase(path.c_str());
        }
        WriteIndexState();
        result = SaveDatabase(g_manager.index);
        g_manager.index_changed = false;
        wrote = true;
    }
    // Has to come before the loop, because SaveIfDirty clears the dirty flag tested here.
    if (g_manager.active && g_manager.active->IsDirty()) HandCloudArraysToCloudManager();
    for (Profile* profile : g_manager.slots) {
        if (profile && profile->SaveIfDirty()) wrote = true;
    }
    if (!wrote) {
        VQ_Print("No changes in profiles since last save.");
    } else {
        // With multithreaded saving this is the time to build and queue the texts, not to write
        // them.
        VQ_Print("Saving Profiles completed in %d msecs.", (int)(VQ_GetTime() - started));
    }
    return result;
}

// Writes the index as it stands, without refreshing the active slot or volumes and without the mod
// level and autoplayer checks. index_changed stays set, so the next SaveAllProfiles writes the
// index again.
void ProfileManager::SaveGlobalValues() {
    VQ_Print("Saving global values..");
    if (g_manager.index) SaveDatabase(g_manager.index);
}

bool ProfileManager::IndexNeedsSaving() {
    DMDatabase* index = g_manager.index;
    if (g_manager.index_changed || !index || !index->GetArray(kState) || !index->GetArray(kSettings)) return true;
    if (g_manager.active) {
        const char* stored = index->GetValue(kState, "ACTIVE_PROFILE", "index");
        // Formatted as in WriteIndexState, so the slot can be compared as text.
        char slot[16];
        snprintf(slot, sizeof(slot), "%d", SlotOf(g_manager.active));
        if (!stored || strcmp(stored, slot) != 0) return true;
    }
    if (VolumeDiffers(index->GetValue(kSettings, "SOUND_VOLUME", "value"), AudioManager::GetSoundVolume()) ||
        VolumeDiffers(index->GetValue(kSettings, "MUSIC_VOLUME", "value"), AudioManager::GetMusicVolume())) {
        return true;
    }
    const char* windowed = index->GetValue(kSettings, "WINDOWED", "value");
    return !windowed || (windowed[0] == '1') != WindowedNow();
}

int ProfileManager::SaveDatabase(DMDatabase* database) {
    if (!database) return 0;
    // The text is built on the calling thread, so the queued write does not read the database
    // while the game goes on changing it.
    TextBuffer* text = database->BuildXML();
    if (!text) {
        ProfileSaver::ReportFailedWrite(database->GetPath(), ENOMEM);
        return 0;
    }
    if (FeatureManager::IsMultithreadedSaving()) {
        // The text is not deleted on this path, since the queue still needs it. The 1 returned
        // means queued, not written.
        ProfileSaver::Queue(ProfileSaver::kWrite, database->GetPath(), text, FeatureManager::IsScrambledSaves());
        return 1;
    }
    bool ok =
        ProfileSaver::RunInline(ProfileSaver::kWrite, database->GetPath(), text->data, (size_t)text->length, false);
    delete text;
    return ok ? 1 : 0;
}

const char* ProfileManager::GetSetting(const char* name) {
    return g_manager.index && name ? g_manager.index->GetValue(kSettings, name, "value") : nullptr;
}

// SOUND_VOLUME, MUSIC_VOLUME and WINDOWED set here are replaced by the running game's values when
// SaveAllProfiles writes the index; other names are kept as given.
void ProfileManager::SetSetting(const char* name, const char* text) {
    if (!g_manager.index || !name || !text) return;
    g_manager.index->SetValue(kSettings, name, "value", text);
    g_manager.index_changed = true;
}

void ProfileManager::RemoveSetting(const char* name) {
    DMArray* settings = g_manager.index && name ? g_manager.index->GetArray(kSettings) : nullptr;
    if (settings && settings->RemoveNode(name)) g_manager.index_changed = true;
}

const char* ProfileManager::GetGlobalValue(const char* name) {
    return g_manager.index && name ? g_manager.index->GetValue(kGlobals, name, "value") : nullptr;
}

// Global values live in the index and not in a slot, so deleting a profile leaves them alone.
void ProfileManager::SetGlobalValue(const char* name, const char* text) {
    if (!g_manager.index || !name || !text) return;
    g_manager.index_changed = true;
    g_manager.index->SetValue(kGlobals, name, "value", text);
}

DMDatabase* ProfileManager::GetIndexDatabase() { return g_manager.index; }

void ProfileManager::SetReadyToLogInProfiles() {
    if (g_manager.ready) return;
    // Set before the callbacks, so that a profile the listener activates from inside one is
    // announced too, and a repeated call returns at once.
    g_manager.ready = true;
    if (!g_manager.listener || !g_manager.active) return;
    Profile* active = g_manager.active;
    // Zero played time marks a profile that has not been played. Setting 1 millisecond keeps it
    // from being announced as created again after the next start.
    if (active->GetTimePlayed() == 0) {
        active->SetTimePlayed(1);
        g_manager.listener->OnProfileCreated(active);
    }
    g_manager.listener->OnProfileActivated(active);
    SaveAllProfiles();
}

// Developer mode: a game whose loading screen is gone without saying its profiles may log in has
// forgotten the call; said once, the first frame it shows.
static void RemindOfReadyToLogIn() {
    static bool reminded = false;
    if (reminded || !VQ_IsDeveloperModeEnabled() || !AllScreensPreloaded || !g_manager.listener || g_manager.ready ||
        ScreenManager::IsScreenInStack("Loading"))
        return;
    reminded = true;
    VQ_Log(1,
           "Add call to ProfileManager::SetReadyToLogInProfiles() before leaving Loading screen and after you've "
           "loaded and initialized all your stuff.");
}

// Several requests within a frame end in one save.
void ProfileManager::RequestSave() { g_manager.save_requested = true; }

void ProfileManager::CheckReadyToLogIn(float dt) {
    if (g_manager.save_requested) {
        // Cleared before saving, so a request made during the save is kept for the next call.
        g_manager.save_requested = false;
        SaveAllProfiles();
    }
    if (g_manager.active && (!g_manager.listener || g_manager.ready) && dt > 0.0f && isfinite(dt)) {
        // Whole milliseconds are counted and the rest is carried: at 16.7 ms a frame the first
        // adds 16 and carries 0.7, the second reaches 17.4, adds 17 and carries 0.4. Dropping the
        // rest would lose 0.7 ms at each such frame.
        double total = (double)dt * 1000.0 + g_manager.carried_ms;
        double whole = floor(total);
        g_manager.carried_ms = total - whole;
        g_manager.active->SetTimePlayed(g_manager.active->GetTimePlayed() + (int64_t)whole);
    }
    RemindOfReadyToLogIn();
}

int ProfileManager::OnPlatformEvent(const vq_event_t* event) {
    if (!event || event->type != kSocialEvent) return 0;
    // The pointers are read after the type test, because the event's data has this layout for
    // social results.
    const char* service = (const char*)event->data.p[0];
    const char* key = (const char*)event->data.p[1];
    const char* value = (const char*)event->data.p[2];
    if (!service || strcmp(service, "facebook") != 0 || !key) return 0;
    static const char* const kKeys[][2] = {{"USER_DATA_GENDER", "GENDER"},
                                           {"USER_DATA_LOCATION", "LOCATION"},
                                           {"USER_DATA_FIRST_NAME", "FIRST_NAME"},
                                           {"USER_DATA_BIRTHDAY", "BIRTHDAY"},
                                           {"USER_DATA_FACEBOOK_ID", "FACEBOOK_ID"}};
    for (const auto& entry : kKeys) {
        if (strcmp(key, entry[0]) != 0) continue;
        // A known key counts as handled even when there is no value or no active profile to store
        // it in. The profile is saved at once by itself, without the checks in SaveAllProfiles.
        if (value && g_manager.active) {
            g_manager.active->SetValue("SOCIAL_DATA", entry[1], "value", value);
            g_manager.active->SaveIfDirty();
        }
        return 1;
    }
    return 0;
}

bool ProfileManager::UsesCloud() { return g_use_cloud; }

// Moves and loads nothing: databases already open keep the path they were made with until
// LoadAllProfiles runs again.
void ProfileManager::SetFolder(const char* folder) { g_manager.folder = folder ? folder : "user://profiles"; }

// The pointer holds until the next SetFolder.
const char* ProfileManager::GetFolder() { return g_manager.folder.c_str(); }

void ProfileManager::ResetForTests() {
    for (Profile*& profile : g_manager.slots) {
        delete profile;
        profile = nullptr;
    }
    // Released while the pointer is still known, as the assignment below overwrites it. The folder
    // is carried over, so a test's own folder outlives the reset.
    DataManager::ReleaseDatabase(g_manager.index);
    std::string folder = g_manager.folder;
    g_manager = ManagerState();
    g_manager.folder = folder;
    g_use_cloud = false;
}
