/*
 * Animates humanoid actors: it picks and times their clips, blends them into one skeleton pose,
 * and turns the legs toward the movement and the upper body toward the aim. The Play and Set
 * methods of the animation state mostly record requests and reset clocks. Update then advances
 * those clocks and the blend weights once per step, and UpdateAnimation reads them to build the
 * pose, so Update has to run first for a pose to be current. The clips live in a data block per
 * actor type that the actors of the type share. A scripted interaction clip halts the other
 * timers, and a finished death clip freezes the pose.
 */
#include "actors/HumanoidRenderer.h"

#include <atomic>
#include <cmath>
#include <cstring>

#include "actors/Actor.h"
#include "actors/ActorAI.h"
#include "actors/CindervaleActorAttributesData.h"
#include "actors/CombatServices.h"
#include "core/CoreServices.h"
#include "core/Log.h"
#include "core/vq_api.h"
#include "data/DataManager.h"
#include "stage/GameInterfaces.h"
#include "stage/KeyValue.h"
#include "stage/KeyValueStore.h"
#include "render/Model.h"
#include "render/Skeleton.h"
#include "render/SkeletonMath.h"
#include "stage/ParticleSystem.h"
#include "stage/Stage.h"
#include "stage/WorldServices.h"

namespace {

const float kPi = 3.14159265358979f;

float Clamp(float v, float lo, float hi) { return v < lo ? lo : (v > hi ? hi : v); }

float Length(const SkeletonAnimation* animation) { return animation ? animation->duration : 0.0f; }

// 0.5 - 0.5 cos(2 pi u): rises from 0 to 1 and back over u in 0..1.
float Bell(float u) { return 0.5f - 0.5f * cosf(2.0f * kPi * u); }

vq_graphics_api_t* G() { return vq ? vq->graphics : nullptr; }

// Sectors of 45 degrees, cut toward zero: 100 degrees gives 2, while everything between -45 and 45
// degrees gives 0, so that sector is twice as wide as the others.
int Octant(float angle) { return (int)(angle * 4.0f / kPi); }

// Accepts a null actor and an actor without this kind of state; both count as not a hero.
bool IsHero(Actor* actor) {
    CindervaleAIState* state = actor ? actor->GetCindervaleState() : nullptr;
    return state && state->player;
}

// Null for a missing key, an empty path or a clip that does not load. The numbered lists in
// LoadActorTypeData end on that null, and the single clips simply stay unset.
SkeletonAnimation* LoadBound(const DMNode* node, const char* key, const Skeleton* skeleton) {
    const char* path = node ? node->GetValue(key) : nullptr;
    if (!path || !*path) return nullptr;
    SkeletonAnimation* animation = SkeletonAnimation::LoadFromFile(path);
    if (animation && skeleton) animation->BindToSkeleton(skeleton);
    return animation;
}

// A rotation by the angle about the bone's vertical axis (w, x, y, z): the axis of the bone's own
// frame that its bind matrix turns to the model's up (-z). The spine's and the head's frames have
// it on y; a root bound without a turn has it on -z, and a turn about its y laid the whole body
// down. A bind without an up axis keeps y.
void VerticalRotation(const SkeletonPose* pose, int bone, float angle, float out[4]) {
    float axis[3] = {0.0f, 1.0f, 0.0f};
    if (pose && pose->skeleton && bone >= 0 && (size_t)bone < pose->skeleton->bones.size()) {
        const float* rest = pose->skeleton->bones[(size_t)bone].rest;
        // The third row of the bind rotation holds the model's z axis as seen from the bone's
        // frame, so its negative is the model's up in bone coordinates. Dividing by the length
        // below takes out a scale in the bind matrix.
        const float up[3] = {-rest[8], -rest[9], -rest[10]};
        const float length = sqrtf(up[0] * up[0] + up[1] * up[1] + up[2] * up[2]);
        if (length > 1e-6f)
            for (int k = 0; k < 3; ++k) axis[k] = up[k] / length;
    }
    // A unit quaternion carries half the angle: a quarter turn about y gives about (0.707, 0,
    // 0.707, 0).
    const float half = sinf(0.5f * angle);
    out[0] = cosf(0.5f * angle);
    out[1] = axis[0] * half;
    out[2] = axis[1] * half;
    out[3] = axis[2] * half;
}

// A zero quaternion is left as it is, since dividing by its length would fill it with NaN.
void Normalise(float q[4]) {
    float n = sqrtf(q[0] * q[0] + q[1] * q[1] + q[2] * q[2] + q[3] * q[3]);
    if (n > 0.0f)
        for (int i = 0; i < 4; ++i) q[i] /= n;
}

// Moves the bone's rotation part of the way to the target: factor 0 keeps what the clips left
// there, and 1 takes the target. A negative index, as for a bone the skeleton lacks, changes
// nothing.
void BlendToward(SkeletonPose* pose, int bone, const float target[4], float factor) {
    if (bone < 0) return;
    float* rotation = pose->bone_poses[(size_t)bone].rotation;
    float out[4];
    SkeletonMath_Slerp(rotation, target, Clamp(factor, 0.0f, 1.0f), out);
    Normalise(out);
    for (int i = 0; i < 4; ++i) rotation[i] = out[i];
}

void LockBones(SkeletonPose* pose, const char* const* names, int count, bool locked) {
    for (int i = 0; i < count; ++i) {
        int bone = pose->GetBoneIndex(names[i]);
        // Names the skeleton does not have are skipped, so one list serves rigs with fewer bones.
        if (bone >= 0) pose->SetBoneLocked(bone, locked);
    }
}

}  // namespace

// ---- per-type data ----

HumanoidRendererData::HumanoidRendererData()
    : meleeAnimation(nullptr),
      meleeFistAnimation(nullptr),
      meleeGunAnimation(nullptr),
      raiseGunAnimation(nullptr),
      pickupAnimation(nullptr),
      sitChairAnimation(nullptr),
      exitCryocaskAnimation(nullptr),
      fallingAnimation(nullptr) {}

// The copy holds the same clip pointers, not copies of the clips. Clearing ownsAnimations keeps
// its destructor from freeing them, so the block that owns the clips has to outlive its clones.
ActorCustomData* HumanoidRendererData::Clone() const {
    HumanoidRendererData* copy = new HumanoidRendererData();
    for (int i = 0; i < hitAnimations.Count(); ++i) copy->hitAnimations.Add(hitAnimations[i]);
    copy->meleeAnimation = meleeAnimation;
    copy->meleeFistAnimation = meleeFistAnimation;
    copy->meleeGunAnimation = meleeGunAnimation;
    copy->raiseGunAnimation = raiseGunAnimation;
    copy->pickupAnimation = pickupAnimation;
    copy->sitChairAnimation = sitChairAnimation;
    copy->exitCryocaskAnimation = exitCryocaskAnimation;
    copy->fallingAnimation = fallingAnimation;
    for (int i = 0; i < deathAnimations.Count(); ++i) copy->deathAnimations.Add(deathAnimations[i]);
    copy->ownsAnimations = false;
    return copy;
}

