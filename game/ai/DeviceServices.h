#pragma once
// What the props, hacking devices and cryocasks ask of the layers above the behaviours: whether an
// actor is a player and carries the hacking tool, the screens and the timeline, the mission's
// targets. The game installs its answers; tests install
// recorders. While an entry is missing it reports once and answers neutrally (no player, no tool,
// no screen, nothing told).
class Actor;

struct DeviceServices {
    // Null: the actor's combat state carries a player record.
    bool (*IsPlayer)(Actor* actor) = nullptr;
    bool (*HasHackingTool)(Actor* player) = nullptr;
    bool (*HasScreen)(const char* screen) = nullptr;
    void (*SendScreenMessage)(const char* screen, const char* key, const char* value) = nullptr;
    void (*SendScreenObject)(const char* screen, const char* name, void* object) = nullptr;
    void (*PushScreen)(const char* screen) = nullptr;
    void (*EndTimelineEvent)() = nullptr;
    void (*OnCollectTargetUsed)(Actor* target, Actor* user) = nullptr;
    void (*OnTargetCompleted)(Actor* target, Actor* by) = nullptr;

    // Null puts the neutral answers back. The record is copied.
    static void Install(const DeviceServices* services);

    static bool ActorIsPlayer(Actor* actor);
    static bool PlayerHasHackingTool(Actor* player);
    static bool ScreenExists(const char* screen);
    static void MessageScreen(const char* screen, const char* key, const char* value);
    static void GiveScreenObject(const char* screen, const char* name, void* object);
    static void OpenScreen(const char* screen);
    static void EndTimeline();
    static void CollectTargetUsed(Actor* target, Actor* user);
    static void TargetCompleted(Actor* target, Actor* by);

    // ---- Lootable containers: the player's controls handed back when a container dies in use,
    // the level's count of weapon containers opened, and whether the run is an automatic test
    // without its flag (profile statistics are not written then). Neutral: nothing handed back,
    // nothing counted, not such a test.
    void (*GivePlayerControl)(Actor* player) = nullptr;
    void (*CountWeaponContainerOpened)() = nullptr;
    bool (*IsAutoTestRunWithoutFlag)() = nullptr;
    static void ReturnPlayerControl(Actor* player);
    static void CountWeaponContainer();
    static bool AutoTestRunWithoutFlag();
};
