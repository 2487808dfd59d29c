/*
 * Supplies the common ground for actor behaviour: a registry of AI prototypes found by name,
 * default rules for turning, acceleration, firing, damage and sight, a stack of actions per actor,
 * ids for action names, and handles that notice when their actor is gone. The ActorAI methods get
 * the actor passed in and leave their results in it. Action stacks exist only on actors whose
 * state passes AsCindervaleState; Update runs the top action, and its result decides whether it
 * ends, gives way or is covered by another. One recursive mutex guards the prototypes and another
 * the action names.
 */
#include "actors/ActorAI.h"

#include <atomic>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <string>
#include <unordered_map>
#include <vector>

#include "actors/Actor.h"
#include "actors/CindervaleAIState.h"
#include "actors/BeamStates.h"
#include "actors/CombatStates.h"
#include "actors/Weapon.h"
#include "core/Log.h"
#include "stage/Stage.h"

namespace {

// Recursive because RegisterBuiltIns holds it while calling FindByName and Register, which lock it
// again.
std::recursive_mutex s_registryMutex;
// Owns the prototypes until the end of the run.
struct Prototypes : std::vector<ActorAI*> {
    // DeleteAll empties the list after deleting, so a prototype is not deleted a second time here.
    ~Prototypes() {
        for (ActorAI* prototype : *this) delete prototype;
    }
};
Prototypes s_prototypes;

// Action names are registered from game start and looked up from loader threads.
std::recursive_mutex s_actionMutex;
// A name's position in this list is its id.
nArray<nString> s_actionNames;
// First index of each name, so that a long list is searched in constant time.
std::unordered_map<std::string, int> s_actionIndex;

// While this is null, CanSeeTarget counts every line as clear.
ActorAI::LineOfSightTest s_lineOfSight = nullptr;
std::atomic<bool> s_lineOfSightReported{false};
// The gameplay generator as a value in 0..1.
float UnitRand() { return (float)rand() / 2147483647.0f; }

}  // namespace

// A null actor gives serial 0, which Get treats as empty. The handle owns nothing.
void ActorHandle::Set(Actor* actor) {
    actor_ = actor;
    serial_ = actor ? actor->serial_number : 0;
}

Actor* ActorHandle::Get() const {
    // A handle taken at serial 7 gives null once the same slot carries serial 12, or once Release
    // has cleared its type. The slot's memory is read in either case, so it has to outlive the
    // handle's use.
    if (!actor_ || serial_ == 0 || !actor_->type || actor_->serial_number != serial_) return nullptr;
    return actor_;
}

bool ActorHandleList::RemoveAt(int index) {
    // An empty list is an ordinary false; only a bad index into a filled one is logged.
    if (handles.IsEmpty()) return false;
    if (index < 0 || index >= handles.Count()) {
        VQ_Log(1, "ActorHandleList::RemoveAt(%d) outside 0..%d refused.", index, handles.Count() - 1);
        return false;
    }
    handles.RemoveAt(index);
    return true;
}

CindervaleAIState* ActorAIState::AsCindervaleState(ActorAIState* state) {
    // Each kind in this range has to belong to a class derived from CindervaleAIState, since the
    // static_cast checks nothing. A new kind placed between the two ends is accepted here without
    // further change.
    if (!state || state->kind < KIND_CINDERVALE || state->kind > KIND_LAST_CINDERVALE) return nullptr;
    return static_cast<CindervaleAIState*>(state);
}

CVBulletState* ActorAIState::AsBulletState(ActorAIState* state) {
    if (!state || state->kind != KIND_BULLET) return nullptr;
    return static_cast<CVBulletState*>(state);
}

// These three fields live in the actor, not in the action, so all actions on its stack share them.
void AIAction::Begin(Actor* actor) {
    if (!actor) return;
    actor->actionTimer = 0.0f;
    actor->actionFlag = 0;
    actor->actionData = 0;
}

// An action that was covered finds the shared fields used by the one above, so by default it
// starts over with a zero timer. The qualified call runs this base version even when a subclass
// overrides Begin.
void AIAction::Resume(Actor* actor) { AIAction::Begin(actor); }

namespace {
// Null for an actor without a fitting state; the callers then do nothing.
nArray<AIAction*>* StackOf(Actor* actor) {
    CindervaleAIState* state = actor ? actor->GetCindervaleState() : nullptr;
    return state ? &state->actionStack : nullptr;
}

// Script commands can push an action per call; a stack past this many entries is refused.
bool RoomOnStack(Actor* actor, const nArray<AIAction*>* stack) {
    if (stack->Count() < AIActionStack::kMaxEntries) return true;
    // One flag for all actors, so the message appears once per run and not at each refused push.
    static std::atomic<bool> reported{false};
    if (!reported.exchange(true))
        VQ_Log(1, "AIActionStack: an actor's stack holds %d actions; further pushes are refused.",
               AIActionStack::kMaxEntries);
    return false;
}
}  // namespace

