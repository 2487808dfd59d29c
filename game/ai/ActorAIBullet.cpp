/*
 * Moves projectiles through their life: Update checks range, runs the shock arcs, splits the
 * bullet and lays its trail, while OnHitActor decides whether a hit ends the flight. The data of
 * one bullet lives in a CVBulletState owned through actor->aiState, and the behaviour object keeps
 * only two actor types to compare with. Update does not kill a bullet itself; it queues
 * "self_destruct", which OnAction turns into the kill. Calls that create actors or deal blasts may
 * remove the bullet, so Split and Explode hold it by an ActorHandle across them.
 */
#include "ai/ActorAIBullet.h"

#include <atomic>
#include <cmath>
#include <cstdlib>

#include "actors/AIHelpers.h"
#include "actors/Actor.h"
#include "actors/ActorType.h"
#include "actors/CindervaleAIState.h"
#include "actors/CindervaleActorAttributesData.h"
#include "actors/CombatServices.h"
#include "actors/Explosions.h"
#include "actors/WeaponType.h"
#include "core/Log.h"
#include "stage/GameCamera.h"
#include "stage/GameInterfaces.h"
#include "stage/ParticleSystem.h"
#include "stage/Stage.h"
#include "stage/WorldServices.h"

namespace {

const uint32_t kBulletFlags = ACTOR_FLAG_PROJECTILE | ACTOR_FLAG_SOLID;
// In radians, to either side of the flight direction.
const float kSplitSpread = 0.3f;
// The children together carry 1.3 times the parent's damage: 30 split three ways gives 13 each.
const float kSplitDamageShare = 1.3f;
const float kBlastSetBack = 10.0f;
const float kLeadSpeedFactor = 0.35f;
const float kPierceDamageFactor = 0.6f;
const int kMaxLaserPierces = 3;
const float kOffStageMargin = 200.0f;

// Shared by Setting and ShrapnelAmount, so the first bad value of either is logged and later ones
// pass silently, whatever their name. The atomic exchange lets a single caller win the report.
std::atomic<bool> s_settingReported{false};

// A game setting that must be a finite number not below 0; anything else keeps the default (one report).
float Setting(const char* name, float fallback) {
    float v = g_cindervale_game ? g_cindervale_game->GetGameSetting(name, fallback) : fallback;
    if (std::isfinite(v) && v >= 0.0f) return v;
    if (!s_settingReported.exchange(true))
        VQ_Log(0, "Bullet: the game setting %s is not a usable number; the default %g is used.", name,
               (double)fallback);
    return fallback;
}

float Distance2D(const float a[3], const float b[3]) {
    float dx = a[0] - b[0], dy = a[1] - b[1];
    return sqrtf(dx * dx + dy * dy);
}

// The unit flight direction; a zero (or non-finite) velocity gives zero.
void FlightDirection(const Actor* actor, float d[3], float* speed) {
    const float* v = actor->velocity;
    float l = sqrtf(v[0] * v[0] + v[1] * v[1] + v[2] * v[2]);
    bool usable = std::isfinite(l) && l > 0.0f;
    // A velocity so large that its length overflows also counts as unusable and gives a zero
    // direction.
    for (int k = 0; k < 3; ++k) d[k] = usable ? v[k] / l : 0.0f;
    if (speed) *speed = usable ? l : 0.0f;
}

// EXPLOSIVE_BULLET_SHRAPNEL_AMOUNT clamped to 0..the limit (a non-number keeps the default, reported).
int ShrapnelAmount() {
    const float fallback = 15.0f;
    float v =
        g_cindervale_game ? g_cindervale_game->GetGameSetting("EXPLOSIVE_BULLET_SHRAPNEL_AMOUNT", fallback) : fallback;
    if (!std::isfinite(v)) {
        if (!s_settingReported.exchange(true))
            VQ_Log(0, "Bullet: the game setting EXPLOSIVE_BULLET_SHRAPNEL_AMOUNT is not a number; 15 is used.");
        v = fallback;
    }
    // Unlike in Setting, a negative value means no shrapnel here instead of the default.
    if (v <= 0.0f) return 0;
    // The limit is compared as a float before the cast, because converting a float outside the int
    // range is undefined. 15.9 becomes 15 and 1000 becomes 64.
    return v >= (float)ActorAICVBullet::kMaxShrapnelAmount ? ActorAICVBullet::kMaxShrapnelAmount : (int)v;
}

}  // namespace

// ---- ActorAIBullet ----

