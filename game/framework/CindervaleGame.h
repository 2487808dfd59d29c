#pragma once
// The game's rules object: one global instance that owns the players of the current game, the
// friend groups the rules refer to, the credits and keycards of the level, the boss bar's list, the
// sound events enemies hear, the level flow flags and the tuning read from the game settings.
// The framework listener initialises it at game start and forwards the stage and actor events to
// it; the layers below reach it through g_cindervale_game (stage/GameInterfaces.h).
//
// The operations live in several files by concern:
//   CindervaleGame.cpp        set-up, players, game modes, credits, keycards, camera shake, other
//   CindervaleGameLevel.cpp   level flow (set-up, start, the per-frame update, the level's ends)
//   CindervaleGameFilters.cpp collision and damage filters
//   CindervaleGameKills.cpp   kills, sound events, bosses, reload hooks, god mode
//   CindervaleGameAttributes.cpp  actor attribute computation
// The listener (CindervaleMirefallowListener) forwards its slots here, ShouldCollide, ModifyDamage,
// OnActorKilled and the reload hooks included.
#include <cstdint>
#include <vector>

#include "actors/AIHelpers.h"
#include "actors/ActorAI.h"
#include "actors/CombatServices.h"
#include "actors/FriendGroup.h"
#include "actors/LevelScaling.h"
#include "actors/NavigationGrid.h"
#include "core/nArray.h"
#include "core/nString.h"
#include "framework/GameRulesCalls.h"
#include "stage/GameInterfaces.h"

class Actor;
class Stage;
class Weapon;
class UIComp;
class EnhancementEffects;
class StageObject;
struct vq_event_t;
struct vq_sound_t;

// One noise enemies may hear, delivered once its timer passes 0.25 s.
struct SoundEvent {
    float timer;  // starts in [-0.1, 0.1], grows with the frame time
    float x, y, z;
    float volume;  // 0..1
    float radius;  // 25 cells
    bool stun;     // the explosion of a stun grenade
    int32_t kind;  // 1 explosion, 2 gunshot, 3 reload, 4 enemy shot at a player, 5 flame explosion,
                   // 6 ally's death, 7 wall breaking
};

// One boss of the HUD's boss bar.
struct BossEntry {
    nString id;
    int32_t last_drop_time;  // stage time in ms of the last drop of health; -10000 when new
    float health;            // fraction 0..1
    nString name;
    nArray<float> markers;  // positions along the bar
};

// The path-finding settings the rules hand to the stage's path-finder: its edge tests plus the
// level's path size class (1..4 by the largest path-finding radius of the level's actors).
class PathFindingSettings : public CindervaleEdgeValidator {
public:
    PathFindingSettings() : CindervaleEdgeValidator(nullptr, 1) {}
};

// The health and special-uses breakdowns (LevelScaling.h's nine parts: base, flat bonus,
// level-scaling increase shown only, role part, effects part, total, three factors of 1). The
// upgrades are a player's stat levels (health level and health increase), the role its factors of
// the current role level; null for none.
StatBreakdown CalculateHealthBreakdown(Actor* actor, const StatLevels* upgrades, const RoleFactors* role,
                                       const EnhancementEffects* effects, int levelOffset);
StatBreakdown CalculateSpecialUsesBreakdown(Actor* actor, const StatLevels* upgrades, const RoleFactors* role,
                                            const EnhancementEffects* effects);
// A player's ability power at an upgrade level of the maximum: 1 + (scale - 1) x level / maximum
// (1 without levels).
float CalculateAbilityPower(int level, int maximumLevel, float scale);
// Special uses as the attributes keep them: rounded half up (+0.5, then truncated), saturated.
int32_t RoundSpecialUses(float total);

class CindervaleGame : public CindervaleGameInterface {
public:
    CindervaleGame();
    ~CindervaleGame() override;
    CindervaleGame(const CindervaleGame&) = delete;
    CindervaleGame& operator=(const CindervaleGame&) = delete;