// The action is on the stack before Begin runs, so Begin can already find itself on top. The
// action it covers gets no call. A refused action is not begun.
void AIActionStack::Push(Actor* actor, AIAction* action) {
    nArray<AIAction*>* stack = StackOf(actor);
    if (!stack || !action || !RoomOnStack(actor, stack)) return;
    stack->Add(action);
    action->Begin(actor);
}

void AIActionStack::Pop(Actor* actor) {
    nArray<AIAction*>* stack = StackOf(actor);
    if (!stack || stack->IsEmpty()) return;
    // End runs while the action is still on top. Neither the stack nor Pop deletes it, and the one
    // below is not resumed, unlike in Update.
    stack->Last()->End(actor);
    stack->RemoveLast();
}

AIAction* AIActionStack::Top(Actor* actor) {
    nArray<AIAction*>* stack = StackOf(actor);
    return stack && !stack->IsEmpty() ? stack->Last() : nullptr;
}

void AIActionStack::Update(Actor* actor, ActorControls* controls, float dt) {
    nArray<AIAction*>* stack = StackOf(actor);
    if (!stack || stack->IsEmpty()) return;
    AIAction* top = stack->Last();
    AIActionResult result = {0, nullptr};
    top->Update(actor, controls, &result, dt);
    // The action may have changed the stack; look it up again.
    stack = StackOf(actor);
    if (!stack) return;
    if (result.finished) {
        // The action may have popped itself or pushed another during its update. With A below B,
        // if B has already popped itself, A is now last and must not be ended in B's place.
        if (!stack->IsEmpty() && stack->Last() == top) {
            top->End(actor);
            stack->RemoveLast();
        }
        // A finished action with a successor is replaced by it; without one, the action now on top
        // is resumed.
        if (result.next && RoomOnStack(actor, stack)) {
            stack->Add(result.next);
            result.next->Begin(actor);
        } else if (!stack->IsEmpty()) {
            stack->Last()->Resume(actor);
        }
    } else if (result.next && RoomOnStack(actor, stack)) {
        // Not finished but with a next action: the current one stays underneath and is resumed
        // when the new one finishes without a successor.
        stack->Add(result.next);
        result.next->Begin(actor);
    }
}

namespace {

// The built-in actions take the first ids whoever asks first: a name asked before them would take id
// 0, which is never an answer, and so get a new id at every call (queued actions never matched).
void SeedBuiltInActorActions() {
    // A filled list has been seeded already. After ClearActorActions the next lookup seeds it
    // again with the same ids: null 0, fire 1, reload 2, use 3, self_destruct 4. These are not the
    // ActorActionBit values.
    if (!s_actionNames.IsEmpty()) return;
    for (const char* name : {"null", "fire", "reload", "use", "self_destruct"}) {
        s_actionNames.Add(nString(name));
        s_actionIndex.emplace(name, s_actionNames.Count() - 1);
    }
}

}  // namespace

// Unknown names are registered on first request, so a lookup can grow the list. 0 means that no id
// was given.
uint16_t GetActorActionId(const char* name) {
    if (!name) name = "";
    std::lock_guard<std::recursive_mutex> lock(s_actionMutex);
    SeedBuiltInActorActions();
    auto found = s_actionIndex.find(name);
    if (found != s_actionIndex.end() && found->second != 0) return (uint16_t)found->second;
    // Ids have to fit 16 bits: with 65535 names the next gets id 65535, with 65536 it is refused.
    if (s_actionNames.Count() > 65535) {
        VQ_Popup(1, "Too many actor actions: '%s' gets no id.", name);
        return 0;
    }
    s_actionNames.Add(nString(name));
    int index = s_actionNames.Count() - 1;
    s_actionIndex.emplace(name, index);
    return (uint16_t)index;
}

void RegisterBuiltInActorActions() {
    std::lock_guard<std::recursive_mutex> lock(s_actionMutex);
    SeedBuiltInActorActions();
}

int GetNumberOfActorActions() {
    std::lock_guard<std::recursive_mutex> lock(s_actionMutex);
    return s_actionNames.Count();
}

// Ids handed out earlier stay with their holders, and those of names beyond the built-in ones may
// stand for other names once the list fills again.
void ClearActorActions() {
    std::lock_guard<std::recursive_mutex> lock(s_actionMutex);
    s_actionNames.Clear();
    s_actionIndex.clear();
}