void ActorAIBullet::CreateState(Actor* actor) {
    if (!actor) return;
    actor->flags = kBulletFlags;
    // Shrapnel and other plain bullets share the bullet record, so that the damage intake and the
    // renderer read one kind of state for every projectile.
    delete actor->aiState;
    actor->aiState = new CVBulletState();
}

void ActorAIBullet::DestroyState(Actor* actor) {
    if (!actor) return;
    delete actor->aiState;
    actor->aiState = nullptr;
}

// The kill is left to OnAction, so the caller can go on using the actor for the rest of its step.
// Without controls nothing is queued.
void ActorAIBullet::QueueSelfDestruct(ActorControls* controls) {
    if (!controls) return;
    ActorActionEvent event = {};
    event.actionId = GetActorActionId("self_destruct");
    ActorControls::QueueAction(controls, event);
}

bool ActorAIBullet::CheckRange(Actor* actor, ActorControls* controls) {
    if (!actor) return false;
    // Height is ignored: a bullet that moves straight up uses none of its range.
    float flown = Distance2D(actor->transform.node.position, actor->launchTransform.position);
    const float* p = actor->transform.node.position;
    const float* v = actor->velocity;
    // Broken numbers (a non-finite position, range or speed) and a flight off the stage end the
    // bullet too: none of them may keep it flying for ever.
    bool sound = std::isfinite(flown) && std::isfinite(v[0] * v[0] + v[1] * v[1] + v[2] * v[2]);
    // An actor without a stage has no bounds to leave and passes this test.
    bool onStage = !actor->stage || (p[0] >= -kOffStageMargin && p[1] >= -kOffStageMargin &&
                                     p[0] <= actor->stage->world_width + kOffStageMargin &&
                                     p[1] <= actor->stage->world_height + kOffStageMargin);
    // A NaN flight range fails the comparison and ends the bullet, as does a distance exactly
    // equal to the range.
    if (sound && onStage && flown < actor->flightRange) return false;
    QueueSelfDestruct(controls);
    return true;
}

void ActorAIBullet::Update(Actor* actor, ActorControls* controls, float dt) { CheckRange(actor, controls); }

void ActorAIBullet::OnAction(Actor* actor, ActorActionEvent* event, float dt) {
    if (!actor || !event || !actor->stage) return;
    if (event->actionId != GetActorActionId("self_destruct")) return;
    // The event can arrive more than once, since the range check and a split may both queue it in
    // one step; a bullet in any other life state is left alone.
    if (actor->lifeState == 1 || actor->lifeState == 0) actor->stage->KillActor(actor);
}

// ---- ActorAICVBullet ----

void ActorAICVBullet::PreloadAssets() {
    // These are compared by pointer in OnHitActor, where both types stop a bullet that would
    // otherwise pierce them.
    wallHatchType_ = World_GetActorType("actors/wall-hatch.xml");
    wallTurretType_ = World_GetActorType("actors/enemy-wall-turret.xml");
}

void ActorAICVBullet::ReleaseAssets() {}

// Takes ownership of the state and frees the previous one, so it must be given a fresh object and
// not the one already attached.
void ActorAICVBullet::AttachState(Actor* actor, CVBulletState* state) {
    actor->flags = kBulletFlags;
    actor->awake = true;
    delete actor->aiState;
    actor->aiState = state;
}

void ActorAICVBullet::CreateState(Actor* actor) {
    if (actor) AttachState(actor, new CVBulletState());
}

void ActorAICVBullet::DestroyState(Actor* actor) { ActorAIBullet::DestroyState(actor); }

// Arcs already running go on while the bullet is dying; OnRemoved is what stops them.
void ActorAICVBullet::UpdateDying(Actor* actor, float dt) {
    CVBulletState* state = actor ? ActorAIState::AsBulletState(actor->aiState) : nullptr;
    if (state && state->shockArcs.active) state->shockArcs.Update(dt);
}

void ActorAICVBullet::OnRemoved(Actor* actor) {
    CVBulletState* state = actor ? ActorAIState::AsBulletState(actor->aiState) : nullptr;
    if (state && state->shockArcs.active) state->shockArcs.Stop();
}

