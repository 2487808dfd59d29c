// The rules' say over every contact and every hit of a stage: the team rules (friends neither block
// nor shoot each other unless friendly fire is on), the projectile rules (piercing, small bullets
// through glass, grenades through their throwers' side) and the hit feedback (hit flash, wall
// wobble, the players' hit counter). Amounts are never scaled here: a hit passes or is cancelled.
#include "actors/AIHelpers.h"
#include "actors/Actor.h"
#include "actors/CindervaleAIState.h"
#include "actors/CindervaleActorAttributesData.h"
#include "framework/CindervaleGame.h"
#include "stage/Stage.h"
#include "stage/WorldServices.h"

namespace {

const int kDamageProjectile = 1;
const int kDamageExplosion = 6;
const int kDamageMelee = 7;

bool Has(const Actor* actor, uint32_t flag) { return actor && (actor->flags & flag) != 0; }

// Whether the actor's friend group is a friend of the group (friendly within the actor's tolerance).
bool IsFriendOfGroup(const Actor* actor, const FriendGroupRef& group) {
    return actor && group.group && actor->parameters.friend_group.IsFriendOf(group);
}

Actor* LastPierced(const Actor* projectile) {
    CindervaleAIState* s = projectile ? projectile->GetCindervaleState() : nullptr;
    return s ? s->lastPiercedActor.Get() : nullptr;
}

}  // namespace

bool CindervaleGame::ActorCollisionBaseFilter(Actor* a, Actor* b) {
    if (!a || !b) return true;
    if (!EngineSettings::GetBool("friendly_fire")) {
        const FriendGroupRef& ga = a->parameters.friend_group;
        if (Has(a, ACTOR_FLAG_PROJECTILE) && ga.IsFriendOfActor(b)) return false;
        if (ga.IsFriendOfActor(b) && b->parameters.friend_group.IsFriendOfActor(a)) return false;
    }
    if (Has(b, ACTOR_FLAG_COLLECTIBLE) && !Has(a, ACTOR_FLAG_STATIC)) return false;
    if (Has(a, ACTOR_FLAG_COLLECTIBLE) && !Has(b, ACTOR_FLAG_STATIC)) return false;
    if (b->lifeState == 2) {
        float threshold = 0.6f;
        if (Has(a, ACTOR_FLAG_PROJECTILE))
            threshold = 0.5f;
        else if (Has(a, ACTOR_FLAG_FRIEND_OR_FOE))
            threshold = 0.2f;
        return b->stateProgress <= threshold;
    }
    return true;
}

bool CindervaleGame::ShouldCollide(Actor* a, Actor* b) {
    if (!a || !b) return true;
    const bool r = ActorCollisionBaseFilter(a, b);
    const bool projectile = Has(a, ACTOR_FLAG_PROJECTILE);
    // Small bullets pass glass: indestructible see-through actors.
    if (projectile && a->sphereRadius < 5.0f && Has(b, ACTOR_FLAG_SEETHROUGH) && Has(b, ACTOR_FLAG_INDESTRUCTIBLE))
        return false;
    if (Has(a, ACTOR_FLAG_FRIEND_OR_FOE) && IsFriendOfGroup(b, grenades_group)) return false;
    if (Has(a, ACTOR_FLAG_COMPANION) && IsFriendOfGroup(b, players_group)) return false;
    if (IsFriendOfGroup(a, players_group) && Has(b, ACTOR_FLAG_COMPANION)) return false;
    if (projectile && LastPierced(a) == b) return false;
    return r;
}

float CindervaleGame::ModifyDamage(Actor* target, StageObject* source, int damageType, float amount) {
    if (!target) return 0.0f;
    Actor* projectile =
        source && source->kind == STAGE_OBJECT_ACTOR && Has(static_cast<Actor*>(source), ACTOR_FLAG_PROJECTILE)
            ? static_cast<Actor*>(source)
            : nullptr;
    CindervaleAIState* targetState = target->GetCindervaleState();
    if (projectile) {
        if (Has(target, ACTOR_FLAG_FRIEND_OR_FOE) && targetState && targetState->isCivilian) {
            Actor* shooter = AIHelpers::GetResponsibleActor(projectile);
            CindervaleAIState* ss = shooter ? shooter->GetCindervaleState() : nullptr;
            if (Has(shooter, ACTOR_FLAG_FRIEND_OR_FOE) && ss && ss->enhancements.sparesCivilians) return 0.0f;
        }
        CindervaleActorAttributesData* pa = CindervaleActorAttributesData::Of(projectile);
        // A piercing projectile damages an actor once.
        if (pa && pa->pierce_actors && projectile->aiState && LastPierced(projectile) == target) return 0.0f;
    }
    CindervaleActorAttributesData* ta = CindervaleActorAttributesData::Of(target);
    if (damageType != kDamageExplosion && ta && ta->explosion_required_to_damage) return 0.0f;
    if (Has(target, ACTOR_FLAG_FRIEND_OR_FOE)) {
        // Every call counts, whatever the amount: the statistic counts hits, not damage.
        Actor* shooter = projectile ? AIHelpers::GetResponsibleActor(projectile) : nullptr;
        CindervaleAIState* ss = shooter ? shooter->GetCindervaleState() : nullptr;
        if (!IsFriendOfGroup(target, players_group) && ss && ss->player) ++level_statistics.shotsHit;
    } else {
        Actor* attacker = source && source->kind == STAGE_OBJECT_ACTOR ? static_cast<Actor*>(source) : nullptr;
        AIHelpers::RegisterAttacker(target, attacker, damageType, amount);
    }
    if (!(amount > 0.0f) || (damageType != kDamageProjectile && damageType != kDamageMelee)) return amount;
    // A shot or struck actor leaves its combined model so that it can flash and break on its own: the
    // stage does that with this answer (Stage::DealDamage), so it is not done twice here.
    if (Has(target, ACTOR_FLAG_WALL)) {
        if (target->wobbleTimer > 0.0f) return amount;
        target->wobbling = 1;
        target->wobbleTimer = 1.0f;
        // The wall sways along the hit's direction.
        if (ta) {
            target->lastHitDirection[0] = ta->last_attacker.direction[0];
            target->lastHitDirection[1] = ta->last_attacker.direction[1];
        }
        return amount;
    }
    target->hitFlash = target->hitFlash + 0.8f < 1.0f ? target->hitFlash + 0.8f : 1.0f;
    return amount;
}
