#pragma once
// Weapon types: one XML file each (array WEAPON, node PARAMETERS), read once and kept for the whole
// run in one cache keyed by the file name (byte for byte). Every carried weapon copies the type's
// parameters. The cache is used from the main thread and from loader threads (through actor types),
// so it takes a recursive lock.
#include <cstdint>

#include "core/nString.h"

class ActorType;
class DMNode;
class Model;
class ParticleEffect;
class SkeletonAnimation;
struct vq_bitmap_t;
struct vq_sound_t;

// Weapon kinds ("type").
enum WeaponKind : int32_t {
    WEAPON_KIND_NONE = 0,
    WEAPON_TYPE_PROJECTILE = 1,
    WEAPON_TYPE_MISSILE = 2,
    WEAPON_TYPE_THROWABLE = 3,
    WEAPON_TYPE_GRENADE = 4,
    WEAPON_TYPE_MELEE = 5,
};

// The shared damage-type numbering of weapons, projectiles and damage.
enum DamageType : int32_t {
    DAMAGE_NONE = 0,
    DAMAGE_PROJECTILE = 1,
    DAMAGE_PROJECTILE_LEAD = 2,
    DAMAGE_PROJECTILE_PLASMA = 3,
    DAMAGE_PROJECTILE_ION = 4,
    DAMAGE_PROJECTILE_LASER = 5,
    DAMAGE_EXPLOSION = 6,
    DAMAGE_MELEE = 7,
    DAMAGE_FIRE = 8,
    DAMAGE_GAS = 9,
    DAMAGE_LASER = 10,
    DAMAGE_ELECTRIC = 11,
    DAMAGE_MISC = 12,
};

// A weapon kind or damage type by its name; unknown or null names give 0.
int32_t WeaponKindFromName(const char* name);
int32_t DamageTypeFromName(const char* name);
const char* DamageTypeName(int32_t damageType);

// The weapon's numbers. Construction gives the values of a file that could not be read; angles are
// radians.
struct WeaponParameters {
    WeaponParameters();
    // The values a PARAMETERS node without any attribute gives.
    void SetDefaults();

    int32_t projectiles_per_shot;
    float projectile_range;
    float projectile_range_random;
    float projectile_angle_spread;
    bool projectiles_spread_evenly;
    float min_accuracy_spread;
    float moving_accuracy_spread;
    float max_accuracy_spread;
    float recoil;
    float rebound_speed;
    float shot_interval;
    float ammo_cost_per_shot;
    float heat_per_shot;
    float reload_time;
    float reload_size;
    float clip_size;
    int32_t max_clip_count;
    float ammo_refill_size;
    float damage;
    float projectile_speed;
    float projectile_speed_random;
    float trail_length;
    float trail_thickness;
    float trail_alpha;
    float move_speed_modifier;
    float move_speed_modifier_while_firing;
    bool semiauto;
    bool requires_charging;
    float max_charge_time;
    float spin_up_time;
    int32_t type;  // WeaponKind
    float crit_chance;
    bool silent;
    bool unlimited_ammo;
    int32_t number_of_clips;
    float damage_multiplier;
    float damage_multiplier_robotic;
    float damage_multiplier_organic;
    float fuse_time;
    int32_t burst_size;
    float burst_delay;
    int32_t damage_type;  // DamageType
};

class WeaponType {
public:
    WeaponType();
    explicit WeaponType(const char* fileName);

    // The cached type of the file (never null); the first request reads the file.
    static WeaponType* Get(const char* fileName);
    // The cached type of a weapon file, read on first use like Get; null, with nothing cached, when
    // the file holds no weapon (a name from untrusted data must not grow the cache).
    static WeaponType* Find(const char* fileName);
    // (Re-)reads the file into this type; a file that cannot be read leaves what the type had.
    static void Load(WeaponType* type, const char* fileName);
    // Fills the record from a PARAMETERS node; unset attributes take the defaults.
    static void ReadParameters(WeaponParameters* parameters, const DMNode* node, const char* fileName = "");
    // Re-reads every cached type in place (pointers stay valid).
    static void ReloadAll();
    static int GetNumberOfWeaponTypes();
    static WeaponType* GetByIndex(int index);
    // Frees the cache at exit (and between tests).
    static void DeleteAll();

    // The barrel (or shell ejection) offset through a bone's world matrix (rows of 4).
    void TransformBarrelPosition(const float m[16], float out[3]) const;
    void TransformShellEjectPosition(const float m[16], float out[3]) const;
    // A copy of the display name.
    nString GetDisplayName() const { return displayName; }
    // Colour by damage type (alpha 1).
    void GetDamageTypeColor(float out[4]) const;
    // Draws the icon centred at (x, y); nothing without an icon. Plain icons are white; a
    // highlighted one takes the damage-type colour and the animated UI icon effect.
    void DrawIcon(bool highlighted, float x, float y, float angle, float scale) const;
    // The colour of the weapon's rarity: 2 green, 3 blue, 4 purple, 5 orange, white otherwise.
    void GetRarityColor(float out[3]) const;
    // Rarities 2 to 5 draw their icon with the shimmer (DrawIcon's highlighted flag).
    bool HasRarityShimmer() const { return rarity >= 2 && rarity <= 5; }

    nString fileName;
    nString displayName;
    nString weaponClass;
    nString relatedActor;  // "related_actor": the pick-up actor type of this weapon, "" without
    WeaponParameters parameters;
    ActorType* projectileActorType;
    ActorType* weaponActorType;  // always none
    nString lore;
    // "rarity" of PARAMETERS: 1 when absent or not a small whole number.
    int32_t rarity;
    vq_bitmap_t* icon;
    vq_sound_t* fireSound;
    vq_sound_t* reloadSound;
    vq_sound_t* chargeSound;
    vq_sound_t* emptyClipSound;
    vq_sound_t* spinUpSound;
    vq_sound_t* spinDownSound;
    vq_sound_t* spinLoopSound;
    Model* model;
    ParticleEffect* muzzleFlashEffect;
    ParticleEffect* shellEjectEffect;
    float barrel_position[3];
    float shell_eject_position[3];
    SkeletonAnimation* spinAnimation;
    SkeletonAnimation* fireAnimation;
    nString notes;
    // Times the file was read (tests count reads through it).
    int32_t loadCount;
};