    // ---- Set-up and players ----
    // Reads the game's data and resolves the friend groups; stops early after a shutdown request.
    void Init();
    // Passes every player-visible text of the data files through the localisation manager while it
    // collects texts.
    void CollectLocalizableTexts();
    // Looks up the key of every player-visible text of the data files (hidden missions' too when
    // asked), whatever the mode: a key without its texts is logged as missing.
    static void PassLocalizableTexts(bool hiddenMissionsToo);
    // The game restarts with that many players (clamped to 0..4 with one report).
    void SetupPlayers(int count);
    void ResetLevelState() override;
    void RemovePlayer(int index);
    void AddCoopPlayer(int device, int deviceKind);
    int GetNumPlayers() const { return players.Count(); }
    CindervalePlayer* GetPlayer(int index) const;
    using CindervaleGameInterface::GetPlayer;
    CindervalePlayer* GetRandomPlayer() const;

    // ---- Game mode: 0 normal, 1 co-op, 2 automatic test, 3 drop the extra players ----
    int32_t GetGameMode() override { return game_mode; }
    void SetGameMode(int32_t mode);
    void SetAutoTestMode(bool flag);
    bool IsAutoTestRun() const { return game_mode == 2 && auto_test_variant; }
    bool IsAutoTestRunWithoutFlag() const { return game_mode == 2 && !auto_test_variant; }

    // ---- Friend groups ----
    const FriendGroupRef& GetPlayersGroup() const { return players_group; }
    const FriendGroupRef& GetEnemiesGroup() const { return enemies_group; }
    const FriendGroupRef& GetConvertedEnemiesGroup() const { return converted_enemies_group; }
    const FriendGroupRef& GetFireGroup() const { return fire_group; }
    const FriendGroupRef& GetGrenadesGroup() const { return grenades_group; }
    const FriendGroupRef& GetCrittersGroup() const { return critters_group; }

    // ---- Credits ----
    // A negative amount takes credits away without going below 0 and leaves the statistics alone.
    void AddCredits(int32_t amount) override;
    int32_t GetCreditsTotal() const { return level_credits; }
    int32_t GetDisplayedCredits() const { return displayed_credits; }

    // ---- Keycards (the level inventory) ----
    void AddKeycard(int kind) override;
    bool HasKeycards(int kind, int count);
    bool UseKeycards(int kind, int count) override;
    void MarkDoorPermaOpened(Actor* door, int colour, Actor* user) override;
    bool IsCollectibleFound(const char* id) override;
    void DrawKeycards(UIComp* component, float alpha);

    // ---- Camera shake (profile "!INFO"/"cam_shake_amount"/"value") ----
    void LoadCameraShakeAmount();
    void SetCameraShakeAmount(float value) override;
    float GetCameraShakeAmount() override { return camera_shake_amount; }
    void SaveCameraShakeAmount();

    // ---- Difficulty ----
    // A multiplier of the current mission's difficulty by its attribute name in kvorn/difficulty.xml
    // ("enemy_damage_multiplier"; "enemy_health_multiplier" is "enemy_hp_multiplier"); 1 without a
    // mission, and 1 with one report for a name the file has not.
    float GetDifficultyValue(const char* name) override;

    // ---- Other ----
    void SetPlayingModLevel(bool flag);
    bool IsPlayingModLevel() override { return playing_mod_level != 0; }
    void CountWeaponContainerOpened() { ++weapon_containers_opened; }
    int32_t GetWeaponContainersOpened() const { return weapon_containers_opened; }
    bool IsDebugOverlayOn() const { return debug_overlay != 0; }
    void ToggleDebugOverlay() { debug_overlay = !debug_overlay; }
    const float* GetLevelStatMultipliers() const { return level_stat_multipliers; }
    LevelStatistics* GetLevelStatistics() override { return &level_statistics; }
    void ReloadGameData();
    void ResetRichPresence();

