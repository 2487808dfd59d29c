#pragma once
// The AI of a hero that a person steers ("Player"): one stateless prototype; each hero keeps its
// PlayerState and its CindervalePlayer record. Every stage sub-step Update fills the actor's
// control record from the hero's devices (move vector, fire, reload and use bits) as enemy AI fill
// theirs, and runs the hero's own rules around it: control locks, pick-ups, use and hacking, level
// exits, triggers and the charged melee. Aiming, facing and the aim line run once per drawn frame,
// called by the humanoid renderer. Main thread only.
#include <cstdint>
#include <string>
#include <vector>

#include "actors/CindervaleAIState.h"
#include "actors/CindervaleActorAI.h"
#include "actors/HumanoidRenderer.h"

class Actor;
class StageMarker;
class Weapon;
class ParticleEffect;
struct vq_sound_t;

// What the controller reads of a hero's devices (the control settings' key bindings and pad
// mapping by default). Device kinds: 0 keys and mouse, 1 gamepad, 2 touch, 4 none. Actions: 0
// fire, 1 ability, 2 reload, 3 use, 4 melee.
class PlayerInput {
public:
    virtual ~PlayerInput() {}
    virtual int GetDevice(int player) = 0;
    virtual bool IsActionDown(int player, int action) = 0;
    // In screen directions (x right, y down).
    virtual void GetMoveVector(int player, float* x, float* y) = 0;
    // True while a stick aims past its dead zone.
    virtual bool GetAimVector(int player, float* x, float* y) = 0;
    // True while a mouse (moved more than 5 pixels) or a free touch aims; screen pixels.
    virtual bool GetPointer(int player, float* x, float* y) = 0;
    // The profile's "auto_aiming" (on when missing).
    virtual bool IsAutoAimingOn() = 0;
    virtual bool IsTouchAttackDown(int player) = 0;

    // The installed input; never null (the control settings without one).
    static PlayerInput* Get();
    static void Install(PlayerInput* input);
};

// The per-hero state of the controller; the automatic test player's state derives from it.
class PlayerState : public CindervaleAIState {
public:
    PlayerState();
    ~PlayerState() override;
    HumanoidAnimationState* Animation() const { return static_cast<HumanoidAnimationState*>(animationState); }

    bool useArmed = true;
    int32_t hackLoopChannel = 0;  // the hacking loop sound's channel while it plays
    bool abilityHeld = false;
    float aimOffset[2] = {0.0f, 0.0f};
    float aimStep = 0.0f;
    float aimDistance = 0.0f;
    bool reloadHeld = false;
    float meleeTimer = 0.0f;
    bool meleeStrikeDone = false;
    bool meleeEffectDone = false;
    bool meleeChargeStarted = false;
    bool meleeSoundDone = true;
    float meleeCharge = 0.0f;
    float meleeChargeLevel = 0.0f;
    bool meleeHeld = false;
    bool meleeActive = false;
    int meleeEffectCopies = 0;  // copies spawned by the last charged swing
    float savedAimHeight = 0.0f;
    bool fireTraced = false;  // the fire button as the trace last logged it
    float aimHeight = 0.0f;
    bool aimCone = false;
    // The HUD shows the ability's aiming reticle at the aim point (a thrown ability held long
    // enough, or a touch aiming an ability).
    bool aimIndicator = false;
    int abilitySlot = 0;
    float gunLiftAngle = 0.0f;
    float gunLiftPosition[2] = {0.0f, 0.0f};
    float muzzleDistance = 0.0f;
    float muzzleAngleOffset = 0.0f;
    float muzzleHeight = 0.0f;
    float controlLockTimer = 0.0f;
    int lastDevice = 4;
    bool lastHidden = false;
    float desiredFacing = 0.0f;
    float abilityHoldTime = 0.0f;
    bool aimReady = false;
    ActorHandle autoAimTarget;
    float autoAimBlend = 0.0f;
    bool attackButtonDown = false;
    bool fireToggled = false;
    float lastAimDirection[2] = {1.0f, 0.0f};
    bool pointerAimActive = false;
    bool stickAimActive = false;
    float timeScale = 1.0f;
    float turnSpeedMultiplier = 1.0f;
    float lastMeleeTime = 0.0f;
    ActorHandle useTarget;
    float move[2] = {0.0f, 0.0f};  // this sub-step's move input (screen directions)
    std::vector<StageMarker*> triggerMarkers;
};

// The scripted loop of the hero's "animation" key/value (pushed at game start): the hero has no
// control until it ends, after its "animation_duration", when its interaction target is gone, or
// at once when no animation could be read.
class PlayerAnimationLoopAction : public AIAction {
public:
    void Update(Actor* actor, ActorControls* controls, AIActionResult* result, float dt) override;
    void Begin(Actor* actor) override;
    void End(Actor* actor) override;
    const char* GetName() const override { return "AnimationLoop"; }
};

class ActorAIPlayerControlled : public CindervaleActorAI {
public:
    ActorAIPlayerControlled();
    PlayerAnimationLoopAction animation_loop_action;

    // The prototype's sounds (a reference each while loaded) and particle effects.
    enum Sound {
        SOUND_MELEE,
        SOUND_MELEE_CHARGED,
        SOUND_STAB,
        SOUND_CLOAK,
        SOUND_HACKING_LOOP,
        SOUND_HACKING_COMPLETE,
        SOUND_STAT_BUY,
        SOUND_STAT_BUY_FAILED,
        SOUND_COUNT
    };
    enum Effect { EFFECT_MELEE, EFFECT_SPIN_MELEE, EFFECT_WALL_DAMAGE, EFFECT_COUNT };
    static const char* const kSoundNames[SOUND_COUNT];
    static const char* const kEffectNames[EFFECT_COUNT];
    vq_sound_t* sounds[SOUND_COUNT] = {};
    ParticleEffect* effects[EFFECT_COUNT] = {};
    void PreloadAssets() override;
    void ReleaseAssets() override;

