/*
 * Gives the game's rules a definition for each service they call, even in a program linked without
 * the HUD, missions or metagame. Most functions are weak: they report their name through Waiting
 * and return an empty result, and a normal definition elsewhere in the program replaces them at
 * link time. The rest do real work. The level inventory keeps all items and keycards as named
 * counts in one store, and the loot, stat point, killer and presence functions pass their calls on
 * to the managers that hold the state.
 */
#include "framework/CindervaleGameStandIns.h"

#include <stdio.h>
#include <string.h>

#include "actors/Actor.h"
#include "actors/ActorType.h"
#include "actors/CindervaleAIState.h"
#include "core/Log.h"
#include "framework/FrameworkScreens.h"
#include "player/LootManager.h"
#include "data/DataManager.h"
#include "stage/GameInterfaces.h"
#include "stage/Stage.h"
#include "ui/AccountManager.h"

namespace {
// Only reports the name it is given; the harmless return value has to come from each caller.
void Waiting(const char* name) { CombatServices_ReportAbsent(name); }
}  // namespace

// ---- Level inventory ----

namespace {
// Kind 3 becomes "KEYCARD_3". Adding, counting and using all build the key here, so they agree on
// it, and an item added under that name by AddItem counts as a keycard too. The buffer holds any
// int.
nString KeycardName(int kind) {
    char name[32];
    snprintf(name, sizeof name, "KEYCARD_%d", kind);
    return nString(name);
}
}  // namespace

// Weak: the HUD (game_screens) defines the real icons and panel; programs without it keep these.
__attribute__((weak)) void LevelInventory::LoadIcons() { Waiting("LevelInventory::LoadIcons"); }

void LevelInventory::AddItem(const char* name, int count) {
    // A null name is ignored.
    if (!name) return;
    // A reference into the store, so the assignment below changes the held count itself.
    int32_t& held = keycards.Get(name);
    // Counts stay far from overflow whatever a script adds.
    int64_t sum = (int64_t)held + count;
    // The sum is made in 64 bits and then limited to one million either way: 999990 plus 50 gives
    // 1000000. A negative count takes items away and may leave the total below 0.
    held = sum > 1000000 ? 1000000 : sum < -1000000 ? -1000000 : (int32_t)sum;
}

void LevelInventory::AddKeycard(int kind) { AddItem(KeycardName(kind).Get(), 1); }

int LevelInventory::CountKeycards(int kind) const {
    nString name = KeycardName(kind);
    int sum = 0;
    // Walks the list instead of calling Get, which hands out a writable reference and does not
    // suit a const method. A kind that was never added sums to 0.
    for (int i = 0; i < keycards.Count(); ++i) {
        if (strcmp(keycards.GetNameAt(i), name.Get()) == 0) sum += keycards.GetCountAt(i);
    }
    return sum;
}

// Asking for 0 is met even when none of the kind was ever added.
bool LevelInventory::HasKeycards(int kind, int count) const { return CountKeycards(kind) >= count; }

bool LevelInventory::UseKeycards(int kind, int count) {
    // A negative count would add cards, so it is refused. With 2 held, using 3 returns false and
    // leaves the 2; using 2 returns true and leaves 0.
    if (count < 0 || !HasKeycards(kind, count)) return false;
    keycards.Get(KeycardName(kind).Get()) -= count;
    return true;
}

__attribute__((weak)) void LevelInventory::Draw(UIComp*, float) { Waiting("LevelInventory::Draw"); }

// ---- Mission logic, game, meta state ----

// Weak: the mission rules (game_missions) define the real ones; programs without them keep these.
namespace MissionLogic {
// The weak functions in this namespace must keep exactly the signatures of the real ones. With a
// different parameter list the real one would be a separate overload, and callers would still
// reach the version here.
__attribute__((weak)) void PrepareStage(Stage*) { Waiting("MissionLogic::PrepareStage"); }
__attribute__((weak)) void SetupMissionTargets(Stage*) { Waiting("MissionLogic::SetupMissionTargets"); }
__attribute__((weak)) void Update(float) { Waiting("MissionLogic::Update"); }
__attribute__((weak)) void DrawGhost(Stage*) { Waiting("MissionLogic::DrawGhost"); }
// Returns false after reporting, as the other yes-or-no questions in this namespace do.
__attribute__((weak)) bool OnUIComponentDraw(UIComp*) {
    Waiting("MissionLogic::OnUIComponentDraw");
    return false;
}
__attribute__((weak)) bool OnInputEvent(const vq_event_t*) {
    Waiting("MissionLogic::OnInputEvent");
    return false;
}
__attribute__((weak)) void EndLevelLost() { Waiting("MissionLogic::EndLevelLost"); }
__attribute__((weak)) bool IsPropsTintFlagSet() {
    Waiting("MissionLogic::IsPropsTintFlagSet");
    return false;
}
__attribute__((weak)) void MarkDoorPermaOpened(Actor*, int, Actor*) { Waiting("MissionLogic::MarkDoorPermaOpened"); }
__attribute__((weak)) void OnTargetCompleted(Actor*) { Waiting("MissionLogic::OnTargetCompleted"); }
__attribute__((weak)) void OnCollectTargetUsed(Actor*) { Waiting("MissionLogic::OnCollectTargetUsed"); }
__attribute__((weak)) bool IsSecretLevel(const char*) {
    Waiting("MissionLogic::IsSecretLevel");
    return false;
}
__attribute__((weak)) bool IsMainObjectiveCompleted() {
    Waiting("MissionLogic::IsMainObjectiveCompleted");
    return false;
}
}  // namespace MissionLogic

