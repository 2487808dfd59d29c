/*
 * Advances and poses the skinned actors that have animations of their own: spiders, cars, drones,
 * turrets, lootables, generators, birds and others. Where a renderer has an Update, it moves
 * timers and weights in the actor's AI-side state; UpdateAnimation then turns these into blends on
 * the instance's pose, and some renderers overwrite single bones afterwards. The order matters,
 * since a bone turned before a blend could be changed by it. UpdateInstance comes last and brings
 * the model instance up to date with the pose. Renderers that draw rings or beams add them after
 * the model in Draw.
 */
#include "actors/ActorRendererSkinnedActors.h"

#include <cmath>

#include "actors/Actor.h"
#include "actors/ActorPresentation.h"
#include "actors/ActorType.h"
#include "actors/CindervaleActorAttributesData.h"
#include "actors/SkinnedActorStates.h"
#include "core/MathUtil.h"
#include "core/vq_api.h"
#include "render/ModelInstance.h"
#include "render/Skeleton.h"
#include "stage/GameInterfaces.h"
#include "stage/KeyValueStore.h"
#include "stage/ParticleSystem.h"
#include "stage/Stage.h"

namespace {

vq_graphics_api_t* G() { return vq ? vq->graphics : nullptr; }

const double kTwoPi = 6.283185307179586;

float Finite(float v) { return std::isfinite(v) ? v : 0.0f; }

// An animation's length in seconds; 0 without one (or with a broken duration).
float Length(const SkeletonAnimation* animation) {
    float d = animation ? animation->duration : 0.0f;
    return std::isfinite(d) && d > 0.0f ? d : 0.0f;
}

// t mod length, in [0, length); 0 for a length of 0 or a time that is not a number.
float Loop(float t, float length) {
    // The remainder keeps the sign of the time, so a negative one is moved up by a length: -0.5 in
    // an animation of 2 seconds becomes 1.5.
    if (!(length > 0.0f) || !std::isfinite(t)) return 0.0f;
    float r = fmodf(t, length);
    return r < 0.0f ? r + length : r;
}

// Null animations are skipped, so callers may pass a type's optional ones untested. They use mode
// 0 for cycles and mode 1 for animations that run once and hold.
void Blend(SkeletonPose* pose, const SkeletonAnimation* animation, int mode, float time, float weight) {
    if (!pose || !animation || !std::isfinite(time) || !std::isfinite(weight)) return;
    pose->BlendAnimation(animation, mode, time, weight);
}

// Replaces a bone's local rotation by a turn about y (axis 1) or z (axis 2); absent bones are
// skipped.
void TurnBone(SkeletonPose* pose, const char* bone, float theta, int axis) {
    // The result is a quaternion with the real part first, hence the half angle: a quarter turn
    // about y gives (0.707, 0, 0.707, 0). Since the old rotation is lost, call this after the
    // blends.
    int index = pose ? pose->GetBoneIndex(bone) : -1;
    if (index < 0 || (size_t)index >= pose->bone_poses.size()) return;
    float half = 0.5f * Finite(theta);
    float* q = pose->bone_poses[(size_t)index].rotation;
    q[0] = cosf(half);
    q[1] = 0.0f;
    q[2] = axis == 1 ? sinf(half) : 0.0f;
    q[3] = axis == 2 ? sinf(half) : 0.0f;
    // The rotation was written straight into the bone, so the change flag has to be set by hand.
    pose->changed = true;
}

bool HasBone(const SkeletonPose* pose, const char* bone) { return pose && pose->GetBoneIndex(bone) >= 0; }

bool HasSkeleton(const Actor* actor) {
    const SkeletonPose* pose = actor->modelInstance.pose;
    return pose && pose->skeleton;
}

void UpdateInstance(Actor* actor) {
    ModelInstance& instance = actor->modelInstance;
    // Set before the update, so that it sees the pose as changed.
    if (instance.pose) instance.pose_dirty = true;
    instance.Update(true);
}

// A step of `rate` towards the difference d without passing it (d = 0 counts as positive).
float StepTowards(float d, float step) {
    // With a step of 0.2 a difference of -0.5 gives -0.2, while a difference of 0.1 is returned
    // whole, so the target is reached exactly.
    step = d >= 0.0f ? step : -step;
    return fabsf(step) > fabsf(d) ? d : step;
}

// Moves the actor keeping its angle and scale (the stage re-files it); skips places that are not
// numbers.
void MoveTo(Actor* actor, const float p[3]) {
    if (!std::isfinite(p[0]) || !std::isfinite(p[1]) || !std::isfinite(p[2])) return;
    Stage* stage = actor->stage ? actor->stage : Stage::Get();
    if (stage) stage->SetObjectPosition(actor, p);
}

const ActorRendererData* DataOf(const Actor* actor) {
    return actor && actor->type ? &actor->type->rendererData : nullptr;
}

}  // namespace