HumanoidRendererData::~HumanoidRendererData() {
    // A clone only borrows its clips; destroying them here as well would free them twice.
    if (!ownsAnimations) return;
    for (int i = 0; i < hitAnimations.Count(); ++i) SkeletonAnimation::Destroy(hitAnimations[i]);
    hitAnimations.Clear();
    for (int i = 0; i < deathAnimations.Count(); ++i) SkeletonAnimation::Destroy(deathAnimations[i]);
    deathAnimations.Clear();
    SkeletonAnimation** singles[8] = {&meleeAnimation,  &meleeFistAnimation, &meleeGunAnimation,     &raiseGunAnimation,
                                      &pickupAnimation, &sitChairAnimation,  &exitCryocaskAnimation, &fallingAnimation};
    for (SkeletonAnimation** a : singles) {
        SkeletonAnimation::Destroy(*a);
        *a = nullptr;
    }
}

// ---- the hero's controller ----

namespace {
HumanoidHeroControl s_heroStandIn;
// Not null at any time: it starts at the default controller, and Install puts that back when given
// null. Callers therefore use the result of Get without a test.
std::atomic<HumanoidHeroControl*> s_heroControl{&s_heroStandIn};
}  // namespace

// The default controller reports the call and answers no, so a hero's strike is then judged by the
// clip's time window alone in InMeleeStrike.
bool HumanoidHeroControl::IsChargingMelee(Actor*) {
    CombatServices_ReportAbsent("HumanoidHeroControl::IsChargingMelee");
    return false;
}

void HumanoidHeroControl::UpdateAim(Actor*, float) { CombatServices_ReportAbsent("HumanoidHeroControl::UpdateAim"); }

HumanoidHeroControl* HumanoidHeroControl::Get() { return s_heroControl.load(); }

// Takes no ownership: nothing here deletes the controller, so the caller keeps it alive for as
// long as it is installed.
void HumanoidHeroControl::Install(HumanoidHeroControl* control) {
    s_heroControl.store(control ? control : &s_heroStandIn);
}

// ---- the animation state ----

HumanoidAnimationState::HumanoidAnimationState()
    : data(nullptr),
      killedAtStart(false),
      poseFrozen(false),
      bloodPoolDone(false),
      bloodPoolSpilled(false),
      facing(0),
      previousFacing(0),
      walkOffset(0),
      legsOffset(0),
      turnFactor(1),
      walkSpeedFactor(3),
      bodyWeight(1),
      moving(false),
      walkAnimation(nullptr),
      walkTime(0),
      walkWeight(0),
      idleWeight(1),
      loopActive(false),
      interactionPlaying(false),
      interactionAnimation(nullptr),
      interactionTime(0),
      interactionWeight(0),
      interactionSpeed(1),
      interactionWrapMode(0),
      interactionDelay(0),
      interactionFixedFrame(-1),
      interactionReverse(false),
      interactionFromWeight(false),
      interactionDuration(0),
      interactionTargetGiven(false),
      hitPlaying(false),
      hitIndex(0),
      hitTime(0),
      hitRemaining(0),
      hitWeight(0),
      meleePlaying(false),
      meleeAnimationCurrent(nullptr),
      meleeTime(0),
      hackPlaying(false),
      hackTime(0),
      hackWeight(0),
      recoilPlaying(false),
      recoilTime(0),
      recoilShotInterval(0),
      reloadPlaying(false),
      reloadTime(0),
      reloadDuration(0),
      gunLiftRequested(false),
      gunLifted(false),
      gunLiftedBefore(false),
      gunLiftTime(0),
      gunLiftWeight(0),
      pickupPlaying(false),
      pickupInterrupted(false),
      pickupTime(0),
      pickupWeight(0),
      seated(false),
      sitTime(0),
      exitingCask(false),
      inCask(false),
      caskTime(0),
      falling(false),
      fallingTime(0),
      stunWeight(0),
      lastDt(0) {}

Actor* HumanoidAnimationState::GetActor() const { return actor.Get(); }

// Null once the actor is gone or has no type. The hack, recoil and reload requests treat that like
// a type without the clip and do nothing.
const ActorRendererData* HumanoidAnimationState::TypeData() const {
    Actor* a = actor.Get();
    return a && a->type ? &a->type->rendererData : nullptr;
}

// Ties the state to its actor and takes the type's shared clips. The cast gives null when the type
// carries another kind of custom data; the requests that need those clips then do nothing and
// UpdateAnimation returns early. Both facing angles start at the actor's world angle, so the first
// Update sees no turn and the legs do not swing.
void HumanoidAnimationState::Init(Actor* a, float factor) {
    actor.Set(a);
    if (!a || !a->type) return;
    data = dynamic_cast<HumanoidRendererData*>(a->type->rendererData.custom_data);
    killedAtStart = a->key_values && a->key_values->GetBoolean("killed_at_start", false);
    walkAnimation = a->type->rendererData.walk_forward_animation;
    walkSpeedFactor = 3.0f;
    turnFactor = factor;
    facing = previousFacing = a->transform.node.GetWorldAngle();
}

void HumanoidAnimationState::SetMovement(bool isMoving, float x, float y, float) {
    // A direction shorter than 0.01 has no usable angle, so an actor that stops keeps its last
    // facing instead of snapping to angle 0.
    if (sqrtf(x * x + y * y) > 0.01f) facing = atan2f(y, x);
    moving = isMoving;
    // Walking off breaks a pickup. It is not cut at once: Update runs the rest at double speed and
    // fades it out, and IsIdle already counts the actor as free.
    if (moving && pickupPlaying) pickupInterrupted = true;
}

void HumanoidAnimationState::PlayHitAnimation() {
    Actor* a = actor.Get();
    if (!a || IsHero(a) || !data || data->hitAnimations.Count() == 0) return;
    // A hit during a running reaction does not restart the clip; it only refills the remaining
    // time below. With a 1 second clip hit again at 0.6, the reaction lasts until 1.6.
    if (!hitPlaying) {
        hitIndex = World_VisualRandom() % data->hitAnimations.Count();
        hitTime = 0.0f;
        hitPlaying = true;
    }
    hitRemaining = Length(data->hitAnimations[hitIndex]);
}

void HumanoidAnimationState::PlayMeleeAnimation() {
    if (!actor.Get() || !data || !data->meleeGunAnimation) return;
    meleeAnimationCurrent = data->meleeGunAnimation;
    // A swing that starts over the previous one drops the walk and idle weights at once instead of
    // waiting for Update to fade them in the strike window.
    if (meleePlaying) walkWeight = idleWeight = 0.0f;
    // Unlike the hack, recoil and reload requests, a repeated call starts the swing again from the
    // beginning.
    meleeTime = 0.0f;
    meleePlaying = true;
}

void HumanoidAnimationState::PlayHackAnimation() {
    const ActorRendererData* type = TypeData();
    if (hackPlaying || !type || !type->hack_animation) return;
    hackPlaying = true;
    hackTime = 0.0f;
}

// A shot during a running recoil is ignored. Update uses the interval to speed the clip up so that
// it can end before the next shot.
void HumanoidAnimationState::PlayRecoilAnimation(float shotInterval) {
    const ActorRendererData* type = TypeData();
    if (recoilPlaying || !type || !type->recoil_animation) return;
    recoilShotInterval = shotInterval;
    recoilPlaying = true;
    recoilTime = 0.0f;
}

