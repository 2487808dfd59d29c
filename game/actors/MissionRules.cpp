/*
 * Forwards the combat side's calls to function pointers in the one installed MissionRulesTable.
 * The macro checks both the table and the single slot, so a partly filled table works for the
 * slots it has; for an empty one it reports the slot's name and gives null. Void calls then do
 * nothing, and calls with a result return a neutral value. The table is looked up afresh in each
 * forwarded call, so a newly installed one takes effect from the next call on.
 */
#include "actors/MissionRules.h"

#include "stage/Wiring.h"

namespace {
const MissionRulesTable* s_missionRulesTable = nullptr;
}  // namespace

// The installed slot, or null after reporting the wiring fault.
#define VQ_MISSION_RULES_SLOT(slot)                                                 \
    ((s_missionRulesTable && s_missionRulesTable->slot) ? s_missionRulesTable->slot \
                                                        : (Wiring_ReportMissing("MissionRules::" #slot), nullptr))

namespace MissionRules {

// Keeps the pointer and copies nothing. A second table replaces the first, so a caller that means
// to put the old one back must take it from Installed() beforehand.
void Install(const MissionRulesTable* table) { s_missionRulesTable = table; }
const MissionRulesTable* Installed() { return s_missionRulesTable; }

bool IsCountedEnemy(Actor* actor) {
    auto slot = VQ_MISSION_RULES_SLOT(IsCountedEnemy);
    return slot ? slot(actor) : false;
}
void RecordActorDeath(Actor* actor) {
    if (auto slot = VQ_MISSION_RULES_SLOT(RecordActorDeath)) slot(actor);
}
void OnActorDied(Actor* actor) {
    if (auto slot = VQ_MISSION_RULES_SLOT(OnActorDied)) slot(actor);
}
void OnLootableOpened(Actor* lootable) {
    if (auto slot = VQ_MISSION_RULES_SLOT(OnLootableOpened)) slot(lootable);
}
void FinishLevel(bool success) {
    if (auto slot = VQ_MISSION_RULES_SLOT(FinishLevel)) slot(success);
}
void Draw() {
    if (auto slot = VQ_MISSION_RULES_SLOT(Draw)) slot();
}
void CompleteAllGoals() {
    if (auto slot = VQ_MISSION_RULES_SLOT(CompleteAllGoals)) slot();
}
void OnCivilianRescued(Actor* civilian) {
    if (auto slot = VQ_MISSION_RULES_SLOT(OnCivilianRescued)) slot(civilian);
}
void OnSpecialUsed(Actor* hero) {
    if (auto slot = VQ_MISSION_RULES_SLOT(OnSpecialUsed)) slot(hero);
}
MissionLogic::VehicleMissionView GetVehicleMissionView() {
    auto slot = VQ_MISSION_RULES_SLOT(GetVehicleMissionView);
    // The view is returned by value, so a default-constructed one takes the place of null.
    return slot ? slot() : MissionLogic::VehicleMissionView();
}
bool HasMissionStarted() {
    auto slot = VQ_MISSION_RULES_SLOT(HasMissionStarted);
    return slot ? slot() : false;
}
void AddNotification(int kind, const char* text, bool stacking) {
    if (auto slot = VQ_MISSION_RULES_SLOT(AddNotification)) slot(kind, text, stacking);
}
vq_sound_t* GetCitizenLine(int list, uint32_t counter) {
    auto slot = VQ_MISSION_RULES_SLOT(GetCitizenLine);
    return slot ? slot(list, counter) : nullptr;
}
vq_sound_t* GetCarDoorSound(bool open) {
    auto slot = VQ_MISSION_RULES_SLOT(GetCarDoorSound);
    return slot ? slot(open) : nullptr;
}

}  // namespace MissionRules

#undef VQ_MISSION_RULES_SLOT