// ---- spider ----

float ActorRendererModelSkinnedSpider::GetVisualRadius(Actor* actor) {
    float r = CindervaleActorRendererModelSkinned::GetVisualRadius(actor);
    CindervaleActorAttributesData* a = actor ? CindervaleActorAttributesData::Of(actor) : nullptr;
    SpiderState* s = actor ? ActorAIState::AsSpiderState(actor->aiState) : nullptr;
    float explosion = a ? Finite(a->explosion_range) : 0.0f, pulse = s ? Finite(s->pulse.radius) : 0.0f;
    return fmaxf(explosion + r, pulse + r);
}

void ActorRendererModelSkinnedSpider::Update(Actor* actor, float dt) {
    const ActorRendererData* d = DataOf(actor);
    SpiderState* s = actor ? ActorAIState::AsSpiderState(actor->aiState) : nullptr;
    if (!d || !s || !std::isfinite(dt)) return;
    if (d->melee_animation) {
        float length = Length(d->melee_animation);
        if (s->attacking) {
            // The weight reaches 1 in a third of a second and falls as fast. The strike runs
            // forward to its end while attacking and is then played backwards, so breaking off
            // does not snap the legs.
            s->meleeWeight = fminf(s->meleeWeight + 3.0f * dt, 1.0f);
            s->meleeTime = fminf(length, s->meleeTime + s->meleeSpeed * dt);
        } else {
            s->meleeWeight = fmaxf(s->meleeWeight - 3.0f * dt, 0.0f);
            s->meleeTime = fmaxf(s->meleeTime - s->meleeSpeed * dt, 0.0f);
        }
    }
    const float* v = actor->velocity;
    float speed = sqrtf(v[0] * v[0] + v[1] * v[1] + v[2] * v[2]);
    // Below a speed of 10 the walk fades out even while the state says walking, so a blocked
    // spider does not step on the spot.
    if (s->walking && !s->attacking && speed > 10.0f) {
        s->walkWeight = fminf(s->walkWeight + 3.0f * dt, 1.0f);
    } else {
        s->walkWeight = fmaxf(s->walkWeight - 3.0f * dt, 0.0f);
    }
    // The walk advances with the real speed, so that the feet match the ground: at half the move
    // speed and a playback speed of 1, 0.1 seconds add 0.05 to the phase. The phase is wrapped to
    // the animation's length.
    float length = Length(d->walk_forward_animation), moveSpeed = actor->parameters.move_speed;
    // A type that does not move keeps its legs' phase (no division by zero).
    if (length > 0.0f && moveSpeed > 0.0f && std::isfinite(speed))
        s->walkPhase = Loop(d->move_animation_playback_speed * dt * speed / moveSpeed + s->walkPhase, length);
}