void HumanoidAnimationState::PlayReloadAnimation(float duration) {
    const ActorRendererData* type = TypeData();
    if (reloadPlaying || !type || !type->reload_animation) return;
    reloadPlaying = true;
    reloadTime = 0.0f;
    // The clip is stretched or squeezed to this duration in BlendLayers, so the reload time and
    // not the clip's length sets its pace.
    reloadDuration = duration;
}

void HumanoidAnimationState::RaiseGun() {
    // Both flags are set at once, so the gun counts as lifted from this call on, before Update has
    // moved the lift clip at all.
    if (!gunLiftRequested) gunLiftRequested = gunLifted = true;
}

void HumanoidAnimationState::PlayPickupAnimation() {
    if (pickupPlaying || !data || !data->pickupAnimation) return;
    pickupPlaying = true;
    pickupInterrupted = false;
    pickupTime = 0.0f;
}

void HumanoidAnimationState::SitOnChair() {
    if (seated || !data || !data->sitChairAnimation) return;
    seated = true;
    // Starts at the end of the clip, so the actor is seated at once instead of being seen to sit
    // down.
    sitTime = Length(data->sitChairAnimation);
}

void HumanoidAnimationState::StandUpFromChair() {
    // Only the flag changes. Update then counts sitTime back to 0, and until it gets there IsIdle
    // stays false.
    if (seated && data && data->sitChairAnimation) seated = false;
}

bool HumanoidAnimationState::IsSitting() const {
    // An actor getting up still counts as sitting while more than 30 percent of the clip is left:
    // with a 2 second clip, until sitTime falls to 0.6.
    return seated || (data && sitTime > 0.3f * Length(data->sitChairAnimation));
}

void HumanoidAnimationState::PlayExitCryocaskAnimation() {
    if (!data || !data->exitCryocaskAnimation) return;
    caskTime = 0.0f;
    exitingCask = true;
    inCask = false;
}

void HumanoidAnimationState::EnterCryocask() {
    if (!data || !data->exitCryocaskAnimation) return;
    caskTime = 0.0f;
    // With this flag BlendLayers holds the first frame of the exit clip at full weight, until
    // PlayExitCryocaskAnimation clears it and lets the clip run.
    inCask = true;
}

void HumanoidAnimationState::SkipExitCryocaskAnimation() {
    if (!data || !data->exitCryocaskAnimation) return;
    // Puts the clock at the end with the exit still marked as running, so the next Update that
    // reaches the cask step finishes it the usual way.
    caskTime = Length(data->exitCryocaskAnimation);
    exitingCask = true;
}

void HumanoidAnimationState::PlayFallingAnimation() {
    if (!data || !data->fallingAnimation) return;
    fallingTime = 0.0f;
    falling = true;
}

bool HumanoidAnimationState::IsIdle() const {
    // Standing up counts as busy through sitTime, and an interrupted pickup does not count even
    // though its clip is still fading.
    return !(seated || exitingCask || inCask || (pickupPlaying && !pickupInterrupted) || hackPlaying || sitTime > 0.0f);
}

bool HumanoidAnimationState::InMeleeStrike() const {
    if (!meleePlaying || !data || !meleeAnimationCurrent || meleeAnimationCurrent != data->meleeGunAnimation)
        return false;
    Actor* a = actor.Get();
    // A hero holding a charged blow counts as striking for as long as the controller says so,
    // whatever the clip time.
    if (a && IsHero(a) && HumanoidHeroControl::Get()->IsChargingMelee(a)) return true;
    float length = Length(meleeAnimationCurrent);
    // The strike covers the stretch from 40 to 50 percent of the clip: for a clip of 2 seconds,
    // meleeTime between 0.8 and 1.0.
    return meleeTime > 0.4f * length && meleeTime < 0.5f * length;
}

// Blocked in the cask, while leaving it, on a chair and during the strike itself. The rest of a
// melee swing still allows shots.
bool HumanoidAnimationState::CanFireWeapon() const {
    if (inCask || exitingCask || seated) return false;
    return !InMeleeStrike();
}

bool HumanoidAnimationState::LoadInteractionAnimationFromKeyValues(Actor* a) {
    return LoadInteractionAnimation(a, a ? a->key_values : nullptr);
}

// Reads a scripted clip and its playback settings from key values. False means nothing to play: no
// actor, no file name or no clip. In the last case interactionAnimation becomes null, and Update
// goes on with its normal steps.
bool HumanoidAnimationState::LoadInteractionAnimation(Actor* a, const KeyValueStore* values) {
    if (!a) return false;
    const char* file = values ? values->GetString("animation", nullptr) : nullptr;
    if (!file || !*file) return false;
    static const char kFolder[] = "models/animations/";
    nString path(file);
    // A bare name gets the folder put in front, and a full path is kept: "wave.anim" becomes
    // "models/animations/wave.anim". The comparison leaves out the array's closing zero, which
    // would otherwise never match.
    if (strncmp(file, kFolder, sizeof kFolder - 1) != 0) path = nString(kFolder) + file;
    interactionPlaying = true;
    interactionDuration = values->GetFloat("animation_duration", 0.0f);
    KeyValueStageObjectReference* target = values->FindStageObjectReference("animation_interaction_target");
    interactionTargetGiven = target != nullptr;
    interactionTarget.Set(target ? target->Get() : nullptr);
    // A negative frame means that none is fixed and the clip runs by its clock; 0 is a valid frame
    // and holds the start.
    interactionFixedFrame = values->GetFloat("animation_fixed_time_frame", -1.0f);
    interactionDelay = values->GetFloat("animation_delay_between_loops", 0.0f);
    interactionReverse = values->GetBoolean("reverse_animation_key", false);
    interactionSpeed = values->GetFloat("animation_playback_speed", 1.0f);
    const char* wrap = values->GetString("animation_wrap_mode", "");
    // Only the exact text PLAY_ONCE gives mode 1; a missing or different value loops.
    interactionWrapMode = wrap && strcmp(wrap, "PLAY_ONCE") == 0 ? 1 : 0;
    interactionFromWeight = values->GetBoolean("derive_animation_key_from_blend_factor", false);
    interactionAnimation = ActorType::GetInteractionAnimation(a->type, path.Get());
    if (!interactionAnimation) return false;
    interactionTime = values->GetBoolean("animation_start_at_end", false) ? Length(interactionAnimation) : 0.0f;
    // Set up before play begins it shows at once; later it fades in.
    Stage* stage = a->stage ? a->stage : Stage::Get();
    interactionWeight = stage && stage->GetTime() < 10 ? 1.0f : 0.0f;
    return true;
}

// ---- the renderer ----

HumanoidAnimationState* ActorRendererModelSkinnedHumanoid::StateOf(Actor* actor) {
    // Null when the actor has another kind of animation state, which makes Update and
    // UpdateAnimation leave it alone.
    CindervaleAIState* state = actor ? actor->GetCindervaleState() : nullptr;
    return state ? dynamic_cast<HumanoidAnimationState*>(state->animationState) : nullptr;
}

