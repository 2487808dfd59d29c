#pragma once
// What the shared combat AI, the AI helpers and the explosions call in the subsystems built above
// the actors: enhancements, loot, gibs, sound sets, particle effects, mission logic and the game's
// globals. Until each subsystem arrives its calls answer neutrally (nothing changed, nothing
// dropped, amounts passed through) and every operation reports once that it stands in.
#include <cstdint>
#include <vector>

#include "core/nArray.h"
#include "core/nString.h"

class Actor;
class ActorType;
class Enhancement;
class Weapon;
class ParticleEffect;
struct vq_sound_t;
class FriendGroup;
class ActorHandleList;
class StageObject;

class CindervaleActorAttributesData;

// What the enhancement system answers; the game installs one in g_enhancement_service (tests their
// own). The EnhancementManager calls forward to it; without one they answer neutrally and report
// once.
class EnhancementService {
public:
    virtual ~EnhancementService() {}
    // (Re)builds the catalogue; the count of entries.
    virtual int Load() = 0;
    virtual std::vector<Enhancement*> GetEnhancementsForGroup(const char* group) = 0;
    virtual bool InstallEnhancement(Actor* actor, Enhancement* enhancement) = 0;
    virtual void UninstallEnhancement(Actor* actor, const char* id) = 0;
    virtual void UninstallAll(Actor* actor, bool keepSpecial) = 0;
    virtual void UpdateActorEffects(Actor* actor) = 0;
    virtual void UpdateActor(Actor* actor, float dt) = 0;
    virtual void AttachEnhancementModels(Actor* actor) = 0;
    virtual void StopShockArcs(Actor* actor) = 0;
    virtual void ApplyDeathEffects(Actor* actor) = 0;
    virtual void ApplyKillEffects(Actor* killer, Actor* victim) = 0;
    virtual void ApplyDeathTax(Actor* actor) = 0;
    virtual float ApplyIncomingDamageEffects(Actor* victim, Actor* source, int damageType, float amount) = 0;
    virtual void ApplyLifeSteal(Actor* victim, Actor* source) = 0;
    virtual bool IsActorHidden(Actor* observer, Actor* target) = 0;
    virtual bool IsTargetIgnored(Actor* observer, Actor* candidate) = 0;
    virtual bool IsConcealed(Actor* actor) = 0;
    virtual float ApplyHealingModifiers(Actor* actor, float amount) = 0;
    virtual float ApplyAutodocHealing(Actor* actor, float amount) = 0;
    virtual bool ApplyExplosionSpecialist(Actor* obstacle, Actor* source) = 0;
    virtual void OnActorGibbed(Actor* victim) = 0;
    virtual void TrySpawnClusterGrenades(Actor* owner, Actor* exploding) = 0;
    virtual void ScaleGrenadeRadius(Actor* owner, CindervaleActorAttributesData* grenadeAttributes) = 0;
    virtual void OnWeaponFired(Actor* actor, Weapon* weapon) = 0;
    virtual float GetPerkValue(Actor* actor, const char* name) = 0;
};
extern EnhancementService* g_enhancement_service;