void ActorRendererModelSkinnedSpider::UpdateAnimation(Actor* actor) {
    const ActorRendererData* d = DataOf(actor);
    if (!d || !HasSkeleton(actor)) return;
    SkeletonPose* pose = actor->modelInstance.pose;
    // Both bones are needed for the turns below; without them the pose and the instance stay as
    // they are.
    if (!HasBone(pose, "turret") || !HasBone(pose, "root")) return;
    SpiderState* s = ActorAIState::AsSpiderState(actor->aiState);
    CindervaleAIState* combat = actor->GetCindervaleState();
    // During the death delay the death animation loops and its weight rises with the AI timer;
    // idle, melee and walk are left out.
    if (combat && combat->deathDelay > 0.0f) {
        float length = Length(d->death_animation);
        if (length > 0.0f)
            Blend(pose, d->death_animation, 0, Loop(actor->clock, length), ClampUnit(actor->actionTimer));
    } else {
        float idle = Length(d->idle_animation);
        if (idle > 0.0f) Blend(pose, d->idle_animation, 0, Loop(actor->clock, idle), 1.0f);
        if (s && s->meleeWeight > 0.0f) Blend(pose, d->melee_animation, 1, s->meleeTime, ClampUnit(s->meleeWeight));
        if (s && s->walkWeight > 0.0f)
            Blend(pose, d->walk_forward_animation, 0, s->walkPhase, ClampUnit(s->walkWeight));
    }
    // The root takes the turn from the legs to the heading and the turret the turn from the target
    // to the legs. With a heading of 90 degrees, legs at 60 and a target at 10 they are 30 and 50.
    // Without a spider state the legs follow the target and the turret's turn is 0.
    float legs = s ? s->legsAngle : actor->targetAngle;
    TurnBone(pose, "turret", legs - actor->targetAngle, 1);
    TurnBone(pose, "root", actor->transform.node.GetAngle() - legs, 1);
    actor->modelInstance.SetTransform(actor->transform.node.world_matrix);
    UpdateInstance(actor);
}

void ActorRendererModelSkinnedSpider::Draw(Actor* actor, int pass) {
    ActorRendererModelSkinned::Draw(actor, pass);
    vq_graphics_api_t* g = G();
    if (pass != 0 || !actor || !g) return;
    CindervaleActorAttributesData* a = CindervaleActorAttributesData::Of(actor);
    float range = a ? a->explosion_range : 0.0f;
    if (range > 0.0f && std::isfinite(range)) {
        float p[3];
        actor->GetWorldPosition(p);
        const float red[4] = {1, 0, 0, 1};
        // This render state is off just for the ring. The second call switches it on without
        // asking what it was before.
        g->SetRenderStateBool(4, 0);
        GameHUD::DrawCountdownRingAt(red, p[0], p[1], p[2], range, 0.0f);
        g->SetRenderStateBool(4, 1);
    }
    if (SpiderState* s = ActorAIState::AsSpiderState(actor->aiState)) s->pulse.Draw(actor);
}

// Without attributes the answer is true, unlike the skinned base, which keeps its dead actors.
bool ActorRendererModelSkinnedSpider::IsRemovedAfterDeath(Actor* actor) {
    CindervaleActorAttributesData* a = actor ? CindervaleActorAttributesData::Of(actor) : nullptr;
    return a ? a->removed_after_death != 0 : true;
}

// ---- police car ----

void ActorRendererModelSkinnedPoliceCar::UpdateAnimation(Actor* actor) {
    const ActorRendererData* d = DataOf(actor);
    if (!d) return;
    if (HasSkeleton(actor)) {
        if (!d->walk_forward_animation) return;
        SkeletonPose* pose = actor->modelInstance.pose;
        // Locks and rotations from the last frame are cleared first, then the doors are locked and
        // only then is the animation blended. Setting a lock after the blend would come too late
        // to hold the door in this frame.
        pose->UnlockAllBones();
        pose->Reset();
        KeyValueStore* keys = actor->key_values;
        const char* doors[2][2] = {{"dont_open_left_door", "door.L"}, {"dont_open_right_door", "door.R"}};
        for (const auto& door : doors) {
            // The keys are read on each update, so a door can be locked or released while the game
            // runs. A model without the bone is skipped.
            int bone = pose->GetBoneIndex(door[1]);
            if (keys && bone >= 0 && keys->GetBoolean(door[0], false)) pose->SetBoneLocked(bone, true);
        }
        PoliceCarState* s = ActorAIState::AsPoliceCarState(actor->aiState);
        float opening = s ? s->doorOpening : 0.0f;
        // The door's opening is a share of the animation: 0.25 of a 2 second animation shows the
        // pose at 0.5 seconds.
        Blend(pose, d->walk_forward_animation, 1, Length(d->walk_forward_animation) * opening, 1.0f);
    }
    UpdateInstance(actor);
}

