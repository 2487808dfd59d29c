/*
 * Unlocks achievements by id, keeps them in the active profile and queues a message for the UI to
 * show. The state is file-local, and unlocking, querying and event handling do nothing until
 * Initialize has found the data array. An unlock checks the id against that data, hands it to the
 * service, records it, saves the profiles and, if wanted, appends a notification; Update ages the
 * front of that queue and Draw paints the same entry. An unlock marks "game_center_ack" with "0"
 * and a confirming event with "1", which is how the sign-in event knows what to send again.
 */
#include "framework/AchievementManager.h"

#include <inttypes.h>
#include <lua5.1/lua.hpp>
#include <string.h>

#include <atomic>
#include <string>
#include <vector>

#include "audio/AudioManager.h"
#include "audio/AudioService.h"
#include "core/EngineFlags.h"
#include "core/Events.h"
#include "core/Log.h"
#include "core/PlatformServices.h"
#include "core/Threading.h"
#include "core/vq_api.h"
#include "data/DataManager.h"
#include "framework/Analyst.h"
#include "framework/FeatureManager.h"
#include "framework/Profile.h"
#include "framework/ProfileManager.h"
#include "graphics/GraphicsTypes.h"
#include "script/LuaManager.h"
#include "script/LuaScriptInterface.h"
#include "ui/Localization.h"
#include "ui/Screen.h"
#include "ui/ScreenManager.h"

namespace {

const char kDataFile[] = "achievements/achievements.xml";
const char kArray[] = "ACHIEVEMENTS";
const char kPlatformKey[] = "id";  // the key whose value is an achievement's platform id

struct State {
    DMDatabase* database = nullptr;
    bool showNotifications = false;
    bool initialised = false;
    bool functionsRegistered = false;
    // Oldest first. The queue owns its entries: whoever removes one passes it to FreeNotification.
    std::vector<AchievementNotification*> notifications;
    vq_sound_t* unlockSound = nullptr;
};
State g;
std::atomic<bool> g_screenReported{false};

// Asks the database afresh on each call; null until Initialize has found the data.
DMArray* Achievements() { return g.database ? g.database->GetArray(kArray) : nullptr; }

int L_UnlockAchievement(lua_State* L) {
    AchievementManager::UnlockAchievement(VQS_LuaArgText(L, 1));
    return 0;
}

int L_IsAchievementUnlocked(lua_State* L) {
    // A missing argument gives false, not nil, because IsAchievementUnlocked answers a null id
    // with false.
    lua_pushboolean(L, AchievementManager::IsAchievementUnlocked(VQS_LuaArgText(L, 1)) ? 1 : 0);
    return 1;
}

int L_ShowAchievements(lua_State* L) {
    (void)L;
    AchievementManager::ShowAchievements();
    return 0;
}

// Gives back the icon's reference before the record goes; without the graphics table the record
// alone is deleted.
void FreeNotification(AchievementNotification* notification) {
    if (notification->icon && vq && vq->graphics && vq->graphics->ReleaseBitmap)
        vq->graphics->ReleaseBitmap(notification->icon);
    delete notification;
}

}  // namespace

bool AchievementManager::Initialize() {
    VQ_Print("AchievementManager Initializing.");
    if (g.initialised) return true;
    g.database = DataManager::GetDatabase(kDataFile);
    DMArray* array = Achievements();
    if (!array) {
        VQ_Log(1, "Achievements: '%s' has no array \"%s\"; achievements are off.", kDataFile, kArray);
        // Cleared so that Achievements() answers null; initialised stays false, and a later call
        // tries again from the start.
        g.database = nullptr;
        return false;
    }
    if (!g.functionsRegistered) {
        VQ_Threading_AcquireEngineLock();
        LuaManager::AddLuaFunction("AM_UnlockAchievement", L_UnlockAchievement);
        LuaManager::AddLuaFunction("AM_IsAchievementUnlocked", L_IsAchievementUnlocked);
        LuaManager::AddLuaFunction("AM_ShowAchievements", L_ShowAchievements);
        VQ_Threading_ReleaseEngineLock();
        g.functionsRegistered = true;
    }
    if (FeatureManager::IsGameCenterAvailable() && vq && vq->CallExtension)
        vq->CallExtension("GameCenter", "Authenticate");
    // Notifications are on unless the product hides them.
    g.showNotifications = !FeatureManager::ProductFeatureExists("HIDE_ACHIEVEMENT_NOTIFICATIONS");
    g.unlockSound = VQ_Audio_LoadSound("sfx/achievement-unlock");
    LocalizationManager::LocalizeNewLine();
    LocalizationManager::LocalizeComment("Achievement texts");
    // The localised texts are dropped here; FillNotification localises the name again when it
    // needs it.
    for (int i = 0; i < array->GetNumberOfNodes(); i++) {
        const char* name = array->GetValueByNodeIndex(i, "name");
        const char* before = array->GetValueByNodeIndex(i, "desc_pre");
        if (name) LocalizationManager::Localize(name);
        if (before) LocalizationManager::Localize(before);
    }
    LocalizationManager::LocalizeNewLine();
    // Set last, so that no gated call sees a half-filled state.
    g.initialised = true;
    return true;
}