namespace EnhancementManager {
// (Re)builds the catalogue from "enhancements/enhancements.xml"; the count of entries.
int Load();
// Every entry whose category is a whole item of the group's "categories", in catalogue order.
std::vector<Enhancement*> GetEnhancementsForGroup(const char* group);
float ApplyIncomingDamageEffects(Actor* victim, Actor* attacker, int damageType, float amount);
void ApplyLifeSteal(Actor* victim, Actor* attacker);
void ApplyDeathEffects(Actor* actor);
void ApplyKillEffects(Actor* killer, Actor* victim);
void ApplyDeathTax(Actor* actor);
bool IsActorHidden(Actor* observer, Actor* target);
bool IsTargetIgnored(Actor* observer, Actor* candidate);
bool IsConcealed(Actor* actor);
float ApplyHealingModifiers(Actor* actor, float amount);
float ApplyAutodocHealing(Actor* actor, float amount);
bool ApplyExplosionSpecialist(Actor* obstacle, Actor* source);
void ScaleGrenadeRadius(Actor* owner, CindervaleActorAttributesData* grenadeAttributes);
// The first bullet of a full clip becomes explosive.
void OnWeaponFired(Actor* actor, Weapon* weapon);
void StopShockArcs(Actor* actor);
// An exploding actor's owner may scatter cluster grenades.
void TrySpawnClusterGrenades(Actor* owner, Actor* exploding);
// The catalogue entry of that id (EnhancementCatalogue.h), or null.
Enhancement* FindEnhancement(const char* id);
// The actor's summed perk value of that name ("melee_speed_increase"; a flag perk gives 1 or 0); 0
// without. Tests may answer through a lookup of their own (null: the enhancement service's answer).
float GetPerkValue(Actor* actor, const char* name);
void SetPerkLookup(float (*lookup)(Actor* actor, const char* name));
// True when newly installed or applied; false when already installed or a booster was extended.
bool InstallEnhancement(Actor* actor, Enhancement* enhancement);
// Takes every installed entry of that id off the actor again (boosters stay).
void UninstallEnhancement(Actor* actor, const char* id);
void UninstallEnhancement(Actor* actor, Enhancement* enhancement);
// A watcher (tests, tools) is told of each install and uninstall call (null: none).
void SetInstallWatcher(void (*watcher)(Actor* actor, void* enhancement, bool installed));
void UninstallAll(Actor* actor, bool keepSpecial);
void UpdateActorEffects(Actor* actor);
void AttachEnhancementModels(Actor* actor);
void UpdateActor(Actor* actor, float dt);
// A FULL death effect tore the actor apart: the killer's reward for a gibbed enemy.
void OnActorGibbed(Actor* actor);
}  // namespace EnhancementManager

class ActorHandle;

// The loot manager (game/player/LootManager.h) installs itself here; without one the calls below
// answer neutrally and report once.
class LootService {
public:
    virtual ~LootService() {}
    virtual void OnActorKilled(Actor* actor, const ActorHandle* killer) = 0;
    virtual void DropLoot(Actor* actor) = 0;
    virtual void OnLootableOpened(Actor* container, Actor* opener) = 0;
    virtual void DropItemTowardsPlayer(Actor* source, ActorType* type, int verticalSpeed) = 0;
};
extern LootService* g_loot_service;

namespace CindervaleLootManager {
// killer: the handle of the actor that last damaged it (one that was set counts even when its
// actor is gone), null when none was.
void OnActorKilled(Actor* actor, const ActorHandle* killer);
void DropItemTowardsPlayer(Actor* actor, ActorType* type, int verticalSpeed);
void OnLootableOpened(Actor* container, Actor* opener);
// Rolls the actor's loot and drops it (a destroyed loot obstacle).
void DropLoot(Actor* actor);
// Tests and the loot manager answer DropLoot through this; null: the stand-in.
void SetDropLootHandler(void (*handler)(Actor* actor));
}  // namespace CindervaleLootManager

// Blood, sparks, gibs and death effects. The particle library installs the one that makes them;
// until then this stand-in reports once per operation and makes nothing.
class DMDatabase;
class GibSystem {
public:
    virtual ~GibSystem() {}
    virtual void EmitHitParticles(Actor* attacker, Actor* victim);
    // The gib mode of the variant used, 0 when nothing was done.
    virtual int SpawnDeathEffects(Actor* actor);
    // The type's gib settings index, -1 without (read with the type's custom data).
    virtual int LoadActorTypeSettings(ActorType* type, DMDatabase* database) { return -1; }
    // The installed system; never null.
    static GibSystem* Get();
    // Null puts the stand-in back.
    static void Install(GibSystem* system);
};