// Sorts the movement angle l, relative to the aim, into four quarters: front, back and the two
// sides. The margin h narrows each quarter at both ends and leaves gaps around the diagonals,
// where the answer is false and the offset stays untouched. With h = 0.25, 0.7 radians fits
// neither the front (up to 0.535) nor the side (from 1.035), so the caller keeps its present clip;
// with h = 0 the same angle is front.
bool ActorRendererModelSkinnedHumanoid::ChooseWalkOffset(float l, float h, float* offset) {
    if (fabsf(l) <= kPi / 4 - h) {
        *offset = 0.0f;
    } else if (fabsf(l) >= 3 * kPi / 4 + h) {
        *offset = kPi;
    } else if (l > kPi / 4 + h && l < 3 * kPi / 4 - h) {
        *offset = -kPi / 2;
    } else if (l > -3 * kPi / 4 + h && l < -kPi / 4 - h) {
        *offset = kPi / 2;
    } else {
        return false;
    }
    return true;
}

void ActorRendererModelSkinnedHumanoid::PreloadAssets() { ParticleEffectLibrary::GetEffect("effects/blood-pool.xml"); }

void ActorRendererModelSkinnedHumanoid::LoadActorTypeData(ActorRendererData* data, DMDatabase* database) {
    // A type read again: its previous block goes first (the base's reset only drops the pointer).
    if (data) {
        delete data->custom_data;
        data->custom_data = nullptr;
    }
    // The base load has to come first: it fills in the model, and the clips below are bound to
    // that model's skeleton.
    CindervaleActorRendererModelSkinned::LoadActorTypeData(data, database);
    if (!data || !data->model || !database) return;
    HumanoidRendererData* humanoid = new HumanoidRendererData();
    // Attached before the node is looked up, so a type without CUSTOM_DATA still gets a block with
    // null clips. Without a block its actors would have no data and UpdateAnimation would skip
    // them.
    data->custom_data = humanoid;
    const DMNode* node = database->GetNode("ACTOR", "CUSTOM_DATA");
    if (!node) return;
    const Skeleton* skeleton = data->model->skeleton;
    for (int i = 1; i <= 99; ++i) {
        char key[32];
        snprintf(key, sizeof key, "hit_animation_%d", i);
        SkeletonAnimation* hit = LoadBound(node, key, skeleton);
        // The numbering must have no gap: with keys 1, 2 and 4 only the first two are loaded. A
        // clip that fails to load ends the list too.
        if (!hit) break;
        humanoid->hitAnimations.Add(hit);
    }
    humanoid->meleeAnimation = LoadBound(node, "melee_animation", skeleton);
    humanoid->meleeFistAnimation = LoadBound(node, "melee_fist_animation", skeleton);
    humanoid->meleeGunAnimation = LoadBound(node, "melee_gun_animation", skeleton);
    humanoid->raiseGunAnimation = LoadBound(node, "raise_gun_animation", skeleton);
    humanoid->pickupAnimation = LoadBound(node, "pickup_animation", skeleton);
    humanoid->sitChairAnimation = LoadBound(node, "sit_chair_animation", skeleton);
    humanoid->exitCryocaskAnimation = LoadBound(node, "exit_cryocask_animation", skeleton);
    humanoid->fallingAnimation = LoadBound(node, "falling_animation", skeleton);
    for (int i = 1; i <= 99; ++i) {
        char key[32];
        snprintf(key, sizeof key, "death_animation_%d", i);
        SkeletonAnimation* death = LoadBound(node, key, skeleton);
        if (!death) break;
        humanoid->deathAnimations.Add(death);
    }
}

void ActorRendererModelSkinnedHumanoid::ReleaseActorTypeData(ActorRendererData* data) {
    if (!data) return;
    // The base release frees the custom block with the type's animations.
    CindervaleActorRendererModelSkinned::ReleaseActorTypeData(data);
}

