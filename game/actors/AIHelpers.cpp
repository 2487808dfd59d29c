/*
 * Holds the shared combat rules that act directly on actors and their AI state. A target is taken
 * only after passing friendship, damage and visibility gates, and a change of target can alert
 * nearby friends, who get the target without passing the alert on. Hits, stabs and aiming leave
 * their results in the actor's records and state fields for other code to act on. Calls that may
 * remove actors are bracketed by handles, which are read again afterwards. The last part sorts
 * actors into size classes by radius and decides whether a pathfinding edge suits such a class.
 */
#include "actors/AIHelpers.h"

#include <math.h>
#include <stdlib.h>
#include <string.h>

#include <atomic>
#include <cmath>

#include "actors/MissionRules.h"
#include "actors/Actor.h"
#include "actors/ActorCollision.h"
#include "actors/ActorPresentation.h"
#include "actors/ActorType.h"
#include "actors/CindervaleActorAI.h"
#include "actors/CindervaleAIState.h"
#include "actors/CollectibleState.h"
#include "actors/CombatAttributes.h"
#include "actors/CombatServices.h"
#include "actors/CombatStates.h"
#include "actors/FriendGroup.h"
#include "actors/Weapon.h"
#include "actors/WeaponType.h"
#include "core/Log.h"
#include "filesystem/FileSystemService.h"
#include "stage/GameInterfaces.h"
#include "stage/ParticleSystem.h"
#include "stage/Stage.h"
#include "stage/WorldServices.h"

namespace {

const float kTwoPi = 6.2831855f;
// A trail wider than this many cells would plan more fires than the retries can place.
const float kMaximumTrailCells = 10.0f;

// Accepts null, so callers can test an optional actor and its kind in one step.
bool IsFoF(const Actor* a) { return a && (a->flags & ACTOR_FLAG_FRIEND_OR_FOE); }

// The trail's looping sound is got once and kept.
vq_sound_t* FireLoopSound() {
    static vq_sound_t* sound = World_GetSound("sfx/fire-loop");
    return sound;
}

float Distance2D(const float a[3], const float b[3]) {
    float dx = a[0] - b[0], dy = a[1] - b[1];
    return sqrtf(dx * dx + dy * dy);
}

// The trail's reach test: the line at height -10 crosses no solid wall or door.
bool TrailLineClear(Stage* stage, const float from[3], const float to[3]) {
    // Both ends are put at the same height, so the z of the two points has no influence. Walls and
    // doors are asked for in separate queries and both must come back clear.
    float a[3] = {from[0], from[1], -10.0f}, b[3] = {to[0], to[1], -10.0f};
    return stage->IsLineOfSightClear(a, b, ACTOR_FLAG_WALL, ACTOR_FLAG_SEETHROUGH) &&
           stage->IsLineOfSightClear(a, b, ACTOR_FLAG_DOOR, ACTOR_FLAG_SEETHROUGH);
}

// Entries 1 to 3 equal the upper limits in GetPathfindingSizeClass, so the two must be changed
// together. Class 0 is what SetPathfindingSizeClass stores when size is ignored. An index outside
// the table gets the largest radius.
float NodeRadius(int sizeClass) {
    static const float radii[5] = {20.0f, 20.5f, 27.5f, 40.0f, 120.0f};
    return sizeClass >= 0 && sizeClass < 5 ? radii[sizeClass] : 120.0f;
}

}  // namespace

float ActorRadius2D(const Actor* a) {
    if (!a) return 0.0f;
    // The cylinder wins over the sphere when both are set. An actor with neither counts as a point
    // of radius 0.
    return a->cylinderRadius > 0.0f ? a->cylinderRadius : (a->sphereRadius > 0.0f ? a->sphereRadius : 0.0f);
}

