#pragma once
// The abilities that shoot. Most borrow the weapon machinery: they make a temporary weapon of a
// dedicated type for the hero (never the hero's own weapon, whose clip and cooldown stay as they
// were), fire it through the hero's ordinary firing path (so projectiles, muzzle effects and
// sounds are the weapon type's) and destroy it. The convert dart creates its bullet directly.
// They differ in when they fire: on the press (keys, pad), on the release (touch aiming), in a
// ring at once, or repeatedly while the control is held. Main thread only.
#include <vector>

#include "player/SpecialAbility.h"

class Weapon;

// One shot of a weapon type: on the press, or on the release when the owner aims by touch.
class SingleShotAbility : public SpecialAbility {
public:
    SingleShotAbility(const char* node_id, const char* weapon_file)
        : SpecialAbility(node_id), weapon_file_(weapon_file) {}
    int CanActivate() override;
    int Activate() override;
    // Refuses without a charge or with the gun raised (0); else fires once and spends a charge.
    virtual int Fire();

protected:
    const char* weapon_file_;
};

class RocketAbility : public SingleShotAbility {
public:
    RocketAbility() : SingleShotAbility("ROCKETS", "weapons/ability-rocket-launcher.xml") {}
};

class ShockOrbAbility : public SingleShotAbility {
public:
    ShockOrbAbility() : SingleShotAbility("SHOCK_ORB", "weapons/ability-shock-orb.xml") {}
};

class ExplosiveBoltAbility : public SingleShotAbility {
public:
    ExplosiveBoltAbility() : SingleShotAbility("EXPLOSIVE_BOLT", "weapons/ability-crossbow-explosive.xml") {}
};

// A dart from the muzzle that turns the enemy it hits into an ally for a while; its explosion and
// conversion time come from the level and grow with the ability power.
class ConvertEnemyAbility : public SingleShotAbility {
public:
    ConvertEnemyAbility() : SingleShotAbility("CONVERT_ENEMY", nullptr) {}
    void Init(Actor* owner, AbilityController* controller) override;
    int Fire() override;
    static constexpr const char* kBulletFile = "actors/bullet-convert-enemy.xml";

    std::vector<float> explosionDamages;
    std::vector<float> explosionRanges;
    std::vector<float> conversionMaxTimes;
};

// A ring of shots on the press along fixed absolute angles (k x step), whatever the hero faces;
// the facing is put back afterwards. One charge per ring.
class PulseRingAbility : public SpecialAbility {
public:
    PulseRingAbility(const char* node_id, const char* weapon_file, int shots, float step_degrees)
        : SpecialAbility(node_id), weapon_file_(weapon_file), shots_(shots), step_degrees_(step_degrees) {}
    int CanActivate() override;
    int Activate() override;
    // The heading of shot k in radians.
    virtual float ShotAngle(int k) const;
    int GetShots() const { return shots_; }

protected:
    const char* weapon_file_;
    int shots_;
    float step_degrees_;
};

class LaserPulseAbility : public PulseRingAbility {
public:
    LaserPulseAbility() : PulseRingAbility("LASER_PULSE", "weapons/laser-pulse-ability.xml", 18, 20.0f) {}
};

// Sixteen shots at 22.5 degree steps, each moved by its own random offset in [-1, 1) radians.
class RailgunPulseAbility : public PulseRingAbility {
public:
    RailgunPulseAbility() : PulseRingAbility("RAIL_PULSE", "weapons/railgun-pulse-ability.xml", 16, 22.5f) {}
    float ShotAngle(int k) const override;
    // The offset for a draw r in 0 .. 2^31 - 1 (in double: r x 2 overflows 32-bit integers).
    static double Offset(long r);
};

// An ability that keeps a temporary weapon while the control is held (owned; freed by the
// release, Stop and the destructor, whichever comes first).
class HeldWeaponAbility : public SpecialAbility {
public:
    explicit HeldWeaponAbility(const char* node_id) : SpecialAbility(node_id) {}
    ~HeldWeaponAbility() override;
    void Init(Actor* owner, AbilityController* controller) override;
    void Stop() override { ReleaseWeapon(); }

    Weapon* heldWeapon = nullptr;

protected:
    void ReleaseWeapon();
};

// Fires on the press and then at the weapon's own shot interval while the control is held, one
// charge a shot; without charges the indicator blinks each step until the release.
class HeldFireAbility : public HeldWeaponAbility {
public:
    HeldFireAbility(const char* node_id, const char* weapon_file, bool touch_fires_on_release)
        : HeldWeaponAbility(node_id), weapon_file_(weapon_file), touch_fires_on_release_(touch_fires_on_release) {}
    int CanActivate() override;
    int Activate() override;
    void Update(float dt) override;

protected:
    int FirstShot();
    bool FiresOnRelease() const;
    const char* weapon_file_;
    bool touch_fires_on_release_;
};

// With the touch controls a single missile flies at the release.
class MicroMissileAbility : public HeldFireAbility {
public:
    MicroMissileAbility() : HeldFireAbility("MICRO_MISSILES", "weapons/micromissile-ability.xml", true) {}
};

class PlasmaBurstAbility : public HeldFireAbility {
public:
    PlasmaBurstAbility() : HeldFireAbility("PLASMA_BURST", "weapons/plasma-burst-ability.xml", false) {}
};

// A gun held while the control is: it fires by its own rules (rate, clip, reload) for one charge.
class PlasmaGunAbility : public HeldWeaponAbility {
public:
    PlasmaGunAbility() : HeldWeaponAbility("PLASMA_GUN") {}
    int CanActivate() override;
    int Activate() override;
    void Update(float dt) override;
};