void ActorAICVBullet::UpdateShockArcs(Actor* actor, CVBulletState* state, float dt) {
    CindervaleActorAttributesData* attributes = CindervaleActorAttributesData::Of(actor);
    // Start is called whenever the type grants targets and no arcs are active, so arcs that have
    // ended are started again on the next step.
    if (attributes && attributes->max_tesla_attack_targets >= 1 && !state->shockArcs.active) {
        // Arc damage is 4 % of the bullet's: 50 gives 2, and a shooter's bonus of 0.5 raises that
        // to 3. Range and damage are worked out at the start, so a bonus changed later does not
        // reach arcs already running.
        float range = attributes->tesla_attack_radius, damage = 0.04f * actor->parameters.damage;
        Actor* shooter = AIHelpers::GetResponsibleActor(actor);
        CindervaleAIState* s =
            shooter && (shooter->flags & ACTOR_FLAG_FRIEND_OR_FOE) ? shooter->GetCindervaleState() : nullptr;
        if (s) {
            range *= 1.0f + s->teslaRangeBonus;
            damage *= 1.0f + s->teslaDamageBonus;
        }
        state->shockArcs.Start(actor, attributes->max_tesla_attack_targets, false, range, damage);
    }
    if (state->shockArcs.active) state->shockArcs.Update(dt);
}

void ActorAICVBullet::Update(Actor* actor, ActorControls* controls, float dt) {
    CVBulletState* state = actor ? ActorAIState::AsBulletState(actor->aiState) : nullptr;
    if (!state) return;
    if (std::isfinite(dt) && dt > 0.0f) state->flightTime += dt;
    // The result is not used: a bullet that has just reached its range still runs its arcs, split
    // and trail in this step.
    CheckRange(actor, controls);

    UpdateShockArcs(actor, state, dt);

    // A homing bullet keeps its split count but does not split. The others do so in the first step
    // that finds them more than 130 units from the launch point.
    if (state->bulletSplitCount >= 1 && !state->homing &&
        Distance2D(actor->transform.node.position, actor->launchTransform.position) > kSplitDistance) {
        Split(actor);
        // The parent lives on until the queued event is handled; a count left standing would split
        // it again in a later step.
        state->bulletSplitCount = 0;
        QueueSelfDestruct(controls);
    }
    UpdateTrail(actor, state);
}

void ActorAICVBullet::UpdateTrail(Actor* actor, CVBulletState* state) {
    CindervaleActorAttributesData* attributes = CindervaleActorAttributesData::Of(actor);
    if (!attributes || !attributes->bullet_trail_effect || !state) return;
    const float* p = actor->transform.node.world_position;
    float dx = p[0] - state->lastTrailPoint[0], dy = p[1] - state->lastTrailPoint[1];
    float dz = p[2] - state->lastTrailPoint[2];
    float interval = attributes->bullet_trail_interval;
    // An unusable interval becomes 0, which leaves an effect in each step in which the bullet has
    // moved.
    if (!std::isfinite(interval) || interval < 0.0f) interval = 0.0f;
    // At most one effect comes from a step: a bullet covering 100 units with an interval of 20
    // leaves one, not five. The negated comparison also skips a NaN distance.
    if (!(sqrtf(dx * dx + dy * dy + dz * dz) > interval)) return;
    AIHelpers::SpawnTurnedEffect(attributes->bullet_trail_effect, actor, p,
                                 atan2f(actor->velocity[1], actor->velocity[0]));
    for (int k = 0; k < 3; ++k) state->lastTrailPoint[k] = p[k];
}