    // ---- Level flow ----
    void SetUpLevel(Stage* stage);
    void StartLevel(Stage* stage);
    void Update(Stage* stage, float seconds);
    void AllPlayersDied();
    void ExitToMetagame() override;
    // A level exit into a secret level: the mission rules name the secret levels and the result,
    // the screens take the hand-over.
    bool IsSecretLevel(const char* name) override;
    bool IsMainObjectiveCompleted() override;
    void SendScreenMessage(const char* screen, const char* key, const char* value) override;
    void PushScreen(const char* screen) override;
    void ChangeStage(const char* stageName);
    void StoreTotalPlayTime();
    void BeginDropExtraPlayers();
    Actor* GetExitTrigger() const { return exit_trigger.Get(); }
    void LogLevelStart();
    void LogLevelEnd(bool mainObjectiveCompleted);
    bool IsLevelTitleShown() const { return level_title_countdown > 0.0f; }
    // Countdown / duration, and the duration.
    void GetLevelTitleTime(float* fraction, float* duration) const;
    float GetLevelTitleAlpha() const;
    // The goal banner's line (0) and subtitle (1), written by GameHUD::SetGoalText.
    void SetGoalLines(const char* goal, const char* subtitle);
    const char* GetGoalLine(int index) const;
    // Shows the goal banner for that many seconds.
    void ShowGoalBanner(float seconds);
    void RequestAutoTestEnd(bool flag) { auto_test_end_request = flag; }
    // The automatic player's questions (CindervaleGameInterface).
    bool IsAutomaticTestRun() override { return IsAutoTestRun(); }
    bool HoldsKeycards(int kind, int count) override { return HasKeycards(kind, count); }
    void SetAutoPlayerGaveUp() override;
    // The objective the first player's automatic hero pursued ("" without one).
    const char* AutoPlayerObjective() const;
    void StoreTotalPlayTimeOfGame() override { StoreTotalPlayTime(); }
    void ContinueTimeline() override { AdvanceTimelineForAutoTest(); }
    void AdvanceTimelineForAutoTest();
    // Switches the automatic player off on escape during an automatic test; true when it did.
    bool OnInputEvent(const vq_event_t* event);
    ActorHandleList& GetTrackedActors() { return tracked_actors; }
    // The listener's OnActorSpawned: elevator tips and friend-or-foe tint.
    void OnActorSpawned(Actor* actor);

    // ---- Damage and collision filters (built by the rules-combat branch) ----
    // The engine's generic filter: team rules, collectibles, dying actors.
    static bool ActorCollisionBaseFilter(Actor* a, Actor* b);
    bool ShouldCollide(Actor* a, Actor* b);
    float ModifyDamage(Actor* target, StageObject* source, int damageType, float amount);

    // ---- Kills, sound events and bosses (built by the rules-combat branch) ----
    void OnActorKilled(Actor* actor);
    void AddSoundEvent(Actor* actor, int kind) override;
    void DispatchSoundEvent(const SoundEvent& event);
    // Advances every pending event's timer and delivers, in the order they were made, those past
    // their delay (the per-frame update calls it).
    void UpdateSoundEvents(float seconds);
    void AddBoss(const char* bossId) override;
    bool RemoveBoss(const char* bossId) override;
    void SetBossHealth(const char* bossId, float fraction) override;
    void SetBossName(const char* bossId, const char* name) override;
    void SetBossHealthMarkers(const char* bossId, const nArray<float>& markers) override;
    void OnBossFightStarted(Actor* actor) override;
    int GetBossCount() const { return boss_entries.Count(); }
    float GetBossHealth(int n) const;
    nString GetBossName(int n) const;
    nArray<float> GetBossHealthMarkers(int n) const;
    bool IsBossBarVisible() const { return boss_bar_alpha >= 1e-6f; }
    float GetBossBarAlpha() const { return boss_bar_alpha; }
    bool OnWeaponReloadStarted(Weapon* weapon, Actor* holder);
    int32_t OnWeaponReloaded(Weapon* weapon, Actor* holder);
    void DamageEnemiesByClass(Actor* source, int actorClass, float amount, float probability);
    void ApplyGodMode();

    // ---- Actor attributes (built by the rules-combat branch) ----
    void UpdateActorAttributes(Actor* actor, bool applyStatPoints) override;

    // ---- What the layers below ask through the interface ----
    int GetNumberOfPlayers() override { return players.Count(); }
    bool GetPlayer(int index, GamePlayerRecord* out) override;
    // The flat health bonus and damage multiplier of the upgrades of the player whose actor this is.
    bool GetPlayerUpgradeBonuses(Actor* actor, float* healthBonus, float* damageFactor) override;
    float GetGameSetting(const char* name, float fallback) override;
    bool GetGameSettingFlag(const char* name, bool fallback) override;
    void ChangeStatistic(const char* name, int32_t delta) override;