bool AchievementManager::IsInitialized() { return g.initialised; }

// A first unlock runs every step below. A repeated one only sets the acknowledgement back to "0"
// and, with SEND_ACHIEVEMENTS_MULTIPLE_TIMES, reports again: no sound, new time, event, save or
// notification.
void AchievementManager::UnlockAchievement(const char* id) {
    if (!g.initialised) return;
    DMArray* array = Achievements();
    DMNode* node = array && id ? array->GetNode(id) : nullptr;
    if (!node || !node->id) {
        if (VQ_IsDeveloperModeEnabled())
            VQ_Popup(1, "AchievementManager::UnlockAchievement: Unknown Achievement id '%s'", id ? id : "");
        return;
    }
    Profile* profile = ProfileManager::GetActiveProfile();
    if (!profile) return;  // nowhere to keep it
    const std::string name = node->id;
    const char* achievement = name.c_str();
    // Asked before the SetValue below writes under the same id, so that this write cannot make a
    // first unlock look like a repeat.
    const bool wasUnlocked = profile->NodeExists(kArray, achievement);
    profile->SetValue(kArray, achievement, "game_center_ack", "0");
    if (wasUnlocked) {
        if (FeatureManager::ProductFeatureExists("SEND_ACHIEVEMENTS_MULTIPLE_TIMES"))
            VQ_Achievements_UnlockAchievement(0, achievement);
        return;
    }
    VQ_Achievements_UnlockAchievement(0, achievement);
    if (g.unlockSound) AudioManager::PlaySound(g.unlockSound, 1.0f, 0.0f, 1.0f);
    profile->AddTag(kArray, achievement);
    // 64-bit play time: milliseconds pass 2^31 after 24.8 days.
    profile->SetValueFormatted(kArray, achievement, "time_unlocked", "%" PRId64, profile->GetTimePlayed());
    Analyst::LogEventWithKeyValue("ACHIEVEMENT", "id", achievement);
    // An unlock is kept at once, not with the next save a screen makes: a crash would lose it. Not
    // at the next frame either: frames stand still while the developer console is open.
    ProfileManager::SaveAllProfiles();
    // Checked last: hiding the messages leaves the record, the report and the sound as they are.
    if (!g.showNotifications) return;
    AchievementNotification* notification = new AchievementNotification();
    FillNotification(notification, achievement);
    g.notifications.push_back(notification);
}

// The profile entry alone decides; the id is not checked against the data file.
bool AchievementManager::IsAchievementUnlocked(const char* id) {
    if (!g.initialised || !id) return false;
    Profile* profile = ProfileManager::GetActiveProfile();
    return profile && profile->NodeExists(kArray, id);
}

void AchievementManager::ShowAchievements() {
    if (!g.initialised) return;
    if (FeatureManager::IsGameCenterAvailable()) {
        if (vq && vq->CallExtension) vq->CallExtension("GameCenter", "ShowAchievements");
        return;
    }
    Screen* screen = Screen::FindScreen("Achievements");
    if (!screen) {
        // exchange returns the old value, so only the first failure is logged.
        if (!g_screenReported.exchange(true))
            VQ_Log(1,
                   "AchievementManager: no \"Achievements\" screen is registered; the achievements cannot be shown.");
        return;
    }
    if (!ScreenManager::IsScreenPtrInStack(screen)) ScreenManager::PushScreen(screen, 0);
}

const char* AchievementManager::GetAchievementIdByIndex(int index) {
    DMArray* array = g.initialised ? Achievements() : nullptr;
    // Valid indexes run from 0 to the node count less one; with 3 nodes, 3 and -1 both give null.
    if (!array || index < 0 || index >= array->GetNumberOfNodes()) return nullptr;
    DMNode* node = array->GetNodeByIndex(index);
    return node ? node->id : nullptr;
}

const char* AchievementManager::GetAchievementValue(const char* id, const char* key) {
    DMArray* array = g.initialised ? Achievements() : nullptr;
    if (!array || !id || !key) return nullptr;
    return array->GetValue(id, key);
}

