#include "missions/MissionTables.h"

#include "actors/MissionRules.h"
#include "framework/MissionHooks.h"
#include "missions/KvornGame.h"
#include "missions/MissionLogic.h"

namespace {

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
    MissionRules::Install(&kMissionRulesTable);
    MissionHooks::Install(&kMissionHooksTable);
}

const MissionRulesTable* Rules() { return &kMissionRulesTable; }
const MissionHooksTable* Hooks() { return &kMissionHooksTable; }

}  // namespace MissionTables
