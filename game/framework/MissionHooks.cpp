/*
 * Passes calls from the game rules on to function pointers in one installed table, so that code
 * here needs no direct knowledge of the mission code behind them. Every forwarding call fetches
 * its slot through the same macro, which reports the slot by name and yields null when the table
 * or that slot is missing. The call is then dropped, or answers with a neutral value: false, 0 or
 * an empty text. The only shared state is the table pointer, so Install has to run before the
 * first forwarded call.
 */
#include "framework/MissionHooks.h"

#include "stage/Wiring.h"

namespace {
const MissionHooksTable* s_missionHooksTable = nullptr;
}  // namespace

// The installed slot, or null after reporting the wiring fault.
#define VQ_MISSION_HOOK(slot)                                                       \
    ((s_missionHooksTable && s_missionHooksTable->slot) ? s_missionHooksTable->slot \
                                                        : (Wiring_ReportMissing("MissionHooks::" #slot), nullptr))

namespace MissionHooks {

// Keeps the pointer and copies nothing, replacing an earlier table. Slots are not checked here: an
// empty one shows up only when it is called.
void Install(const MissionHooksTable* table) { s_missionHooksTable = table; }
const MissionHooksTable* Installed() { return s_missionHooksTable; }

void PrepareStage(Stage* stage) {
    // The macro is an expression that ends in null after its report, so it can be declared and
    // tested in one step.
    if (auto slot = VQ_MISSION_HOOK(PrepareStage)) slot(stage);
}
void SetupMissionTargets(Stage* stage) {
    if (auto slot = VQ_MISSION_HOOK(SetupMissionTargets)) slot(stage);
}
void Update(float seconds) {
    if (auto slot = VQ_MISSION_HOOK(Update)) slot(seconds);
}
void DrawGhost(Stage* stage) {
    if (auto slot = VQ_MISSION_HOOK(DrawGhost)) slot(stage);
}
bool OnUIComponentDraw(UIComp* component) {
    auto slot = VQ_MISSION_HOOK(OnUIComponentDraw);
    return slot ? slot(component) : false;
}
bool OnInputEvent(const vq_event_t* event) {
    auto slot = VQ_MISSION_HOOK(OnInputEvent);
    return slot ? slot(event) : false;
}
void EndLevelLost() {
    if (auto slot = VQ_MISSION_HOOK(EndLevelLost)) slot();
}
bool IsPropsTintFlagSet() {
    auto slot = VQ_MISSION_HOOK(IsPropsTintFlagSet);
    return slot ? slot() : false;
}
void MarkDoorPermaOpened(Actor* door, int colour, Actor* user) {
    if (auto slot = VQ_MISSION_HOOK(MarkDoorPermaOpened)) slot(door, colour, user);
}
void OnTargetCompleted(Actor* target) {
    if (auto slot = VQ_MISSION_HOOK(OnTargetCompleted)) slot(target);
}
void OnCollectTargetUsed(Actor* actor) {
    if (auto slot = VQ_MISSION_HOOK(OnCollectTargetUsed)) slot(actor);
}
bool IsSecretLevel(const char* stage) {
    auto slot = VQ_MISSION_HOOK(IsSecretLevel);
    return slot ? slot(stage) : false;
}
bool IsMainObjectiveCompleted() {
    auto slot = VQ_MISSION_HOOK(IsMainObjectiveCompleted);
    return slot ? slot() : false;
}
void AdvanceObjectiveTracking(float seconds) {
    if (auto slot = VQ_MISSION_HOOK(AdvanceObjectiveTracking)) slot(seconds);
}
const char* GetCurrentMissionName() {
    auto slot = VQ_MISSION_HOOK(GetCurrentMissionName);
    // An empty text instead of null, so that callers can use the result as a string without a
    // test.
    return slot ? slot() : "";
}
const char* GetEquippedAbilityId() {
    auto slot = VQ_MISSION_HOOK(GetEquippedAbilityId);
    return slot ? slot() : "";
}
nString GetDifficultyMedalsTitle(int index) {
    auto slot = VQ_MISSION_HOOK(GetDifficultyMedalsTitle);
    return slot ? slot(index) : nString("");
}
int GetMedalsAvailable() {
    auto slot = VQ_MISSION_HOOK(GetMedalsAvailable);
    return slot ? slot() : 0;
}
bool IsCollectibleFound(const char* id) {
    auto slot = VQ_MISSION_HOOK(IsCollectibleFound);
    return slot ? slot(id) : false;
}
void SetCollectibleFound(const char* id) {
    if (auto slot = VQ_MISSION_HOOK(SetCollectibleFound)) slot(id);
}

}  // namespace MissionHooks

#undef VQ_MISSION_HOOK
