#pragma once
// Humanoids (heroes, humanoid enemies and civilians): the per-type animations of the humanoid
// renderer, the per-actor timers and weights the AI starts and stops, and the renderer that
// advances them and blends the pose from walking, idling, recoil, reload, hits, melee and the rest.
#include "actors/ActorRendererModels.h"
#include "actors/ActorType.h"
#include "actors/CindervaleAIState.h"
#include "core/nArray.h"

class SkeletonAnimation;
class SkeletonPose;
class Actor;

class HumanoidRendererData : public ActorCustomData {
public:
    HumanoidRendererData();
    // Shares the animations; only the type's own block destroys them.
    ActorCustomData* Clone() const override;
    ~HumanoidRendererData() override;

    nArray<SkeletonAnimation*> hitAnimations;
    SkeletonAnimation* meleeAnimation;
    SkeletonAnimation* meleeFistAnimation;
    SkeletonAnimation* meleeGunAnimation;
    SkeletonAnimation* raiseGunAnimation;
    SkeletonAnimation* pickupAnimation;
    SkeletonAnimation* sitChairAnimation;
    SkeletonAnimation* exitCryocaskAnimation;
    SkeletonAnimation* fallingAnimation;
    // "death_animation_%d" of the same node, in file order: the gib settings choose one of them by
    // index when the actor dies, and the actor's attributes keep that index plus one.
    nArray<SkeletonAnimation*> deathAnimations;
    bool ownsAnimations = true;
};

// What the humanoid renderer asks of the hero's controller, which is built above the actors: the
// controller installs its own. The stand-in says no hero charges its melee and reports once that
// the per-frame aiming waits for the controller.
class HumanoidHeroControl {
public:
    virtual ~HumanoidHeroControl() {}
    // The hero's melee charge has started and is above 0.01.
    virtual bool IsChargingMelee(Actor* hero);
    // The per-frame aiming of a hero on the stage screen: its aim line, aiming and facing.
    virtual void UpdateAim(Actor* hero, float dt);
    // The installed control; never null.
    static HumanoidHeroControl* Get();
    // Null puts the stand-in back.
    static void Install(HumanoidHeroControl* control);
};

class HumanoidAnimationState : public CindervaleAnimationState {
public:
    HumanoidAnimationState();
    ~HumanoidAnimationState() override {}

    void Init(Actor* actor, float turnFactor);
    void SetWalkAnimationSpeed(float value) { walkSpeedFactor = value; }
    void SetMovement(bool moving, float x, float y, float dt);
    void PlayHitAnimation();
    bool IsHitAnimationPlaying() const { return hitPlaying; }
    void PlayMeleeAnimation();
    bool IsMeleeAnimationPlaying() const { return meleePlaying; }
    void PlayHackAnimation();
    void StopHackAnimation() { hackPlaying = false; }
    bool IsHackAnimationPlaying() const { return hackPlaying; }
    void PlayRecoilAnimation(float shotInterval);
    void PlayReloadAnimation(float duration);
    void RaiseGun();
    void LowerGun() { gunLiftRequested = false; }
    bool IsGunRaised() const { return gunLifted; }
    void PlayPickupAnimation();
    bool IsPickupAnimationPlaying() const { return pickupPlaying; }
    bool IsPickupInterrupted() const { return pickupPlaying && pickupInterrupted; }
    void SitOnChair();
    void StandUpFromChair();
    bool IsSitting() const;
    // A scripted loop is over once its interaction target is gone or its duration has passed.
    bool IsInteractionOver() const {
        return (interactionTargetGiven && !interactionTarget.Get()) ||
               (interactionDuration > 0.0f && interactionTime > interactionDuration);
    }
    void PlayExitCryocaskAnimation();
    void EnterCryocask();
    void SkipExitCryocaskAnimation();
    void PlayFallingAnimation();
    bool IsIdle() const;
    bool CanFireWeapon() const;
    // Reads the scripted animation from the actor's key/values; whether one was found.
    bool LoadInteractionAnimationFromKeyValues(Actor* actor);
    // The same from another key/value set (a patrol route point's); null reads nothing.
    bool LoadInteractionAnimation(Actor* actor, const KeyValueStore* values);