    void CreateState(Actor* actor) override;
    void DestroyState(Actor* actor) override;
    void OnStageLoaded(Actor* actor) override { CindervaleActorAI::OnStageLoaded(actor); }
    void OnGameStart(Actor* actor) override;
    void Update(Actor* actor, ActorControls* controls, float dt) override;
    void UpdateMovement(Actor* actor, ActorControls* controls, float dt) override;
    void OnBumpedBy(Actor* actor, Actor* mover, void* contact) override;
    void OnDeath(Actor* actor) override;
    void OnCommand(Actor* actor, const char* name, const char* value) override;
    bool FireWeapon(Actor* actor, Weapon* weapon) override;
    // A missile's or grenade's blast grows with the hero's explosives bonus (stat levels and role).
    static void RaiseExplosiveShot(Actor* actor, const Weapon* weapon, Actor* projectile);
    float TakeDamage(Actor* actor, Actor* attacker, int damageType, float amount) override;

    static void UpdateAimLine(Actor* actor);
    static void UpdateAiming(Actor* actor, float dt);
    static void UpdateFacing(Actor* actor, float dt);
    static Actor* FindAutoAimTarget(Actor* actor, bool requireVisible, float range, float coneAngle, float direction);
    static void KeepPlayersOnScreen(Actor* actor, float* moveX, float* moveY);
    static bool AnyPlayerInput();
    static bool IsMuzzleBlocked(Actor* actor);
    static void StartHacking(Actor* actor);
    static void StopHacking(Actor* actor, bool playCompleteSound);
    static bool IsUseTargetOfAnyPlayer(Actor* actor);
    static void MeleeAttack(Actor* actor, bool spin);
    // The swing goes all around: the hero's perk "melee_360" or the game setting "USE_360_MELEE".
    static bool MeleeSpins(Actor* actor);
    static void CheckTriggers(Actor* actor);

    // The state of a hero driven by this controller, or null.
    static PlayerState* StateOf(Actor* actor);
    // Registers the prototype under "Player" (once) and installs the renderer's hero control.
    static void RegisterPrototype();

    // What starts the equipped special ability when its button goes down in place of the player
    // record's AbilityController (tests); returns the slot id, 0 when nothing started. Null: the
    // controller's press and release.
    typedef int (*AbilityActivator)(Actor* actor, const char* abilityId);
    static void SetAbilityActivator(AbilityActivator activator);
    // With the feature "TRACE_PLAYER": logs the death of a foe (an actor of any side but the heroes),
    // and which hero killed it when its behaviour remembers that; other actors' deaths as objects'.
    static void TraceKill(Actor* victim);
    // With "TRACE_PLAYER": "BORN <type>" for every actor created and "DIED <type>" for every actor
    // killed, with the stage's time and step, so that a run's actors can be followed from outside.
    static void TraceLife(Actor* actor, const char* event);

    // Pure rules, here for the tests.
    // The engine's wrap of an angle difference: 16-bit turns, then into -pi..pi.
    static float WrapAngle(float difference);
    // The move factor of an idle hero still turning: (2 - k) k with k = 1 - |wrap(desired - heading)| / pi.
    static float IdleMoveFactor(float desiredFacing, float heading);
    // The heading that points the barrel (not the body's centre) at the aim point; false when the
    // aim point lies on the hero or inside the barrel's offset (the heading is then kept).
    static bool BarrelCorrectedFacing(const float hero[2], const float aim[2], const float muzzle[2], float heading,
                                      float* out);
    // aim := v target + (1 - v) aim, normalised; a blend that cancels to (nearly) nothing keeps aim.
    static void BlendAim(float aim[2], const float target[2], float v);
    // The extra effect copies of a charged swing.
    static int MeleeEffectCopies(float charge);
    // The gamepad's nudge of a shot towards a visible foe beside the aim line: +-0.02, 0.04 or 0.06
    // radians, the smallest that finds a foe on one side only; 0 otherwise.
    static float AimAssistCorrection(Actor* actor, Weapon* weapon);

private:
    // Sub-step parts (PlayerInteractions.cpp). Pick-ups, the use target and the level exits: true
    // when an exit ended the sub-step.
    static bool UpdatePickupsAndExits(Actor* actor, PlayerState* s, bool use);
    // The use action; true when it reached a target.
    static bool UpdateUse(Actor* actor, PlayerState* s, ActorControls* controls, bool use, float dt);
    static void UpdateMelee(Actor* actor, PlayerState* s, bool melee, float dt);
    static void UpdateAbilityButton(Actor* actor, PlayerState* s, bool ability);
    // Per-frame aiming by a pointer (mouse, free touch) and by a stick or pad; then the aim point is
    // pulled back onto the screen.
    static void AimWithPointer(Actor* actor, PlayerState* s, const float pointer[2], int device);
    static void AimWithStick(PlayerState* s, const float aim[2], float dt);
    static void KeepAimPointOnScreen(Actor* actor, PlayerState* s);
};

// Angles and distances that become integers: through 64 bits, NaN to 0, clamped to int32.
int32_t PlayerToInt(double value);