// ---- animated obstacle ----

void ActorRendererAnimatedObstacle::UpdateAnimation(Actor* actor) {
    const ActorRendererData* d = DataOf(actor);
    if (!d || !HasSkeleton(actor) || !d->idle_animation) return;
    float length = Length(d->idle_animation);
    // Uses the actor's own clock, so the animation needs no timer in the AI state.
    if (length > 0.0f) Blend(actor->modelInstance.pose, d->idle_animation, 0, Loop(actor->clock, length), 1.0f);
    UpdateInstance(actor);
}

bool ActorRendererAnimatedObstacle::IsRemovedAfterDeath(Actor* actor) {
    CindervaleActorAttributesData* a = actor ? CindervaleActorAttributesData::Of(actor) : nullptr;
    return a ? a->removed_after_death != 0 : true;
}

// ---- drone ----

void ActorRendererModelSkinnedDrone::Update(Actor* actor, float dt) {
    DroneAnimationState* s = actor ? AsDroneAnimationState(actor->aiState) : nullptr;
    if (!s || !std::isfinite(dt)) return;
    if (s->hover) s->hoverTime += dt;
    float p[3];
    actor->GetWorldPosition(p);
    // One bob lasts one second of hover time; at 0.25 seconds z is the base height plus 5. The
    // height is computed anew from the base, so errors do not add up. With hover off the time
    // stands still and the drone keeps its place in the wave.
    p[2] = s->baseHeight + 5.0f * (float)sin(kTwoPi * (double)s->hoverTime);
    float dx = actor->velocity[0], dy = actor->velocity[1];
    float v = sqrtf(dx * dx + dy * dy);
    // Faster movement is reduced to its direction. Below a speed of 1 the vector keeps its length,
    // so the lean fades out as the drone stops.
    if (v > 1.0f) {
        dx /= v;
        dy /= v;
    }
    float roll = actor->transform.node.rotation[0];
    if (HasBone(actor->modelInstance.pose, "spinner")) {
        // The spinner turns at a thirtieth of the speed, kept between 1 and 5 per second: a speed
        // of 90 gives 3, and a hovering drone still turns at 1.
        if (std::isfinite(v)) s->spinnerAngle += ClampFloat(v * 0.033333335f, 1.0f, 5.0f) * dt;
    } else {
        float a = actor->transform.node.GetAngle();
        // The sideways part of the movement relative to the heading. Flying straight ahead gives
        // 0; a heading of 0 with full movement along +y gives -1.
        float target = sinf(a) * dx - cosf(a) * dy;
        float d = AINormalizeAngle(AINormalizeAngle(target) - AINormalizeAngle(roll));
        // The roll follows its target by at most 1 radian per second.
        roll += StepTowards(d, dt);
    }
    MoveTo(actor, p);
    // Placing the actor keeps only its heading: the roll goes back on afterwards.
    if (std::isfinite(roll) && actor->transform.node.rotation[0] != roll) {
        actor->transform.node.rotation[0] = roll;
        // The rotation was written directly into the node, so the actor has to be told.
        actor->OnTransformChanged();
    }
}