namespace AIHelpers {

// The divisor is 2^31, which fits a rand() whose largest value is 2^31 - 1.
float RandomUnit() { return (float)((double)rand() / 2147483648.0); }

// Near the seam the short way round is returned: a = 3 and b = -3 differ by 6, which wraps to
// about -0.28.
float WrappedAngleDifference(float a, float b) { return AINormalizeAngle(a - b); }

bool IsInUseAndAlive(const Actor* a) { return a && a->serial_number != 0 && a->type && a->hitPoints > 0.0f; }

// Returns true also when the candidate is already the target; the handle is then merely set again.
// The alert and the call to friends happen only when the recorded serial changes, so repeated
// calls each frame stay quiet.
bool TryTakeTarget(Actor* actor, Actor* candidate, bool alertFriends, uint8_t alert) {
    if (!IsInUseAndAlive(actor) || !IsInUseAndAlive(candidate)) return false;
    if (actor->parameters.friend_group.IsFriendOfActor(candidate) || !IsFoF(candidate)) return false;
    // An actor whose weapon cannot reach the candidate's damage threshold does not take it: damage
    // 5 against a threshold of 10 is refused, 10 against 10 is accepted.
    if (CombatAttributes::WeaponDamage(actor) < candidate->parameters.minimum_damage_threshold) return false;
    CindervaleAIState* candidateState = candidate->GetCindervaleState();
    if (candidateState && candidateState->untargetable) return false;
    CindervaleAIState* state = actor->GetCindervaleState();
    if (state && state->alertTargetSerial != candidate->reference_number) {
        // The serial is stored before friends are alerted, so the actor's own state already names
        // the new target while they are being searched.
        state->alertTargetSerial = candidate->reference_number;
        state->alertPending = alert;
        if (alertFriends) {
            // Both actors are held by handle across the alert and read back after it, so the raw
            // pointers are not used again if an actor has gone.
            ActorHandle actorHandle(actor), candidateHandle(candidate);
            AlertFriendsOfTarget(actor, candidate);
            actor = actorHandle.Get();
            candidate = candidateHandle.Get();
            if (!actor) return false;
        }
    }
    actor->targetHandle.Set(candidate);
    return true;
}

// Repeats the gates of TryTakeTarget for each friend and sets the target directly instead of
// calling it. The alert therefore goes one step from the actor and cannot run on from friend to
// friend.
void AlertFriendsOfTarget(Actor* actor, Actor* target) {
    if (!IsInUseAndAlive(actor) || !IsInUseAndAlive(target) || !IsFoF(actor)) return;
    Stage* stage = actor->stage ? actor->stage : Stage::Get();
    if (!stage) return;
    float p[3];
    actor->GetWorldPosition(p);
    Actor* friends[Stage::kQueryCapacity];
    // The reach is six cells around the actor, so 360 units with a cell size of 60. The result is
    // limited by the size of the friends array.
    int count = stage->QueryActorsInRadiusInFriendGroup(friends, &actor->parameters.friend_group, p[0], p[1],
                                                        6.0f * (float)stage->cell_size);
    // Held by handle: the visibility tests below only read, but entries may be stale by reuse.
    for (int i = 0; i < count; ++i) {
        Actor* f = friends[i];
        if (!f || f == actor || !IsFoF(f) || !(f->flags & ACTOR_FLAG_SOLID) || (f->flags & ACTOR_FLAG_STATIC)) continue;
        Actor* own = f->targetHandle.Get();
        // A friend already fighting a living target keeps it; a dead or missing target leaves the
        // friend free to join.
        if (own && own->hitPoints > 0.0f) continue;
        if (!CindervaleActorAI::CanSeeActor(target, f, true, true, ACTOR_FLAG_SEETHROUGH, -1.0f)) continue;
        if (!IsInUseAndAlive(f) || !IsInUseAndAlive(target) || !IsFoF(target)) continue;
        if (f->parameters.friend_group.IsFriendOfActor(target)) continue;
        if (CombatAttributes::WeaponDamage(f) < target->parameters.minimum_damage_threshold) continue;
        CindervaleAIState* targetState = target->GetCindervaleState();
        if (targetState && targetState->untargetable) continue;
        CindervaleAIState* fs = f->GetCindervaleState();
        if (fs && fs->alertTargetSerial != target->reference_number) {
            fs->alertTargetSerial = target->reference_number;
            fs->alertPending = 1;
        }
        f->targetHandle.Set(target);
    }
}

// Returns true when there was a target to drop. Friends of the players' group leave early, so they
// show no text and keep their recorded serial; taking the same target again then raises no new
// alert.
bool ClearTarget(Actor* actor) {
    if (!actor || actor->serial_number == 0 || !actor->targetHandle.GetPointer()) return false;
    actor->targetHandle.Clear();
    FriendGroup* players = CindervaleGameServices::GetPlayersGroup();
    if (players) {
        FriendGroupRef ref;
        ref.Set(players);
        if (actor->parameters.friend_group.IsFriendOf(ref)) return true;
    }
    CindervaleAIState* state = actor->GetCindervaleState();
    if (state) {
        // Forgetting the serial lets the same enemy raise a fresh alert the next time it is taken.
        state->alertTargetSerial = 0;
        // An alert still waiting is cancelled together with the target, and the floating text is
        // left out in that case.
        if (state->alertPending) {
            state->alertPending = 0;
            return true;
        }
    }
    ShowFloatingTextLimited(actor, "...");
    return true;
}

// Works in two passes: first it sets fire to actors in reach and remembers where they stood, then
// it places the trail's actors, on those spots first and at random points after that.
void SpawnFireTrail(const float centre[3], ActorType* type, Actor* fireOwner, Actor* responsible, float a) {
    Stage* stage = Stage::Get();
    if (!stage || !centre) return;
    // Written as a negated comparison so that NaN becomes 0 as well as negative values.
    if (!(a > 0.0f)) a = 0.0f;
    // Bounded before n is planned: a huge radius would overflow the integer count.
    const float maximum = kMaximumTrailCells * (float)(stage->cell_size > 0 ? stage->cell_size : 60);
    if (a > maximum) a = maximum;
    ParticleEffect* trailEffect = ParticleEffectLibrary::GetEffect("effects/fire_trail.xml");
    float b = 1.0f;
    CindervaleAIState* ownerState = IsFoF(fireOwner) ? fireOwner->GetCindervaleState() : nullptr;
    CindervaleAIState* responsibleState = IsFoF(responsible) ? responsible->GetCindervaleState() : nullptr;
    // The fire owner decides the duration multiplier, and the responsible actor counts only when
    // the owner is not a friend or foe. A multiplier of 0 or NaN falls back to 1, so the trail
    // keeps its normal duration.
    if (IsFoF(fireOwner))
        b = ownerState ? ownerState->enhancements.fireDurationMultiplier : 0.0f;
    else if (IsFoF(responsible))
        b = responsibleState ? responsibleState->enhancements.fireDurationMultiplier : 0.0f;
    if (b == 0.0f || !(b == b)) b = 1.0f;
    // Taken before the trail's actors are created and then copied into each of them as their
    // owner.
    ActorHandle responsibleHandle(responsible);

    // Burning of the actors around.
    ActorType* fireType = World_GetActorType("actors/fire.xml");
    float fireDps = 0.0f, fireTime = 0.0f;
    if (fireType) CombatAttributes::TypeFireValues(fireType, &fireDps, &fireTime);
    // A flat list of x, y pairs. The placing loop takes from the end, so y comes off before x;
    // both must be added and removed together.
    nArray<float> remembered;
    {
        Actor* found[Stage::kQueryCapacity];
        int count =
            stage->QueryActorsInRadiusWithFlags(found, ACTOR_FLAG_FRIEND_OR_FOE, centre[0], centre[1], a + 20.0f);
        for (int i = 0; i < count; ++i) {
            Actor* v = found[i];
            if (!v || v->serial_number == 0) continue;
            float p[3];
            v->GetWorldPosition(p);
            if (!TrailLineClear(stage, centre, p)) continue;
            CindervaleAIState* vs = v->GetCindervaleState();
            // Immune actors and those without an AI state are neither burned nor remembered, so no
            // fire is placed at their feet on purpose.
            if (!vs || vs->immuneToFire) continue;
            if (!fireType) continue;
            vs->burnDamagePerSecond = fireDps;
            vs->burnTime = fireTime * b;
            remembered.Add(p[0]);
            remembered.Add(p[1]);
        }
    }

    // The number grows with the area: a radius of 100 gives 9.375, cut to 9, and the loop then
    // aims for 10. A radius of 0 still aims for one.
    const int n = (int)(a * a * 0.0009375f);
    float e = RandomUnit() * kTwoPi;
    int created = 0, tries = 0;
    float lastLifetime = 0.0f;
    // Only random points count as tries. Remembered spots need no limit, since each one is removed
    // from the list as it is used.
    while (created < n + 1 && tries < 50) {
        float position[3] = {0.0f, 0.0f, 0.0f};
        float g = 15.0f;
        float distance = 0.0f;
        // Spots of burning actors skip the pit and walkability tests below, because an actor was
        // standing there and the line from the centre has been checked.
        if (remembered.Count() >= 2) {
            position[1] = remembered.Last();
            remembered.RemoveLast();
            position[0] = remembered.Last();
            remembered.RemoveLast();
            distance = Distance2D(position, centre);
        } else {
            // Each try turns about 42 degrees further, so successive points spread around the
            // centre instead of clustering. The step does not divide a full turn evenly, so the
            // next round falls on other directions.
            e += 0.7283185f;
            float u1 = RandomUnit(), u2 = RandomUnit();
            // The difference of two random numbers favours the middle of the radius and stays
            // within 0 to a. With a = 100, u1 = 0.9 and u2 = 0.1 the distance is 90; equal numbers
            // give 50.
            distance = a * (0.5f + 0.5f * (u1 - u2));
            position[0] = centre[0] + distance * cosf(e);
            position[1] = centre[1] + distance * sinf(e);
            ++tries;
            if (stage->GetFallDepthAt(position) > 0.0f) continue;
            g = 15.0f + 25.0f * RandomUnit();
            // Start and end are the same point, so this tests whether a circle of radius g, from
            // 15 to 40, fits at that spot.
            if (!stage->IsLineWalkable(position, position, nullptr, nullptr, 0, g, -10.0f)) continue;
            if (!TrailLineClear(stage, centre, position)) continue;
        }
        // Without a type nothing is created and the loop ends once the remembered spots and the
        // tries are used up. Burns applied above remain.
        if (!type) continue;
        Actor* fire = stage->CreateActor(type, position, 0, 0.0f);
        if (!fire) continue;
        ++created;
        // Makes the responsible actor the owner, which is the link GetResponsibleActor follows
        // from a fire back to whoever caused it.
        fire->ownerHandle = responsibleHandle;
        FireState* fs = ActorAIState::AsFireState(fire->aiState);
        if (fs) {
            fs->lifetime *= b;
            lastLifetime = fs->lifetime;
        }
        if (a > 30.0f) {
            // The share of the radius at which the fire lies. It sets the delay, so fires near the
            // centre start first and one at the full radius starts 0.25 later.
            float f = a > 0.0f ? distance / a : 0.0f;
            if (fs) fs->delay = 0.25f * f;
            fire->parameters.aggro_radius = g;
            // Puts effects along the line from the centre, with a third argument that grows at the
            // same 0.25 rate as the fires' delay. For f = 0.12 the steps are t = 0, 0.05 and 0.1.
            for (int step = 0; step * 0.05f < f && step < 64; ++step) {
                float t = step * 0.05f;
                float at[3] = {centre[0] + (position[0] - centre[0]) * t, centre[1] + (position[1] - centre[1]) * t,
                               centre[2]};
                ParticleEffectLibrary::SpawnEffect(trailEffect, at, 0.25f * t);
            }
        }
    }
    // One sound at the centre serves the whole trail and outlasts the last lifetime by 0.5.
    // Created actors without a fire state leave that lifetime at 0.
    if (created > 0)
        SoundDefinitions::AddTimedLoop(FireLoopSound(), centre[0], centre[1], centre[2], lastLifetime + 0.5f);
}

void SpawnFireTrailOfFire(const float centre[3], Actor* fireOwner, Actor* responsible, float radius) {
    // A centre with a positive z makes no trail at all; z = 0 is still accepted.
    if (!centre || centre[2] > 0.0f) return;
    SpawnFireTrail(centre, World_GetActorType("actors/fire.xml"), fireOwner, responsible, radius);
}

void SpawnFireTrailOfGas(const float centre[3], Actor* fireOwner, Actor* responsible, float radius) {
    if (!centre || centre[2] > 0.0f) return;
    SpawnFireTrail(centre, World_GetActorType("actors/gas.xml"), fireOwner, responsible, radius);
}

// Reports true when a wall or a door blocks the line. Without a stage nothing can block, so the
// answer is false.
bool IsLineOfSightBlockedAtHeight(const float from[2], const float to[2], bool recordDebugLine, float h) {
    (void)recordDebugLine;  // the stage keeps no debug line list yet
    Stage* stage = Stage::Get();
    if (!stage) return false;
    // Takes the smaller of h and -10: h = -40 is used as given, while h = 0 becomes -10.
    float z = h < -10.0f ? h : -10.0f;
    float a[3] = {from[0], from[1], z}, b[3] = {to[0], to[1], z};
    if (!stage->IsLineOfSightClear(a, b, ACTOR_FLAG_WALL, ACTOR_FLAG_SEETHROUGH)) return true;
    return !stage->IsLineOfSightClear(a, b, ACTOR_FLAG_DOOR, ACTOR_FLAG_SEETHROUGH);
}

void SetPathfindingSizeClass(Actor* actor, bool ignoreSize) {
    CindervaleAIState* state = actor ? actor->GetCindervaleState() : nullptr;
    if (!state) return;
    // Ignoring size gives class 0, which GetPathfindingSizeClass itself does not return; its
    // smallest is 1.
    state->pathfindingSizeClass = ignoreSize ? 0 : GetPathfindingSizeClass(ActorRadius2D(actor));
}

bool IsActorInCameraView(Actor* actor) {
    if (!IsInUseAndAlive(actor) || !IsFoF(actor)) return false;
    CindervaleAIState* state = actor->GetCindervaleState();
    // Player actors are left out even when they are on screen.
    if (state && state->player) return false;
    Stage* stage = actor->stage ? actor->stage : Stage::Get();
    if (!stage) return false;
    float p[3];
    actor->GetWorldPosition(p);
    return stage->view_camera.IsPointInView(p);
}

// The output is always written: zeros without an actor, the actor's position without the bone.
void GetBoneTransform(Actor* actor, const char* boneName, float out[3]) {
    out[0] = out[1] = out[2] = 0.0f;
    if (!actor) return;
    float m[16];
    if (!actor->GetBoneWorldMatrix(boneName, m)) {
        // No skeleton or no such bone: the actor's own position.
        actor->GetWorldPosition(out);
        return;
    }
    // The matrix keeps its translation in the fourth column of a row-major layout, hence elements
    // 3, 7 and 11.
    out[0] = m[3];
    out[1] = m[7];
    out[2] = m[11];
}

// Keeps one record per victim, where a strong hit is not covered by weaker ones right after it.
// The victim is read once a record is found, so LastAttacker must give none for a null victim.
void RegisterAttacker(Actor* victim, Actor* attacker, int damageType, float x) {
    LastAttackerRecord* record = CombatAttributes::LastAttacker(victim);
    if (!record) return;
    const float t = victim->clock;
    // With 30 damage recorded at time 5.00, a hit of 10 at 5.05 is dropped, one of 40 at 5.05
    // replaces it, and one of 10 at 5.20 replaces it because the window of 0.1 has passed.
    if (!(t - record->time > 0.1f) && !(x > record->damage)) return;
    if (!attacker) {
        record->attackerReference = 0;
        record->damage = x;
        record->time = t;
        record->damageType = damageType;
        record->grenade = record->railgun = 0;
        record->direction[0] = record->direction[1] = record->direction[2] = 0.0f;
        return;
    }
    // This is the number of the direct attacker, for example a projectile, while the handle set
    // below points to the friend or foe found behind it. The two can name different actors.
    record->attackerReference = attacker->reference_number;
    Actor* chain = attacker;
    Actor* foF = nullptr;
    // Begins with the attacker itself, so a direct hit by a friend or foe ends at once. A
    // self-owned actor stops the walk, and the hop limit ends longer owner loops.
    for (int hops = 0; chain && hops < 64; ++hops) {
        if (IsFoF(chain)) {
            foF = chain;
            break;
        }
        Actor* owner = chain->ownerHandle.Get();
        if (owner == chain) break;
        chain = owner;
    }
    record->attacker.Set(foF ? foF : attacker);
    record->damage = x;
    record->time = t;
    record->damageType = damageType;
    FriendGroup* grenades = CindervaleGameServices::GetGrenadesGroup();
    FriendGroupRef ref;
    if (grenades) ref.Set(grenades);
    record->grenade = grenades && ref.IsFriendOfActor(attacker) ? 1 : 0;
    record->railgun = CombatAttributes::IsRailgunBullet(attacker) ? 1 : 0;
    float d[3] = {0.0f, 0.0f, 0.0f};
    const bool projectile = (attacker->flags & ACTOR_FLAG_PROJECTILE) != 0;
    // The direction of the hit follows the attacker's velocity for type 1 and for projectiles of
    // type 6. For type 7 and other type 6 hits it points from attacker to victim, and for the rest
    // it stays zero.
    if (damageType == 1 || (damageType == 6 && projectile)) {
        memcpy(d, attacker->velocity, sizeof d);
    } else if (damageType == 7 || damageType == 6) {
        float vp[3], ap[3];
        victim->GetWorldPosition(vp);
        attacker->GetWorldPosition(ap);
        for (int k = 0; k < 3; ++k) d[k] = vp[k] - ap[k];
    }
    float l = sqrtf(d[0] * d[0] + d[1] * d[1] + d[2] * d[2]);
    // The second test is false for NaN, so a zero or invalid vector is stored as no direction.
    if (l > 0.0f && l == l)
        for (int k = 0; k < 3; ++k) d[k] /= l;
    else
        d[0] = d[1] = d[2] = 0.0f;
    memcpy(record->direction, d, sizeof d);
}

// The walk begins at the owner of x, so a friend or foe without an owner gives null, not itself.
Actor* GetResponsibleActor(Actor* x) {
    if (!x) return nullptr;
    Actor* owner = x->ownerHandle.Get();
    // Bounded: an owner loop made by bad data must not hang the game.
    for (int hops = 0; owner && hops < 64; ++hops) {
        if (IsFoF(owner)) return owner;
        Actor* next = owner->ownerHandle.Get();
        if (next == owner) return nullptr;
        owner = next;
    }
    return nullptr;
}

// Six uniform numbers sum to 3 on average, so the result lies around 0 within -1 to 1 and extremes
// are rare. A sum of 4.5 gives 0.5.
float RandomSpread() {
    float sum = 0.0f;
    for (int i = 0; i < 6; ++i) sum += RandomUnit();
    return sum * (1.0f / 3.0f) - 1.0f;
}

void RandomPointInDisc(float r, float out[2]) {
    float angle = kTwoPi * RandomUnit();
    float s = RandomUnit() + RandomUnit();
    // Folding the sum back makes larger distances proportionally more likely, which spreads points
    // evenly over the area instead of crowding the centre. For example 0.9 + 0.7 = 1.6 becomes
    // 0.4.
    if (s > 1.0f) s = 2.0f - s;
    out[0] = r * s * cosf(angle);
    out[1] = r * s * sinf(angle);
}

// Queues the damage in the victim's state, pushes the victim away and turns it against the
// stabber. Hit points are not touched here.
void MeleeStab(Actor* v, Actor* s, float m) {
    if (!IsFoF(v) || !IsFoF(s) || v->serial_number == 0 || s->serial_number == 0) return;
    if (v->parameters.friend_group.IsFriendOfActor(s)) return;
    CindervaleAIState* vs = v->GetCindervaleState();
    CindervaleAIState* ss = s->GetCindervaleState();
    float c = 1.0f;
    // An unaware victim takes four times the damage when both face within 135 degrees of the same
    // direction. Facing each other differs by 180 degrees and gives no bonus, nor does a field of
    // view of a full circle.
    if (vs && vs->awareness < 50.0f && !vs->player &&
        fabsf(WrappedAngleDifference(v->transform.node.GetAngle(), s->transform.node.GetAngle())) < 2.3561945f &&
        CombatAttributes::FieldOfVision(v) < 6.282185f) {
        ShowConfusedText(v);
        c = 4.0f;
    }
    if (vs) {
        // Stabs add up while the delay runs. The delay and the stabber are set by the first one,
        // so later stabs neither postpone the damage nor change who is named for it.
        vs->pendingStabDamage += m * c * CombatAttributes::MeleeDamage(s);
        if (vs->stabDelay <= 0.0f) {
            vs->stabDelay = 0.15f;
            vs->stabber.Set(s);
        }
    }
    Stage* stage = v->stage ? v->stage : Stage::Get();
    float vp[3], sp[3];
    v->GetWorldPosition(vp);
    s->GetWorldPosition(sp);
    if (stage) stage->PlaySoundAtPosition(World_GetSound("sfx/weapons/stab"), vp, 0, v, 1.0f, 1.0f);
    const float mv = v->parameters.mass, ms = s->parameters.mass;
    if (!(v->flags & ACTOR_FLAG_STATIC) && mv > 0.0f && ms > 0.0f) {
        float d[3] = {vp[0] - sp[0], vp[1] - sp[1], vp[2] - sp[2]};
        float l = sqrtf(d[0] * d[0] + d[1] * d[1] + d[2] * d[2]);
        if (l > 0.0f)
            for (int k = 0; k < 3; ++k) d[k] /= l;
        // The push shrinks as the victim's share of the mass grows: equal masses give 500, a
        // victim three times as heavy gets 250. Both masses were checked above 0, so the division
        // is defined.
        float impulse = 1000.0f * ms / (mv + ms);
        float k = ss ? ss->enhancements.meleeKnockbackMultiplier : 1.0f;
        // A plain humanoid may be knocked into a pit; its behaviour (registered above the actors)
        // answers through the combat AI's slot.
        ActorAI* humanoid = ActorAI::FindByName("Humanoid");
        // The cast relies on the AI registered as "Humanoid" being a CindervaleActorAI. Victims
        // with any other AI go straight to the plain push.
        CindervaleActorAI* victimAI =
            humanoid && v->parameters.ai == humanoid ? static_cast<CindervaleActorAI*>(humanoid) : nullptr;
        float flat = sqrtf(d[0] * d[0] + d[1] * d[1]);
        // The pit test needs a horizontal direction, so a stab from exactly above or below skips
        // it and avoids dividing by zero.
        if (victimAI && flat >= 1e-6f) {
            ActorHandle victim(v), stabber(s);
            if (victimAI->TryKnockIntoPit(v, s, 0.5f + 0.5f * k, d[0] / flat, d[1] / flat)) {
                // A victim going into a pit feels the knockback multiplier at a quarter of its
                // strength: k = 2 gives 1.25 instead of 2. The return also skips the retaliation
                // below.
                if ((v = victim.Get()))
                    for (int axis = 0; axis < 3; ++axis) v->velocity[axis] += (0.75f + 0.25f * k) * impulse * d[axis];
                return;
            }
            // The attempt may have removed either actor, so both are read back before the push and
            // the retaliation use them.
            if (!(v = victim.Get()) || !(s = stabber.Get())) return;
        }
        for (int axis = 0; axis < 3; ++axis) {
            if (axis == 2 && (v->flags & ACTOR_FLAG_STAYS_ON_GROUND)) continue;
            v->velocity[axis] += k * impulse * d[axis];
        }
    }
    // The victim turns on its stabber under gates like those of TryTakeTarget, but its friends are
    // not alerted.
    if (IsInUseAndAlive(v) && IsInUseAndAlive(s) && !s->parameters.friend_group.IsFriendOfActor(v) &&
        CombatAttributes::WeaponDamage(v) >= s->parameters.minimum_damage_threshold && !(ss && ss->untargetable)) {
        if (vs && vs->alertTargetSerial != s->reference_number) {
            vs->alertTargetSerial = s->reference_number;
            vs->alertPending = 1;
        }
        v->targetHandle.Set(s);
    }
}

// The end point is the origin plus l times d, so l is a distance only when d has length 1.
void SetAimTarget(Actor* actor, const float o[3], const float d[3], float l) {
    CindervaleAIState* state = actor ? actor->GetCindervaleState() : nullptr;
    if (!state) return;
    for (int k = 0; k < 3; ++k) {
        state->aimOrigin[k] = o[k];
        state->aimEndPoint[k] = o[k] + l * d[k];
    }
    Stage* stage = actor->stage ? actor->stage : Stage::Get();
    // The actor must see the ray's origin first. If something stands between them, the aim is
    // marked obstructed right at the origin and no ray is cast.
    if (stage && CindervaleActorAI::HasLineOfSightTo(actor, o, false, true, ACTOR_FLAG_SEETHROUGH, -1.0f)) {
        uint32_t required = CombatAttributes::WeaponPiercesWalls(actor) ? 528u : 16u;
        Actor* hit = stage->RayCastHitPoint(o, state->aimEndPoint, state->aimHitPoint, required);
        // An actor in life state 2 is still stored as the one hit but does not count as an
        // obstruction.
        state->aimObstructed = hit && hit->lifeState != 2 ? 1 : 0;
        state->aimHitActor.Set(hit);
    } else {
        memcpy(state->aimHitPoint, o, sizeof state->aimHitPoint);
        state->aimObstructed = 1;
        state->aimHitActor.Clear();
    }
}

// Gives the facing to turn to so that the shot from an off-centre muzzle meets the target's
// predicted position. Without a target the present facing is returned, so the actor does not turn.
float GetAimAngleToTarget(Actor* actor) {
    if (!actor) return 0.0f;
    const float facing = actor->transform.node.GetAngle();
    Actor* target = actor->targetHandle.Get();
    if (!target) return facing;
    float p[3], a[3];
    target->GetWorldPosition(p);
    actor->GetWorldPosition(a);
    float pm = CombatAttributes::PredictEnemyPositionMultiplier(actor);
    float speed = CombatAttributes::WeaponProjectileSpeed(actor);
    if (actor->weapon && fabsf(pm) >= 1e-6f && speed > 0.0f) {
        const float* v = target->velocity;
        float dx = a[0] - p[0], dy = a[1] - p[1];
        float dl = sqrtf(dx * dx + dy * dy);
        float h = 0.0f;
        if (dl > 0.0f) {
            float ex = dx + v[0], ey = dy + v[1];
            // Estimates how far the target gets before the shot lands. At distance 100, speed 500
            // and multiplier 1, a target retreating at 50 gives h = 0.5, a corrected distance of
            // 125 and a lead of 0.25, so the aim moves 12.5 further out.
            h = sqrtf(ex * ex + ey * ey) / dl;
            h = h < 0.0f ? 0.0f : (h > 1.0f ? 1.0f : h);
        }
        float fx = dx - h * v[0], fy = dy - h * v[1];
        float lead = sqrtf(fx * fx + fy * fy) * pm / speed;
        p[0] += v[0] * lead;
        p[1] += v[1] * lead;
    }
    float muzzle[3] = {a[0], a[1], a[2]};
    if (actor->weapon) actor->GetMuzzlePosition(actor->weapon, muzzle);
    // The sideways offset of the muzzle from the line of facing. With facing 0 and the muzzle 10
    // units towards +y, c is -10.
    float c = (muzzle[0] - a[0]) * sinf(facing) + (a[1] - muzzle[1]) * cosf(facing);
    float ex = p[0] - a[0], ey = p[1] - a[1];
    float e = sqrtf(ex * ex + ey * ey);
    // Turns by the offset's angle so the muzzle's line, not the actor's centre, passes through the
    // target: c = -10 at distance 100 adds about -0.1 radians. A target nearer than the offset has
    // no such angle, so the facing is kept.
    if (e >= fabsf(c) && e > 0.0f) return atan2f(ey, ex) + asinf(c / e);
    return facing;
}

bool IsActorInDarkness(Actor* actor) {
    if (!actor || actor->serial_number == 0) return false;
    Stage* stage = actor->stage ? actor->stage : Stage::Get();
    if (!stage) return false;
    const float threshold =
        g_cindervale_game ? g_cindervale_game->GetGameSetting("ASSASSIN_LIGHT_THRESHOLD", 0.22f) : 0.22f;
    float p[3], colour[4];
    actor->GetWorldPosition(p);
    stage->lighting_grid.SampleAt(p, colour);
    // Every channel must be below the threshold; one bright channel, such as 0.3 blue with the
    // default 0.22, is enough to count as lit.
    return colour[0] < threshold && colour[1] < threshold && colour[2] < threshold;
}

// Returns false before changing anything when the enemy may not be converted. Once past the checks
// the conversion succeeds, even if no new target is found.
bool TryConvertEnemy(Actor* e, Actor* q) {
    if (!IsInUseAndAlive(e) || !q) return false;
    CindervaleAIState* es = e->GetCindervaleState();
    if (es && es->player) return false;
    // Friendship is asked in both directions, and either one rules the conversion out.
    if (e->parameters.friend_group.IsFriendOfActor(q) || q->parameters.friend_group.IsFriendOfActor(e)) return false;
    KeyValueStore* kv = e->key_values;
    if (kv) {
        if (kv->GetBoolean("immune_to_conversion", false) || kv->Find("spawn_id") ||
            kv->GetBoolean("elimination_target", false))
            return false;
    }
    if (e->id.Length() > 0 || CombatAttributes::IsBoss(e)) return false;
    float damage = q->key_values ? q->key_values->GetFloat("explosion_damage", 100.0f) : 100.0f;
    float range = q->key_values ? q->key_values->GetFloat("explosion_range", 100.0f) : 100.0f;
    CombatAttributes::SetExplosionDamage(e, damage);
    CombatAttributes::SetExplosionRange(e, range);
    // For the mission a converted enemy counts as dead, though the actor lives on. This is
    // reported before its group changes.
    if (MissionRules::IsCountedEnemy(e)) {
        MissionRules::RecordActorDeath(e);
        MissionRules::OnActorDied(e);
    }
    FriendGroup* converted = FriendGroup::Get("CONVERTED_ENEMIES");
    // The new group must be set before the search below, which looks for actors outside it and so
    // can pick the enemy's former comrades.
    if (converted) e->parameters.friend_group.Set(converted);
    e->targetHandle.Clear();
    if (es) {
        es->converted = 1;
        es->conversionElapsed = 0.0f;
        es->conversionLifetime = 60.0f;
    }
    Stage* stage = e->stage ? e->stage : Stage::Get();
    Actor* best = nullptr;
    if (stage) {
        float p[3];
        e->GetWorldPosition(p);
        Actor* found[Stage::kQueryCapacity];
        int count = stage->QueryActorsInRadiusNotInFriendGroup(found, &e->parameters.friend_group, p[0], p[1],
                                                               e->parameters.aggro_radius);
        float bestDistance = 0.0f;
        for (int i = 0; i < count; ++i) {
            Actor* c = found[i];
            if (!IsFoF(c) || !IsInUseAndAlive(c)) continue;
            float cp[3];
            c->GetWorldPosition(cp);
            float dx = cp[0] - p[0], dy = cp[1] - p[1];
            float d2 = dx * dx + dy * dy;
            // The cheap distance test comes first, so the sight test runs only for candidates
            // nearer than the best so far. Equal distances keep the earlier one.
            if (best && !(d2 < bestDistance)) continue;
            if (!CindervaleActorAI::CanSeeActor(e, c, true, true, ACTOR_FLAG_SEETHROUGH, -1.0f)) continue;
            if (CombatAttributes::WeaponDamage(e) < c->parameters.minimum_damage_threshold) continue;
            best = c;
            bestDistance = d2;
        }
    }
    ActorHandle handle(e);
    // With no candidate found, best is null and the call simply refuses. The handle covers the
    // alert to friends inside it.
    TryTakeTarget(e, best, true, 1);
    e = handle.Get();
    if (e) e->hitPoints *= 2.0f;
    return true;
}

void SpawnTurnedEffect(ParticleEffect* effect, Actor* owner, const float at[3], float angle) {
    if (!effect || !owner || !owner->stage || !at) return;
    float half = 0.5f * angle;
    ParticleEffectSpawnParameters record = {&owner->stage->particles,
                                            {at[0], at[1], at[2]},
                                            {cosf(half), 0.0f, 0.0f, sinf(half)},
                                            1.0f,
                                            1.0f,
                                            owner,
                                            true,
                                            0.0f};
    ParticleEffectLibrary::SpawnEffectWithParameters(effect, record);
}

// Creates the pick-up but leaves the actor's own weapon in place; clearing it is up to the caller.
Actor* SpawnDeathActor(Actor* actor) {
    if (!actor || actor->serial_number == 0 || !actor->type) return nullptr;
    if (!(actor->flags & ACTOR_FLAG_FRIEND_OR_FOE) || !actor->stage || !actor->weapon) return nullptr;
    WeaponType* weaponType = actor->weapon->weaponType;
    const char* name = weaponType ? weaponType->relatedActor.Get() : nullptr;
    if (!name || !*name) return nullptr;
    // Weapon data names the pick-up; a missing file is the data's fault, said once.
    if (!VQ_FileSystem_FileExists(name)) {
        // The flag is shared by all weapon types, so only the first missing pick-up is logged.
        static std::atomic<bool> reported{false};
        if (!reported.exchange(true))
            VQ_Log(1, "AIHelpers: the weapon pick-up '%s' does not exist; the weapon is not dropped.", name);
        return nullptr;
    }
    float at[3];
    actor->GetWorldPosition(at);
    Actor* item = actor->stage->CreateActor(ActorType::Get(name, 1), at, 0, actor->transform.node.GetAngle());
    if (!item) return nullptr;
    CindervaleAIState* holder = actor->GetCindervaleState();
    if (CollectibleState* s = CollectibleState::Of(item)) {
        float ammo = actor->weapon->ammo;
        // Negative, infinite or NaN ammunition is stored as -1, so the item never carries an
        // invalid number. Zero is kept as an empty weapon.
        s->ammunition = std::isfinite(ammo) && ammo >= 0.0f ? ammo : -1.0f;
        if (holder) s->statPoints = holder->statPoints;
    } else if (CindervaleAIState* s = item->GetCindervaleState()) {
        if (holder) s->statPoints = holder->statPoints;
    }
    return item;
}

}  // namespace AIHelpers

