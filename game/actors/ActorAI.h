#pragma once
// The AI framework: stateless prototypes registered by name (one ActorAI per AI type), per-actor
// states created by the prototype, shared AIAction objects on a per-actor action stack, action
// ids, and handles that go null when the actor they name dies or its pool slot is reused.
#include <cstdint>

#include "core/nArray.h"
#include "core/nString.h"

class Actor;
class Weapon;
struct ActorControls;
struct ActorActionEvent;
struct ActorCollision;
class CindervaleAIState;
class CVBulletState;
class FireState;
class DoorState;
class LightningBoltState;
class LaserBarrierState;
class LogicState;
class SpiderState;
class PoliceCarState;
class AutoTurretState;
class LootableState;
class GeneratorState;
class BirdState;
class CryocaskState;
class ShooterMineState;
class LogicExplosiveState;
class AreaKillerState;
class ScreenState;

// A reference to an actor that survives its death and the reuse of its pool slot.
class ActorHandle {
public:
    ActorHandle() : actor_(nullptr), serial_(0) {}
    explicit ActorHandle(Actor* actor) { Set(actor); }
    void Set(Actor* actor);
    void Clear() { Set(nullptr); }
    // Null unless the actor still lives the life the handle was set on (and has a type).
    Actor* Get() const;
    Actor* GetPointer() const { return actor_; }
    int32_t GetSerial() const { return serial_; }

private:
    Actor* actor_;
    int32_t serial_;
};

class ActorHandleList {
public:
    void Add(const ActorHandle& handle) { handles.Add(handle); }
    // Entries after the index move down; an index outside the list is refused with a report.
    bool RemoveAt(int index);
    int Count() const { return handles.Count(); }
    ActorHandle& operator[](int index) { return handles[index]; }
    void Clear() { handles.Clear(); }
    nArray<ActorHandle> handles;
};

// Root of every per-actor state. The kind tag lets readers check the class before using it.
class ActorAIState {
public:
    // The logic kinds (logic, logic explosive, area killer) are LogicStates.
    enum Kind {
        KIND_BASE = 0,
        KIND_CINDERVALE = 1,
        KIND_BULLET = 2,
        KIND_LOGIC = 3,
        KIND_FIRE = 4,
        KIND_DOOR = 5,
        KIND_LIGHTNING_BOLT = 6,
        KIND_LASER_BARRIER = 7,
        KIND_SPIDER = 8,
        KIND_POLICE_CAR = 9,
        KIND_AUTO_TURRET = 10,
        KIND_LOOTABLE = 11,
        KIND_GENERATOR = 12,
        KIND_BIRD = 13,
        KIND_CRYOCASK = 14,
        KIND_SHOOTER_MINE = 15,
        KIND_LOGIC_EXPLOSIVE = 16,
        KIND_AREA_KILLER = 17,
        KIND_SCREEN = 18,
        KIND_DAMAGEABLE_OBSTACLE = 19,
        KIND_HACKING_DEVICE = 20,  // a damageable obstacle too
        KIND_INTERACTIVE = 21,
        // Every kind from KIND_CINDERVALE up to this one is a combat state.
        KIND_LAST_CINDERVALE = KIND_INTERACTIVE
    };
    ActorAIState() : kind(KIND_BASE) {}
    virtual ~ActorAIState() {}
    // The state as a combat state, or null when it is none (or absent).
    static CindervaleAIState* AsCindervaleState(ActorAIState* state);
    static CVBulletState* AsBulletState(ActorAIState* state);
    static FireState* AsFireState(ActorAIState* state);
    static DoorState* AsDoorState(ActorAIState* state);
    static LightningBoltState* AsLightningBoltState(ActorAIState* state);
    static LaserBarrierState* AsLaserBarrierState(ActorAIState* state);
    // A logic component's state, the logic explosive's and the area killer's included.
    static LogicState* AsLogicState(ActorAIState* state);
    static SpiderState* AsSpiderState(ActorAIState* state);
    static PoliceCarState* AsPoliceCarState(ActorAIState* state);
    static AutoTurretState* AsAutoTurretState(ActorAIState* state);
    static LootableState* AsLootableState(ActorAIState* state);
    static GeneratorState* AsGeneratorState(ActorAIState* state);
    static BirdState* AsBirdState(ActorAIState* state);
    static CryocaskState* AsCryocaskState(ActorAIState* state);
    static ShooterMineState* AsShooterMineState(ActorAIState* state);
    static LogicExplosiveState* AsLogicExplosiveState(ActorAIState* state);
    static AreaKillerState* AsAreaKillerState(ActorAIState* state);
    static ScreenState* AsScreenState(ActorAIState* state);
    int kind;
};

class AIAction;

struct AIActionResult {
    uint8_t finished;
    AIAction* next;
};

