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

    // The explosives damage bonus a player's upgrades give (0.5: half as much again); fire
    // patches raise the burning they set by it. Missing: 0, reported once; a bonus that is not a
    // finite number counts as 0.
    float (*ExplosivesDamageBonus)(Actor* player) = nullptr;
    static float PlayerExplosivesDamageBonus(Actor* player);
};