int GetPathfindingSizeClass(float radius) {
    if (radius <= 20.5f) return 1;
    if (radius <= 27.5f) return 2;
    if (radius <= 40.0f) return 3;
    return 4;
}

// Runs the cheap refusals first: size, then pits at both ends, then the walk along the edge that
// also collects doors.
bool CindervaleEdgeValidator::IsEdgeTraversable(const float from[2], const float to[2], float r, float h) {
    // An actor may exceed its class radius by 1 unit: class 1 stands for 20.5, so 21.5 passes and
    // 22 is refused.
    if (r > NodeRadius(size_class) + 1.0f || !stage) return false;
    float a[3] = {from[0], from[1], 0.0f}, b[3] = {to[0], to[1], 0.0f};
    if (stage->GetFallDepthAt(a) > 0.0f || stage->GetFallDepthAt(b) > 0.0f) return false;
    Actor* doors[32];
    int doorCount = 0;
    // The radius is reduced by 0.5, so an actor that exactly fits a gap is not stopped by touching
    // its sides.
    if (!stage->IsLineWalkable(from, to, doors, &doorCount, 32, r - 0.5f, h)) return false;
    for (int i = 0; i < doorCount; ++i) {
        Actor* door = doors[i];
        if (!door) continue;
        DoorState* ds = ActorAIState::AsDoorState(door->aiState);
        bool openOrOpening = ds && (ds->open || ds->opening);
        if (openOrOpening) continue;
        // A door's state folds its colour and its players-only rule into `locked` until players
        // unlocked it; a door without one is read from its type and key values.
        if (ds) {
            // A closed door that is not locked does not block the edge; the path may lead through
            // it.
            if (ds->locked) return false;
            continue;
        }
        bool locked = door->key_values && door->key_values->GetBoolean("locked", false);
        if (locked || CombatAttributes::KeyCardColor(door) != 0 ||
            (door->key_values && door->key_values->GetBoolean("player_required", false)))
            return false;
    }
    return true;
}