    // ---- Data, in the order of the rules' record ----
    LevelStatistics level_statistics;
    // The roles are the game's one list, RoleList::Game().
    nString level_title[2];
    float level_title_duration;   // seconds, 4.0 at construction
    float level_title_countdown;  // seconds
    nArray<BossEntry*> boss_entries;
    nArray<nString> boss_ids;  // the active bosses
    LevelInventory level_inventory;
    float level_run_timer;           // seconds since the level set-up
    float sound_propagation_timer;   // seconds since the last refresh
    float camera_shake_amount;       // 0..1
    uint8_t apply_loadout_on_spawn;  // 1 at construction
    uint8_t playing_mod_level;
    uint8_t level_over;
    ActorHandle exit_trigger;
    PathFindingSettings path_finding_settings;
    nArray<SoundEvent> sound_events;
    nArray<CindervalePlayer*> players;
    FriendGroupRef players_group;
    FriendGroupRef player_friends_group;
    FriendGroupRef converted_enemies_group;
    FriendGroupRef fire_group;
    FriendGroupRef grenades_group;
    FriendGroupRef enemies_group;
    FriendGroupRef critters_group;
    FriendGroupRef civilians_group;
    int32_t displayed_credits;
    int32_t level_credits;
    // Enemy health, enemy speed, enemy melee damage, boss health.
    float level_stat_multipliers[4];
    uint8_t debug_overlay;
    int32_t game_mode;
    vq_sound_t* reload_done_sound;
    nString level_timeline_event;
    uint8_t auto_test_variant;
    uint8_t auto_test_end_request;
    uint8_t boss_fight_active;
    uint8_t boss_fight_seen;
    float boss_bar_alpha;  // 0..1
    int32_t weapon_containers_opened;
    uint8_t play_time_stored;
    uint8_t exit_started;
    // Set by a stage change, whose next level start keeps the players' state (no fresh spawn).
    uint8_t players_carried_over;
    ActorHandleList tracked_actors;
    bool virtual_controls_feature;
    // Sound tuning from the game settings.
    float sound_fade_exponent;         // "SOUND_FADE_EXPONENT" 2.0
    float sound_volume_explosion;      // "SOUND_VOLUME_EXPLOSION" 1.0
    float sound_volume_gunshot;        // "SOUND_VOLUME_GUNSHOT" 0.5
    float sound_volume_weapon_reload;  // "SOUND_VOLUME_WEAPON_RELOAD" 0.05
    float sound_volume_wall_breaking;  // "SOUND_VOLUME_WALL_BREAKING" 0.8

    // Whether Init resolved the friend groups (a shutdown request may stop it before).
    bool groups_resolved;

private:
    // Kills (CindervaleGameKills.cpp).
    void OnPlayerActorKilled(Actor* actor);
    void CountEnemyKill(Actor* actor);
    void AlertNearbyEnemiesOfDeath(Actor* dead);
    BossEntry* FindBoss(const char* bossId) const;
    // The hearers' query buffer, kept between sound events.
    std::vector<Actor*> hearing_scratch_;
    // Each kind of bad input (a bit) is reported once per rules object.
    uint32_t reported_inputs_ = 0;
    void ReportBadInputOnce(uint32_t bit, const char* text);

    void DropExtraPlayers();
    // The mission's loadout (the player rules'), applied to the player when it names anything.
    void ApplyStoredLoadout(CindervalePlayer* player);
    void ReadSoundTuning();
    void ClearBosses();
    void ClearBossList();
    void ClearAutoTestAndCoopValue();
    void UpdateDisplayedCredits(float seconds);
    void UpdatePlayersAndExit(float seconds);
    int32_t PlayTimeInWholeSeconds() const;
    void FindCoopSpawnPoint(Stage* stage, Actor* leader, float out[3]);
    bool IsAnalyticsLevel() const;
};

// The one rules object of the run; also installed as g_cindervale_game by MirefallowCore's game
// start (tests install their own).
CindervaleGame& GetCindervaleGame();
// Installs the run's enhancement system as g_enhancement_service (CindervaleGame::Init, tools).
void InstallEnhancementSystem();
// Installs the loot manager as g_loot_service with the game's loot rules (CindervaleGame::Init, tools).
void InstallLootService();