void ActorRendererModelSkinnedDrone::UpdateAnimation(Actor* actor) {
    if (!actor || !HasSkeleton(actor)) return;
    SkeletonPose* pose = actor->modelInstance.pose;
    float roll = actor->transform.node.rotation[0];
    TurnBone(pose, "thruster.L", roll, 1);
    TurnBone(pose, "thruster.R", roll, 1);
    // A drone with a spinner is posed by its bones: the root takes the heading, the body the aim
    // and the spinner its own angle. If one of the three is absent, none of them is turned.
    if (HasBone(pose, "spinner") && HasBone(pose, "root") && HasBone(pose, "body")) {
        DroneAnimationState* s = AsDroneAnimationState(actor->aiState);
        TurnBone(pose, "root", actor->transform.node.GetAngle(), 1);
        TurnBone(pose, "body", -actor->targetAngle, 2);
        TurnBone(pose, "spinner", s ? -s->spinnerAngle : 0.0f, 1);
    }
    UpdateInstance(actor);
}

void ActorRendererModelSkinnedDrone::Draw(Actor* actor, int pass) {
    ActorRendererModelSkinned::Draw(actor, pass);
    // The beam needs a registered actor that is still alive, and is drawn in pass 1.
    if (pass != 1 || !actor || actor->serial_number == 0 || !(actor->hitPoints > 0.0f)) return;
    CindervaleAIState* s = actor->GetCindervaleState();
    if (!s || !s->burningLaser) return;
    float start[3], end[3], out[2];
    actor->GetWorldPosition(start);
    // The laser vector is an offset from the drone, so the beam moves along with it.
    for (int k = 0; k < 3; ++k) end[k] = start[k] + s->laserVector[k];
    // Twice: the second pass over the first makes the burning core.
    DrawBurningLaser(start, end, 0xFF4600u, true, end, 0.0f, 50.0f, out);
    DrawBurningLaser(start, end, 0xFF4600u, true, end, 0.0f, 50.0f, out);
}

// ---- auto turret ----

float ActorRendererModelSkinnedAutoTurret::GetVisualRadius(Actor* actor) {
    float r = CindervaleActorRendererModelSkinned::GetVisualRadius(actor);
    AutoTurretState* s = actor ? ActorAIState::AsAutoTurretState(actor->aiState) : nullptr;
    // The same condition as for the beam in Draw: while it shows, the turret must stay in view for
    // as far as its aggro radius reaches.
    if (s && s->laserOn && !s->stunned) r += Finite(actor->parameters.aggro_radius);
    return r;
}

void ActorRendererModelSkinnedAutoTurret::UpdateAnimation(Actor* actor) {
    const ActorRendererData* d = DataOf(actor);
    AutoTurretState* s = actor ? ActorAIState::AsAutoTurretState(actor->aiState) : nullptr;
    if (!d || !s || !HasSkeleton(actor) || !HasBone(actor->modelInstance.pose, "turret")) return;
    SkeletonPose* pose = actor->modelInstance.pose;
    if (actor->lifeState != 2) {
        float length = Length(d->walk_forward_animation);
        // The time stops at the animation's end, so an open turret stays open.
        Blend(pose, d->walk_forward_animation, 1, fminf(s->openTime, length), 1.0f);
    } else {
        // The progress drives both time and weight: at 0.25 the death animation is a quarter
        // through and a quarter blended in.
        float phase = actor->stateProgress;
        Blend(pose, d->death_animation, 1, Length(d->death_animation) * phase, ClampUnit(phase));
    }
    // The heading is subtracted because the bone turns relative to the actor. It follows the
    // blends, which could otherwise move the turret off its aim.
    TurnBone(pose, "turret", AINormalizeAngle(actor->transform.node.GetAngle() - actor->targetAngle), 1);
    UpdateInstance(actor);
}

void ActorRendererModelSkinnedAutoTurret::Draw(Actor* actor, int pass) {
    ActorRendererModelSkinned::Draw(actor, pass);
    AutoTurretState* s = actor ? ActorAIState::AsAutoTurretState(actor->aiState) : nullptr;
    if (pass != 1 || !s || !s->laserOn || s->stunned) return;
    float out[2];
    DrawLaserBeam(s->laserStart, s->laserEnd, 0xFF0000u, true, s->laserHit, 0.0f, 200.0f, out);
}