// The actors' voices: sound sets from "sound_definitions.xml" (one per kind of actor, each with a
// death, gibbed-death, damage and alert list), and timed looping sounds restarted at a place until
// their time runs out (burning ground). One global set list; the game loads it at every game start.
class Stage;
class StageObject;
namespace SoundDefinitions {
struct SoundSet {
    nString name;
    uint32_t name_hash = 0;  // h = c + 37 * h over the name: most look-ups end at a differing hash
    nArray<vq_sound_t*> death, death_gibbed, damage, alert;
};
// Load("sound_definitions.xml"), then plays are allowed; the number of the file's arrays.
int Init();
// Replaces every set by the file's (the sounds stay cached); the number of its arrays.
int Load(const char* path);
// The set named like the actor's type, else like its attributes' "sound_collection"; null.
const SoundSet* FindSetForActor(const Actor* actor);
// A random sound of the set's list played at the actor: the channel, 0 when nothing played.
int32_t PlayAlertSound(Actor* actor);
// The gibbed list when gibbed and not empty, else the death list.
int32_t PlayDeathSound(Actor* actor, bool gibbed);
// At most one at a time per actor: the next may start a quarter of the sound's length after it ends.
int32_t PlayDamageSound(Actor* actor);
void AddTimedLoop(vq_sound_t* sound, float x, float y, float z, float duration);
// Once per game update: restarts ended loops and fades out the ones whose time ran out.
void UpdateTimedLoops(float seconds);
// Every loop faded out over 0.3 s and dropped (a level reset or left).
void StopTimedLoops();
int GetTimedLoopCount();
// The sound of the loop at that index (in order of addition), null outside the list.
vq_sound_t* GetTimedLoopSound(int index);
// Every positional play goes through this (tests record; the bench compares); null: the stage's
// own Stage::PlaySoundAtPosition.
typedef int32_t (*PositionalPlay)(Stage* stage, vq_sound_t* sound, const float position[3], int32_t kind,
                                  StageObject* source, float volume, float frequency);
void SetPositionalPlay(PositionalPlay play);
// Sets, loops and the loaded mark dropped (tests, tools).
void Reset();
}  // namespace SoundDefinitions

namespace MissionLogic {
// What the parked vehicles read of the running mission: the level time in milliseconds (counting once
// the start sequence has ended), the start sequence's intro time left and leave timer (seconds), the
// number of goals and whether the main objective is completed. The combat code asks through
// MissionRules (actors/MissionRules.h).
struct VehicleMissionView {
    int32_t level_time = 0;
    float intro_time_left = 0.0f;
    float leave_timer = 0.0f;
    int32_t goal_count = 0;
    bool main_objective_completed = false;
};

// What the automatic player reads of the running mission (the mission rules install it; without
// them every list is empty, no medal is achieved and the clock stands at 0).
struct AutoPlayerMissionView {
    enum List { ELIMINATION = 0, RESCUE = 1, HACK = 2, COLLECT = 3, DEFUSE = 4, LIST_COUNT = 5 };
    ActorHandleList* (*GetTargets)(int list);
    // Whether the mission's first medal goal is achieved.
    bool (*IsFirstMedalAchieved)();
    // Milliseconds since the mission started.
    int32_t (*GetMissionClock)();
    // The "mission_exit" markers and the chosen entry point (null when none).
    nArray<StageObject*>* (*GetMissionExits)();
    StageObject* (*GetEntryPoint)();
    // The player's equipped ability ("" when none).
    const char* (*GetEquippedAbility)();
    // The open step of the mission's training (the action it asks for: "move", "aim", "fire",
    // "reload", "use", "ability", "melee"), null when no step is open.
    const char* (*GetOpenTutorialAction)();
};
void SetAutoPlayerMissionView(const AutoPlayerMissionView* view);
// The installed view, or one whose answers are neutral.
const AutoPlayerMissionView* GetAutoPlayerMissionView();
}  // namespace MissionLogic

namespace KvornGame {
// The actor type's display name until localisation names actors.
nString GetActorDisplayName(Actor* actor);
// Sets the stored mission parameters up again for a new start of the level.
void RestartMission();
// The level of the stored mission parameters (the stage RestartMission passes on), or null.
const char* GetMissionLevel();
// The index of the game's own mission whose stage this is, or -1 (every stage is custom until the
// mission catalogue is read). Tests may answer through a lookup of their own (null: the neutral one).
int GetMissionIndex(const char* stageFile);
void SetMissionIndexLookup(int (*lookup)(const char* stageFile));
// The game rules' own answers to the three calls above them; null puts the stand-ins back.
struct RulesHooks {
    void (*RestartMission)();
    const char* (*GetMissionLevel)();
    nString (*GetActorDisplayName)(Actor* actor);
};
void SetRulesHooks(const RulesHooks* hooks);
}  // namespace KvornGame