void ActorRendererModelSkinnedHumanoid::Update(Actor* actor, float dt) {
    HumanoidAnimationState* s = StateOf(actor);
    // s->data can still be null here, so the steps below that use the type's own clips each test
    // it.
    if (!s || !actor->type) return;
    const ActorRendererData& type = actor->type->rendererData;
    CindervaleAIState* ai = actor->GetCindervaleState();
    // 1. A scripted interaction animation overrides everything else.
    if (s->interactionAnimation) {
        // The early return leaves the walk, hit, melee and other clocks standing where they were
        // for as long as a scripted clip is set.
        UpdateInteraction(s, dt);
        s->lastDt = dt;
        return;
    }
    // 2. Dying: the props fade.
    if (actor->lifeState == 2) {
        for (int i = 0; i < actor->props.Count(); ++i) {
            ModelInstance& prop = actor->props[i]->modelInstance;
            // The first colour channel drives all three, so the prop turns an even grey and then
            // black while its alpha stays. From 1 this takes half a second.
            float v = prop.colour[0] - 2.0f * dt < 0.0f ? 0.0f : prop.colour[0] - 2.0f * dt;
            prop.SetColor(v, v, v, prop.colour[3]);
        }
        s->lastDt = dt;
        return;
    }
    // 3. Idle.
    s->idleWeight = Clamp(s->idleWeight + (s->moving ? -2.0f : 2.0f) * dt, 0.0f, 1.0f);
    // 4. The walk animation for the movement's direction relative to the aim.
    float heading = AINormalizeAngle(actor->targetAngle);
    // The movement's direction as seen from the aim: moving at 90 degrees while aiming at 0 gives
    // a quarter turn, which selects the offset of minus a quarter turn and the right-hand strafe
    // clip.
    float relative = AINormalizeAngle(s->facing - heading);
    // The margin keeps the clip from flickering when the movement runs close to a diagonal. It
    // applies only while a clip is set and the facing, shifted by the walk offset, stays in the
    // octant of the last update. Once the octant changes h stays 0, and a clip is picked for
    // whatever the angle is.
    float h = 0.0f;
    if (s->walkAnimation && Octant(AINormalizeAngle(s->facing + s->walkOffset)) ==
                                Octant(AINormalizeAngle(s->walkOffset + s->previousFacing)))
        h = 0.25f;
    SkeletonAnimation* previous = s->walkAnimation;
    float offset = s->walkOffset;
    if (ChooseWalkOffset(relative, h, &offset)) {
        s->walkOffset = offset;
        if (offset == 0.0f)
            s->walkAnimation = type.walk_forward_animation;
        else if (offset == kPi)
            s->walkAnimation = type.walk_backward_animation;
        else if (offset < 0.0f)
            s->walkAnimation = type.walk_right_animation;
        else
            s->walkAnimation = type.walk_left_animation;
    }
    // 5. The legs keep their world angle while the movement turns, then turn to the walk.
    float c = AINormalizeAngle(s->previousFacing - s->facing + s->legsOffset);
    // c is the legs' offset after taking out this update's change of facing. Normalising the gap
    // makes the legs turn the short way round, also across the half-turn seam.
    float gap = AINormalizeAngle(s->walkOffset - c);
    if (fabsf(gap) >= 0.01f) {
        // The largest turn in one update, in radians: with turnFactor 1, walkSpeedFactor 3,
        // turn_speed 2 and dt 0.05 it is 0.3. A smaller gap is closed exactly, so the legs do not
        // swing past the walk direction and back.
        float step = s->turnFactor * dt * s->walkSpeedFactor * actor->parameters.turn_speed;
        c += gap > 0 ? (gap < step ? gap : step) : (-gap < step ? gap : -step);
    } else {
        c = s->walkOffset;
    }
    s->legsOffset = c;
    // 6. Walk time follows the ground speed.
    if (s->walkAnimation != previous) s->walkWeight = s->idleWeight = 0.0f;
    float actorScale = actor->transform.node.GetWorldScale();
    // The scale is a divisor below, so zero or less counts as 1.
    if (actorScale <= 0.0f) actorScale = 1.0f;
    if (s->walkAnimation) {
        bool strafe = s->walkAnimation == type.walk_left_animation || s->walkAnimation == type.walk_right_animation;
        float speed = strafe ? type.strafe_animation_playback_speed : type.move_animation_playback_speed;
        float ground = sqrtf(actor->velocity[0] * actor->velocity[0] + actor->velocity[1] * actor->velocity[1] +
                             actor->velocity[2] * actor->velocity[2]);
        float length = Length(s->walkAnimation);
        // The clip advances with distance covered rather than time, which keeps the feet from
        // sliding: speed 1, dt 0.1 and a ground speed of 2 move it by 0.2, and by 0.1 for an actor
        // twice the size. A standing actor's clip does not move, and the length test protects
        // fmodf from a zero divisor.
        if (length > 0.0f) s->walkTime = fmodf(s->walkTime + speed * dt * ground / actorScale, length);
        // Fades a new walk clip in over one second at scale 1. It grows even while the actor
        // stands still, because BlendLayers puts the idle clip over it.
        s->walkWeight = s->walkWeight + dt / actorScale > 1.0f ? 1.0f : s->walkWeight + dt / actorScale;
    }
    // 7. Hit reaction.
    if (s->hitPlaying && s->data && s->hitIndex < s->data->hitAnimations.Count()) {
        float length = Length(s->data->hitAnimations[s->hitIndex]);
        s->hitTime += dt;
        s->hitRemaining -= dt;
        // While a second or more remains, the weight follows the place in the clip. In the last
        // second the remaining time takes over, so the weight reaches 0 as the reaction ends: with
        // 0.25 seconds left it is Bell(0.25) = 0.5.
        float u = s->hitRemaining >= 1.0f ? (length > 0.0f ? s->hitTime / length : 0.0f) : s->hitRemaining;
        s->hitWeight = Bell(u);
        if (s->hitRemaining <= 0.0f) s->hitPlaying = false;
        // Repeated hits can stretch the reaction beyond one clip; it then goes on with another
        // clip picked at random.
        if (s->hitTime > length) {
            s->hitTime = 0.0f;
            s->hitIndex = World_VisualRandom() % s->data->hitAnimations.Count();
        }
    } else {
        s->hitPlaying = false;
    }
    // 8. Melee.
    if (s->meleePlaying && s->meleeAnimationCurrent) {
        float length = Length(s->meleeAnimationCurrent);
        // A hero's swing is timed by its controller.
        if (!IsHero(actor))
            s->meleeTime += dt * 0.7f * (1.0f + EnhancementManager::GetPerkValue(actor, "melee_speed_increase"));
        if (s->meleeTime >= length) s->meleePlaying = false;
        // The cask and chair cases are left out because the block after this one fades the same
        // two weights; without the test they would fall twice as fast during a strike.
        if (!(s->inCask || s->exitingCask || s->seated) && s->InMeleeStrike()) {
            s->walkWeight = s->walkWeight - 5.0f * dt < 0.0f ? 0.0f : s->walkWeight - 5.0f * dt;
            s->idleWeight = s->idleWeight - 5.0f * dt < 0.0f ? 0.0f : s->idleWeight - 5.0f * dt;
        }
    }
    if (s->inCask || s->exitingCask || s->seated) {
        s->walkWeight = s->walkWeight - 5.0f * dt < 0.0f ? 0.0f : s->walkWeight - 5.0f * dt;
        s->idleWeight = s->idleWeight - 5.0f * dt < 0.0f ? 0.0f : s->idleWeight - 5.0f * dt;
    }
    // 9. Hacking, then running down.
    if (s->hackPlaying && type.hack_animation) {
        float length = Length(type.hack_animation);
        // Hacking loops for as long as it is on, and its weight is full after a tenth of a second.
        if (length > 0.0f) s->hackTime = fmodf(s->hackTime + dt, length);
        s->hackWeight = s->hackWeight + 10.0f * dt > 1.0f ? 1.0f : s->hackWeight + 10.0f * dt;
    } else if (s->hackTime > 0.0f) {
        // Once hacking stops the clip runs backwards to 0, while the weight is gone within a tenth
        // of a second. BlendLayers keeps the legs locked until hackTime is 0.
        s->hackTime = s->hackTime - dt < 0.0f ? 0.0f : s->hackTime - dt;
        s->hackWeight = s->hackWeight - 10.0f * dt < 0.0f ? 0.0f : s->hackWeight - 10.0f * dt;
    }
    // 10. Recoil (faster when the weapon fires faster than it lasts) and reload.
    if (s->recoilPlaying) {
        float length = Length(type.recoil_animation);
        // A 0.4 second clip with shots 0.1 seconds apart runs at 4 times its speed and is over for
        // the next shot. Slower fire gives a rate below 1, which is raised to 1 so that the recoil
        // does not drag. No interval means normal speed.
        float rate = s->recoilShotInterval > 0.0f ? length / s->recoilShotInterval : 1.0f;
        s->recoilTime += (rate > 1.0f ? rate : 1.0f) * dt;
        if (s->recoilTime > length) s->recoilPlaying = false;
    }
    if (s->reloadPlaying) {
        s->reloadTime += dt;
        if (s->reloadTime > s->reloadDuration) s->reloadPlaying = false;
    }
    // 11. Gun lift.
    if (s->data && s->data->raiseGunAnimation) {
        float length = Length(s->data->raiseGunAnimation);
        // Remembers the flag from before this step, so that the update in which the gun comes down
        // can be told apart; BlendLayers then shows the start of the lift clip once more.
        s->gunLiftedBefore = s->gunLifted;
        if (s->gunLiftRequested) {
            // The lift runs at 2.5 times clip speed in both directions: a 1 second clip takes 0.4
            // seconds up and as long down. It stops at the end while the request stands.
            s->gunLiftTime = s->gunLiftTime + 2.5f * dt > length ? length : s->gunLiftTime + 2.5f * dt;
        } else if (s->gunLifted) {
            s->gunLiftTime -= 2.5f * dt;
            if (s->gunLiftTime < 0.0f) {
                s->gunLiftTime = 0.0f;
                s->gunLifted = false;
            }
        }
        s->gunLiftWeight = length > 0.0f ? s->gunLiftTime / length : 0.0f;
    } else {
        // Without a lift clip there is nothing to run back: the gun comes down when asked, or a hero
        // whose muzzle was blocked once could never fire again.
        s->gunLiftedBefore = s->gunLifted;
        s->gunLifted = s->gunLiftRequested;
    }
    // 12. Pickup.
    if (s->pickupPlaying && s->data && s->data->pickupAnimation) {
        float length = Length(s->data->pickupAnimation);
        s->pickupTime += s->pickupInterrupted ? 2.0f * dt : dt;
        if (s->pickupTime > length) {
            s->pickupTime = length;
            s->pickupPlaying = false;
        }
        float half = 0.5f * length;
        // Falls from 1 to 0 at mid-clip and climbs back, so the aim lets go of the spine while the
        // actor bends down. With a 2 second clip it is 0.5 at 0.5 seconds and 0 at 1. A zero
        // length keeps it at 1 and avoids the division.
        s->bodyWeight = half > 0.0f ? fabsf((s->pickupTime - half) / half) : 1.0f;
        if (s->pickupInterrupted) {
            // An interrupted pickup fades from whatever weight it had, at 2 per second, and no
            // longer holds the walk weight at 0.
            s->pickupWeight = s->pickupWeight - 2.0f * dt < 0.0f ? 0.0f : s->pickupWeight - 2.0f * dt;
        } else {
            s->walkWeight = 0.0f;
            s->pickupWeight = length > 0.0f ? Bell(s->pickupTime / length) : 0.0f;
        }
    }
    // 13. Chair: seated, or standing up with the sit animation played backwards.
    if (s->data && s->data->sitChairAnimation) {
        float length = Length(s->data->sitChairAnimation);
        if (s->seated) {
            s->walkWeight = 0.0f;
            s->sitTime = s->sitTime + dt > length ? length : s->sitTime + dt;
            s->bodyWeight = 0.0f;
        } else if (s->sitTime > 0.0f) {
            s->walkWeight = 0.0f;
            s->sitTime = s->sitTime - dt < 0.0f ? 0.0f : s->sitTime - dt;
            s->bodyWeight = 0.0f;
        }
    }
    // 14. Stun.
    if (ai && ai->stunned) {
        s->walkWeight = s->walkWeight - dt < 0.0f ? 0.0f : s->walkWeight - dt;
        // Taken from the elapsed stun time instead of being added up, so it is full after one
        // second. After the stun it falls from full to 0 in a fifth of a second.
        s->stunWeight = ai->stunElapsed < 1.0f ? ai->stunElapsed : 1.0f;
    } else {
        s->stunWeight = s->stunWeight - 5.0f * dt < 0.0f ? 0.0f : s->stunWeight - 5.0f * dt;
    }
    // 15. Cask and falling.
    if (s->exitingCask && s->data && s->data->exitCryocaskAnimation) {
        float length = Length(s->data->exitCryocaskAnimation);
        s->caskTime += dt;
        if (s->caskTime >= length) {
            s->caskTime = length;
            // The last update of the exit clears the flag, which stops BlendLayers from showing
            // the clip and lets the actor fire and count as idle again.
            s->exitingCask = false;
        }
    }
    if (s->falling && s->data && s->data->fallingAnimation) {
        float length = Length(s->data->fallingAnimation);
        // The flag stays set at the end, so the last frame of the fall is held.
        s->fallingTime = s->fallingTime + dt > length ? length : s->fallingTime + dt;
    }
    // 16.
    s->previousFacing = s->facing;
    // Kept for UpdateAnimation, which gets no time step of its own but has to hand one to the
    // hero's aim.
    s->lastDt = dt;
}