// ---- lootable ----

void ActorRendererModelSkinnedLootable::Update(Actor* actor, float dt) {
    const ActorRendererData* d = DataOf(actor);
    LootableState* s = actor ? ActorAIState::AsLootableState(actor->aiState) : nullptr;
    LootableAnimationState* a = actor ? AsLootableAnimationState(actor->aiState) : nullptr;
    if (!d || !s || !a || !std::isfinite(dt)) return;
    if (s->looted) {
        a->lootedTime += dt;
        // The idle animation runs down over the first second after looting: with 0.25 seconds
        // passed it advances at three quarters of its speed, from 1 second on it stands still.
        a->idleTime += dt * (1.0f - ClampUnit(a->lootedTime));
    } else {
        a->idleTime += dt;
    }
    // The lid's timers move only while someone uses the container and the type has both
    // animations. Setting the other timer to 0 on a change of direction leaves one of the two for
    // UpdateAnimation to blend.
    if (d->walk_forward_animation && d->walk_backward_animation && s->user.Get()) {
        if (s->closing) {
            a->openTime = 0.0f;
            a->closeTime = fminf(Length(d->walk_backward_animation), a->closeTime + dt);
        } else {
            a->openTime = fminf(Length(d->walk_forward_animation), a->openTime + dt);
            a->closeTime = 0.0f;
        }
    }
    if (d->walk_right_animation && a->reaction) {
        a->reactionTime += dt;
        float length = Length(d->walk_right_animation);
        // At its end the reaction's flag is cleared but its time stays at the full length, so
        // UpdateAnimation goes on blending the last pose.
        if (a->reactionTime > length) {
            a->reactionTime = length;
            a->reaction = 0;
        }
    }
}

void ActorRendererModelSkinnedLootable::UpdateAnimation(Actor* actor) {
    const ActorRendererData* d = DataOf(actor);
    if (!d) return;
    LootableState* s = ActorAIState::AsLootableState(actor->aiState);
    LootableAnimationState* a = AsLootableAnimationState(actor->aiState);
    SkeletonPose* pose = actor->modelInstance.pose;
    if (HasSkeleton(actor) && s && a) {
        const bool both = d->walk_forward_animation && d->walk_backward_animation;
        bool reactionOnly = false;
        float idle = Length(d->idle_animation);
        if (s->looted) {
            // Looting fades the idle animation out over half a second. After 0.2 seconds b is 0.4,
            // so idle has 0.6 and a lone opening animation 0.4.
            float b = ClampUnit(2.0f * a->lootedTime);
            if (idle > 0.0f && b < 1.0f) Blend(pose, d->idle_animation, 0, a->idleTime, 1.0f - b);
            if (d->walk_forward_animation && !d->walk_backward_animation) {
                if (a->lootedTime < Length(d->walk_forward_animation))
                    Blend(pose, d->walk_forward_animation, 1, a->lootedTime, b);
                reactionOnly = true;
            }
        } else if (idle > 0.0f) {
            Blend(pose, d->idle_animation, 0, a->idleTime, 1.0f);
        }
        if (both && !reactionOnly) {
            if (a->openTime > 0.0f) Blend(pose, d->walk_forward_animation, 1, a->openTime, 1.0f);
            if (a->closeTime > 0.0f) Blend(pose, d->walk_backward_animation, 1, a->closeTime, 1.0f);
        }
        // Blended last, on top of idle and lid, and at full weight after 0.2 seconds so that it
        // does not jump in.
        if (d->walk_right_animation && a->reactionTime > 0.0f)
            Blend(pose, d->walk_right_animation, 1, a->reactionTime, ClampUnit(5.0f * a->reactionTime));
    }
    UpdateInstance(actor);
}

// ---- enemy generator ----

