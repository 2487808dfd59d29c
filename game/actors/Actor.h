#pragma once
// The stage object of kind ACTOR: everything with a type, hit points, behaviour or a model. Actors
// live in the stage's pool and get a type through InitFromActorType; deleting one releases and
// resets it for the next life.
#include <cstdint>

#include "actors/ActorAI.h"
#include "actors/ActorType.h"
#include "core/TransformNode.h"
#include "core/nArray.h"
#include "core/nString.h"
#include "render/ModelDrawState.h"
#include "render/ModelInstance.h"
#include "stage/StageObject.h"

class Weapon;
class WeaponType;
class StageGroundDecal;
class ActorPropRenderer;

struct ActorActionEvent {
    uint16_t actionId;
    int64_t actionValues[2];
    StageObjectHandle actionObject;
};

enum ActorActionBit : uint8_t {
    ACTOR_ACTION_FIRE = 1,
    ACTOR_ACTION_RELOAD = 2,
    ACTOR_ACTION_USE = 4,
    ACTOR_ACTION_SELF_DESTRUCT = 8,
};

struct ActorControls {
    ActorControls() : move{0, 0, 0}, actionBits(0) {}
    static void QueueAction(ActorControls* controls, const ActorActionEvent& event) {
        controls->actionQueue.Add(event);
    }
    float move[3];
    nArray<ActorActionEvent> actionQueue;
    uint8_t actionBits;
};

class Actor;

class ActorProp {
public:
    ActorProp() : owner(nullptr), boneIndex(-1), renderer(nullptr) {
        for (int i = 0; i < 16; ++i) placement[i] = (i % 5 == 0) ? 1.0f : 0.0f;
        for (int i = 0; i < 4; ++i) colour[i] = glowColour[i] = 1.0f;
    }
    nString id;
    Actor* owner;
    int32_t boneIndex;
    ModelInstance modelInstance;
    float placement[16];
    ActorPropRenderer* renderer;
    // Multiplied with the owner's colours every update.
    float colour[4];
    float glowColour[4];
    ModelDrawState drawState;  // empty until the first update that finds a model
};

class Actor final : public StageObject {
public:
    static const int kMaxAttachedDecals = 16;

    Actor();
    ~Actor() override;

    void Reset() override;
    void Release() override;
    void CopyFrom(const StageObject* other) override;
    void RefreshVisualState() override;
    void Draw(int pass) override;
    void UpdateVisible(float dt) override;
    void OnTransformChanged() override;
    void UpdateBoundingBox() override;
    void OnKeyValueChanged(KeyValue* value) override;
    void OnGameStart() override;

    void InitFromActorType(ActorType* type, const float position[3], int creationKind, float angle);
    ActorProp* AddPropWithId(const char* id, const char* boneName, Model* model);
    void RemoveProp(const char* id);
    ActorProp* GetProp(const char* id) const;
    void ClearProps();
    void SetWeapon(WeaponType* weaponType);
    void AttachWeapon(Weapon* weapon);
    void AttachDecal(StageGroundDecal* decal);
    void ReleaseAttachedDecals();
    void DrawAttachedDecals();
    // The named bone's world matrix (rows of 4) in the current pose, or the bind pose without one;
    // false when the model has no such bone.
    bool GetBoneWorldMatrix(const char* boneName, float out[16]) const;
    void GetMuzzlePosition(Weapon* weapon, float out[3]) const;
    void GetShellEjectPosition(Weapon* weapon, float out[3]) const;
    void GetFacingDirection(float out[2]) const;
    void UpdateBounds();
    void UpdateModelLighting();
    bool IsAwake() const { return awake; }
    // An actor the game makes while a stage is played (the hero at the entry point, a spawner's
    // actor) belongs to that play, not to the stage: without PERMAMENT the stage file leaves it out,
    // so a saved stage played again does not hold it twice.
    void MarkSpawnedAtRunTime() { flags &= ~(uint32_t)ACTOR_FLAG_PERMAMENT; }
    bool IsSpawnedAtRunTime() const { return (flags & ACTOR_FLAG_PERMAMENT) == 0; }
    // Grows the sphere (centre, radius) to contain the other sphere.
    static void ExpandSphere(float centre[3], float* radius, const float otherCentre[3], float otherRadius);

    // Presentation (ActorPresentation.cpp): tint, colour and scale of the model and every prop,
    // and whether the other actor stands inside this actor's box grown by the margin.
    static void SetPropsTint(Actor* actor, float v);
    static void SetPropsColor(Actor* actor, float v);
    static void SetModelScale(Actor* actor, float s);
    static bool ContainsActorInBox(const Actor* actor, const Actor* other, float margin);

    CindervaleAIState* GetCindervaleState() const { return ActorAIState::AsCindervaleState(aiState); }

    // What every step of a moving actor reads or writes comes first, right after the stage
    // object's node and links, so that a step touches few cache lines of the record.
    uint32_t flags;
    int32_t lifeState;
    float stateProgress;
    float clock;
    float shake;
    int32_t lastVisibleTime;
    bool awake;
    uint8_t deathHandled;
    float velocity[3];
    float flightRange;
    float hitPoints;
    ActorType* type;
    ActorAIState* aiState;
    Weapon* weapon;
    ActorControls controls;
    float boundsCenter[3];
    float boundsHalfExtents[3];
    float sphereCenter[3];
    float sphereRadius;
    float cylinderCenter[3];
    float cylinderRadius;
    float cylinderHalfHeight;
    ActorParameters parameters;
    ModelInstance modelInstance;
    TransformNode previousTransform;

    float randomPhase;
    nString debugText;
    TransformNode launchTransform;
    ActorHandle ownerHandle;
    ActorHandle damageRedirect;
    ActorHandle killer;
    ActorCustomData* customData;
    int32_t lastShotTime;
    float weaponRaise;
    float actionTimer;
    uint8_t actionFlag;
    int64_t actionData;
    float targetAngle;
    ActorHandle targetHandle;
    nArray<ActorProp*> props;
    nArray<StageGroundDecal*> attachedDecals;
    // A hit wall sways along the hit's direction while the timer runs from 1 to 0 (set where the
    // hit is registered; the wall's renderer runs it down).
    float wobbleTimer;
    uint8_t wobbling;
    float lastHitDirection[2];
    // Hit-flash level 0..1: the game raises it on hits, the stage step lowers it by 3 per second.
    float hitFlash;
    // The stage's draw counter when the actor was last animated and last seen by the draw list.
    uint32_t animatedStamp;
    uint32_t seenStamp;

private:
    void GetWeaponPoint(Weapon* weapon, bool shellEject, float out[3]) const;
    void AttachWeaponProp();
};