void ActorRendererModelSkinnedHumanoid::UpdateInteraction(HumanoidAnimationState* s, float dt) {
    // Fades in over half a second and out over a quarter. At weight 0 the function returns below,
    // so a faded-out clip also stops its clock.
    s->interactionWeight = Clamp(s->interactionWeight + (s->interactionPlaying ? 2.0f : -4.0f) * dt, 0.0f, 1.0f);
    if (s->interactionWeight <= 0.0f) return;
    float length = Length(s->interactionAnimation);
    s->interactionTime += s->interactionSpeed * dt;
    if (s->interactionWrapMode == 1) {
        s->interactionTime = Clamp(s->interactionTime, 0.0f, length);
    } else if (s->interactionTime > length) {
        // A delay between loops holds the first frame while the time climbs back to 0.
        s->interactionTime -= length;
        // With length 2 and a delay of 1, a time of 2.1 becomes -0.9. InteractionPoseTime shows
        // negative times as 0, so the first frame stands for 0.9 seconds of clip time before the
        // loop runs again.
        if (s->interactionDelay > 0.0f) s->interactionTime -= s->interactionDelay;
    }
    // The weight itself becomes the position: for a 2 second clip, weight 0.5 gives 0.995. The
    // 0.01 taken off keeps full weight just short of the end.
    if (s->interactionFromWeight) s->interactionTime = (length - 0.01f) * s->interactionWeight;
}

// A fixed frame wins over the running clock. Reversal mirrors the result last and so applies to
// fixed frames too: 0.5 in a 2 second clip shows 1.5.
float ActorRendererModelSkinnedHumanoid::InteractionPoseTime(const HumanoidAnimationState* s) {
    float t = s->interactionFixedFrame >= 0.0f ? s->interactionFixedFrame
                                               : (s->interactionTime > 0.0f ? s->interactionTime : 0.0f);
    return s->interactionReverse ? Length(s->interactionAnimation) - t : t;
}

float ActorRendererModelSkinnedHumanoid::EditorPreviewTime(const HumanoidAnimationState* s, uint32_t clockMs) {
    float length = Length(s->interactionAnimation);
    float t;
    if (s->interactionFixedFrame >= 0.0f) {
        t = s->interactionFixedFrame;
    } else if (s->interactionWrapMode == 1) {
        t = length;
    } else {
        // One loop plus its delay, in milliseconds to match the clock. With length 2, delay 1 and
        // speed 1, a clock of 7500 shows 1.5 seconds, while 8500 falls at 2.5, inside the delay,
        // and shows the first frame. The sums use double because a large millisecond count does
        // not fit a float exactly.
        double period = ((double)length + (double)s->interactionDelay) * 1000.0;
        t = period > 0.0 ? (float)(fmod((double)clockMs * (double)s->interactionSpeed, period) / 1000.0) : 0.0f;
        if (t > length) t = 0.0f;
    }
    return s->interactionReverse ? length - t : t;
}

bool ActorRendererModelSkinnedHumanoid::HeroAims(bool hero, int gameMode, const char* topScreen) {
    // The stage must be the topmost screen, so a menu opened over it stops the aiming. No screen
    // name means no.
    return hero && gameMode != 2 && topScreen && strcmp(topScreen, "Stage") == 0;
}