void ActorRendererModelSkinnedEnemyGenerator::Update(Actor* actor, float dt) {
    const ActorRendererData* d = DataOf(actor);
    GeneratorState* s = actor ? ActorAIState::AsGeneratorState(actor->aiState) : nullptr;
    if (!d || !s || !d->walk_forward_animation || !d->walk_backward_animation || !std::isfinite(dt)) return;
    if (s->opening) {
        s->gateTime += dt;
        if (s->gateTime >= Length(d->walk_forward_animation)) {
            s->opening = 0;
            s->closing = 1;
            s->gateTime = 0.0f;
        }
    } else if (s->closing) {
        s->gateTime += dt;
        if (s->gateTime >= Length(d->walk_backward_animation)) {
            s->opening = s->closing = 0;
            s->gateTime = 0.0f;
        }
    }
}

void ActorRendererModelSkinnedEnemyGenerator::UpdateAnimation(Actor* actor) {
    const ActorRendererData* d = DataOf(actor);
    if (!d) return;
    if (HasSkeleton(actor)) {
        if (!d->walk_forward_animation || !d->walk_backward_animation) return;
        GeneratorState* s = ActorAIState::AsGeneratorState(actor->aiState);
        bool closing = s && s->closing;
        // At rest the timer is 0, which shows the first pose of the opening animation: the gate
        // before it opens.
        Blend(actor->modelInstance.pose, closing ? d->walk_backward_animation : d->walk_forward_animation, 1,
              s ? s->gateTime : 0.0f, 1.0f);
    }
    UpdateInstance(actor);
}

// ---- bird ----

float ActorRendererModelSkinnedBird::TurnTowards(float angle, float heading, float dt) {
    float d = AINormalizeAngle(AINormalizeAngle(heading) - AINormalizeAngle(angle));
    float rate = 2.0f * fmaxf(4.0f * fabsf(AINormalizeAngle(angle - heading)), 1.0f);
    return angle + StepTowards(d, rate * dt);
}

void ActorRendererModelSkinnedBird::Update(Actor* actor, float dt) {
    const ActorRendererData* d = DataOf(actor);
    BirdState* s = actor ? ActorAIState::AsBirdState(actor->aiState) : nullptr;
    if (!d || !s || !std::isfinite(dt)) return;
    s->idleTime += d->idle_animation_playback_speed * dt;
    float p[3];
    actor->GetWorldPosition(p);
    TransformNode& node = actor->transform.node;
    if (s->flyAway && s->flyTime > 0.0f) {
        s->flapTime += d->move_animation_playback_speed * dt;
        // The flight speeds up over its first quarter second, from 300 to 450 units per second
        // forward and from 600 to 900 upward, where negative z is up.
        float h = ClampUnit(4.0f * s->flyTime);
        float l = (0.375f + 0.1875f * h) * dt;
        float u[3];
        node.GetWorldXAxis(u);
        // The axis is brought to unit length, so a scaled bird does not fly faster or slower.
        float length = sqrtf(u[0] * u[0] + u[1] * u[1] + u[2] * u[2]);
        if (length > 0.0f) {
            for (float& c : u) c /= length;
        }
        for (int k = 0; k < 3; ++k) p[k] += 800.0f * l * u[k];
        p[2] -= 1600.0f * l;
        // A steady turn of 2 radians per second makes the bird climb in a spiral.
        node.SetAngle(node.GetAngle() + 2.0f * dt);
    } else {
        node.SetAngle(TurnTowards(node.GetAngle(), actor->targetAngle, dt));
    }
    // Moving keeps the angle, so the heading set above survives.
    MoveTo(actor, p);
}

