/*
 * Runs a charged projectile on top of the bullet behaviour. The first update turns the charge into
 * speed and a damage pool; later updates grow the ball and let Burn spend both charge and pool on
 * whatever it overlaps. Base updates and damage can remove the ball, so the code checks its handle
 * and state again after such calls.
 */
#include "ai/ActorAIPlasmaBall.h"

#include "actors/Actor.h"
#include "actors/ActorType.h"
#include "actors/CindervaleAIState.h"
#include "actors/CombatServices.h"
#include "actors/FriendGroup.h"
#include "stage/Stage.h"

void ActorAIPlasmaBall::CreateState(Actor* actor) {
    // The base call comes first because the diameter is written into the state found on the actor
    // afterwards.
    ActorAICVBullet::CreateState(actor);
    if (CVBulletState* ball = ActorAIState::AsBulletState(actor->aiState)) ball->plasmaDiameter = kStartSize;
    // The renderer spins the ball's slices by this timer.
    actor->actionTimer = 0.0f;
}

void ActorAIPlasmaBall::Update(Actor* actor, ActorControls* controls, float dt) {
    ActorHandle self(actor);
    ActorAICVBullet::Update(actor, controls, dt);
    CVBulletState* ball = self.Get() ? ActorAIState::AsBulletState(actor->aiState) : nullptr;
    if (!ball) return;
    actor->actionTimer += dt;

    if (!ball->launched) {
        float c = ball->chargeFraction;
        // A broken charge counts as none.
        if (!(c >= 0.0f)) c = 0.0f;
        if (c > 1.0f) c = 1.0f;
        // More charge means a slower ball: the factor is 0.7 at charge 0 and 0.2 at charge 1.
        float slow = 0.5f - 0.5f * c + 0.2f;
        for (float& v : actor->velocity) v *= slow;
        // The floor is applied after the speed but before the damage, so the weakest ball
        // multiplies its damage by 11 and a full one by 110. Without it an uncharged ball would
        // fail the charge test at the end of this update.
        if (c < kMinCharge) c = kMinCharge;
        ball->chargeFraction = c;
        actor->parameters.damage *= 100.0f * c + 10.0f;
        ball->launched = 1;
    }

    float c = ball->chargeFraction;
    // The charge limits the size: 0.1 stops growth near a diameter of 83, while a full charge is
    // held by kMaxSize. Burning lowers that limit but does not shrink the ball.
    if (c / ball->plasmaDiameter > 0.0012f && ball->plasmaDiameter < kMaxSize) {
        ball->plasmaDiameter += kGrowthPerSecond * dt;
        if (ball->plasmaDiameter > kMaxSize) ball->plasmaDiameter = kMaxSize;
    }

    if (!Burn(actor, controls)) return;
    if (self.Get() && ball->chargeFraction < kMinCharge) controls->actionBits |= ACTOR_ACTION_SELF_DESTRUCT;
}

bool ActorAIPlasmaBall::Burn(Actor* actor, ActorControls* controls) {
    Stage* stage = actor->stage;
    CVBulletState* ball = ActorAIState::AsBulletState(actor->aiState);
    if (!stage || !ball) return true;
    float p[3];
    actor->GetWorldPosition(p);
    static Actor* found[Stage::kQueryCapacity];
    int n = stage->QueryActorsInRadius(found, p[0], p[1], 0.45f * ball->plasmaDiameter + 3.0f);
    // Damage runs the victims' handlers, which may kill or reuse any actor: hold handles, not
    // pointers, and skip the ones that went stale.
    ActorHandle handles[Stage::kQueryCapacity];
    for (int i = 0; i < n; ++i) handles[i].Set(found[i]);
    FriendGroupRef players;
    players.Set(CindervaleGameServices::GetPlayersGroup());
    ActorHandle self(actor);
    for (int i = 0; i < n; ++i) {
        Actor* other = handles[i].Get();
        if (!other || other == actor || other->lifeState == 2) continue;
        if (!(other->flags & ACTOR_FLAG_SOLID)) continue;
        if (other->flags & (ACTOR_FLAG_INDESTRUCTIBLE | ACTOR_FLAG_COLLECTIBLE)) continue;
        if (players.group && other->parameters.friend_group.IsFriendOf(players)) continue;
        const bool isStatic = (other->flags & ACTOR_FLAG_STATIC) != 0;
        // The hit is capped by what remains in the pool, so the ball cannot deal more than it
        // holds.
        float d = other->parameters.hit_points < actor->parameters.damage ? other->parameters.hit_points
                                                                          : actor->parameters.damage;
        stage->DealDamage(actor, other, 12, d);
        // The ball itself may be gone after the damage; the state comparison also catches an actor
        // reused for something else.
        if (!self.Get() || ActorAIState::AsBulletState(actor->aiState) != ball) return false;
        ball->chargeFraction *= 0.92f;
        for (float& v : actor->velocity) v *= 0.95f;
        // Static victims cost a quarter. From a pool of 110, a hit of 30 leaves 80, or 102.5 if
        // the victim is static.
        actor->parameters.damage -= isStatic ? 0.25f * d : d;
        // A pool that is no number any more counts as spent.
        if (!(actor->parameters.damage >= 0.1f)) {
            controls->actionBits |= ACTOR_ACTION_SELF_DESTRUCT;
            return false;
        }
    }
    return true;
}