SkeletonAnimation* ActorRendererModelSkinnedHumanoid::ChosenDeathAnimation(Actor* actor) {
    CindervaleActorAttributesData* attributes = CindervaleActorAttributesData::Of(actor);
    if (!attributes || attributes->death_animation <= 0 || !actor->type) return nullptr;
    HumanoidRendererData* data = dynamic_cast<HumanoidRendererData*>(actor->type->rendererData.custom_data);
    // The attribute counts from 1, so 1 is the first clip in the list. Zero or less was turned
    // away above, and UpdateAnimation then blends the normal layers for the dying actor.
    int index = attributes->death_animation - 1;
    if (data && index < data->deathAnimations.Count()) return data->deathAnimations[index];
    // A type with one death animation names it among its model animations.
    return actor->type->rendererData.death_animation;
}

void ActorRendererModelSkinnedHumanoid::BlendDeath(Actor* actor, HumanoidAnimationState* s, SkeletonPose* pose,
                                                   SkeletonAnimation* death, int spine) {
    float phase = actor->stateProgress;
    float time = Length(death) * phase;
    // The clip time in seconds also serves as the weight, so the death fades in over its first
    // second: a 2 second clip at phase 0.25 is shown at 0.5 with weight 0.5.
    pose->BlendAnimation(death, 1, time, Clamp(time, 0.0f, 1.0f));
    if (phase >= 0.95f && !s->bloodPoolDone) {
        // Marked before the view test, so each body gets one chance. One that is out of view at
        // this moment spills no pool when the camera finds it later.
        s->bloodPoolDone = true;
        Stage* stage = actor->stage ? actor->stage : Stage::Get();
        float at[3];
        actor->GetWorldPosition(at);
        if (!s->killedAtStart && stage && stage->view_camera.IsSphereInView(at, 60.0f)) {
            float m[16];
            // The spine bone is used and not the actor's origin, because the death clip can carry
            // the body away from it. The bone's position is then taken through the actor's world
            // matrix, with the height set to 0 to lay the pool on the ground.
            pose->GetBoneMatrixInModel(spine, m);
            const float* w = actor->transform.node.world_matrix;
            float ground[3] = {w[0] * m[3] + w[1] * m[7] + w[2] * m[11] + w[3],
                               w[4] * m[3] + w[5] * m[7] + w[6] * m[11] + w[7], 0.0f};
            s->bloodPoolSpilled = true;
            ParticleEffectLibrary::SpawnEffect(ParticleEffectLibrary::GetEffect("effects/blood-pool.xml"), ground,
                                               0.0f);
        }
    }
    // From the next call on UpdateAnimation returns early; the present call still applies this
    // final pose to the model.
    if (phase >= 1.0f) s->poseFrozen = true;
}

// Blends the clips in a fixed order, each over the result of those before it: walk, idle and stun
// as the base, then the upper-body actions, then the moves of the whole body, and a scripted clip
// last. UpdateAnimation has already made sure that s->data is set.
void ActorRendererModelSkinnedHumanoid::BlendLayers(Actor* actor, HumanoidAnimationState* s, SkeletonPose* pose) {
    const ActorRendererData& type = actor->type->rendererData;
    CindervaleAIState* ai = actor->GetCindervaleState();
    pose->BlendAnimation(s->walkAnimation, 0, s->walkTime, s->walkWeight);
    if (type.idle_animation && Length(type.idle_animation) > 0.0f)
        pose->BlendAnimation(type.idle_animation, 0, fmodf(actor->clock, Length(type.idle_animation)), s->idleWeight);
    // The stun clip keeps playing after the stun has ended, for as long as its weight is still
    // falling.
    bool stunned = ai && ai->stunned;
    if (type.stunned_animation && (stunned || s->stunWeight > 0.0f) && Length(type.stunned_animation) > 0.0f)
        pose->BlendAnimation(type.stunned_animation, 0,
                             fmodf(ai ? ai->stunElapsed : 0.0f, Length(type.stunned_animation)), s->stunWeight);
    static const char* const kLegs[] = {"hips_root", "leg.L", "leg.L.001", "foot.L", "leg.R", "leg.R.001", "foot.R"};
    static const char* const kGunArm[] = {"arm.R", "arm.001.R", "hand.R"};
    bool upper = s->recoilPlaying || s->reloadPlaying || s->hitPlaying || s->gunLifted || s->hackTime > 0.0f;
    // Locked legs keep the walk or idle pose while recoil, reload, hit, gun lift and hack play on
    // the upper body.
    if (upper) LockBones(pose, kLegs, 7, true);
    if (s->recoilPlaying && type.recoil_animation && Length(type.recoil_animation) > 0.0f)
        pose->BlendAnimation(type.recoil_animation, 1, s->recoilTime,
                             Bell(s->recoilTime / Length(type.recoil_animation)));
    if (s->reloadPlaying && type.reload_animation && s->reloadDuration > 0.0f) {
        float r = s->reloadTime / s->reloadDuration;
        // A stun pushes the reload out: halfway through, where Bell gives 1, a stun weight of 0.4
        // leaves 0.6. Results below 0 are cut off.
        float w = Bell(r) - s->stunWeight;
        pose->BlendAnimation(type.reload_animation, 1, Length(type.reload_animation) * r, w > 0.0f ? w : 0.0f);
    }
    if (s->hitPlaying && s->hitIndex < s->data->hitAnimations.Count())
        pose->BlendAnimation(s->data->hitAnimations[s->hitIndex], 1, s->hitTime, s->hitWeight);
    if (SkeletonAnimation* lift = s->data->raiseGunAnimation) {
        if (s->gunLifted)
            pose->BlendAnimation(lift, 1, s->gunLiftTime, s->gunLiftWeight);
        else if (s->gunLiftedBefore)
            pose->BlendAnimation(lift, 1, 0.0f, 1.0f);
    }
    if (s->hackTime > 0.0f && type.hack_animation) {
        // With the gun up, the hack clip must not pull the gun arm down. Only these three bones
        // are released afterwards, so the leg lock stays in force.
        if (s->gunLifted) LockBones(pose, kGunArm, 3, true);
        pose->BlendAnimation(type.hack_animation, 0, s->hackTime, s->hackWeight);
        if (s->gunLifted) LockBones(pose, kGunArm, 3, false);
    }
    // The locks have to go before the clips below, which move the whole body.
    if (upper) pose->UnlockAllBones();
    if (s->meleePlaying && s->meleeAnimationCurrent && Length(s->meleeAnimationCurrent) > 0.0f) {
        // The weight for this position climbs to 1.5 at mid-clip and is above 1 from about 30 to
        // 70 percent of the clip, a stretch that includes the strike window of InMeleeStrike.
        float u = Clamp(s->meleeTime / Length(s->meleeAnimationCurrent), 0.0f, 1.0f);
        pose->BlendAnimation(s->meleeAnimationCurrent, 1, s->meleeTime, 0.75f - 0.75f * cosf(2.0f * kPi * u));
    }
    if (s->data->pickupAnimation) pose->BlendAnimation(s->data->pickupAnimation, 1, s->pickupTime, s->pickupWeight);
    // The weight rises with ten times sitTime, so it is full except in the last tenth of a second
    // of standing up, where the chair clip fades out.
    if (s->data->sitChairAnimation && (s->seated || s->sitTime > 0.0f))
        pose->BlendAnimation(s->data->sitChairAnimation, 1, s->sitTime, Clamp(10.0f * s->sitTime, 0.0f, 1.0f));
    if (SkeletonAnimation* cask = s->data->exitCryocaskAnimation) {
        if (s->inCask)
            pose->BlendAnimation(cask, 1, 0.0f, 1.0f);
        else if (s->exitingCask)
            pose->BlendAnimation(cask, 1, s->caskTime, 1.0f);
    }
    if (s->falling && s->data->fallingAnimation)
        pose->BlendAnimation(s->data->fallingAnimation, 1, s->fallingTime, Clamp(10.0f * s->fallingTime, 0.0f, 1.0f));
    if (s->interactionAnimation && s->interactionWeight > 0.0f)
        pose->BlendAnimation(s->interactionAnimation, s->interactionWrapMode, InteractionPoseTime(s),
                             s->interactionWeight);
}

