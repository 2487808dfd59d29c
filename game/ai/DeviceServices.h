#pragma once
// What the props, hacking devices and cryocasks ask of the layers above the behaviours: whether an
// actor is a player and carries the hacking tool, the screens and the timeline, the mission's
// targets. The game installs its answers; tests install
// recorders. While an entry is missing it reports once and answers neutrally (no player, no tool,
// no screen, nothing told).
class Actor;
class WeaponType;
struct StatPoints;
struct vq_bitmap_t;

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
    // ---- Pick-ups (the collectibles): the player's weapon pick-up and the metagame's finds ----
    // Equips the player with the weapon type, the ammunition (-1: a full clip) and the stat points;
    // the player record plays the pick-up sound and updates effects and attributes.
    void (*PickUpWeapon)(Actor* player, WeaponType* type, float ammunition, const StatPoints* stats) = nullptr;
    // A catalogue collectible was picked up: the profile's metagame state marks it found, and with
    // a catalogue name (null or "" without one) the in-game feed tells of the find.
    void (*OnCollectibleFound)(const char* id, const char* name) = nullptr;
    // The icon of a found collectible rises from the item as a bitmap particle.
    void (*SpawnRisingIcon)(Actor* item, vq_bitmap_t* icon) = nullptr;
    static void GivePlayerWeapon(Actor* player, WeaponType* type, float ammunition, const StatPoints* stats);
    static void CollectibleFound(const char* id, const char* name);
    static void RaiseIcon(Actor* item, vq_bitmap_t* icon);
    // ---- end of the pick-ups' entries ----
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
