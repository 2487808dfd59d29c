/*
 * Joins the game rules to their neighbours. The level inventory does its own work here, keeping
 * one counter per item name, with keycards as items whose name is built from their kind. The
 * remaining functions hold no state and pass the call on to the loot manager, the actor's stat
 * points, the screen messages or the account manager.
 */
#include "framework/GameRulesCalls.h"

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

// ---- Level inventory ----

namespace {
// Adding, counting and using all build the name here, so they meet in the same counter: kind 2
// gives "KEYCARD_2".
nString KeycardName(int kind) {
    char name[32];
    snprintf(name, sizeof name, "KEYCARD_%d", kind);
    return nString(name);
}
}  // namespace

void LevelInventory::AddItem(const char* name, int count) {
    if (!name) return;
    int32_t& held = keycards.Get(name);
    // Counts stay far from overflow whatever a script adds.
    int64_t sum = (int64_t)held + count;
    // Summed in 64 bits because an int sum could overflow before the clamp: 999,999 held plus 5
    // gives 1,000,000.
    held = sum > 1000000 ? 1000000 : sum < -1000000 ? -1000000 : (int32_t)sum;
}

void LevelInventory::AddKeycard(int kind) { AddItem(KeycardName(kind).Get(), 1); }

int LevelInventory::CountKeycards(int kind) const {
    nString name = KeycardName(kind);
    int sum = 0;
    for (int i = 0; i < keycards.Count(); ++i) {
        if (strcmp(keycards.GetNameAt(i), name.Get()) == 0) sum += keycards.GetCountAt(i);
    }
    return sum;
}

// A count of 0 passes when no card is held.
bool LevelInventory::HasKeycards(int kind, int count) const { return CountKeycards(kind) >= count; }

bool LevelInventory::UseKeycards(int kind, int count) {
    // A negative count is refused, since subtracting it would add cards. The check comes first, so
    // a failed use takes nothing.
    if (count < 0 || !HasKeycards(kind, count)) return false;
    keycards.Get(KeycardName(kind).Get()) -= count;
    return true;
}

// ---- Loot, stat points, mission-over screen ----

namespace CindervaleLootManager {
void Init(Stage*) { LootManager::Get().Init(); }
void StartLevel() { LootManager::Get().ResetLevelCounters(); }
void Update(float seconds) { LootManager::Get().Update(seconds); }
void ClearPendingDrops() { LootManager::Get().ResetLevel(); }
}  // namespace CindervaleLootManager

namespace StatPointRules {
void ApplyToActor(Actor* actor) {
    // A null actor, or one without this state, is skipped.
    if (CindervaleAIState* state = actor ? actor->GetCindervaleState() : nullptr) state->statPoints.ApplyToActor(actor);
}
}  // namespace StatPointRules

namespace MissionOverScreen {
void SendKiller(const char* killerType, const char* killedByItself) {
    // The mission-over screen reads these when it is shown; the screen itself comes later.
    FrameworkScreens::SendScreenMessage("KvornMissionOver", "killer_actortype", killerType);
    FrameworkScreens::SendScreenMessage("KvornMissionOver", "killed_by_itself", killedByItself);
}
}  // namespace MissionOverScreen

void SetRichPresence(const char* state) { AccountManager::UpdateRichPresence(state); }
