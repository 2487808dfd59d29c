#include "actors/Explosions.h"
#include "core/MathUtil.h"

#include <math.h>
#include <stdlib.h>

#include <atomic>

#include "actors/AIHelpers.h"
#include "actors/Actor.h"
#include "actors/ActorType.h"
#include "actors/CindervaleActorAI.h"
#include "actors/CombatAttributes.h"
#include "actors/CombatServices.h"
#include "actors/FriendGroup.h"
#include "core/Log.h"
#include "stage/CamFX.h"
#include "stage/GameCamera.h"
#include "stage/ParticleSystem.h"
#include "stage/Stage.h"
#include "stage/WorldServices.h"

namespace {

const int kDamageExplosion = 6;
const float kTwoPi = 6.2831855f;
// Each pass reaches at least one more actor, so the candidate count bounds the passes; this is
// a guard against a damage hook that keeps candidates alive and reachable without removing them.
const int kMaximumPasses = Stage::kQueryCapacity + 1;
// Shrapnel of one explosion: counts come from data (attributes, abilities' levels, settings) and a
// huge one would fill the actor pool in one step. The shipped data throw at most ten.
const int kMaximumShrapnel = 256;
std::atomic<bool> s_shrapnelReported{false};

bool IsFoF(const Actor* a) { return a && (a->flags & ACTOR_FLAG_FRIEND_OR_FOE); }

// The group of a hero's mines and charges: the explosive counts the heroes as friends (the abilities
// put it in their friends' group), or null when it is on nobody's side but its own.
const FriendGroupRef* HeroSideGroup(const Actor* exploding) {
    if (!exploding) return nullptr;
    FriendGroup* players = CindervaleGameServices::GetPlayersGroup();
    if (!players) return nullptr;
    FriendGroupRef heroes;
    heroes.Set(players);
    const FriendGroupRef& own = exploding->parameters.friend_group;
    return own.group && own.IsFriendOf(heroes) && heroes.IsFriendOf(own) ? &own : nullptr;
}

// An explosive on the heroes' side spares its friends, as a friend's bullets pass them, unless
// friendly fire is on (the caller asks once per blast). Other blasts (barrels, grenades, enemies'
// mines) hurt everyone in reach.
bool SparedBy(const FriendGroupRef* side, const Actor* actor) {
    if (!side) return false;
    return side->IsFriendOfActor(actor) && actor->parameters.friend_group.IsFriendOf(*side);
}

}  // namespace

void LoadShrapnelActorType(ShrapnelTypeHolder* holder) {
    if (!holder) return;
    *holder = ActorType::Get("actors/projectile-shrapnel.xml", 1);
}

void SpawnExplosion(ShrapnelTypeHolder* holder, bool flame, bool gas, int n, GameCamera* camera, Actor* attacker,
                    Actor* exploding, Actor* trailOwner, const float centre[3], float r, float d, float f) {
    Stage* stage = Stage::Get();
    if (!stage || !centre) return;
    ActorHandle attackerHandle(attacker), explodingHandle(exploding), ownerHandle(trailOwner);
    Actor* responsible = AIHelpers::GetResponsibleActor(exploding);
    if (f > 0.0f) {
        AIHelpers::SpawnFireTrailOfFire(centre, trailOwner, responsible, f);
    } else {
        if (flame) AIHelpers::SpawnFireTrailOfFire(centre, trailOwner, responsible, r);
        if (gas) AIHelpers::SpawnFireTrailOfGas(centre, ownerHandle.Get(), responsible, r);
    }
    if (!(d > 0.0f)) return;

    // Candidates are held by handle: damage kills actors and spawns others into reused slots.
    nArray<ActorHandle> candidates;
    {
        Actor* found[Stage::kQueryCapacity];
        int count = stage->QueryActorsInRadiusWithFlags(found, 0xFFFFFFFFu, centre[0], centre[1], r);
        for (int i = 0; i < count; ++i) candidates.Add(ActorHandle(found[i]));
    }

    if (camera) {
        const float* eye = stage->view_camera.GetPosition();
        float dx = eye[0] - centre[0], dy = eye[1] - centre[1], dz = eye[2] - centre[2];
        float distance = sqrtf(dx * dx + dy * dy + dz * dz);
        float k = ClampFloat(1.0f - 0.00125f * distance, 0.0f, 1.0f);
        CamShake* shake = new CamShake();
        shake->duration = (k - 1.0f) * 0.4f + 0.44f;
        float amplitude =
            ClampFloat(CindervaleGameServices::GetCameraShakeAmount() * ClampFloat(d, 0.0f, 500.0f) * k, 0.0f, 160.0f);
        for (int i = 0; i < 3; ++i) {
            shake->phase[i] = (float)((double)rand() / 2147483647.0);
            shake->base_amplitude[i] = shake->amplitude[i] = amplitude;
            shake->frequency[i] = 100.0f;
        }
        camera->AddShake(shake);
    }

    SpawnShrapnel(holder, n, attackerHandle.Get(), centre);

    exploding = explodingHandle.Get();
    if (exploding) {
        Actor* owner = exploding->ownerHandle.Get();
        if (AIHelpers::IsInUseAndAlive(owner) && IsFoF(owner))
            EnhancementManager::TrySpawnClusterGrenades(owner, exploding);
    }

    const bool cellOrMore = r >= (float)stage->cell_size;
    // Taken before any damage: the explosive may be deleted by a pass.
    FriendGroupRef side;
    const FriendGroupRef* sideOf = HeroSideGroup(explodingHandle.Get());
    if (sideOf && EngineSettings::GetBool("friendly_fire")) sideOf = nullptr;
    if (sideOf) side = *sideOf;
    bool dealt = true;
    for (int pass = 0; dealt && pass < kMaximumPasses; ++pass) {
        dealt = false;
        for (int i = 0; i < candidates.Count(); ++i) {
            if (!candidates[i].GetPointer()) continue;  // removed from the list earlier
            Actor* actor = candidates[i].Get();
            if (!actor) {
                candidates[i].Clear();  // deleted, or its slot reused by another actor
                continue;
            }
            if (actor == explodingHandle.Get()) continue;
            if ((actor->flags & (ACTOR_FLAG_PROJECTILE | ACTOR_FLAG_INDESTRUCTIBLE | ACTOR_FLAG_COLLECTIBLE)) ||
                SparedBy(sideOf ? &side : nullptr, actor)) {
                candidates[i].Clear();
                continue;
            }
            const bool remains = actor->lifeState == 2 && actor->stateProgress > 0.0f;
            float p[3];
            actor->GetWorldPosition(p);
            float amount = d;
            if (cellOrMore) {
                float dx = p[0] - centre[0], dy = p[1] - centre[1], dz = p[2] - centre[2];
                float x = (sqrtf(dx * dx + dy * dy + dz * dz) - ActorRadius2D(actor)) / r;
                float x12 = powf(x < 0.0f ? -x : x, 12.0f);
                amount = (1.0f - x12 > 0.0f ? 1.0f - x12 : 0.0f) * d;
            }
            const uint32_t solid = actor->flags & ACTOR_FLAG_SOLID;
            actor->flags &= ~(uint32_t)ACTOR_FLAG_SOLID;
            float target[3];
            if (IsFoF(actor))
                CindervaleActorAI::AimPointOf(actor, target);
            else
                actor->GetWorldPosition(target);
            ActorHandle self(actor);
            if (!AIHelpers::IsLineOfSightBlockedAtHeight(centre, target, false, centre[2])) {
                stage->DealDamage(attackerHandle.Get(), actor, kDamageExplosion, amount);
                candidates[i].Clear();
                dealt = true;
            }
            actor = self.Get();
            if (actor && actor->hitPoints > 0.0f && actor->lifeState != 2)
                actor->flags = (actor->flags & ~(uint32_t)ACTOR_FLAG_SOLID) | solid;
            if (actor && remains && IsFoF(actor)) GibSystem::Get()->SpawnDeathEffects(actor);
        }
    }
}

