/*
 * Answers the questions that combat, game-rule, player and HUD code ask through installed tables,
 * so that a stage can run with no mission, metagame or screen. The answers are small functions
 * that return a fixed value or do nothing, apart from a few that read the level time, print a
 * trace line or fetch a sound. They keep no state between calls. Install hands over four constant
 * tables and one player-rules object, and control then comes back in through their entries. The
 * accessors at the end return the same five addresses.
 */
#include "HeadlessGameRules.h"

#include <stdio.h>

#include "actors/Actor.h"
#include "actors/MissionRules.h"
#include "stage/KeyValueStore.h"
#include "framework/CombatRulesAnswers.h"
#include "framework/HudHooks.h"
#include "framework/MissionHooks.h"
#include "player/PlayerRules.h"
#include "stage/GameInterfaces.h"
#include "stage/WorldServices.h"

namespace {

// HeadlessMissionRules: the combat code's questions with no mission running.
bool NoCountedEnemy(Actor*) { return false; }
void NoActorEvent(Actor*) {}
void NoFinish(bool) {}
void Nothing() {}
// Only the level time is filled in, read afresh on each call; the other fields keep the view's
// defaults.
MissionLogic::VehicleMissionView StageTimeOnly() {
    MissionLogic::VehicleMissionView view;
    view.level_time = CindervaleGameServices::GetLevelTime();
    return view;
}
bool Started() { return true; }
// A scenario traces each civilian that reaches its exit.
void TraceRescued(Actor* civilian) {
    // The checks run left to right, so a null civilian or one without key values counts as not
    // counted instead of being dereferenced. A missing key gives false too.
    const bool counted = civilian && civilian->key_values && civilian->key_values->GetBoolean("can_be_rescued", false);
    printf("  rescued %d%s\n", civilian ? civilian->reference_number : 0, counted ? "" : " (not counted)");
}
void NoNotification(int, const char*, bool) {}
vq_sound_t* CitizenLine(int list, uint32_t counter) {
    static const char* const kRescue[] = {"sfx/kvorn/citizen-rescue-1", "sfx/kvorn/citizen-rescue-2",
                                          "sfx/kvorn/citizen-rescue-3"};
    static const char* const kStop[] = {"sfx/kvorn/citizen-stop-1", "sfx/kvorn/citizen-stop-2"};
    // The counter is unsigned, so the remainder is a valid index for any value: 7 gives 7 % 3 = 1,
    // the second rescue line. A list other than 0 or 1 has no sound and yields null.
    if (list == 0) return World_GetSound(kRescue[counter % 3]);
    if (list == 1) return World_GetSound(kStop[counter % 2]);
    return nullptr;
}
vq_sound_t* CarDoorSound(bool open) { return World_GetSound(open ? "sfx/car-door-open" : "sfx/car-door-close"); }

// Entries are matched to the table's fields by position alone. Swapping two of the same signature
// still compiles, so a new field needs its entry at the same place here.
const MissionRulesTable kHeadlessMissionRules = {
    NoCountedEnemy, NoActorEvent, NoActorEvent,  NoActorEvent, NoFinish,       Nothing,     Nothing,
    TraceRescued,   NoActorEvent, StageTimeOnly, Started,      NoNotification, CitizenLine, CarDoorSound,
};

// HeadlessMissionHooks: the game rules' questions with no mission and no metagame.
void NoStage(Stage*) {}
void NoStep(float) {}
bool NotHandledDraw(UIComp*) { return false; }
bool NotHandledEvent(const vq_event_t*) { return false; }
bool No() { return false; }
void NoDoor(Actor*, int, Actor*) {}
bool NotSecret(const char*) { return false; }
// A string literal lives as long as the process, so the caller may keep the pointer.
const char* Empty() { return ""; }
nString NoTitle(int) { return nString(""); }
int NoMedals() { return 0; }
bool NotFound(const char*) { return false; }
void NotKept(const char*) {}

const MissionHooksTable kHeadlessMissionHooks = {
    NoStage,      NoStage,      NoStep,    NoStage, NotHandledDraw, NotHandledEvent, Nothing, No,      NoDoor,
    NoActorEvent, NoActorEvent, NotSecret, No,      NoStep,         Empty,           Empty,   NoTitle, NoMedals,
    NotFound,     NotKept,
};

// HeadlessCombatAnswers: no mission and no metagame: the difficulty changes nothing, the heroes
// keep their types' health and special uses, the melee damage is the starting 20, no ability is
// upgraded.
DifficultyMultipliers NoDifficulty() { return DifficultyMultipliers(); }
float NoValue() { return 0.0f; }
float StartingMeleeDamage() { return 20.0f; }
int NoLevel(const char*) { return 0; }

const CombatRulesAnswers kHeadlessCombatAnswers = {
    NoDifficulty, NoValue, NoValue, StartingMeleeDamage, NoLevel, NoLevel,
};

// HeadlessPlayerRules: no mission loadout, the heroes keep their types' health, no upgrades, no
// profile, no departure, every hero at level 1 with no points a level.
class HeadlessPlayerRules : public PlayerRules {
public:
    const PlayerLoadout* GetPlayerLoadout() override { return nullptr; }
    float GetBaseMaxHealth() override { return -1.0f; }
    void SetCurrentAbility(const char*, vq_bitmap_t*) override {}
    int32_t GetWeaponUpgradeLevel(const char*) override { return 0; }
    int32_t GetWeaponMaxUpgradeLevel(const char*) override { return 0; }
    const char* GetProfileValue(const char*, const char*, const char*) override { return nullptr; }
    bool IsDeparting(float* leave_timer) override {
        // The timer is optional. It is set even though the answer is false, so a caller that reads
        // it regardless finds zero.
        if (leave_timer) *leave_timer = 0.0f;
        return false;
    }
    void ReloadExperienceCurve() override {}
    // Agrees with the next method: any experience is level 1, and any level needs 0 experience.
    int32_t GetLevelForExperience(float) override { return 1; }
    float GetExperienceForLevel(int32_t) override { return 0.0f; }
};

// Not const, because it is handed out as a plain PlayerRules pointer.
HeadlessPlayerRules s_headlessPlayerRules;

// HeadlessHud: nothing is drawn.
void NoIndex(int) {}
void NoText(const char*) {}
void NoActorIndex(Actor*, int) {}
void NoComponent(UIComp*) {}
void NoInventory(LevelInventory*, UIComp*, float) {}
void NoTip(Actor*, CindervalePlayer*) {}
void NoUseTip(StageObject*, CindervalePlayer*) {}
void NoProgressBar(const char*, const char*, float) {}

// Matched by position as well, and it borrows Nothing, NoStep and NoActorEvent from the groups
// above, so changing one of those affects several tables.
const HudHooksTable kHeadlessHud = {
    Nothing,      NoText,       Nothing,      NoIndex,     NoStep,  NoIndex,     Nothing, Nothing,  Nothing,
    NoActorIndex, NoActorEvent, NoActorEvent, NoComponent, Nothing, NoInventory, NoTip,   NoUseTip, NoProgressBar,
};

}  // namespace

namespace HeadlessGameRules {

void Install() {
    // A name before :: is looked up ignoring functions, so this does not clash with the
    // MissionRules() accessor below. The tables have static storage, so the installed pointers
    // stay valid until the process ends.
    MissionRules::Install(&kHeadlessMissionRules);
    MissionHooks::Install(&kHeadlessMissionHooks);
    SetCombatRulesAnswers(&kHeadlessCombatAnswers);
    PlayerRulesAccess::Install(&s_headlessPlayerRules);
    HudHooks::Install(&kHeadlessHud);
}

const MissionRulesTable* MissionRules() { return &kHeadlessMissionRules; }
const MissionHooksTable* MissionHooks() { return &kHeadlessMissionHooks; }
const CombatRulesAnswers* CombatAnswers() { return &kHeadlessCombatAnswers; }
PlayerRules* PlayerRecordRules() { return &s_headlessPlayerRules; }
const HudHooksTable* HudHooks() { return &kHeadlessHud; }

}  // namespace HeadlessGameRules