void ActorAICVBullet::Split(Actor* actor) {
    CVBulletState* state = actor ? ActorAIState::AsBulletState(actor->aiState) : nullptr;
    if (!state || !actor->stage || !actor->type) return;
    int count = state->bulletSplitCount;
    if (count > CVBulletState::kMaxSplitCount) count = CVBulletState::kMaxSplitCount;
    if (count <= 0) return;
    float d[3], speed = 0.0f;
    FlightDirection(actor, d, &speed);
    float origin[3];
    for (int k = 0; k < 3; ++k) origin[k] = actor->transform.node.world_position[k];
    // Shared out by the count before the loop, so children skipped for want of a living owner do
    // not make the others stronger.
    float damage = actor->parameters.damage * kSplitDamageShare / (float)count;
    ActorHandle self(actor);
    for (int i = 0; i < count; ++i) {
        // Creating children may reuse pool slots; the bullet and its owner are looked up again.
        actor = self.Get();
        if (!actor) return;
        Actor* owner = actor->ownerHandle.Get();
        if (!AIHelpers::IsInUseAndAlive(owner)) continue;
        // Offsets run sideways to the flight: children 0, 1 and 2 start at -2, 2 and 6 units from
        // the parent's path.
        float offset = (float)(i - 1) * 4.0f + 2.0f;
        float at[3] = {origin[0] - d[1] * offset, origin[1] + d[0] * offset, origin[2]};
        float a = -kSplitSpread + 2.0f * kSplitSpread * AIHelpers::RandomUnit();
        // Only the horizontal part is turned. The vertical part is kept as it is, so each child
        // flies at the parent's full speed.
        float vx = d[0] * cosf(a) - d[1] * sinf(a), vy = d[0] * sinf(a) + d[1] * cosf(a);
        Actor* child = actor->stage->CreateActor(actor->type, at, 0, atan2f(vy, vx));
        // Creating the child may have removed the parent, whose fields are copied below, so it is
        // fetched again before any is read.
        actor = self.Get();
        if (!child || !actor) return;
        child->lifeState = 1;
        child->flightRange = actor->flightRange;
        child->parameters.mass = actor->parameters.mass;
        child->parameters.move_speed = actor->parameters.move_speed;
        CindervaleActorAttributesData* from = CindervaleActorAttributesData::Of(actor);
        CindervaleActorAttributesData* to = CindervaleActorAttributesData::Of(child);
        if (from && to) {
            to->damage_multiplier_robotic = from->damage_multiplier_robotic;
            to->damage_multiplier_organic = from->damage_multiplier_organic;
        }
        child->velocity[0] = vx * speed;
        child->velocity[1] = vy * speed;
        child->velocity[2] = d[2] * speed;
        if (CVBulletState* c = ActorAIState::AsBulletState(child->aiState)) {
            c->pierceWalls = state->pierceWalls;
            c->pierceActors = state->pierceActors;
            c->pierceEnemies = state->pierceEnemies;
            c->explosive = state->explosive;
            c->damageMultiplier = state->damageMultiplier;
            // Children must not split in their turn, or each generation would multiply the
            // bullets.
            c->bulletSplitCount = 0;
        }
        child->parameters.friend_group = actor->parameters.friend_group;
        child->ownerHandle.Set(owner);
        child->parameters.damage = damage;
    }
}

// Asking has a cost: each true answer uses up one bounce. With two left, the calls return true,
// true and then false, so it should be called once per contact.
bool ActorAICVBullet::ShouldBounceOff(Actor* actor, Actor* staticActor, void* contact) {
    CVBulletState* state = actor ? ActorAIState::AsBulletState(actor->aiState) : nullptr;
    if (!state || state->bouncesLeft <= 0) return false;
    state->bouncesLeft -= 1;
    return true;
}

// Returns true when the bullet flies on and false when it stops. The lead and laser cases come
// before the pierceActors test, so they also serve bullets without general piercing; whatever they
// do not take falls through to the rules below.
bool ActorAICVBullet::OnHitActor(Actor* actor, Actor* target) {
    CVBulletState* state = actor ? ActorAIState::AsBulletState(actor->aiState) : nullptr;
    if (!state || !target) return false;
    // Every refusal goes through here, so that an explosive bullet goes off wherever it is
    // stopped.
    auto stop = [actor]() {
        Explode(actor);
        return false;
    };
    auto pierce = [actor, state](Actor* pierced) {
        float factor = Setting("PIERCING_BULLET_DAMAGE_MULTIPLIER_AFTER_HIT", 0.8f);
        // With the default factor, damage 10 falls to 8 and then 6.4. The floor of 1 keeps a
        // much-pierced bullet from fading to nothing.
        actor->parameters.damage = fmaxf(actor->parameters.damage * factor, 1.0f);
        state->lastPiercedActor.Set(pierced);
        return true;
    };
    uint32_t flags = target->flags;
    bool wall = (flags & ACTOR_FLAG_WALL) != 0;
    bool indestructible = (flags & ACTOR_FLAG_INDESTRUCTIBLE) != 0;
    CindervaleActorAttributesData* targetAttributes = CindervaleActorAttributesData::Of(target);

    // A lead bullet gets through one wall, as pierceCount must still be 0. It leaves at 35 % of
    // its speed and 60 % of its damage, so 20 becomes 12, and this branch does not harm the wall.
    if (wall && state->pierceCount == 0 && state->damageType == DAMAGE_PROJECTILE_LEAD && state->pierceWalls &&
        !indestructible) {
        state->pierceCount = 1;
        for (float& v : actor->velocity) v *= kLeadSpeedFactor;
        actor->parameters.damage *= kPierceDamageFactor;
        state->lastPiercedActor.Set(target);
        return true;
    }
    // Lasers pass through targets with no hit points left, at most three times: 100 falls to 60,
    // 36 and 21.6. A fourth such target is judged by the general rules below.
    if (!wall && state->pierceCount < kMaxLaserPierces && state->damageType == DAMAGE_PROJECTILE_LASER &&
        !indestructible && !(target->hitPoints > 0.0f)) {
        state->pierceCount += 1;
        actor->parameters.damage *= kPierceDamageFactor;
        state->lastPiercedActor.Set(target);
        return true;
    }
    if (!state->pierceActors) return stop();
    // The test for a null type matters: if the cached types were null as well, a target without a
    // type would match them.
    if (target->type && (target->type == wallHatchType_ || target->type == wallTurretType_)) return stop();

    // A door without attributes or with colour 0 is treated like a wall. One of another colour
    // skips the block below and is judged as an ordinary actor by the last test.
    bool door = (flags & ACTOR_FLAG_DOOR) != 0 && (!targetAttributes || targetAttributes->color == 0);
    if (wall || (flags & ACTOR_FLAG_WALL_CAP) || door) {
        Actor* victim = target;
        // A wall may pass its damage to another actor. That actor is then tested for being
        // indestructible and takes the damage, while the struck wall is the one remembered as
        // pierced.
        if (wall)
            if (Actor* redirect = target->damageRedirect.Get()) victim = redirect;
        if (!state->pierceWalls || (victim->flags & ACTOR_FLAG_INDESTRUCTIBLE)) return stop();
        // Dealing exactly the remaining hit points is meant to break the obstacle in one hit,
        // whatever the bullet's own damage is.
        if (victim->stage && victim->hitPoints > 0.0f) victim->stage->DealDamage(actor, victim, 1, victim->hitPoints);
        // The damage may have killed and replaced actors; the bullet is looked up by the caller again.
        return pierce(target);
    }
    if (indestructible || (targetAttributes && targetAttributes->explosion_required_to_damage)) return stop();
    return pierce(target);
}