// Brings an angle into about -pi..pi by counting it in 65536ths of a turn, which also rounds it to
// steps of roughly 0.0001 radians. Infinite or undefined input gives 0.
float AINormalizeAngle(float angle) {
    if (!std::isfinite(angle)) return 0.0f;
    double scaled = (double)angle * 10430.378350470453;
    // Beyond 2^62 the angle has no meaningful fraction of a turn left.
    if (fabs(scaled) >= 4.0e18) return 0.0f;
    // The mask drops whole turns and works for negative angles too: -1.5707964 scales to -16384,
    // masks to 49152, comes back as 4.7124 and, less one turn, is -1.5708. The range test above
    // keeps the cast defined.
    int64_t binary = (int64_t)scaled & 0xFFFF;
    float r = (float)((double)binary * 0.0000958737992428526);
    if (r > 3.14159265f) r -= 6.2831855f;
    return r;
}

ActorAI::ActorAI(const char* n) : name(n) {}

void ActorAI::UpdateMovement(Actor* actor, ActorControls* controls, float dt) {
    if (!actor || !controls) return;
    float x = controls->move[0], y = controls->move[1];
    float length = sqrtf(x * x + y * y);
    // Written as a negated comparison so that an undefined length also returns here. Input this
    // small gives no reliable direction.
    if (!(length > 0.01f)) return;
    x /= length;
    y /= length;
    float d = actor->transform.node.GetAngle();
    float fx = cosf(d) - x, fy = sinf(d) - y;
    // The distance between the facing and the wanted unit vectors is 0 when aligned and 2 when
    // opposite, so the turn slows as it closes in. With turn_speed 3, dt 0.1 and 90 degrees to go
    // the step is 0.3 * 1.414 = 0.42 radians.
    float s = actor->parameters.turn_speed * dt * sqrtf(fx * fx + fy * fy);
    // The outer normalising picks the short way round: from 170 to -170 degrees is +20, not -340.
    float g = AINormalizeAngle(AINormalizeAngle(atan2f(y, x)) - AINormalizeAngle(d));
    // The remaining angle caps the step, so the actor does not swing past its goal.
    float step = fabsf(s) > fabsf(g) ? g : copysignf(fabsf(s), g);
    actor->transform.node.SetAngle(d + step);
    actor->transform.node.UpdateWorldMatrix();
}

void ActorAI::GetAcceleration(Actor* actor, ActorControls* controls, float out[3]) {
    // Zeroed before the null test, so the caller gets a defined result either way.
    out[0] = out[1] = out[2] = 0.0f;
    if (!actor || !controls) return;
    for (int k = 0; k < 3; ++k) out[k] = controls->move[k] * actor->parameters.move_acceleration;
    if ((actor->flags & ACTOR_FLAG_AFFECTED_BY_GRAVITY) && actor->stage) {
        for (int k = 0; k < 3; ++k) out[k] += actor->stage->gravity[k];
    }
    if (actor->parameters.dampening_factor > 0.0f) {
        // Drag grows with velocity and so sets a top speed: without gravity, an acceleration of
        // 600 and a factor of 3 settle at 200.
        for (int k = 0; k < 3; ++k) out[k] -= actor->velocity[k] * actor->parameters.dampening_factor;
    }
}

// Returns true on every path, so the result does not tell whether a projectile was made.
bool ActorAI::FireWeapon(Actor* actor, Weapon* weapon) {
    if (!actor || !weapon || !actor->stage) return true;
    const WeaponParameters& p = weapon->parameters;
    ActorType* projectileType = weapon->weaponType ? weapon->weaponType->projectileActorType : nullptr;
    float muzzle[3];
    actor->GetMuzzlePosition(nullptr, muzzle);
    float theta = actor->targetAngle;
    for (int i = 0; i < p.projectiles_per_shot; ++i) {
        Actor* projectile = actor->stage->CreateActor(projectileType, muzzle, 0, theta);
        if (!projectile) break;  // no type, or a full pool: the rest would be refused too
        projectile->lifeState = 1;
        float spread = p.projectile_angle_spread;
        // The spread is the full width of the fan: 0.2 gives angles within 0.1 either side of the
        // aim.
        float alpha = theta + 0.5f * (2.0f * spread * UnitRand() - spread);
        float speed = p.projectile_speed;
        // The random share is halved as well: speed 1000 with 0.4 gives 800..1200. The range below
        // is varied the same way.
        float v = speed + speed * 0.5f * (2.0f * p.projectile_speed_random * UnitRand() - p.projectile_speed_random);
        // Written to the projectile's own copy of the parameters, so the type's speed is
        // unchanged.
        projectile->parameters.move_speed = v;
        projectile->velocity[0] = v * cosf(alpha);
        projectile->velocity[1] = v * sinf(alpha);
        projectile->velocity[2] = 120.0f * UnitRand() - 60.0f;
        float range = p.projectile_range;
        projectile->flightRange =
            range + range * 0.5f * (2.0f * p.projectile_range_random * UnitRand() - p.projectile_range_random);
        projectile->ownerHandle.Set(actor);
        projectile->parameters.friend_group = actor->parameters.friend_group;
        if (projectile->type) {
            projectile->type->rendererData.trail_length = p.trail_length;
            projectile->type->rendererData.trail_thickness = p.trail_thickness;
            projectile->type->rendererData.trail_alpha = p.trail_alpha;
        }
    }
    return true;
}