// Shared, stateless; never deleted by the stacks it is pushed on.
class AIAction {
public:
    virtual void Update(Actor* actor, ActorControls* controls, AIActionResult* result, float dt) = 0;
    virtual void Begin(Actor* actor);
    virtual void Resume(Actor* actor);
    virtual void End(Actor* actor) {}
    // Shown by tools and traces ("Idle", "Attack"); "" for an unnamed action.
    virtual const char* GetName() const { return ""; }

protected:
    ~AIAction() {}
};

// The stack lives in the actor's combat state; actors without one have no stack and every
// operation skips them.
class AIActionStack {
public:
    // Pushes beyond this many entries are refused (reported once).
    static constexpr int kMaxEntries = 32;
    static void Push(Actor* actor, AIAction* action);
    static void Pop(Actor* actor);
    static AIAction* Top(Actor* actor);
    static void Update(Actor* actor, ActorControls* controls, float dt);
};

// Index of the first entry equal to the name; a new name (or the name at index 0) is appended.
// Ids are 16-bit: a name that would get an id past 65,535 is refused with a report and gets 0.
uint16_t GetActorActionId(const char* name);
// Registers "null", "fire", "reload", "use" and "self_destruct" (ids 0..4) on an empty list.
void RegisterBuiltInActorActions();
int GetNumberOfActorActions();
void ClearActorActions();

// An angle through a 16-bit binary angle into (-pi, pi]; 64-bit intermediates, NaN and infinite
// angles give 0.
float AINormalizeAngle(float angle);

class ActorAI {
public:
    explicit ActorAI(const char* name);
    virtual ~ActorAI() {}
    virtual void PreloadAssets() {}
    virtual void ReleaseAssets() {}
    virtual void CreateState(Actor* actor) {}
    virtual void DestroyState(Actor* actor) {}
    virtual void OnStageLoaded(Actor* actor) {}
    virtual void OnGameStart(Actor* actor) {}
    virtual void OnUsedByActor(Actor* actor, Actor* user) {}
    virtual void Update(Actor* actor, ActorControls* controls, float dt) {}
    virtual void UpdateDying(Actor* actor, float dt) {}
    virtual void PostUpdate(Actor* actor) {}
    virtual void UpdateMovement(Actor* actor, ActorControls* controls, float dt);
    virtual void GetAcceleration(Actor* actor, ActorControls* controls, float out[3]);
    virtual void OnBumpedBy(Actor* actor, Actor* mover, void* contact) {}
    virtual bool OnHitActor(Actor* actor, Actor* other) { return false; }
    virtual bool ShouldBounceOff(Actor* actor, Actor* staticActor, void* contact) { return false; }
    virtual void OnCollision(Actor* actor, ActorCollision* contact) {}
    virtual void OnDeath(Actor* actor) {}
    virtual void OnRemoved(Actor* actor) {}
    // The stage is about to delete the actor while it is still listed (play or editor alike).
    virtual void OnBeforeDelete(Actor* actor) {}
    virtual void OnCommand(Actor* actor, const char* name, const char* value) {}
    virtual void OnHackSignal(Actor* actor, Actor* sender, const char* name, const char* value) {}
    virtual void OnAction(Actor* actor, ActorActionEvent* event, float dt) {}
    virtual bool FireWeapon(Actor* actor, Weapon* weapon);
    virtual float TakeDamage(Actor* actor, Actor* attacker, int damageKind, float amount);
    virtual bool CanSeeTarget(Actor* actor, Actor* target);
    virtual bool ShouldStayAwake(Actor* actor, float shake) { return false; }

    // Registry: registration order, no duplicate check; GetByName reports "Unknown Actor AI '%s'.".
    static void Register(ActorAI* prototype);
    static ActorAI* GetByName(const char* name);
    static ActorAI* FindByName(const char* name);  // no report
    // The registry in registration order (asset preloading walks it).
    static int GetCount();
    static ActorAI* GetAt(int index);
    static void DeleteAll();
    // Registers the base class under "Null" once.
    static void RegisterBuiltIns();

    // Base helpers of the behaviours: 2D steering vectors and the target.
    static void SteerSeparation(Actor* actor, float out[2]);
    static void SteerAroundObstacles(Actor* actor, float out[2]);
    static void SteerAroundObstaclesAt(Actor* actor, const float point[3], float radius, float out[2]);
    // The unit direction to the actor's owner; (0, 0) without one or at its position.
    static void SteerFollowLeader(Actor* actor, float out[2]);
    static Actor* AcquireTarget(Actor* actor);
    static void GetDirectionToTarget(Actor* actor, float out[2]);

    // The stage's nearest (visible) enemy within a radius, installed by the stage when it is
    // constructed; with no stage an absent finder is reported once and finds nothing.
    typedef Actor* (*NearestEnemyFinder)(Actor* actor, float radius, bool mustSee);
    static void SetNearestEnemyFinder(NearestEnemyFinder finder);

    // The stage's line-of-sight test between two actors, installed by the stage when it is
    // constructed; with no stage an absent test answers clear after one report.
    typedef bool (*LineOfSightTest)(Actor* a, Actor* b);
    static void SetLineOfSightTest(LineOfSightTest test);

    nString name;
};
