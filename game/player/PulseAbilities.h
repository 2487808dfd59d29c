#pragma once
// The abilities that act on the spot: three pulses that stun the enemies around the hero (all of
// them, the machines, or the living ones), the super bullets that refill the clip and mark the
// hero's shots until the next reload, and the dash that makes the hero ten times as fast,
// invulnerable and deadly to touch for half a second. All act on the press. Main thread only.
#include "player/SpecialAbility.h"

class StunPulseAbility : public SpecialAbility {
public:
    enum Kind : int32_t { KIND_STUN = 0, KIND_EMP = 1, KIND_SONIC = 2 };
    // The stun length a pulse gives every actor it reaches (seconds).
    static constexpr float kStunLength = 3.1f;

    explicit StunPulseAbility(int32_t pulse_kind)
        : SpecialAbility(pulse_kind == KIND_SONIC ? "SONIC_PULSE" : "EMP_PULSE"), kind(pulse_kind) {}
    void Init(Actor* owner, AbilityController* controller) override { Init(owner, controller, kind); }
    // The node ("SONIC_PULSE" for kind 2, else "EMP_PULSE"), a step update and the radius setting.
    virtual void Init(Actor* owner, AbilityController* controller, int32_t pulse_kind);
    // The press: the pulse effect, one charge and the pulse; 1.
    int CanActivate() override;
    int Activate() override { return 1; }

    // Stuns every actor the pulse reaches around the owner; the number stunned. Without an owner
    // only finishes.
    int32_t Pulse();
    // Whether the pulse of this kind from the owner reaches that actor (walls, friends, bosses,
    // immunity, disabled AIs and the actor class keep it off).
    bool Reaches(Actor* owner, Actor* actor) const;

    float maxRadius = 700.0f;
    int32_t kind;
};

class StunFullPulseAbility : public StunPulseAbility {
public:
    StunFullPulseAbility() : StunPulseAbility(KIND_STUN) {}
};

class EMPPulseAbility : public StunPulseAbility {
public:
    EMPPulseAbility() : StunPulseAbility(KIND_EMP) {}
};

class SonicPulseAbility : public StunPulseAbility {
public:
    SonicPulseAbility() : StunPulseAbility(KIND_SONIC) {}
};

class SuperBulletAbility : public SpecialAbility {
public:
    SuperBulletAbility() : SpecialAbility("SUPERBULLETS") {}
    // Refills the clip and sets the super-bullet flag for one charge; refused (charge kept) when
    // the flag is set and the clip is already full.
    int CanActivate() override;
    int Activate() override {
        finished = true;
        return 1;
    }
};

class DashAbility : public SpecialAbility {
public:
    // Seconds a dash lasts (times the game's dash factor, 1.0), the hero's speed factor during it
    // and the invulnerability it keeps topped up.
    static constexpr float kDashTime = 0.5f;
    static constexpr float kSpeedMultiplier = 10.2f;
    static constexpr float kInvulnerableTime = 0.3f;

    DashAbility() : SpecialAbility("DASH") {}
    ~DashAbility() override;
    void Init(Actor* owner, AbilityController* controller) override;
    // Starts the dash (no charge spent); 0.
    int CanActivate() override;
    void Update(float dt) override;
    // Ends the dash; 1.
    int Activate() override;
    // A dash deleted while it runs leaves the hero as it was before it.
    void Stop() override;

    bool dashing = false;

private:
    void EndDash();
    // The owner's speed, dash-kill flag and dashing mark back to normal.
    void RestoreOwner();
};