// Weak: the game rules (game_missions) define the real ones; programs without them keep these.
namespace KvornGame {
__attribute__((weak)) const char* GetCurrentMissionName() {
    Waiting("KvornGame::GetCurrentMissionName");
    // An empty text rather than null, so the result can go straight into string formatting.
    return "";
}
__attribute__((weak)) const char* GetEquippedAbilityId() {
    Waiting("KvornGame::GetEquippedAbilityId");
    return "";
}
__attribute__((weak)) nString GetDifficultyMedalsTitle(int) {
    Waiting("KvornGame::GetDifficultyMedalsTitle");
    return nString("");
}
}  // namespace KvornGame

namespace MetaStateCalls {
// Weak: the metagame (game_missions) defines the real one.
__attribute__((weak)) int GetMedalsAvailable() {
    Waiting("KvornMetaState::GetMedalsAvailable");
    // Anyone dividing by this count has to allow for 0, as LogLevelEnd does for its percentage.
    return 0;
}
// Weak: the metagame (game_missions) defines the real one.
__attribute__((weak)) bool IsCollectibleFound(const char*) {
    Waiting("KvornMetaState::IsCollectibleFound");
    return false;
}
__attribute__((weak)) void SetCollectibleFound(const char*) { Waiting("KvornMetaState::SetCollectibleFound"); }
}  // namespace MetaStateCalls

namespace MissionObjectiveTracking {
__attribute__((weak)) void Advance(float) { Waiting("MissionObjectiveTracking::Advance"); }
}  // namespace MissionObjectiveTracking

// ---- HUD and interaction tips ----

// Weak: the HUD (game_screens) defines the real ones; programs without it keep these.

__attribute__((weak)) void GameHUD::LoadResources() { Waiting("GameHUD::LoadResources"); }
__attribute__((weak)) void GameHUD::SetGoalText(const char*) { Waiting("GameHUD::SetGoalText"); }
__attribute__((weak)) void GameHUD::SetBigScreenLayout() { Waiting("GameHUD::SetBigScreenLayout"); }
__attribute__((weak)) void GameHUD::UpdatePlayerMarkers(int) { Waiting("GameHUD::UpdatePlayerMarkers"); }
__attribute__((weak)) void GameHUD::UpdateGoalPanel(float) { Waiting("GameHUD::UpdateGoalPanel"); }
__attribute__((weak)) void GameHUD::UpdateTargetMarkers(int) { Waiting("GameHUD::UpdateTargetMarkers"); }
__attribute__((weak)) void GameHUD::DrawLevelTitle() { Waiting("GameHUD::DrawLevelTitle"); }
__attribute__((weak)) void GameHUD::UpdateReinforcementMarker() { Waiting("GameHUD::UpdateReinforcementMarker"); }
__attribute__((weak)) void GameHUD::UpdateTargetCounter() { Waiting("GameHUD::UpdateTargetCounter"); }
__attribute__((weak)) void GameHUD::DrawPlayerExtras(Actor*, int) { Waiting("GameHUD::DrawPlayerExtras"); }
__attribute__((weak)) void GameHUD::DrawIndicatorRing(Actor*) { Waiting("GameHUD::DrawPlayerIndicatorRing"); }
__attribute__((weak)) void GameHUD::DrawActorOverlay(Actor*) { Waiting("GameHUD::DrawActorOverlay"); }
__attribute__((weak)) void GameHUD::DrawCustomComponent(UIComp*) { Waiting("GameHUD::DrawCustomComponent"); }

namespace InteractionTips {
__attribute__((weak)) void UpdateActorTip(Actor*, CindervalePlayer*) { Waiting("InteractionTips::UpdateActorTip"); }
__attribute__((weak)) void DrawUseTip(StageObject*, CindervalePlayer*) { Waiting("InteractionTips::DrawBouncing"); }
}  // namespace InteractionTips

// ---- Loot, enhancements, stat points, automatic player ----

namespace CindervaleLootManager {
// The stage is not used: there is one loot manager for the whole program, reached through Get.
void Init(Stage*) { LootManager::Get().Init(); }
// Resets the counters only, whereas ClearPendingDrops resets the manager's level as a whole. The
// level flow calls that one during set-up and again when all players have died.
void StartLevel() { LootManager::Get().ResetLevelCounters(); }
void Update(float seconds) { LootManager::Get().Update(seconds); }
void ClearPendingDrops() { LootManager::Get().ResetLevel(); }
}  // namespace CindervaleLootManager

namespace StatPointRules {
void ApplyToActor(Actor* actor) {
    // Does nothing for a null actor or for one without this kind of state, so callers need not
    // check first.
    if (CindervaleAIState* state = actor ? actor->GetCindervaleState() : nullptr) state->statPoints.ApplyToActor(actor);
}
}  // namespace StatPointRules

namespace MissionOverScreen {
void SendKiller(const char* killerType, const char* killedByItself) {
    // The mission-over screen reads these when it is shown; the screen itself comes later.
    FrameworkScreens::SendScreenMessage("KvornMissionOver", "killer_actortype", killerType);
    // Sent as a second message under its own key, so the screen receives the two values
    // separately.
    FrameworkScreens::SendScreenMessage("KvornMissionOver", "killed_by_itself", killedByItself);
}
}  // namespace MissionOverScreen

// A free function, so the level flow can set the presence without including the account manager.
void SetRichPresence(const char* state) { AccountManager::UpdateRichPresence(state); }