bool ActorAICVBullet::ApplyDamageMultiplierCommand(Actor* actor, const char* value) {
    CindervaleActorAttributesData* attributes = CindervaleActorAttributesData::Of(actor);
    if (!attributes || !value) return false;
    char* end = nullptr;
    float factor = strtof(value, &end);
    // strtof leaves end at the start when it finds no number. Text after a number is accepted, so
    // "2x" counts as 2.
    if (end == value || !std::isfinite(factor)) {
        VQ_Log(0, "Bullet: set_damage_multiplier \"%s\" is not a finite number; ignored.", value);
        return false;
    }
    // Repeated commands compound: 50 with "1.5" becomes 75, and a second "1.5" makes 112.5. The
    // product is tested before it is stored, so a refused command leaves the old damage intact.
    float product = attributes->explosion_damage * factor;
    if (!std::isfinite(product)) {
        VQ_Log(0, "Bullet: set_damage_multiplier %s would make the damage endless; ignored.", value);
        return false;
    }
    attributes->explosion_damage = product;
    return true;
}

void ActorAICVBullet::Explode(Actor* actor) {
    CVBulletState* state = actor ? ActorAIState::AsBulletState(actor->aiState) : nullptr;
    if (!state || !state->explosive) return;
    Actor* owner = actor->ownerHandle.Get();
    if (!owner) return;
    float radius = Setting("EXPLOSIVE_BULLET_RADIUS", 40.0f);
    float damage = Setting("EXPLOSIVE_BULLET_DAMAGE", 50.0f);
    int shrapnel = ShrapnelAmount();
    float d[3];
    FlightDirection(actor, d, nullptr);
    float at[3];
    // The blast is centred 10 units back along the flight path: a bullet flying along +x that
    // stops at x = 200 explodes at 190. Without a usable velocity the direction is zero and the
    // centre stays at the bullet.
    for (int k = 0; k < 3; ++k) at[k] = actor->transform.node.world_position[k] - kBlastSetBack * d[k];
    ActorHandle self(actor);
    // Read before the explosion, which may remove the bullet; the effect is then spawned only if
    // the handle still finds it.
    float angle = actor->transform.node.GetWorldAngle();
    SpawnExplosion(CindervaleGameServices::GetShrapnelTypeHolder(), false, false, shrapnel, GameCamera::Get(), owner,
                   actor, actor, at, radius, damage, 0.0f);
    actor = self.Get();
    if (actor)
        AIHelpers::SpawnTurnedEffect(ParticleEffectLibrary::GetEffect("effects/explosion-bullet.xml"), actor, at,
                                     angle);
}
