#pragma once
// The game-rules object: one global record of the running game's rules (the mission set up last
// with its parameters, the player loadout and the mission modifiers, the shared sounds, bitmaps and
// types, the ghost trails) and the operations on it. The framework, the stage and the player
// records reach it downward through the entries they declare (framework/KvornGameServices.h,
// actors/CombatServices.h), which `Install` fills, and the tables the wiring installs
// (MissionTables: the mission services, the attribute answers and the player records' rules). `Init` runs once on the
// loading thread; everything else runs on the main thread.
#include <cstdint>
#include <string>
#include <vector>

#include "actors/CombatServices.h"
#include "core/Events.h"
#include "framework/KvornGameServices.h"
#include "missions/CollectibleCatalogue.h"
#include "missions/GhostTrail.h"
#include "missions/MissionInfo.h"
#include "missions/ResearchManager.h"
#include "missions/SpeechQueue.h"
#include "player/PlayerLoadout.h"

class Actor;
class ActorAI;
class ActorType;
struct vq_bitmap_t;
struct vq_sound_t;
struct CombatRulesAnswers;
class PlayerRules;

// The enhancements that change the mission rather than the hero; they hold for one mission.
struct MissionModifiers {
    bool heroic_death = false;
    bool tactical_view = false;
    bool show_nearest_friends_or_foes = false;
    bool less_light = false;
    bool tough_civilians = false;
    bool enemies_start_with_lower_health = false;
    float enemy_projectile_speed_factor = 1.0f;
    bool lower_enemy_projectile_range = false;
    bool enemies_dont_see_through_glass = false;
};

struct KvornGameState {
    KvornGameState();
    ~KvornGameState();
    KvornGameState(const KvornGameState&) = delete;
    KvornGameState& operator=(const KvornGameState&) = delete;

    std::vector<vq_sound_t*> citizen_stop_sounds;
    std::vector<vq_sound_t*> citizen_rescue_sounds;
    vq_sound_t* vehicle_sounds[7] = {};
    vq_bitmap_t* marker_bitmaps[3] = {};
    vq_bitmap_t* credits_large = nullptr;
    ActorType* pickup_types[8] = {};  // not owned
    ActorAI* turret_ai = nullptr;     // not owned
    std::string texts[6];
    PlayerLoadout loadout;
    MissionInfo mission;
    float base_max_health = -1.0f;
    MissionModifiers modifiers;
    std::string slogan_event;
    float mobile_scale = 1.0f;
    bool mobile = false;
    std::string map_id;
    std::string mission_id;
    std::string difficulty_name;
    bool initialised = false;
    std::string extra_enhancements;
    // Mission id -> trail (owned, may be null); entries are never removed.
    std::vector<std::pair<std::string, GhostTrail*>> ghosts;
    // The special ability the player records made current, and its icon (not owned).
    std::string current_ability_id;
    vq_bitmap_t* current_ability_icon = nullptr;
    // The rewards of the run set up last were added to the profile (cleared by SetupMission).
    bool rewards_collected = false;
    // The level statistics as the rewards took them.
    LevelStatistics mission_statistics;
    SpeechQueue speech;
    ResearchManager research;
    CollectibleCatalogue collectibles;
};

namespace KvornGame {

// The one state.
KvornGameState& Get();
// Fills the lower layers' entries (restart, display names, mission index and the program's Init/Update/Draw/Shutdown); null-safe to call again.
void Install();
// Takes the entries away again and frees the ghost trails (tests).
void Uninstall();
// The mission's and the metagame's answers to the attribute computation (MissionTables installs them).
const CombatRulesAnswers* CombatAnswers();
// What the player records ask of the mission (MissionTables installs it).
PlayerRules* RulesForPlayerRecords();
// Setting a mission up and its id, for the framework (MissionTables installs it).
KvornMissionServices* MissionSetup();

void Init();
// The tutorial manager lives with the screens, above the rules: the HUD's tables hand Init its
// load. Null: Init leaves the tutorials out and reports the missing installation.
void SetTutorialsLoader(void (*load)());
bool HasTutorialsLoader();
void Shutdown();
void Update(float dt);
void Draw();
void SetMissionParameters(const char* map_id, const char* mission_id, const char* difficulty,
                          const char* extra_enhancements);
void StartMission();
// The stage open in the editor (the stage's file) as a test mission.
void SetupEditorTestMission(const char* difficulty);
void PreparePlayerLoadout(const char* extra_enhancements);
void UnlockEverything();
void GrantRandomItems();
// The automatic player's shuffle before a mission: random cyberware and weapon mods into the free
// slots, a random owned ability; the answer is a random unlocked difficulty ("DIFFICULTY_0" for a
// listed run).
std::string RandomizeProgress(bool listedRun);
void AddRandomEnhancements(const char* group);
// "DIFFICULTY_1" 1, "DIFFICULTY_2" 2, "DIFFICULTY_3" 3; anything else (null included) 0.
int DifficultyIndex(const char* name);

// Helpers.
std::string FormatMedalCount(int32_t count);
std::string FormatCredits(int32_t amount);
std::string FormatCreditsLarge(int32_t amount);
// These three answer the framework's MissionHooks (framework/MissionHooks.h).
nString GetDifficultyMedalsTitle(int difficulty);
const char* GetCurrentMissionName();  // "" without a mission
const char* GetEquippedAbilityId();   // "" without an ability
nString GetCurrentDifficultyMedalsTitle();
std::string FindMapForStage(const char* stage_path);
// Position within the first map that holds the stage, -1 when none (installed as the stage's
// mission-index lookup).
int FindMissionIndex(const char* stage_path);
std::string GetMissionName(int index);
GhostTrail* GetMissionGhost(const char* mission_id);
// Takes the trail; the one stored before for that mission is freed.
void SetMissionGhost(const char* mission_id, GhostTrail* trail);
void CheckDifficultyAchievements();
void ShowPopup(const char* title, const char* text, const char* buttons, bool allow_back);
// The pause menu's and the jump_to_mission trigger's award; once per run (see MarkRewardsCollected).
void CollectLevelRewards();
// The mission-over screen awards on its own path and marks the run awarded here.
void MarkRewardsCollected();
nString DisplayNameOf(Actor* actor);
void OnLoadoutKey(const vq_event_t* event);
void NotifyLoadoutChanged();
void DrawEquippedEnhancements(int flags, bool shimmer, float alpha, float width, float height);

// A metagame sound by file name at volume 1, pan 0, frequency 1.
void PlayMetagameSound(const char* name);
void UnlockAchievement(const char* id);
// Where achievements and metagame sounds go (tests record them; null: the achievement manager
// and the audio service).
void SetAchievementSink(void (*unlock)(const char* id));
void SetSoundSink(void (*play)(const char* name));

}  // namespace KvornGame
