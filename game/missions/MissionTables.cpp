/*
 * Collects the mission code's functions into two constant pointer tables and passes them, with
 * three objects obtained from KvornGame, to the layers that call back into the mission rules.
 * Install does the passing, so calls through those layers depend on it having run. The accessors
 * return the same table addresses and repeat the same KvornGame calls, which lets a test compare
 * what was installed by pointer.
 */
#include "missions/MissionTables.h"

#include "actors/MissionRules.h"
#include "framework/CombatRulesAnswers.h"
#include "framework/KvornGameServices.h"
#include "framework/MissionHooks.h"
#include "missions/KvornGame.h"
#include "missions/MissionLogic.h"
#include "player/PlayerRules.h"

namespace {

// Entries are matched to the struct by position. RecordActorDeath and OnActorDied share a
// signature, so swapping them would still compile and would mix up the death bookkeeping.
const MissionRulesTable kMissionRulesTable = {
    MissionLogic::IsCountedEnemy,        MissionLogic::RecordActorDeath,  MissionLogic::OnActorDied,
    MissionLogic::OnLootableOpened,      MissionLogic::FinishLevel,       MissionLogic::Draw,
    MissionLogic::CompleteAllGoals,      MissionLogic::OnCivilianRescued, MissionLogic::OnSpecialUsed,
    MissionLogic::GetVehicleMissionView, MissionLogic::HasMissionStarted, MissionLogic::AddNotification,
    MissionLogic::GetCitizenLine,        MissionLogic::GetCarDoorSound,
};

const MissionHooksTable kMissionHooksTable = {
    MissionLogic::PrepareStage,
    MissionLogic::SetupMissionTargets,
    MissionLogic::Update,
    MissionLogic::DrawGhost,
    MissionLogic::OnUIComponentDraw,
    MissionLogic::OnInputEvent,
    MissionLogic::EndLevelLost,
    MissionLogic::IsPropsTintFlagSet,
    MissionLogic::MarkDoorPermaOpened,
    MissionLogic::OnTargetCompleted,
    MissionLogic::OnCollectTargetUsed,
    MissionLogic::IsSecretLevel,
    MissionLogic::IsMainObjectiveCompleted,
    MissionObjectiveTracking::Advance,
    KvornGame::GetCurrentMissionName,
    KvornGame::GetEquippedAbilityId,
    KvornGame::GetDifficultyMedalsTitle,
    MetaStateCalls::GetMedalsAvailable,
    MetaStateCalls::IsCollectibleFound,
    MetaStateCalls::SetCollectibleFound,
};

}  // namespace

namespace MissionTables {

void Install() {
    // The tables have static storage, so a receiver may keep the pointer for the rest of the run.
    MissionRules::Install(&kMissionRulesTable);
    MissionHooks::Install(&kMissionHooksTable);
    SetCombatRulesAnswers(KvornGame::CombatAnswers());
    PlayerRulesAccess::Install(KvornGame::RulesForPlayerRecords());
    KvornGame::SetMissionServices(KvornGame::MissionSetup());
}

const MissionRulesTable* Rules() { return &kMissionRulesTable; }
const MissionHooksTable* Hooks() { return &kMissionHooksTable; }
const CombatRulesAnswers* CombatAnswers() { return KvornGame::CombatAnswers(); }
PlayerRules* PlayerRecordRules() { return KvornGame::RulesForPlayerRecords(); }
KvornMissionServices* MissionServices() { return KvornGame::MissionSetup(); }

}  // namespace MissionTables