// A list of {name, count} in the order the names first came; Get appends a zero entry for a new
// name. Copies own their entries.
class NamedCounterMap {
public:
    NamedCounterMap() {}
    NamedCounterMap(const NamedCounterMap& other) { Assign(this, other); }
    NamedCounterMap& operator=(const NamedCounterMap& other) {
        Assign(this, other);
        return *this;
    }
    ~NamedCounterMap();
    int32_t& Get(const char* name);
    void Clear();
    int Count() const { return entries_.Count(); }
    int Capacity() const { return entries_.Capacity(); }
    const char* GetNameAt(int index) const;
    int32_t GetCountAt(int index) const;
    // Frees the destination's entries, sizes it to the source's count and copies every entry in
    // order.
    static void Assign(NamedCounterMap* destination, const NamedCounterMap& source);

private:
    struct Entry {
        nString name;
        int32_t value;
    };
    nArray<Entry*> entries_;
};
typedef NamedCounterMap NamedCounterList;

// The counters of one level: reset at every level start, written by the actor and weapon code,
// read (as copies) by the medal tests, the mission-over screen and the end-of-level rewards.
struct LevelStatistics {
    LevelStatistics();
    // All scalars zero, both lists emptied.
    void Reset();

    float playTime;  // seconds
    int32_t shotsFired;
    int32_t shotsHit;
    int32_t lootablesInStage;
    int32_t lootablesOpened;
    int32_t creditsCollected;
    int32_t specialsUsed;
    int32_t meleeAttacks;
    NamedCounterMap enemiesKilled;
    NamedCounterMap enemiesAtStart;
};

// The game-side services of the combat code. The boss bar, sound events, attribute updates, the
// player count and the level statistics belong to the game rules (reached through
// g_cindervale_game when they are installed); the level clock, finished flag, statistics, camera shake amount and the
// shrapnel type are kept here so that the stage tools and tests can run fights.
namespace CindervaleGameServices {
void SetBossHealth(const char* bossId, float fraction);
void SetBossHealthMarkers(const char* bossId, const nArray<float>& markers);
void AddBoss(const char* bossId);
void RemoveBoss(const char* bossId);
void SetBossTitle(const char* bossId, const char* title);
void OnBossFightStarted(Actor* boss);
void UpdateActorAttributes(Actor* actor, int firstTime);
void AddSoundEvent(Actor* actor, int kind);
int GetNumPlayers();
float GetCameraShakeAmount();
void SetCameraShakeAmount(float amount);
FriendGroup* GetPlayersGroup();
FriendGroup* GetFireGroup();
FriendGroup* GetGrenadesGroup();
LevelStatistics* GetLevelStatistics();
// Level time in milliseconds: the stage clock since the game started, unless a game sets it.
int32_t GetLevelTime();
void SetLevelTimeOverride(int32_t milliseconds);  // -1: back to the stage clock
bool IsLevelFinished();
void SetLevelFinished(bool finished);
bool IsDeveloper();
// The shrapnel actor type holder, filled by LoadShrapnelActorType.
ActorType** GetShrapnelTypeHolder();
// Heals a player's actor by the amount (a vampiric aura's share, an autodoc's heal or loss). The
// game installs the heal through the player record (capped, with its popup; a negative amount
// hurts); until then the actor is healed, capped, with no popup. Null puts that back.
void HealPlayer(Actor* actor, float amount);
void SetPlayerHealHook(void (*hook)(Actor* actor, float amount));
// Back to the start values (tests, tools).
void Reset();
}  // namespace CindervaleGameServices

// Stand-ins report once per name: "<name> waits for its subsystem; neutral answer." The name must be
// a literal (or otherwise live for the program's run): its address is remembered.
void CombatServices_ReportAbsent(const char* name);