// Reads the data through DataManager, not g, so it works before Initialize. The icon pointer is
// overwritten without a release, so pass a notification that holds none.
bool AchievementManager::FillNotification(AchievementNotification* notification, const char* id) {
    DMDatabase* database = DataManager::GetDatabase(kDataFile);
    DMArray* array = database ? database->GetArray(kArray) : nullptr;
    if (!array || !notification) return false;
    const vq_graphics_api_t* graphics = vq ? vq->graphics : nullptr;
    const char* icon = array->GetValue(id, "icon");
    if (graphics) {
        // Without an icon in the data the reserved bitmap stands in, because
        // AchievementNotification::Draw paints nothing for a null icon.
        if (icon && graphics->LoadBitmap)
            notification->icon = graphics->LoadBitmap(icon, 4);
        else if (graphics->GetBitmap)
            notification->icon = graphics->GetBitmap("!NONE");
    }
    const char* name = array->GetValue(id, "name");
    if (name) notification->text = LocalizationManager::Localize(name);
    notification->time = 0;
    return true;
}

// The others wait at time 0, so three unlocks at once show one after another for about 3 * 2.75 =
// 8.25 seconds. Time past the limit is not passed on to the next.
void AchievementManager::Update(float seconds) {
    if (!g.initialised || g.notifications.empty()) return;
    AchievementNotification* first = g.notifications.front();
    first->time += seconds;
    if (first->time > AchievementNotification::kDuration) {
        // Taken out before it is freed, so the queue never holds a dead pointer.
        g.notifications.erase(g.notifications.begin());
        FreeNotification(first);
    }
}

void AchievementManager::Draw() {
    if (!g.initialised || g.notifications.empty()) return;
    DrawNotification(g.notifications.front());
}

void AchievementManager::DrawNotification(const AchievementNotification* notification) {
    if (!notification) return;
    // Read at each drawing, so a changed UI size or scale applies to a message already showing.
    const ScreenManagerData& m = ScreenManager::Data();
    notification->Draw(m.ui_offset[0], m.ui_offset[1], m.ui_width, m.ui_height, m.min_scale, m.default_font);
}

bool AchievementManager::OnEvent(const vq_event_t* event) {
    if (!g.initialised || !event) return false;
    if (event->type == VQ_EVENT_PLAYER_LOGIN) {
        Profile* profile = ProfileManager::GetActiveProfile();
        const char* player = (const char*)VQ_EventGetPointer(event, 8);
        // The event still counts as handled when its first small byte is 0 or there is no profile.
        if (!event->small.b[0] || !profile) return true;
        profile->SetValue("GAME_CENTER", "profile", "uid", player ? player : "");
        if (FeatureManager::ProductFeatureExists("NO_ACHIEVEMENT_SYNCING_ON_AUTHENTICATION")) return true;
        const int count = profile->GetNodeCount(kArray);
        for (int i = 0; i < count; i++) {
            const char* id = profile->GetNodeIdByIndex(kArray, i);
            if (!id) continue;
            const char* ack = profile->GetValue(kArray, id, "game_center_ack");
            // Only the first character counts: "1" is skipped, while "0" or no value at all is
            // sent.
            if (ack && ack[0] == '1') continue;
            DMArray* array = Achievements();
            VQ_Achievements_UnlockAchievement(0, array ? array->GetValue(id, kPlatformKey) : nullptr);
        }
        return true;
    }
    if (event->type == VQ_EVENT_OWNED_TEXT_18) {
        const char* id = (const char*)VQ_EventGetPointer(event, 8);
        const bool confirmed = event->data.b[8] != 0;  // the byte after the id (record byte 16)
        Profile* profile = ProfileManager::GetActiveProfile();
        if (!confirmed || !id || !profile) return true;
        std::string target = id;
        DMArray* array = Achievements();
        if (array && !array->GetValue(id, "id")) {
            for (int i = 0; i < array->GetNumberOfNodes(); i++) {
                const char* platform = array->GetValueByNodeIndex(i, kPlatformKey);
                if (platform && strcmp(platform, id) == 0) {
                    const char* own = array->GetValueByNodeIndex(i, "id");
                    if (own) target = own;
                    break;
                }
            }
        }
        // Written whether or not the profile had the entry; no time, sound or notification goes
        // with it, and no save is made here.
        profile->AddTag(kArray, target.c_str());
        profile->SetValue(kArray, target.c_str(), "game_center_ack", "1");
        return true;
    }
    return false;
}

int AchievementManager::GetNotificationCount() { return (int)g.notifications.size(); }

const AchievementNotification* AchievementManager::GetNotification(int index) {
    // The pointer is good until Update drops that entry or Shutdown frees the queue.
    return index >= 0 && index < (int)g.notifications.size() ? g.notifications[(size_t)index] : nullptr;
}

// Leaves the database and initialised as they are; ResetForTests clears those too.
void AchievementManager::Shutdown() {
    for (AchievementNotification* notification : g.notifications) FreeNotification(notification);
    g.notifications.clear();
    g.unlockSound = nullptr;  // the audio cache keeps the sound for the run
}

void AchievementManager::ResetForTests() {
    // Comes first, because assigning a new State drops the queue's pointers without freeing them.
    Shutdown();
    g = State();
    g_screenReported = false;
}
