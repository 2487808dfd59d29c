#pragma once
// The game's attributes of an actor type, read from the type file's ACTOR/CUSTOM_DATA node. The
// actor type owns one record; every actor gets its own clone when it takes its type, so game code
// may change an actor's copy at run time. Constructed values are those of a type without
// CUSTOM_DATA; the reader applies the key defaults when the node exists.
#include <cstdint>

#include "actors/ActorAI.h"
#include "actors/ActorType.h"
#include "core/nString.h"

class ParticleEffect;
class WeaponType;
struct vq_bitmap_t;
struct vq_sound_t;

enum ActorClass : int32_t { ACTOR_CLASS_NONE = 0, ACTOR_CLASS_ROBOTIC = 1, ACTOR_CLASS_ORGANIC = 2 };

enum CollectibleType : int32_t {
    COLLECTIBLE_NONE = 0,
    COLLECTIBLE_OTHER = 1,
    COLLECTIBLE_WEAPON = 2,
    COLLECTIBLE_CREDITS = 3,
    COLLECTIBLE_ENERGY = 4,
    COLLECTIBLE_HEALING = 5,
    COLLECTIBLE_AMMO = 6,
    COLLECTIBLE_KEY = 7,
    COLLECTIBLE_DATACUBE = 8,
    COLLECTIBLE_AREA_UNLOCK = 9,
    COLLECTIBLE_WEAPON_UPGRADE = 10,
    COLLECTIBLE_BOOSTER = 11,
    COLLECTIBLE_COLLECTIBLE = 12,
    COLLECTIBLE_CYBER_UPGRADE = 13,
};

enum WeaponUpgradeStat : int32_t {
    WEAPON_UPGRADE_DAMAGE = 0,
    WEAPON_UPGRADE_RELOAD_TIME = 1,
    WEAPON_UPGRADE_CRIT_CHANCE = 2,
    WEAPON_UPGRADE_RATE_OF_FIRE = 3,
    WEAPON_UPGRADE_CLIP_SIZE = 4,
    WEAPON_UPGRADE_NONE = 6,
};

// 0 elevator .. 17 collectible; 19 means no interaction.
enum InteractionType : int32_t { INTERACTION_ELEVATOR = 0, INTERACTION_NONE = 19 };

// Who hurt the actor last and how; written by the damage code.
struct LastAttackerRecord {
    float damage = 0.0f;
    float time = 0.0f;
    int32_t damageType = 0;
    ActorHandle attacker;
    int32_t attackerReference = 0;
    uint8_t grenade = 0;
    uint8_t railgun = 0;
    float direction[3] = {0.0f, 0.0f, 0.0f};
};

class CindervaleActorAttributesData : public ActorCustomData {
public:
    CindervaleActorAttributesData();
    ActorCustomData* Clone() const override;
    ~CindervaleActorAttributesData() override {}

    // The actor's record, or null when it has none (or another game's).
    static CindervaleActorAttributesData* Of(const Actor* actor);
    static CindervaleActorAttributesData* OfType(const ActorType* type);

    int32_t gib_settings_index;
    float explosion_damage;
    float explosion_range;
    float flame_explosion_range;
    int32_t explosion_shrapnel;
    float accuracy_spread_multiplier;
    float rebound_speed_multiplier;
    float field_of_vision;  // radians
    float rise_time;
    float spin_time;
    float wander_radius;
    float attack_radius;
    float clip_size_multiplier;
    float reload_time_multiplier;
    float shot_interval_multiplier;
    float bullet_mass_multiplier;
    float reaction_delay;
    float reaction_time;
    int32_t max_tesla_attack_targets;
    float tesla_attack_radius;
    float aiming_time;
    float regeneration_speed;
    float grenade_disorientation_time;
    float melee_damage;
    bool has_riot_shield;
    float stun_length;
    float collectible_value;
    float collectible_life_time;
    int32_t loot_value;
    float rarity;
    int32_t order;
    float glow_color[4];
    float bullet_draw_color[4];
    float bitmap_trail_color[4];
    float bullet_glow_size;
    float bullet_scale;
    bool pierce_walls;
    bool pierce_actors;
    bool pierce_enemies;
    float initial_speed_at_birth;  // negative: not set
    float custom_z_velocity;
    float damage_per_second;
    float max_time_alive;
    float max_range;
    bool hacker_required;
    nString bolt_actor;
    ParticleEffect* damaged_effect;
    float damaged_effect_interval;
    float damaged_effect_health_threshold;
    float self_destruct_health_threshold;
    float self_destruct_time_in_seconds;
    vq_sound_t* sound;
    vq_sound_t* sound_open;
    vq_sound_t* sound_close;
    vq_sound_t* sound_blow;
    vq_sound_t* sound_throw_grenade;
    ParticleEffect* bullet_trail_effect;
    ParticleEffect* missile_trail_effect;
    float bullet_trail_interval;
    vq_bitmap_t* bitmap_lightning;
    float bitmap_lightning_alpha;
    bool explosion_required_to_damage;
    bool has_damage_indicator;
    bool allow_criticals;
    bool should_fade_out;
    WeaponType* secondary_weapon;
    WeaponType* rocket_weapon;
    bool uses_path_finding;
    float laser_cone_time;
    float delay_after_laser_cone;
    bool is_mine;
    WeaponType* weapons[3];  // weapon_1 .. weapon_3
    nString booster_id;
    float raise_radius;
    float missile_interval;
    float mortar_interval;
    bool is_grenadier;
    bool is_lesser_enemy;
    float predict_enemy_position_multiplier;
    float pulsating_glow_frequency;
    bool varying_grenade_distance;
    bool is_door_frame;
    float shield_down_time;
    bool avoids_friends;
    bool reacquire_target;
    bool is_railgun_bullet;
    nString sound_collection;
    int32_t actor_class;  // ActorClass
    nString interaction_tip;
    nString instructions_tip;
    int32_t collectible_type;  // CollectibleType
    nString related_weapon;
    int32_t color;           // key colour: red 1, green 2, blue 3, yellow 4, spider 6, collectible 7
    int32_t weapon_upgrade;  // WeaponUpgradeStat
    int32_t interaction_type;

    // Run-time values no key sets.
    uint8_t combat_ai;  // set by the combat AI's state creation
    uint8_t is_boss;
    nString boss_id;
    float damage_multiplier_robotic;  // copied per projectile from the weapon
    float damage_multiplier_organic;
    LastAttackerRecord last_attacker;
    const void* death_settings;  // per-type death settings, filled on first use
    uint8_t is_exit_elevator;
    float scale_factors[2];
    int32_t death_animation;
    int32_t special_charges;
    int32_t max_special_charges;
    uint8_t removed_after_death;
    uint8_t rescuable;             // a civilian the players can lead to its exit (set at game start)
    float next_damage_sound_time;  // the actor's age (clock) from which a damage sound may play
};

// The game's reader: builds the type's record (replacing an old one) from the database. Actor types
// call it while no game listener is installed; a listener's slot of the same name calls it as
// ::ReadActorCustomData (and ::FreeActorCustomData), which the unqualified member name would hide.
void ReadActorCustomData(ActorType* type, DMDatabase* database);
// Deletes the type's record; a second call finds none.
void FreeActorCustomData(ActorType* type);
// Fills a record from a CUSTOM_DATA node (null: leaves the constructed values).
void ReadActorAttributes(CindervaleActorAttributesData* data, const DMNode* node, const char* typeName);