void ExplodeActor(ShrapnelTypeHolder* holder, Actor* actor, GameCamera* camera, Actor* trailOwner) {
    if (!actor) return;
    const bool flame = actor->key_values && actor->key_values->GetBoolean("flame_explosion", false);
    const bool gas = actor->key_values && actor->key_values->GetBoolean("gas_explosion", false);
    float centre[3];
    actor->GetWorldPosition(centre);
    SpawnExplosion(holder, flame, gas, CombatAttributes::ExplosionShrapnel(actor), camera, actor, actor, trailOwner,
                   centre, CombatAttributes::ExplosionRange(actor), CombatAttributes::ExplosionDamage(actor),
                   CombatAttributes::FlameExplosionRange(actor));
}

void SpawnShrapnel(ShrapnelTypeHolder* holder, int n, Actor* s, const float point[3]) {
    Stage* stage = Stage::Get();
    if (n <= 0 || !holder || !*holder || !stage || !point) return;
    if (n > kMaximumShrapnel) {
        if (!s_shrapnelReported.exchange(true))
            VQ_Log(1, "An explosion's %d shrapnel are limited to %d.", n, kMaximumShrapnel);
        n = kMaximumShrapnel;
    }
    float at[3] = {point[0], point[1], point[2] - 5.0f};
    ActorHandle source(s);
    for (int i = 0; i < n; ++i) {
        float u = AIHelpers::RandomUnit();
        float a = kTwoPi * u;
        Actor* src = source.Get();
        Actor* owner = src ? src->ownerHandle.Get() : nullptr;
        if (AIHelpers::IsInUseAndAlive(owner)) {
            float op[3];
            owner->GetWorldPosition(op);
            float w[3] = {at[0] - op[0], at[1] - op[1], at[2] - op[2]};
            float l = sqrtf(w[0] * w[0] + w[1] * w[1] + w[2] * w[2]);
            if (l > 0.0f) w[0] /= l, w[1] /= l, w[2] /= l;
            // Half a circle facing away from the thrower.
            a = 3.14159265f * u - atan2f(w[0], w[1]);
        }
        Actor* shard = stage->CreateActor(*holder, at, 0, a);
        // A full pool refuses every further one: the rest are not tried.
        if (!shard) break;
        shard->lifeState = 1;
        shard->parameters.move_speed = 1050.0f;
        shard->flightRange = 600.0f;
        float v[3] = {cosf(a), sinf(a), 0.2f};
        float l = sqrtf(v[0] * v[0] + v[1] * v[1] + v[2] * v[2]);
        for (int k = 0; k < 3; ++k) shard->velocity[k] = v[k] / l * 1050.0f;
        CombatAttributes::ClearShrapnelFlags(shard);
    }
    CombatAttributes::SetShrapnelTrail(*holder);
}

void SpawnEffectsInDisc(ParticleEffect* effect, int count, float x, float y, float radius) {
    for (int i = 0; i < count; ++i) {
        float offset[2];
        AIHelpers::RandomPointInDisc(radius, offset);
        float at[3] = {x + offset[0], y + offset[1], -1.0f};
        ParticleEffectLibrary::SpawnEffect(effect, at, 0.0f);
    }
}
