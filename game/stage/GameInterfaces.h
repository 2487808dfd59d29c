#pragma once
// What the game camera, the minimap and the presentation helpers read of the game, the mission
// logic and the HUD, which are built above the stage. Each is filled by its subsystem when it
// arrives; until then the answers are neutral: single player with no players, no modifiers,
// difficulty 0, and HUD rings that report once and draw nothing.
#include <cstdint>

#include "core/nArray.h"
#include "stage/StageObject.h"
#include "ui/ScreenManager.h"

class Actor;
class UIComp;
struct vq_bitmap_t;
struct vq_event_t;

// Set up by the mission logic when a mission starts; the game camera reads it and marks the
// start pan finished.
struct MissionStartState {
    int32_t mission_clock;  // milliseconds since the mission began
    int32_t pan_end_time;   // (initial delay + pan duration) x 1000 with a start-camera marker, else 0
    bool start_pan_finished;
    bool entry_point_chosen;
    StageObjectHandle entry_point;
    float intro_timer;  // seconds

    static MissionStartState* Get();
    void Reset();
};

// Mission modifiers of the loadout, by name ("TACTICAL_VIEW", "SHOW_NEAREST_FRIENDS_OR_FOES", ...).
class LoadoutModifiers {
public:
    static bool IsOn(const char* name);
    static void Set(const char* name, bool on);
    static void Clear();
};

// The difficulty of the current mission, 0 upward.
int32_t GetCurrentDifficulty();
void SetCurrentDifficulty(int32_t difficulty);

// One player as the game keeps it.
struct GamePlayerRecord {
    Actor* actor;             // null without an actor
    float time_since_death;   // seconds; 0 or less while alive
    float death_position[3];  // where the player died
};

struct LevelStatistics;

// What the layers below ask of the game rules (framework/CindervaleGame.h implements it). Game
// mode 1 is co-op.
class CindervaleGameInterface {
public:
    virtual ~CindervaleGameInterface() {}
    virtual int32_t GetGameMode() { return 0; }
    virtual int GetNumberOfPlayers() { return 0; }
    virtual bool GetPlayer(int index, GamePlayerRecord* out) { return false; }
    // Whether the actor's aim record says it is aiming, and at which angle (radians).
    virtual bool GetAim(Actor* actor, float* aimAngle) { return false; }
    // The "cam_shake_amount" setting.
    virtual float GetCameraShakeAmount() { return 1.0f; }
    // A value of the current difficulty ("enemy_fire_rate_multiplier", "enemy_damage_multiplier").
    virtual float GetDifficultyValue(const char* name) { return 1.0f; }
    // A float game setting ("EXPLOSIVE_BULLET_DAMAGE_MULTIPLIER"), the default while unset.
    virtual float GetGameSetting(const char* name, float fallback) { return fallback; }
    // A boolean game setting ("USE_360_MELEE"), the default while unset.
    virtual bool GetGameSettingFlag(const char* name, bool fallback) { return fallback; }
    // Adds to a statistic of the active profile ("times_reloaded").
    virtual void ChangeStatistic(const char* name, int32_t delta) {}
    // A mod's level is being played (profiles are not saved meanwhile).
    virtual bool IsPlayingModLevel() { return false; }
    // Clears what the last level left behind before the next one loads.
    virtual void ResetLevelState() {}
    virtual void SetCameraShakeAmount(float amount) {}
    // The level's statistics, null to use the combat services' own.
    virtual LevelStatistics* GetLevelStatistics() { return nullptr; }
    // Boss bar, sound events and attributes (CombatServices.h forwards to these).
    virtual void AddBoss(const char* bossId) {}
    virtual bool RemoveBoss(const char* bossId) { return false; }
    virtual void SetBossHealth(const char* bossId, float fraction) {}
    // The marks (fractions of the bar) drawn on the boss's health bar.
    virtual void SetBossHealthMarkers(const char* bossId, const nArray<float>& markers) {}
    virtual void SetBossName(const char* bossId, const char* name) {}
    virtual void OnBossFightStarted(Actor* actor) {}
    virtual void AddSoundEvent(Actor* actor, int kind) {}
    virtual void UpdateActorAttributes(Actor* actor, bool applyStatPoints) {}
    // What a hero's pick-ups and level exits ask: credits, keycards (red 1 .. collectible 7) and
    // leaving the level towards the metagame.
    virtual void AddCredits(int32_t amount) {}
    virtual void AddKeycard(int kind) {}
    // Takes that many keycards of the kind from the level inventory; false (none taken) when short.
    virtual bool UseKeycards(int kind, int count) { return false; }
    // A door unlocked by a key: the mission rules remember it (colour 0 and non-doors are ignored).
    virtual void MarkDoorPermaOpened(Actor* door, int colour, Actor* user) {}
    // Whether the profile records the collectible as found.
    virtual bool IsCollectibleFound(const char* id) { return false; }
    virtual void ExitToMetagame() {}
    // Timeline events and secret levels that stage markers name; unknown names answer false.
    virtual bool StartTimelineEvent(const char* name) { return false; }
    virtual void EndTimelineEvent() {}
    virtual bool IsSecretLevel(const char* name) { return false; }
    // A message to the screen of that name (made when missing), and pushing it.
    virtual void SendScreenMessage(const char* screen, const char* key, const char* value) {}
    virtual void PushScreen(const char* screen) {}
    virtual bool IsMainObjectiveCompleted() { return false; }
    // Whether the local player (0..3) holds the control action (the control settings' answer).
    virtual bool IsPlayerActionDown(int player, int action);
    // The upgrades of the player whose actor this is: the health bonus and the damage factor that
    // its companion takes over; false (nothing written) when the actor is no player.
    virtual bool GetPlayerUpgradeBonuses(Actor* actor, float* healthBonus, float* damageFactor) { return false; }
    // What the automatic player asks of the game: an automatic test run (game mode 2 with the test
    // flag), the keycards held, giving up (the game then ends the level), the play time stored as
    // at the game's end, and the timeline's next event after the level's own.
    virtual bool IsAutomaticTestRun() { return false; }
    virtual bool HoldsKeycards(int kind, int count) { return false; }
    virtual void SetAutoPlayerGaveUp() {}
    virtual void StoreTotalPlayTimeOfGame() {}
    virtual void ContinueTimeline() {}
};
// The installed game, or null (the neutral answers above).
extern CindervaleGameInterface* g_cindervale_game;

