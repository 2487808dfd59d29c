#pragma once
// The state base of every game AI: the action stack, the fire controller, the enhancement
// effects, the stat points and the combat fields the shared combat AI, the AI helpers and the
// enhancement system read and write. Initial values are the constructor's.
#include <cstdint>

#include "actors/ActorAI.h"
#include "actors/EnhancementEffects.h"
#include "actors/WeaponFireController.h"
#include "core/nArray.h"
#include "core/nString.h"
#include "stage/StageObject.h"
#include "stage/WorldServices.h"

struct vq_bitmap_t;
class CindervalePlayer;

class Actor;

// The upgrade levels of the weapon an actor carries, by kind: damage, reload time, critical
// chance, rate of fire, clip size; each 0..5. Copies take the five counters only.
struct StatPoints {
    enum Kind { DAMAGE = 0, RELOAD_TIME = 1, CRIT_CHANCE = 2, RATE_OF_FIRE = 3, CLIP_SIZE = 4, KIND_COUNT = 5 };
    static const int32_t kMaximum = 5;

    int32_t points[5] = {0, 0, 0, 0, 0};

    void Clear();
    void Assign(const StatPoints& other);
    StatPoints Copy() const { return *this; }
    // Zero, then min(count, 25) points handed out one by one with rand() % 5 (full kinds drawn again).
    void Randomize(int32_t count);
    int32_t Sum() const;

    // One more point of the kind, applied to the actor's weapon; false for a bad kind or a full one.
    bool AddPoint(Actor* actor, int32_t kind);
    // Writes the weapon values the counters give into the weapon of a living, placed fighter.
    void ApplyToActor(Actor* actor);
    // A dropped weapon's points, matched to the heroes' progress and the containers opened.
    void MatchPlayersProgress(Actor* weaponActor, Actor* hero, int32_t bonus, int32_t containerPenalty);
};

// The per-actor animation timers a renderer advances and the AI starts and stops (humanoids).
class CindervaleAnimationState {
public:
    virtual ~CindervaleAnimationState() {}
};

// What the game's attribute computation reads of an actor besides its type: the factors the
// enhancement effects give (the enhancement manager fills them; 1, or 0 for "none", until then)
// and the ability power it writes for a player.
struct ActorAttributeFactors {
    float slowTime = 0.0f;  // seconds of slow-down left; counted down by the combat AI
    float speedFactor1 = 1.0f;
    float speedFactor2 = 1.0f;
    float accelerationFactor = 1.0f;
    float healthFactor = 1.0f;
    float fixedMaximumHealth = 0.0f;  // 0: none
    uint8_t doublesMaximumHealth = 0;
    float accuracyFactor = 1.0f;
    float meleeFactor = 1.0f;
    float abilityPower = 1.0f;  // written for a player with an equipped ability
};

class CindervaleAIState : public ActorAIState {
public:
    CindervaleAIState();
    ~CindervaleAIState() override;

    // Action stack (top = last); it never shrinks.
    nArray<AIAction*> actionStack;
    WeaponFireController fireController;
    ParticleEffect* burnEffect;  // "effects/burning_damage.xml"
    EnhancementEffects enhancements;
    StatPoints statPoints;
    // Reload time factor while the clip still holds a shot (written by the hero's rules).
    float partialReloadMultiplier = 1.0f;

