#pragma once
// The abilities that put explosives into the world: seven thrown grenades, which wait for the
// release of the control and then throw towards the hero's aim point (the further the aim, the
// further the throw), and the grenade launcher, which fires straight from the muzzle. The grenade
// actors belong to the stage once thrown; their grenade AI burns the fuse set here ("set_fuse")
// and explodes with the attributes filled here. Main thread only.
#include <vector>

#include "player/SpecialAbility.h"

class ActorType;
struct vq_sound_t;

class GrenadeAbility : public SpecialAbility {
public:
    explicit GrenadeAbility(const char* node_id) : SpecialAbility(node_id) {}
    void Init(Actor* owner, AbilityController* controller) override;
    // The press: the throw waits for the release.
    int CanActivate() override { return 1; }
    // The release: finished; without a charge nothing is thrown; else Spawn and one charge.
    int Activate() override;
    // Creates and throws the grenade(s): 1 with an owner, 0 without.
    virtual int Spawn() = 0;

    // The speed a grenade leaves with for a throw over the distance d: d + offset + 50 - 50 m^3
    // with m = d x 0.002. The far term peaks at d = 913 and would throw backwards past about
    // 1605, so longer distances (mouse aims off the stage) count as 913.
    static float ThrowSpeed(float distance, float speed_offset);
    static constexpr float kMaxThrowDistance = 913.0f;

    std::vector<float> additionalExplosionRange;
    std::vector<float> additionalExplosionShrapnel;
    std::vector<float> additionalExplosionDamage;
    vq_sound_t* throwSound = nullptr;

protected:
    // One grenade of the type at the top of the owner with the owner's heading, or null.
    Actor* CreateGrenade(ActorType* type) const;
    // Fills the grenade's explosion values and sends it off towards the aim point.
    void Throw(Actor* grenade, float speed_offset, float angle_offset, float fuse) const;
    // CreateGrenade and Throw; 1 with an owner (even when the type could not be created).
    int SpawnOne(ActorType* type, float fuse);
};

// One grenade of a fixed type (taken at Init, or at each spawn when the path is marked so).
class SingleGrenadeAbility : public GrenadeAbility {
public:
    SingleGrenadeAbility(const char* node_id, const char* type_path, float fuse, bool type_at_spawn)
        : GrenadeAbility(node_id), type_path_(type_path), fuse_(fuse), type_at_spawn_(type_at_spawn) {}
    void Init(Actor* owner, AbilityController* controller) override;
    int Spawn() override;
    float GetFuse() const { return fuse_; }

protected:
    ActorType* TypeForSpawn();
    const char* type_path_;
    float fuse_;
    bool type_at_spawn_;
    ActorType* type_ = nullptr;
};

class OffensiveGrenadeAbility : public SingleGrenadeAbility {
public:
    OffensiveGrenadeAbility()
        : SingleGrenadeAbility("OFFENSIVE_GRENADES", "actors/grenade-offensive.xml", 1.4f, false) {}
};

class DefensiveGrenadeAbility : public SingleGrenadeAbility {
public:
    DefensiveGrenadeAbility()
        : SingleGrenadeAbility("DEFENSIVE_GRENADES", "actors/grenade-defensive.xml", 1.4f, false) {}
};

class AntiochGrenadeAbility : public SingleGrenadeAbility {
public:
    AntiochGrenadeAbility() : SingleGrenadeAbility("ANTIOCH_GRENADES", "actors/grenade-antioch.xml", 5.0f, false) {}
};

class FlameGrenadeAbility : public SingleGrenadeAbility {
public:
    FlameGrenadeAbility() : SingleGrenadeAbility("FLAME_GRENADES", "actors/grenade-flame.xml", 1.5f, true) {}
};

class GasGrenadeAbility : public SingleGrenadeAbility {
public:
    GasGrenadeAbility() : SingleGrenadeAbility("GAS_GRENADES", "actors/grenade-gas.xml", 1.4f, true) {}
};

// The stun grenade's stun length comes from its level ("level_%d_stun_duration", 1.0 when missing).
class StunGrenadeAbility : public SingleGrenadeAbility {
public:
    StunGrenadeAbility() : SingleGrenadeAbility("STUN_GRENADES", "actors/grenade-stun.xml", 1.4f, true) {}
    void Init(Actor* owner, AbilityController* controller) override;
    int Spawn() override;
    std::vector<float> stunDurations;
};

// Five grenades in one throw, alternating flame and plain ones, spread in speed and angle with
// falling fuses, so they burst one after the other. Reads the defensive grenades' node.
class ClusterGrenadeAbility : public GrenadeAbility {
public:
    struct Row {
        bool flame;
        float speed_offset;
        float angle_offset;
        float fuse;
    };
    static const Row kRows[5];

    ClusterGrenadeAbility() : GrenadeAbility("DEFENSIVE_GRENADES") {}
    void Init(Actor* owner, AbilityController* controller) override;
    int Spawn() override;

private:
    ActorType* cluster_ = nullptr;
    ActorType* cluster_flame_ = nullptr;
};

// Fires a grenade from the muzzle at 1000 units per second: on the press with keys or a pad, on
// the release with the touch controls (which aim by dragging). A muzzle behind a wall fires nothing.
class NadeLauncherAbility : public GrenadeAbility {
public:
    NadeLauncherAbility() : GrenadeAbility("NADE_LAUNCHER") {}
    void Init(Actor* owner, AbilityController* controller) override;
    int CanActivate() override;
    int Activate() override;
    int Spawn() override;

private:
    // Refuse without charge, Spawn, one charge on success; 1 on success.
    int Fire();
};