void ActorRendererModelSkinnedHumanoid::SwayHead(Actor* actor, HumanoidAnimationState* s, SkeletonPose* pose) {
    int head = pose->GetBoneIndex("head");
    CindervaleAIState* ai = actor->GetCindervaleState();
    float alertness = ai ? Clamp(ai->combatAlertness, 0.0f, 1.0f) : 0.0f;
    // Full alertness cancels the sway, so a fighting actor holds its head still.
    if (head < 0 || alertness >= 1.0f) return;
    Stage* stage = actor->stage ? actor->stage : Stage::Get();
    uint32_t t = stage ? stage->GetTime() : 0;
    float p = actor->randomPhase;
    // Two waves multiplied, one three times as fast as the other, look less regular than one and
    // stay within 1 radian either way. Taking the remainder first keeps the float exact over a
    // long stage and joins without a jump, because it cuts at whole periods. The random phase
    // keeps actors from swaying in step.
    float angle = -cosf(2.0f * kPi * (float)(t % 9000) / 9000.0f + 7.0f * p) *
                  cosf(2.0f * kPi * (float)(t % 3000) / 3000.0f + 5.0f * p + 13.0f);
    float look[4];
    VerticalRotation(pose, head, angle, look);
    BlendToward(pose, head, look, s->bodyWeight * (1.0f - alertness));
}

void ActorRendererModelSkinnedHumanoid::UpdateAnimation(Actor* actor) {
    HumanoidAnimationState* s = StateOf(actor);
    if (!s || !actor->type) return;
    ModelInstance& instance = actor->modelInstance;
    SkeletonPose* pose = instance.pose;
    // A frozen pose belongs to a finished death: the body keeps the last pose it was given and
    // costs no more blending.
    if (s->poseFrozen || !pose || !pose->skeleton || !s->data) return;
    // The stage editor shows a scripted animation alone, on the engine clock.
    Stage* stage = actor->stage ? actor->stage : Stage::Get();
    if (stage && stage->editor_open && actor->key_values && actor->key_values->GetString("animation", nullptr)) {
        // The key values are read again on each call, so a change made in the editor shows at
        // once. Without a usable clip the normal path below runs.
        if (s->LoadInteractionAnimationFromKeyValues(actor) && !s->interactionAnimation->frames.empty()) {
            pose->ApplyAnimation(s->interactionAnimation, s->interactionWrapMode, EditorPreviewTime(s, VQ_GetTime()));
            instance.pose_dirty = true;
            instance.SetTransform(actor->transform.node.world_matrix);
            instance.Update(true);
            return;
        }
    }
    int spine = pose->GetBoneIndex("spine.001");
    int root = pose->GetBoneIndex("root");
    // Both bones are needed to turn legs and torso apart; a skeleton without them gets no update
    // at all.
    if (spine < 0 || root < 0) return;
    SkeletonAnimation* death = actor->lifeState == 2 ? ChosenDeathAnimation(actor) : nullptr;
    if (death)
        BlendDeath(actor, s, pose, death, spine);
    else
        BlendLayers(actor, s, pose);
    // The legs follow the movement, the upper body the aim.
    VerticalRotation(pose, root, -s->legsOffset, pose->bone_poses[(size_t)root].rotation);
    // The spine hangs on the root and inherits its turn, so its own turn is the aim measured from
    // the legs' heading: with world angle 0, legs at 0.5 and aim at 0.8, only 0.3 is left. The
    // turns come after the blending because the clips would overwrite them.
    float aim[4];
    VerticalRotation(pose, spine, -(actor->targetAngle - (actor->transform.node.GetWorldAngle() + s->legsOffset)), aim);
    BlendToward(pose, spine, aim, s->bodyWeight);
    SwayHead(actor, s, pose);
    // The bones were written directly above, so the pose and the model instance both have to be
    // marked as changed before the update.
    pose->changed = true;
    instance.pose_dirty = true;
    instance.SetTransform(actor->transform.node.world_matrix);
    instance.Update(true);
    // A hero on the stage screen aims every frame (the automatic players aim for themselves).
    int mode = g_cindervale_game ? g_cindervale_game->GetGameMode() : 0;
    if (HeroAims(IsHero(actor), mode, ScreenManager::PeekScreenName(0)))
        HumanoidHeroControl::Get()->UpdateAim(actor, s->lastDt);
}

void ActorRendererModelSkinnedHumanoid::Draw(Actor* actor, int pass) {
    CindervaleActorRendererModelSkinned::Draw(actor, pass);
    // Only the first pass draws the ring, and only for a living actor. The test is written as not
    // above 0 so that a NaN also counts as dead.
    if (pass != 0 || !actor || actor->lifeState == 2 || !(actor->hitPoints > 0.0f)) return;
    CindervaleAIState* ai = actor->GetCindervaleState();
    CindervaleActorAttributesData* attributes = CindervaleActorAttributesData::Of(actor);
    vq_graphics_api_t* g = G();
    if (!ai || !attributes || !g || !(ai->selfDestructTimeLeft > 0.0f) ||
        !(attributes->self_destruct_time_in_seconds > 0.0f))
        return;
    // The HUD's ring takes no fraction: the countdown shows as a whole ring while it runs.
    const float red[4] = {1, 0, 0, 1};
    float at[3];
    actor->GetWorldPosition(at);
    // State 4 is off just for the ring; what is drawn afterwards finds it on.
    g->SetRenderStateBool(4, 0);
    GameHUD::DrawRingAt(red, 0, at[0], at[1], at[2], attributes->explosion_range);
    g->SetRenderStateBool(4, 1);
}

void ActorRendererModelSkinnedHumanoid::DrawShadow(Actor* actor) {
    HumanoidAnimationState* s = StateOf(actor);
    // No shadow is drawn in the cask or until the exit clip has ended. An actor without this state
    // goes on to the base and is drawn as usual.
    if (s && (s->inCask || s->exitingCask)) return;
    CindervaleActorRendererModelSkinned::DrawShadow(actor);
}

bool ActorRendererModelSkinnedHumanoid::IsRemovedAfterDeath(Actor* actor) {
    CindervaleActorAttributesData* attributes = CindervaleActorAttributesData::Of(actor);
    // A death animation leaves a body lying in its last pose, so the actor stays. Without one, or
    // without attributes, it is removed.
    return !attributes || attributes->death_animation == 0;
}