    // Combat state.
    float damageNumberDelay;
    float pendingDamageNumber;
    uint8_t pendingDamageCritical;
    float awareness;
    float separationTimer;
    float separation[2];
    float fireAvoidanceTimer;
    float fireAvoidance[2];
    uint8_t empoweredShot;
    float stunElapsed;
    float stunDuration;
    uint8_t stunned;
    int32_t alertTargetSerial;
    uint8_t alertPending;
    uint8_t disorientable;
    float burnTime;
    float burnDamagePerSecond;
    float burnEffectTimer;
    ActorHandle burner;
    float selfDestructDelay;
    uint8_t selfDestructPending;
    float selfDestructTimeLeft;  // seconds of a running self-destruct countdown; 0 when none runs
    float combatAlertness;       // 0..1: rises while the actor has a target or fired within the last second
    float damagedEffectTimer;    // seconds since a damaged obstacle last smoked
    uint8_t requiresValidTarget;
    int32_t shotCounter;
    int32_t pathfindingSizeClass;
    ActorHandle spawner;
    nString displayName;
    float invulnerableTime;
    uint8_t fadingOut;
    float pendingStabDamage;
    float stabDelay;
    ActorHandle stabber;
    uint8_t showOwnHealthBar;
    uint8_t triggered;
    float lastWalkCheckTime;
    float hitCooldown;
    float timeSinceHealthDamage;
    float bossPlayerScale;
    float attackTimer;
    float fireCountdown;
    uint8_t firing;
    uint8_t spotted;
    float spotTimer;
    uint8_t targetable;
    uint8_t ignoresSneakAttacks;
    uint8_t dropsItemOnDeath;
    float baseColorValue;
    float randomValue;
    float noticeTimer[2];
    uint8_t isCivilian;
    uint8_t untargetable;
    float nameTagColor[4];
    vq_bitmap_t* nameTagBitmap;
    CindervalePlayer* player;
    ActorHandleList linkedActors;
    nArray<StageObjectHandle> linkedSoundSources;

    // Aim record (AI helpers).
    float aimHitPoint[3];
    float aimOrigin[3];
    float aimEndPoint[3];
    uint8_t aimObstructed;
    ActorHandle aimHitActor;
    // Conversion (AI helpers).
    uint8_t converted;
    float conversionElapsed;
    float conversionLifetime;
    uint8_t immuneToFire;
    // Laser barriers let such an actor pass (the players' companion drone).
    uint8_t laserBarrierImmune = 0;

    // Enhancement values read by the fire controller.
    float projectileRangeBonus;
    float projectileMassFactor;
    float pierceActorsBonus;
    float leadPiercingBonus;
    float overchargedClip;
    float damageBonusByType[14];
    float lowHealthDamageThreshold;
    int32_t splitCount;
    ActorHandle aimTarget;
    float grenadeDamageMultiplier = 0.0f;
    float grenadeRangeMultiplier = 0.0f;
    // Multiplies the fuse of the grenades the actor throws; 1 until the enhancements say more, so
    // a grenade thrown before the first attribute update does not burst in the hand.
    float grenadeFuseMultiplier = 1.0f;
    // Special abilities: the super-bullet flag (until the next reload of a clip that is not full),
    // the dash's time and mark, the dash-kill flag (a collision kills the other actor unless it is
    // INDESTRUCTIBLE) and the mark that keeps stun pulses off (kamikazes set it).
    uint8_t superBullets = 0;
    float dashTime = 0.0f;
    uint8_t dashing = 0;
    uint8_t dashKill = 0;
    uint8_t immuneToPulses = 0;
    // Owned; made by the AI that animates the actor (humanoids), freed with the state.
    CindervaleAnimationState* animationState = nullptr;
    // The actor a projectile last pierced or bounced off (its projectile behaviour sets it): the
    // projectile neither touches nor damages that actor again while the handle names it.
    ActorHandle lastPiercedActor;
    ActorAttributeFactors attributeFactors;
    // Read by the skinned renderers: the attack under way, the delay before an exploding death
    // (seconds), and the burning laser with its vector from the actor to the laser's end.
    uint8_t attacking = 0;
    float deathDelay = 0.0f;
    uint8_t burningLaser = 0;
    float laserVector[3] = {0.0f, 0.0f, 0.0f};

    // Soldier-like behaviours (humanoids and the ones derived from them).
    float homePosition[2] = {0.0f, 0.0f};  // the post or patrol home
    float homeAngle = 0.0f;
    float moveSpeedMultiplier = 1.0f;  // applied to the speed when the attributes are recomputed
    uint8_t laserConeActive = 0;       // the aim line shows before a sniper's shot
    float laserConeTimer = 0.0f;
    float aimConeHalfWidth = 0.0f;
    float aimingTimer = 0.0f;
    uint8_t aimLineActive = 0;  // the aim line (aimOrigin .. aimEndPoint) is shown
    uint8_t active = 1;         // cleared by "disable": the behaviour does nothing
    uint8_t regenerating = 0;
    uint8_t meleeStrikeInProgress = 0;
    uint8_t carriesShield = 0;
    float shieldHitPoints = 0.0f;
    // Multiplies the turn speed when the rules recompute the attributes (a shield bearer turns slowly).
    float turnSpeedFactor = 1.0f;

