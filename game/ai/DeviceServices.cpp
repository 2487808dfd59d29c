/*
 * Passes requests from device behaviours to functions the game installs, held in one record shared
 * by the whole program. Each static method looks at its own entry in that record: if set, it calls
 * it with the arguments as given; if not, it logs this once and returns a neutral answer.
 * ActorIsPlayer differs, as it can answer from the actor itself and so logs nothing. Install swaps
 * the whole record at once, while the flags that remember what was logged stay set.
 */
#include "ai/DeviceServices.h"

#include <atomic>
#include <cmath>

#include "actors/Actor.h"
#include "actors/CindervaleAIState.h"
#include "core/Log.h"

namespace {

// Starts with null entries, so the methods can be called before Install.
DeviceServices s_services;

// One index for each service that reports through Absent. kEntryCount must stay last because it
// sizes the flag array.
enum Entry {
    kHackingTool,
    kScreen,
    kMessage,
    kObject,
    kPush,
    kTimeline,
    kCollect,
    kCompleted,
    kPlayerControl,
    kWeaponContainer,
    kAutoTest,
    kEntryCount
};

std::atomic<bool> s_reported[kEntryCount];

// The pick-ups' entries report on flags of their own.
std::atomic<bool> s_weaponPickupReported{false};
std::atomic<bool> s_collectibleFoundReported{false};
std::atomic<bool> s_risingIconReported{false};

// exchange sets the flag and returns its old value in one step, so a single caller logs even when
// several threads arrive together.
void Absent(Entry entry, const char* what) {
    if (!s_reported[entry].exchange(true)) VQ_Log(1, "Devices: %s is not installed; nothing is done.", what);
}

}  // namespace

// Entries left null in the new record become null here too; nothing is merged with the earlier
// record.
void DeviceServices::Install(const DeviceServices* services) { s_services = services ? *services : DeviceServices(); }

bool DeviceServices::ActorIsPlayer(Actor* actor) {
    if (!actor) return false;
    // An installed answer is final; the actor's own state is not consulted after it.
    if (s_services.IsPlayer) return s_services.IsPlayer(actor);
    CindervaleAIState* s = actor->GetCindervaleState();
    return s && s->player;
}

bool DeviceServices::PlayerHasHackingTool(Actor* player) {
    if (s_services.HasHackingTool) return s_services.HasHackingTool(player);
    Absent(kHackingTool, "the loadout's hacking tool");
    return false;
}

// A null screen name gives false without reaching the installed function.
bool DeviceServices::ScreenExists(const char* screen) {
    if (s_services.HasScreen) return screen && s_services.HasScreen(screen);
    Absent(kScreen, "the screen lookup");
    return false;
}

// Nothing is returned, so the caller cannot tell whether the message was delivered. The other
// forwarding methods without a result behave alike.
void DeviceServices::MessageScreen(const char* screen, const char* key, const char* value) {
    if (s_services.SendScreenMessage)
        s_services.SendScreenMessage(screen, key, value);
    else
        Absent(kMessage, "the screen messages");
}

// The object is passed on as an untyped pointer; its ownership is not handled here.
void DeviceServices::GiveScreenObject(const char* screen, const char* name, void* object) {
    if (s_services.SendScreenObject)
        s_services.SendScreenObject(screen, name, object);
    else
        Absent(kObject, "the screen objects");
}

void DeviceServices::OpenScreen(const char* screen) {
    if (s_services.PushScreen)
        s_services.PushScreen(screen);
    else
        Absent(kPush, "the screen stack");
}

void DeviceServices::EndTimeline() {
    if (s_services.EndTimelineEvent)
        s_services.EndTimelineEvent();
    else
        Absent(kTimeline, "the timeline");
}

void DeviceServices::CollectTargetUsed(Actor* target, Actor* user) {
    if (s_services.OnCollectTargetUsed)
        s_services.OnCollectTargetUsed(target, user);
    else
        Absent(kCollect, "the mission's collect targets");
}

void DeviceServices::TargetCompleted(Actor* target, Actor* by) {
    if (s_services.OnTargetCompleted)
        s_services.OnTargetCompleted(target, by);
    else
        Absent(kCompleted, "the mission's hack targets");
}

// The explosives bonus has its own report flag, apart from the entries above.
float DeviceServices::PlayerExplosivesDamageBonus(Actor* player) {
    // Being local and static, the flag lasts for the whole run and is shared by all players.
    static std::atomic<bool> reported{false};
    // Comes before the entry is checked, so a call without a player does not use up the single
    // report.
    if (!player) return 0.0f;
    if (!s_services.ExplosivesDamageBonus) {
        if (!reported.exchange(true))
            VQ_Log(1, "Devices: the players' explosives damage bonus is not installed; it counts as 0.");
        return 0.0f;
    }
    const float bonus = s_services.ExplosivesDamageBonus(player);
    // Keeps NaN and infinity out of the caller's damage sums. A finite bonus passes unchanged,
    // negative ones included.
    return std::isfinite(bonus) ? bonus : 0.0f;
}

// The ammunition is forwarded as it is, so the installed function has to interpret -1.
void DeviceServices::GivePlayerWeapon(Actor* player, WeaponType* type, float ammunition, const StatPoints* stats) {
    if (s_services.PickUpWeapon) {
        s_services.PickUpWeapon(player, type, ammunition, stats);
    } else if (!s_weaponPickupReported.exchange(true)) {
        VQ_Log(1, "Devices: the player's weapon pick-up is not installed; the weapon is not taken.");
    }
}

// Has its own flag, so a missing weapon pick-up reported earlier does not hide this report.
void DeviceServices::CollectibleFound(const char* id, const char* name) {
    if (s_services.OnCollectibleFound) {
        s_services.OnCollectibleFound(id, name);
    } else if (!s_collectibleFoundReported.exchange(true)) {
        VQ_Log(1, "Devices: the metagame's collectible record is not installed; the find is neither kept nor told.");
    }
}

void DeviceServices::RaiseIcon(Actor* item, vq_bitmap_t* icon) {
    if (s_services.SpawnRisingIcon) {
        s_services.SpawnRisingIcon(item, icon);
    } else if (!s_risingIconReported.exchange(true)) {
        VQ_Log(1, "Devices: the particles' rising icon is not installed; no icon rises.");
    }
}

void DeviceServices::ReturnPlayerControl(Actor* player) {
    if (s_services.GivePlayerControl)
        s_services.GivePlayerControl(player);
    else
        Absent(kPlayerControl, "handing the player its controls back");
}

// No count is kept here: each call is passed on once, so the caller must call once per opened
// container.
void DeviceServices::CountWeaponContainer() {
    if (s_services.CountWeaponContainerOpened)
        s_services.CountWeaponContainerOpened();
    else
        Absent(kWeaponContainer, "the level's count of weapon containers");
}

bool DeviceServices::AutoTestRunWithoutFlag() {
    if (s_services.IsAutoTestRunWithoutFlag) return s_services.IsAutoTestRunWithoutFlag();
    Absent(kAutoTest, "the automatic test's mode");
    // False makes callers treat the run as an ordinary one while the entry is missing.
    return false;
}
