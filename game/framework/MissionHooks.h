#pragma once
// What the game rules (the framework) ask of the mission and the metagame above them: the mission
// logic's stage preparation, steps, drawing and events, the current mission's names and the
// metagame's collectibles and medals. The mission rules (game_missions) install their table at
// start; tests install their own doubles. A call with nothing installed is a wiring fault
// (stage/Wiring.h): reported once and nothing happens. Main thread.
#include "core/nString.h"

class Actor;
class Stage;
class UIComp;
struct vq_event_t;

struct MissionHooksTable {
    // MissionLogic: the stage's mission set-up, steps and drawing.
    void (*PrepareStage)(Stage* stage);
    void (*SetupMissionTargets)(Stage* stage);
    void (*Update)(float seconds);
    void (*DrawGhost)(Stage* stage);
    bool (*OnUIComponentDraw)(UIComp* component);
    bool (*OnInputEvent)(const vq_event_t* event);
    void (*EndLevelLost)();
    bool (*IsPropsTintFlagSet)();
    void (*MarkDoorPermaOpened)(Actor* door, int colour, Actor* user);
    void (*OnTargetCompleted)(Actor* target);
    void (*OnCollectTargetUsed)(Actor* actor);
    // Whether a level exit may lead into the stage: a secret mission of the catalogue.
    bool (*IsSecretLevel)(const char* stage);
    // Whether the running mission's objective is done.
    bool (*IsMainObjectiveCompleted)();
    // The in-mission objective tracking (medal checks).
    void (*AdvanceObjectiveTracking)(float seconds);
    // KvornGame: the current mission's name ("" without one), the equipped ability's id ("" without
    // one) and "%s Medals" for a difficulty.
    const char* (*GetCurrentMissionName)();
    const char* (*GetEquippedAbilityId)();
    nString (*GetDifficultyMedalsTitle)(int index);
    // The metagame: the medals the missions offer over all difficulties, and the collectibles found.
    int (*GetMedalsAvailable)();
    bool (*IsCollectibleFound)(const char* id);
    void (*SetCollectibleFound)(const char* id);
};

namespace MissionHooks {
// The table must outlive its installation; null removes it.
void Install(const MissionHooksTable* table);
const MissionHooksTable* Installed();

// Each call goes to the installed table's slot.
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
bool IsSecretLevel(const char* stage);
bool IsMainObjectiveCompleted();
void AdvanceObjectiveTracking(float seconds);
const char* GetCurrentMissionName();
const char* GetEquippedAbilityId();
nString GetDifficultyMedalsTitle(int index);
int GetMedalsAvailable();
bool IsCollectibleFound(const char* id);
void SetCollectibleFound(const char* id);
}  // namespace MissionHooks