    // Status immunities (auras and slowing, confusion, fire is immuneToFire above, stuns); mines and
    // turrets set them.
    uint8_t immuneToAuras = 0;
    uint8_t immuneToConfusion = 0;
    uint8_t immuneToStuns = 0;
    // Toggled by "hack": a mine goes off, a turret is switched off.
    uint8_t hacked = 0;
    // A damaged obstacle keeps updating while nobody sees it.
    uint8_t stayAwake = 0;
    // Fractions added to the range and damage of the shock arcs of this actor's projectiles.
    float teslaRangeBonus = 0.0f;
    float teslaDamageBonus = 0.0f;
    // Enhancement hiding: the clock (seconds, raised every step, reset when the darkness changes)
    // and the last answers; the humanoid flag (humanoid and hero AI types set it) for gib profits.
    float enhancementClock = 0.0f;
    uint8_t lastHidden = 0;
    uint8_t lastInDarkness = 0;
    uint8_t humanoid = 0;
};

// The state of bullet and missile actors; filled by the weapons.
class CVBulletState : public CindervaleAIState {
public:
    CVBulletState() { kind = KIND_BULLET; }
    // Split counts are clamped to 0..this.
    static constexpr int32_t kMaxSplitCount = 16;

    float glowSize = 0.0f;
    float glowLevel = 0.0f;
    float trailColor[4] = {1.0f, 1.0f, 1.0f, 1.0f};
    float drawColor[4] = {1.0f, 1.0f, 1.0f, 1.0f};
    uint8_t explosive = 0;
    uint8_t pierceWalls = 0;
    uint8_t pierceActors = 0;
    uint8_t pierceEnemies = 0;
    float chargeFraction = 0.0f;
    int32_t bulletSplitCount = 0;  // bullets this one splits into (0: none)
    uint8_t homing = 0;            // set by the projectile's own AI
    uint8_t avoidsFriends = 1;
    float reactionTime = 0.0f;  // seconds alive before homing starts
    uint8_t laser = 0;
    int32_t damageType = 1;  // the firing weapon's damage type (PROJECTILE until set)
    // Read by the damage pipeline: the projectile's damage multiplier and whether its damage
    // falls off with the distance flown.
    float damageMultiplier = 1.0f;
    uint8_t noFallOff = 0;
    // Drawing: the trail is queued this many times (each copy adds light); a bullet that latches
    // onto a target stops and its trail and head fade as the stop fade rises from 0.
    int32_t trailRepeat = 1;
    uint8_t stopped = 0;
    float stopFade = 0.0f;
    float plasmaDiameter = 15.0f;  // the plasma ball's, growing to 200 while it charges
    // The grenade's fuse: its length in milliseconds (1400 until "set_fuse") and the milliseconds
    // burnt so far.
    int32_t fuseTime = 1400;
    float fuseElapsed = 0.0f;

    // World position of the last trail effect (starts at the origin).
    float lastTrailPoint[3] = {0.0f, 0.0f, 0.0f};
    uint8_t launched = 0;  // a plasma ball has made its launch adjustment
    // An explosive bolt: whether it is stuck in something, and the actor it is stuck in.
    uint8_t attached = 0;
    ActorHandle attachedTo;
    // Bounces off static actors left (the spawner gives lasers one) and pass-throughs made by the
    // lead and laser piercing rules. The actor last pierced or bounced off is lastPiercedActor.
    int32_t bouncesLeft = 0;
    int32_t pierceCount = 0;
    // Timers of the projectile behaviours: seconds alive, until the next trail puff, until the
    // next target search (a seeker's sight timer), the roll of a wobbling missile; the wobble
    // factor the launcher sets (0: straight).
    float flightTime = 0.0f;
    float trailTimer = 0.0f;
    float retargetTimer = 0.0f;
    float rollTimer = 0.0f;
    int32_t wobbleFactor = 0;
    // Arcs from this bullet to nearby enemies ("max_tesla_attack_targets").
    ShockArcController shockArcs;
};