class AIPlayer;

// The switch of the automatic-testing mode and the automatic players that drive the menus
// (game/autoplay defines Init, AddPlayer, Update, Draw, HandleEvent and FindForwardComponent; the
// switch itself lives here, so that every layer can read it).
class AIPlayerManager {
public:
    static bool IsEnabled();
    // The measuring run (product feature AUTO_TESTING_HUMAN_PARITY beside AUTO_TESTING_MODE): the
    // automatic hero gets exactly a player's means (the metagame's health, the stored loadout, a
    // player's reach, melee timing and reaction) and plays as a competent player, so that its wins
    // say whether a person can win. Without it the regression run's generous hero plays.
    static bool IsHumanParity();
    // Sets the flag without the toggle's log line (start-up).
    static void SetEnabled(bool enabled);
    // Flips the flag; switching off runs the current player's OnDisabled. Logs "AI Player is now %s".
    static void Toggle();
    static AIPlayer* GetCurrent();
    static void SetCurrent(AIPlayer* player);
    // What runs when the flag goes off (the current player's OnDisabled), null for nothing.
    static void SetDisabledListener(void (*listener)());

    static void Init();
    static void AddPlayer(AIPlayer* player);
    static void Update(float dt);
    static void Draw();
    static bool HandleEvent(const vq_event_t* event);
};

// The tutorial tips. A random gameplay tip's text id, null when there is none (reports once while
// no source is installed). The tutorial manager installs itself as the source when it loads.
namespace TutorialTips {
const char* GetRandomTip();
void SetSource(const char* (*source)());
}  // namespace TutorialTips

// The HUD's ring drawing at world positions (kind 0 circle, 1 arc, 2 outline).
class GameHUD {
public:
    virtual ~GameHUD() {}
    virtual void DrawRing(const float colour[4], int kind, float x, float y, float z, float radius) = 0;
    // Through the installed HUD; reports once while none is installed.
    static void DrawRingAt(const float colour[4], int kind, float x, float y, float z, float radius);

    // The HUD's own operations (game_screens defines them); the game rules and the listener reach
    // them through HudHooks (framework/HudHooks.h), which the HUD fills.
    static void LoadResources();
    static void SetGoalText(const char* text);
    static void SetBigScreenLayout();
    static void UpdatePlayerMarkers(int playerIndex);
    static void UpdateGoalPanel(float seconds);
    static void UpdateTargetMarkers(int bossIndex);
    static void DrawLevelTitle();
    static void UpdateReinforcementMarker();
    static void UpdateTargetCounter();
    // The script progress bar (Game_CV_UpdateProgessBar): fully shown for 0.5 s after the last
    // call, then fading; the HUD library defines it.
    static void SetProgressBar(const char* title, const char* subtitle, float value);
    // A player's indicator ring, ability indicator, effect timers and marker.
    static void DrawPlayerExtras(Actor* actor, int playerIndex);
    static void DrawIndicatorRing(Actor* actor);
    // Interaction tip, abilities, progress ring, health bars, aim overlays of a living actor.
    static void DrawActorOverlay(Actor* actor);
    // "ui_marker_0", "ui_hud_custom_draw" and "Enhancements" of the stage screen.
    static void DrawCustomComponent(UIComp* component);
    // The invitation to a second player on the right of the "Enhancements" component (under its
    // transform), pulsing by the millisecond clock; the HUD library defines it.
    static void DrawCoopJoinInvitation(UIComp* component, float alpha, uint32_t clock);
    // The running mission's goals as a row of medal icons in the component (under its transform);
    // the HUD library defines it.
    static void DrawMedals(UIComp* component);
    // A countdown: the ring in the colour at a quarter of its alpha and, once the fraction (0..1)
    // passes 0.02, a ring of the fraction of the radius in the full colour; nothing unless the
    // radius is above 0. A HUD with an arc of its own overrides it.
    virtual void DrawCountdownRing(const float colour[4], float x, float y, float z, float radius, float fraction);
    // The bitmap as a radial wipe from `from` to `to` (radians) around (cx, cy), in the packed
    // ARGB colour at the current depth; the HUD library defines it.
    static void DrawBitmapArc(vq_bitmap_t* bitmap, uint32_t colour, float cx, float cy, float scale, float from,
                              float to);
    // The count `ammunition` with as many digits as `clipSize` has, centred on x, in the ammunition
    // font with the current text alignment and scale; the HUD library defines it.
    static void DrawAmmoDigits(int ammunition, int clipSize, float x, float y);
    // Through the installed HUD; as DrawRingAt while none is installed.
    static void DrawCountdownRingAt(const float colour[4], float x, float y, float z, float radius, float fraction);
};
extern GameHUD* g_game_hud;

// The screen manager (engine/ui): GetDepthScale, SetDepthScale, ResetDrawDepth,
// IsScreenInStack and PeekScreenName answer the stage from the real screen stack.