float ActorAI::TakeDamage(Actor* actor, Actor* attacker, int damageKind, float amount) {
    // Damage equal to the threshold counts: with a threshold of 5, 4.9 does nothing and 5 takes 5.
    // Hit points may fall below zero, and death is not handled here.
    if (!actor || amount < actor->parameters.minimum_damage_threshold) return 0.0f;
    actor->hitPoints -= amount;
    return amount;
}

bool ActorAI::CanSeeTarget(Actor* actor, Actor* target) {
    if (!actor || !target) return false;
    if (s_lineOfSight) {
        if (!s_lineOfSight(actor, target)) return false;
    } else if (!s_lineOfSightReported.exchange(true)) {
        VQ_Log(1, "Line-of-sight tests are not available yet: every line counts as clear.");
    }
    const float* a = actor->transform.node.world_position;
    const float* b = target->transform.node.world_position;
    float direction = AINormalizeAngle(atan2f(b[1] - a[1], b[0] - a[0]));
    // Normalised again because two angles near half a turn can differ by almost a full one: 170
    // against -170 degrees is 20 apart.
    float difference = AINormalizeAngle(direction - actor->targetAngle);
    // 45 degrees to each side of the aim, not of the body's angle. Height plays no part in the
    // cone.
    return fabsf(difference) <= 0.7853982f;
}

void ActorAI::SetLineOfSightTest(LineOfSightTest test) { s_lineOfSight = test; }

// The list takes ownership. Names are not checked for duplicates, and FindByName returns the one
// registered first.
void ActorAI::Register(ActorAI* prototype) {
    if (!prototype) return;
    std::lock_guard<std::recursive_mutex> lock(s_registryMutex);
    s_prototypes.push_back(prototype);
}

ActorAI* ActorAI::FindByName(const char* n) {
    if (!n) return nullptr;
    std::lock_guard<std::recursive_mutex> lock(s_registryMutex);
    for (ActorAI* prototype : s_prototypes) {
        if (prototype->name == n) return prototype;
    }
    return nullptr;
}

// For names that have to exist: a miss is reported, while FindByName stays silent. Both return
// null.
ActorAI* ActorAI::GetByName(const char* n) {
    ActorAI* prototype = FindByName(n);
    if (!prototype) VQ_Popup(1, "Unknown Actor AI '%s'.", n ? n : "");
    return prototype;
}

// Actors and types hold plain pointers to these prototypes in their parameters, and none of them
// is cleared here.
void ActorAI::DeleteAll() {
    std::lock_guard<std::recursive_mutex> lock(s_registryMutex);
    for (ActorAI* prototype : s_prototypes) delete prototype;
    s_prototypes.clear();
}

int ActorAI::GetCount() {
    std::lock_guard<std::recursive_mutex> lock(s_registryMutex);
    return (int)s_prototypes.size();
}

ActorAI* ActorAI::GetAt(int index) {
    std::lock_guard<std::recursive_mutex> lock(s_registryMutex);
    return index >= 0 && index < (int)s_prototypes.size() ? s_prototypes[index] : nullptr;
}

void ActorAI::RegisterBuiltIns() {
    std::lock_guard<std::recursive_mutex> lock(s_registryMutex);
    // The test makes repeated calls harmless and lets a "Null" registered earlier stand.
    if (!FindByName("Null")) Register(new ActorAI("Null"));
}

// As in the casts below, kind alone vouches for the class, so a state has to carry the kind of its
// real type.
FireState* ActorAIState::AsFireState(ActorAIState* state) {
    if (!state || state->kind != KIND_FIRE) return nullptr;
    return static_cast<FireState*>(state);
}

DoorState* ActorAIState::AsDoorState(ActorAIState* state) {
    if (!state || state->kind != KIND_DOOR) return nullptr;
    return static_cast<DoorState*>(state);
}

LightningBoltState* ActorAIState::AsLightningBoltState(ActorAIState* state) {
    if (!state || state->kind != KIND_LIGHTNING_BOLT) return nullptr;
    return static_cast<LightningBoltState*>(state);
}

LaserBarrierState* ActorAIState::AsLaserBarrierState(ActorAIState* state) {
    if (!state || state->kind != KIND_LASER_BARRIER) return nullptr;
    return static_cast<LaserBarrierState*>(state);
}
