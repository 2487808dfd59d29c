#include "ai/DeviceServices.h"

#include <atomic>

#include "actors/Actor.h"
#include "actors/CindervaleAIState.h"
#include "core/Log.h"

namespace {

DeviceServices s_services;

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

void Absent(Entry entry, const char* what) {
    if (!s_reported[entry].exchange(true)) VQ_Log(1, "Devices: %s is not installed; nothing is done.", what);
}

}  // namespace

void DeviceServices::Install(const DeviceServices* services) { s_services = services ? *services : DeviceServices(); }

bool DeviceServices::ActorIsPlayer(Actor* actor) {
    if (!actor) return false;
    if (s_services.IsPlayer) return s_services.IsPlayer(actor);
    CindervaleAIState* s = actor->GetCindervaleState();
    return s && s->player;
}

bool DeviceServices::PlayerHasHackingTool(Actor* player) {
    if (s_services.HasHackingTool) return s_services.HasHackingTool(player);
    Absent(kHackingTool, "the loadout's hacking tool");
    return false;
}

bool DeviceServices::ScreenExists(const char* screen) {
    if (s_services.HasScreen) return screen && s_services.HasScreen(screen);
    Absent(kScreen, "the screen lookup");
    return false;
}

void DeviceServices::MessageScreen(const char* screen, const char* key, const char* value) {
    if (s_services.SendScreenMessage)
        s_services.SendScreenMessage(screen, key, value);
    else
        Absent(kMessage, "the screen messages");
}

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

void DeviceServices::ReturnPlayerControl(Actor* player) {
    if (s_services.GivePlayerControl)
        s_services.GivePlayerControl(player);
    else
        Absent(kPlayerControl, "handing the player its controls back");
}

void DeviceServices::CountWeaponContainer() {
    if (s_services.CountWeaponContainerOpened)
        s_services.CountWeaponContainerOpened();
    else
        Absent(kWeaponContainer, "the level's count of weapon containers");
}

bool DeviceServices::AutoTestRunWithoutFlag() {
    if (s_services.IsAutoTestRunWithoutFlag) return s_services.IsAutoTestRunWithoutFlag();
    Absent(kAutoTest, "the automatic test's mode");
    return false;
}
