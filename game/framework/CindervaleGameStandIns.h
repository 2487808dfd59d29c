#pragma once
// What the game rules call in subsystems built later: the level inventory, the mission logic, the
// HUD and interaction tips, enhancements and stat points, the loot manager, the automatic player
// and the platform's rich presence. Each is declared under its
// own name and answers as the game does without its subsystem (nothing happens, neutral values);
// every operation that only stands in logs once ("<name> waits for its subsystem; neutral answer.").
// Their owners fill them in place.
#include <cstdint>

#include "actors/ActorAI.h"
#include "actors/CombatServices.h"
#include "core/nArray.h"
#include "core/nString.h"
#include "player/CindervalePlayer.h"
#include "player/RoleList.h"

class Actor;
class ActorType;
class Stage;
class UIComp;
class StageObject;
class Weapon;
class EnhancementEffects;
struct vq_event_t;

// The player record (CindervalePlayer) and the roles (RoleDefinition, RoleList) are the player
// library's: player/CindervalePlayer.h, player/RoleList.h.

// The items collected in the level, keycards ("KEYCARD_<colour>") above all, in the order first
// added. The counting lives here; the icons and the "keys" panel are the HUD's (game_screens).
class LevelInventory {
public:
    static void LoadIcons();
    void AddItem(const char* name, int count);
    void AddKeycard(int kind);
    int CountKeycards(int kind) const;
    bool HasKeycards(int kind, int count) const;
    bool UseKeycards(int kind, int count);
    void Draw(UIComp* component, float alpha);
    void Clear() { keycards.Clear(); }
    NamedCounterMap keycards;  // "KEYCARD_%d" -> count
};

// The parts of the mission logic the rules call.
namespace MissionLogic {
void PrepareStage(Stage* stage);
void SetupMissionTargets(Stage* stage);
void Update(float seconds);
void DrawGhost(Stage* stage);
bool OnUIComponentDraw(UIComp* component);
bool OnInputEvent(const vq_event_t* event);
void EndLevelLost();
bool IsPropsTintFlagSet();
void MarkDoorPermaOpened(Actor* door, int colour, Actor* user);
void OnTargetCompleted(Actor* target);
void OnCollectTargetUsed(Actor* actor);
// Whether a level exit may lead into the stage: a secret mission of the catalogue (its map SECRETS).
bool IsSecretLevel(const char* stage);
// Whether the running mission's objective is done.
bool IsMainObjectiveCompleted();
}  // namespace MissionLogic

namespace KvornGame {
// The current mission's name ("" without one) and the equipped ability's id ("" without one).
const char* GetCurrentMissionName();
const char* GetEquippedAbilityId();
// "%s Medals" for that difficulty.
nString GetDifficultyMedalsTitle(int index);
}  // namespace KvornGame

// The metagame state's answers the rules need beyond the program's progression table.
namespace MetaStateCalls {
// The number of medals the missions offer over all difficulties.
int GetMedalsAvailable();
// Whether the profile records the collectible as found (the metagame's answer; false without it).
bool IsCollectibleFound(const char* id);
// Records the collectible as found in the profile (nothing without the metagame).
void SetCollectibleFound(const char* id);
}  // namespace MetaStateCalls

// The in-mission objective tracking (medal checks) of the metagame.
namespace MissionObjectiveTracking {
void Advance(float seconds);
}  // namespace MissionObjectiveTracking

namespace InteractionTips {
void UpdateActorTip(Actor* actor, CindervalePlayer* player);
// The bouncing "use" tip at an exit marker for that player.
void DrawUseTip(StageObject* marker, CindervalePlayer* player);
}  // namespace InteractionTips

namespace CindervaleLootManager {
void Init(Stage* stage);
void StartLevel();
void Update(float seconds);
void ClearPendingDrops();
}  // namespace CindervaleLootManager

namespace StatPointRules {
// StatPoints::ApplyToActor: recomputes the actor's attributes from its stat point counters.
void ApplyToActor(Actor* actor);
}  // namespace StatPointRules

namespace MissionOverScreen {
// The messages the mission-over screen gets when every player is dead.
void SendKiller(const char* killerType, const char* killedByItself);
}  // namespace MissionOverScreen

// The platform's rich presence ("Default", "Preparing", "NormalLevel").
void SetRichPresence(const char* state);