void ActorRendererModelSkinnedBird::UpdateAnimation(Actor* actor) {
    const ActorRendererData* d = DataOf(actor);
    if (!d) return;
    if (!HasSkeleton(actor)) {
        UpdateInstance(actor);
        return;
    }
    if (!d->idle_animation || !d->walk_forward_animation) return;
    if (BirdState* s = ActorAIState::AsBirdState(actor->aiState)) {
        const nArray<SkeletonAnimation*>& list = d->idle_animations;
        const SkeletonAnimation* idle = d->idle_animation;
        if (list.Count() > 0) {
            // An index from outside the list (a broken state) starts over at a valid one.
            if (s->idleIndex < 0 || s->idleIndex >= list.Count()) s->idleIndex = 0;
            idle = list[s->idleIndex];
            // A finished idle animation is followed by a random one from the list, which may be
            // the same again. This must come before the time is looped below, since a looped time
            // would not reach the length. An entry without a length counts as finished at once.
            if (s->idleTime >= Length(idle)) {
                s->idleTime = 0.0f;
                // The visual generator: a bird's fidgeting never moves the gameplay generator.
                s->idleIndex = World_VisualRandom() % list.Count();
                idle = list[s->idleIndex];
            }
        }
        s->idleTime = Loop(s->idleTime, Length(idle));
        s->flapTime = Loop(s->flapTime, Length(d->walk_forward_animation));
        SkeletonPose* pose = actor->modelInstance.pose;
        Blend(pose, idle, 0, s->idleTime, 1.0f);
        // The wing beat reaches full weight a third of a second into the flight, blended over the
        // idle animation.
        float f = ClampUnit(3.0f * s->flyTime);
        if (f > 0.0f) Blend(pose, d->walk_forward_animation, 0, s->flapTime, f);
    }
    UpdateInstance(actor);
}

// ---- cryocask, kamikaze, shooter mine ----

void ActorRendererModelSkinnedCryocask::UpdateAnimation(Actor* actor) {
    const ActorRendererData* d = DataOf(actor);
    if (!d) return;
    CryocaskState* s = ActorAIState::AsCryocaskState(actor->aiState);
    float length = Length(d->walk_forward_animation);
    // The cask plays its opening only with an occupant that has begun to wake, and then holds the
    // last pose.
    if (HasSkeleton(actor) && s && s->wakeTime > 0.0f && s->occupant.Get() && length > 0.0f)
        Blend(actor->modelInstance.pose, d->walk_forward_animation, 1, fminf(s->wakeTime, length), 1.0f);
    UpdateInstance(actor);
}

void ActorRendererModelSkinnedKamikaze::UpdateAnimation(Actor* actor) {
    const ActorRendererData* d = DataOf(actor);
    KamikazeAnimationState* s = actor ? AsKamikazeAnimationState(actor->aiState) : nullptr;
    if (!d || !s || !HasSkeleton(actor)) return;
    float walk = Length(d->walk_forward_animation), idle = Length(d->idle_animation);
    // Both animations must have a length, or neither the pose nor the instance is updated.
    if (!(walk > 0.0f) || !(idle > 0.0f)) return;
    // From a height of 0 up no animation is blended and the pose stays as it was. Below 0 the
    // rising phase uses the idle animation and the rest the walk, both looped on the actor's
    // clock.
    if (s->height < 0.0f) {
        const SkeletonAnimation* a = s->rising ? d->idle_animation : d->walk_forward_animation;
        Blend(actor->modelInstance.pose, a, 0, Loop(actor->clock, s->rising ? idle : walk), 1.0f);
    }
    UpdateInstance(actor);
}

void ActorRendererModelSkinnedShooterMine::UpdateAnimation(Actor* actor) {
    const ActorRendererData* d = DataOf(actor);
    ShooterMineState* s = actor ? ActorAIState::AsShooterMineState(actor->aiState) : nullptr;
    if (!d || !s || !HasSkeleton(actor)) return;
    // One timer serves both directions. It is cut at the chosen animation's length, so the mine
    // holds its last pose, raised or lowered.
    const SkeletonAnimation* a = s->raised ? d->walk_forward_animation : d->walk_backward_animation;
    if (a) Blend(actor->modelInstance.pose, a, 1, fminf(s->animationTime, Length(a)), 1.0f);
    UpdateInstance(actor);
}
