#pragma once
// Area effects around an owner actor, embedded in its AI state and driven by their user:
// auras (a radius that grows towards a maximum and four times a second acts on the actors inside
// it) and pulses (a charging ring that hits everything inside once when it reaches its maximum).
// Both draw their radius as rings on the ground. Main thread only.
#include <cstdint>
#include <vector>

#include "actors/ActorAI.h"
#include "ui/fx/ArcRenderer.h"

class Actor;

// Which actors an area effect acts on:
// 0 FRIEND_OR_FOE actors friendly to the owner, the owner excluded;
// 1 actors not in the owner's friend group and not friendly to it;
// 2 every FRIEND_OR_FOE actor, the owner included;
// 3 every actor.
// Kinds 0-2 keep only FRIEND_OR_FOE, destructible actors in use with hit points left; kind 3 only
// drops INDESTRUCTIBLE ones. Any other kind acts on nobody.
enum AOEQueryKind : int32_t {
    AOE_QUERY_FRIENDS = 0,
    AOE_QUERY_ENEMIES = 1,
    AOE_QUERY_FRIEND_OR_FOE = 2,
    AOE_QUERY_ALL = 3,
};

// One ring layer as it reaches the ring drawer: a band from inner to outer radius (or a filled
// disc of the outer radius), a packed 0xAARRGGBB colour, the bitmap's name (null: the drawer's
// default), the start angle, and for dashed bands the dash count and the gap between dashes.
struct AOERingLayer {
    float inner;
    float outer;
    uint32_t colour;
    const char* bitmap;
    float start;
    uint8_t filled;
    int32_t dashes;  // 0: a full band
    float gap;       // radians
};
// Tests watch the layers drawn (null: none watched). The layers still reach the drawer.
typedef void (*AOERingObserver)(const AOERingLayer& layer, float x, float y, float z);
void AOE_SetRingObserver(AOERingObserver observer);

// The actors the kind keeps within the radius of the owner, as handles in the stage query's order
// (the list is emptied first). 0 without an owner, a stage or a positive finite radius.
int AOE_QueryTargets(Actor* owner, int32_t queryKind, float radius, std::vector<ActorHandle>* out);

class AOESystem {
public:
    AOESystem();
    virtual ~AOESystem() {}

    // Update with the system's own query kind, then UpdateEffects.
    virtual void UpdateAura(Actor* owner, float dt, float maximumRadius);
    // Once per kept target at each application, before ApplyToTarget.
    virtual void OnOwnerTick(Actor* target, Actor* owner, float elapsed) {}
    virtual void ApplyToTarget(Actor* target, Actor* owner, float elapsed) {}
    virtual void UpdateEffects(float dt) {}
    virtual void Draw(Actor* owner);
    virtual void Reset() { radius = 0.0f; }

    // Grows the radius by 150 per second up to the maximum (a lowered maximum cuts it at once) and
    // every 0.25 s applies the effect to the actors of the kind within the radius.
    void Update(Actor* owner, int32_t kind, float dt, float maximumRadius);

    static constexpr float kGrowthSpeed = 150.0f;
    static constexpr float kTickInterval = 0.25f;
    // Radii and maxima are held below this: a ring wider than the stage means nothing more.
    static constexpr float kMaximumRadius = 100000.0f;

    float tickTimer;
    float radius;
    ArcRenderer ringDrawer;
    ActorHandleList targets;
    int32_t queryKind;

protected:
    // Blend ADDITIVE, then each layer around the owner at height -10.
    void DrawLayers(Actor* owner, const AOERingLayer* layers, int count);
    // Every listed target still in use with hit points gets the effect (every interval seconds).
    void SpawnTargetEffects(float* effectTimer, float dt, float interval, const char* effect, bool slowTargetsOnly);
};

// Drains its targets' health (MISC damage) to heal the owner; a player owner gets a tenth.
class VampiricAttack : public AOESystem {
public:
    VampiricAttack() { queryKind = AOE_QUERY_ENEMIES; }
    void OnOwnerTick(Actor* target, Actor* owner, float elapsed) override;
    void ApplyToTarget(Actor* target, Actor* owner, float elapsed) override;
    void UpdateEffects(float dt) override;
    void Draw(Actor* owner) override;
    float effectTimer = 0.0f;
    float drainRate = 0.0f;  // hit points per second per target
};

// Heals friendly actors that are not players, never above their maximum.
class AllyHealer : public AOESystem {
public:
    AllyHealer() { queryKind = AOE_QUERY_FRIENDS; }
    void ApplyToTarget(Actor* target, Actor* owner, float elapsed) override;
    void UpdateEffects(float dt) override;
    void Draw(Actor* owner) override;
    float healRate = 0.0f;  // hit points per second
    float effectTimer = 0.0f;
};

// Drains its targets' health (MISC damage).
class HealthDrainer : public AOESystem {
public:
    HealthDrainer() { queryKind = AOE_QUERY_ENEMIES; }
    void ApplyToTarget(Actor* target, Actor* owner, float elapsed) override;
    void UpdateEffects(float dt) override;
    void Draw(Actor* owner) override;
    float drainRate = 0.0f;  // hit points per second per target
    float effectTimer = 0.0f;
};

// Slows its targets for the slow time; the combat AI applies the slowing and counts it down.
class SlowDownField : public AOESystem {
public:
    SlowDownField() { queryKind = AOE_QUERY_ENEMIES; }
    void ApplyToTarget(Actor* target, Actor* owner, float elapsed) override;
    void UpdateEffects(float dt) override;
    void Draw(Actor* owner) override;
    float slowTime = 0.0f;  // seconds
    float effectTimer = 0.0f;
};

class AOEPulseSystem {
public:
    AOEPulseSystem();
    virtual ~AOEPulseSystem();

    // Grows while started and configured; at the maximum it fires and resets.
    virtual void Update(Actor* owner, float dt);
    virtual void ApplyToTarget(Actor* target, Actor* owner) {}
    virtual void OnFired(Actor* owner) {}
    // Reset, started, the charge sound. A pulse that could never fire (maximum below 1 or beyond
    // the limit, speed not above 0, not configured) is refused: false, nothing started.
    virtual bool Start(Actor* owner);
    virtual void Draw(Actor* owner);
    // Radius 0, not started, the charge sound stopped.
    virtual void Reset();
    // Stores both (NaN and infinite values become 0) and marks the pulse configured.
    virtual void Configure(float maximumRadius, float growthSpeed);

    // Hits the actors of the kind within the current radius once (slot ApplyToTarget each, then
    // OnFired), with the sound "sfx/stun_pulse".
    void Fire(Actor* owner);
    bool IsStarted() const { return started != 0; }

    uint8_t started;
    float maximumRadius;
    float speed;
    float radius;
    ArcRenderer ringDrawer;
    int32_t queryKind;
    int32_t chargeSound;  // the channel of the playing "sfx/stun-pulse-charge", 0 when none
    uint8_t configured;
};

// The spiderbot's area attack and the stun pulses: MISC damage to every actor hit, one amount for
// players' actors and another for everything else, and dust over the whole disc when it fires.
class DamagePulseAttack : public AOEPulseSystem {
public:
    DamagePulseAttack() { queryKind = AOE_QUERY_ALL; }
    void ApplyToTarget(Actor* target, Actor* owner) override;
    void OnFired(Actor* owner) override;
    void Draw(Actor* owner) override;
    float damageToPlayers = 40.0f;
    float damageToOthers = 8.0f;
};