    // The bound actor, or null when it is gone.
    Actor* GetActor() const;

    ActorHandle actor;
    HumanoidRendererData* data;
    bool killedAtStart, poseFrozen;
    bool bloodPoolDone;     // the death reached the point where the pool may spill
    bool bloodPoolSpilled;  // and it did (in view, not placed dead)
    float facing, previousFacing, walkOffset, legsOffset, turnFactor, walkSpeedFactor, bodyWeight;
    bool moving;
    SkeletonAnimation* walkAnimation;
    float walkTime, walkWeight, idleWeight;
    bool loopActive, interactionPlaying;
    SkeletonAnimation* interactionAnimation;
    float interactionTime, interactionWeight, interactionSpeed;
    int interactionWrapMode;  // 0 loops, 1 plays once
    float interactionDelay, interactionFixedFrame;
    bool interactionReverse, interactionFromWeight;
    float interactionDuration;
    StageObjectHandle interactionTarget;
    bool interactionTargetGiven;
    bool hitPlaying;
    int hitIndex;
    float hitTime, hitRemaining, hitWeight;
    bool meleePlaying;
    SkeletonAnimation* meleeAnimationCurrent;
    float meleeTime;
    bool hackPlaying;
    float hackTime, hackWeight;
    bool recoilPlaying;
    float recoilTime, recoilShotInterval;
    bool reloadPlaying;
    float reloadTime, reloadDuration;
    bool gunLiftRequested, gunLifted, gunLiftedBefore;
    float gunLiftTime, gunLiftWeight;
    bool pickupPlaying, pickupInterrupted;
    float pickupTime, pickupWeight;
    bool seated;
    float sitTime;
    bool exitingCask, inCask;
    float caskTime;
    bool falling;
    float fallingTime;
    float stunWeight;
    float lastDt;

    // A gun melee swing that holds the feet and the trigger: a hero charging, or the strike.
    bool InMeleeStrike() const;

private:
    const ActorRendererData* TypeData() const;
};

class ActorRendererModelSkinnedHumanoid : public CindervaleActorRendererModelSkinned {
public:
    explicit ActorRendererModelSkinnedHumanoid(const char* name) : CindervaleActorRendererModelSkinned(name) {}
    void PreloadAssets() override;
    void LoadActorTypeData(ActorRendererData* data, DMDatabase* database) override;
    void ReleaseActorTypeData(ActorRendererData* data) override;
    void Update(Actor* actor, float dt) override;
    void DrawShadow(Actor* actor) override;
    void Draw(Actor* actor, int pass) override;
    void UpdateAnimation(Actor* actor) override;
    bool IsRemovedAfterDeath(Actor* actor) override;

    // The actor's humanoid state, or null.
    static HumanoidAnimationState* StateOf(Actor* actor);
    // The walk animation's direction relative to the movement (0, pi, -pi/2 or +pi/2) for a
    // movement at `relative` radians from the aim; `hysteresis` widens the current choice.
    static bool ChooseWalkOffset(float relative, float hysteresis, float* offset);
    // The time at which the stage editor shows an interaction animation (seconds).
    static float EditorPreviewTime(const HumanoidAnimationState* state, uint32_t clockMs);
    // The time the interaction layer shows from the state's timer.
    static float InteractionPoseTime(const HumanoidAnimationState* state);
    // Whether a hero aims this frame: not in automatic testing (game mode 2), only under the
    // stage screen ("Stage" on top).
    static bool HeroAims(bool hero, int gameMode, const char* topScreen);
    // The chosen death animation of a dying actor, or null.
    static SkeletonAnimation* ChosenDeathAnimation(Actor* actor);

private:
    void UpdateInteraction(HumanoidAnimationState* state, float dt);
    void BlendLayers(Actor* actor, HumanoidAnimationState* state, SkeletonPose* pose);
    void BlendDeath(Actor* actor, HumanoidAnimationState* state, SkeletonPose* pose, SkeletonAnimation* death,
                    int spine);
    void SwayHead(Actor* actor, HumanoidAnimationState* state, SkeletonPose* pose);
};
