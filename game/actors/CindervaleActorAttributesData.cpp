/*
 * Turns the key/value text of an actor type's CUSTOM_DATA node into a typed attribute record and
 * manages that record's life on the type. ReadActorCustomData drives it: it drops the old record,
 * attaches a freshly constructed one, has ReadActorAttributes fill it through a Reader bound to
 * the node, then stores the gib settings index. Words such as colours or interaction kinds become
 * integers through the name tables and Lookup. The constructed values stay when there is no node;
 * when there is one, most keys bring their own default, and the two sets differ in places. Game
 * code reaches records through Of and OfType, and Clone supplies the copies.
 */
#include "actors/CindervaleActorAttributesData.h"

#include <cmath>
#include <cstdlib>
#include <cstring>

#include "actors/Actor.h"
#include "actors/CombatServices.h"
#include "actors/Weapon.h"
#include "core/Log.h"
#include "core/StringUtil.h"
#include "data/DataManager.h"
#include "stage/WorldServices.h"

namespace {

// Used for field_of_vision, which the data gives in degrees and the record holds in radians.
const float kDegreesToRadians = 3.14159265358979f / 180.0f;

// One row of a lookup table: the word as written in the data and the integer stored for it.
struct NamedValue {
    const char* name;
    int32_t value;
};

// The numbers must match CollectibleType in the header, since Lookup's result is stored without a
// conversion. Value 1, COLLECTIBLE_OTHER, has no word here because it stands for text that matches
// no row.
const NamedValue kCollectibleTypes[] = {
    {"weapon", 2},       {"credits", 3},        {"energy", 4},      {"healing", 5},         {"ammo", 6},
    {"key", 7},          {"datacube", 8},       {"area_unlock", 9}, {"weapon_upgrade", 10}, {"booster", 11},
    {"collectible", 12}, {"cyber_upgrade", 13},
};
// 5 is not assigned, so the values cannot be derived from the row position. 0 is what unknown text
// gives.
const NamedValue kColors[] = {{"red", 1}, {"green", 2}, {"blue", 3}, {"yellow", 4}, {"spider", 6}, {"collectible", 7}};
// Must match WeaponUpgradeStat. No word maps to 6, WEAPON_UPGRADE_NONE, which is the result for
// unknown text.
const NamedValue kUpgrades[] = {
    {"damage", 0}, {"reload_time", 1}, {"crit_chance", 2}, {"rate_of_fire", 3}, {"clip_size", 4},
};
// Runs from 0 to 17 without a gap. The header names only the first value and 19 for none, so this
// table is where the values in between get their meaning.
const NamedValue kInteractions[] = {
    {"elevator", 0},    {"atm", 1},          {"console", 2},           {"box", 3},      {"autodoc", 4},
    {"terminal", 5},    {"button", 6},       {"weapon_upgrade", 7},    {"cryocask", 8}, {"powercell", 9},
    {"unlock_box", 10}, {"locked_door", 11}, {"generator_config", 12}, {"misc", 13},    {"story_device", 14},
    {"rescue", 15},     {"evidence", 16},    {"collectible", 17},
};

// N is deduced from the array, so a table can grow without a count to maintain. The match is exact
// and case-sensitive: with kColors and a fallback of 0, "red" gives 1 and "Red" gives 0. The text
// must not be null, so callers test for the key first.
template <size_t N>
int32_t Lookup(const NamedValue (&table)[N], const char* text, int32_t otherwise) {
    for (const NamedValue& entry : table)
        if (strcmp(entry.name, text) == 0) return entry.value;
    return otherwise;
}

// Reads one CUSTOM_DATA node; the type name goes into reports.
class Reader {
public:
    // Keeps both pointers without copying, so the node and the name must outlive the Reader. The
    // node must not be null, because Text dereferences it unchecked; a null type name becomes an
    // empty string so that the %s in reports stays valid.
    Reader(const DMNode* node, const char* typeName) : node_(node), type_(typeName ? typeName : "") {}

    // Every typed getter goes through here and takes a null result to mean that the key is absent.
    const char* Text(const char* key) const { return node_->GetValue(key); }

    // The leading numeric part (0 when the text starts with none); a number that is not finite
    // takes the default with a report.
    float Float(const char* key, float fallback) const {
        const char* text = Text(key);
        // An absent key is normal and takes the default without a report.
        if (!text) return fallback;
        // Trailing characters are ignored, so "1.5s" reads as 1.5. An overflowing number such as
        // "1e50" comes back as infinity, and "nan" is parsed as NaN; the check below catches both.
        float v = strtof(text, nullptr);
        if (!std::isfinite(v)) {
            VQ_Popup(1, "Actor type '%s': CUSTOM_DATA %s '%s' is not a finite number. Using %g.", type_, key, text,
                     (double)fallback);
            return fallback;
        }
        return v;
    }

    // A delay before an enemy acts, in seconds: above 0 and at most a minute. Zero fires at once
    // and a huge one never, neither of which data means: the default with a report.
    float Delay(const char* key, float fallback) const {
        const char* text = Text(key);
        if (!text) return fallback;
        // If Float rejects the text it has already reported it and returns the fallback. As long
        // as callers pass a fallback within the range, the test below then adds no second report.
        float v = Float(key, fallback);
        // Text with no leading number reads as 0 and so fails here too. "60" is accepted, while
        // "0", "-1" and "61" take the fallback.
        if (!(v > 0.0f) || v > 60.0f) {
            VQ_Popup(1, "Actor type '%s': CUSTOM_DATA %s '%s' is not a time above 0 and at most 60 s. Using %g.", type_,
                     key, text, (double)fallback);
            return fallback;
        }
        return v;
    }

    int32_t Int(const char* key, int32_t fallback) const {
        const char* text = Text(key);
        if (!text) return fallback;
        // Base 10 only and stops at the first non-digit: "12.9" gives 12 and "0x10" gives 0.
        long v = strtol(text, nullptr, 10);
        // Where long has 64 bits the value must be clamped before the cast: "3000000000" becomes
        // 2147483647. Where long has 32 bits strtol saturates by itself and these tests never
        // fire.
        if (v > INT32_MAX) return INT32_MAX;
        if (v < INT32_MIN) return INT32_MIN;
        return (int32_t)v;
    }

    bool Bool(const char* key, bool fallback) const {
        const char* text = Text(key);
        if (!text) return fallback;
        // Just these three spellings count as true. Any other text is false even when the fallback
        // is true, so "yes" or "True" for allow_criticals turns it off.
        return strcmp(text, "1") == 0 || strcmp(text, "true") == 0 || strcmp(text, "TRUE") == 0;
    }

    void Color(const char* key, float colour[4]) const {
        // White goes in first so that all four channels are set even when the key is absent.
        colour[0] = colour[1] = colour[2] = colour[3] = 1.0f;
        if (const char* text = Text(key)) ParseHexColor(colour, text);
    }

    void String(const char* key, nString* out) const { out->Set(Text(key)); }

    // Null when the key is absent. The record keeps the returned pointer but its destructor does
    // not delete it; the same holds for sounds, bitmaps and weapons.
    ParticleEffect* Effect(const char* key) const {
        const char* text = Text(key);
        return text ? World_GetParticleEffect(text) : nullptr;
    }

    vq_sound_t* Sound(const char* key) const {
        const char* text = Text(key);
        return text ? World_GetSound(text) : nullptr;
    }

    WeaponType* Weapon(const char* key) const {
        const char* text = Text(key);
        // Empty text counts as no weapon and skips the lookup, unlike in Effect and Sound.
        return text && *text ? WeaponType::Find(text) : nullptr;
    }

private:
    const DMNode* node_;
    const char* type_;
};

}  // namespace

// These values last for a type without a CUSTOM_DATA node. Several differ from the defaults
// ReadActorAttributes applies to a missing key: field_of_vision is pi here but 90 degrees there,
// reaction_time 0.3 against 0.2, collectible_life_time 0 against -100, bullet_glow_size 0 against
// 1, raise_radius 0 against 200, and the missile and mortar intervals 0 against 5. Changing a
// default in one place does not change the other.
CindervaleActorAttributesData::CindervaleActorAttributesData()
    : gib_settings_index(-1),
      explosion_damage(0.0f),
      explosion_range(0.0f),
      flame_explosion_range(0.0f),
      explosion_shrapnel(0),
      accuracy_spread_multiplier(1.0f),
      rebound_speed_multiplier(1.0f),
      field_of_vision(3.14159265358979f),
      rise_time(1.0f),
      spin_time(1.0f),
      wander_radius(300.0f),
      attack_radius(0.0f),
      clip_size_multiplier(1.0f),
      reload_time_multiplier(1.0f),
      shot_interval_multiplier(1.0f),
      bullet_mass_multiplier(1.0f),
      reaction_delay(0.05f),
      reaction_time(0.3f),
      max_tesla_attack_targets(0),
      tesla_attack_radius(140.0f),
      aiming_time(0.15f),
      regeneration_speed(0.0f),
      grenade_disorientation_time(0.0f),
      melee_damage(0.0f),
      has_riot_shield(false),
      stun_length(0.0f),
      collectible_value(0.0f),
      collectible_life_time(0.0f),
      loot_value(0),
      rarity(1.0f),
      order(1),
      glow_color{1.0f, 1.0f, 1.0f, 1.0f},
      bullet_draw_color{1.0f, 1.0f, 1.0f, 1.0f},
      bitmap_trail_color{1.0f, 1.0f, 1.0f, 1.0f},
      bullet_glow_size(0.0f),
      bullet_scale(1.0f),
      pierce_walls(false),
      pierce_actors(false),
      pierce_enemies(false),
      initial_speed_at_birth(-1.0f),
      custom_z_velocity(0.0f),
      damage_per_second(0.0f),
      max_time_alive(0.0f),
      max_range(0.0f),
      hacker_required(false),
      damaged_effect(nullptr),
      damaged_effect_interval(0.0f),
      damaged_effect_health_threshold(0.0f),
      self_destruct_health_threshold(0.0f),
      self_destruct_time_in_seconds(0.0f),
      sound(nullptr),
      sound_open(nullptr),
      sound_close(nullptr),
      sound_blow(nullptr),
      sound_throw_grenade(nullptr),
      bullet_trail_effect(nullptr),
      missile_trail_effect(nullptr),
      bullet_trail_interval(0.0f),
      bitmap_lightning(nullptr),
      bitmap_lightning_alpha(1.0f),
      explosion_required_to_damage(false),
      has_damage_indicator(false),
      allow_criticals(true),
      should_fade_out(false),
      secondary_weapon(nullptr),
      rocket_weapon(nullptr),
      uses_path_finding(true),
      laser_cone_time(0.0f),
      delay_after_laser_cone(0.0f),
      is_mine(false),
      weapons{nullptr, nullptr, nullptr},
      raise_radius(0.0f),
      missile_interval(0.0f),
      mortar_interval(0.0f),
      is_grenadier(false),
      is_lesser_enemy(false),
      predict_enemy_position_multiplier(0.0f),
      pulsating_glow_frequency(0.0f),
      varying_grenade_distance(false),
      is_door_frame(false),
      shield_down_time(1.0f),
      avoids_friends(true),
      reacquire_target(false),
      is_railgun_bullet(false),
      actor_class(ACTOR_CLASS_NONE),
      collectible_type(COLLECTIBLE_NONE),
      color(0),
      weapon_upgrade(WEAPON_UPGRADE_NONE),
      interaction_type(INTERACTION_NONE),
      combat_ai(0),
      is_boss(0),
      damage_multiplier_robotic(1.0f),
      damage_multiplier_organic(1.0f),
      death_settings(nullptr),
      is_exit_elevator(0),
      scale_factors{1.0f, 1.0f},
      death_animation(0),
      special_charges(0),
      max_special_charges(0),
      removed_after_death(1),
      rescuable(0),
      next_damage_sound_time(0.0f) {}

// Uses the implicit copy constructor, so run-time values are copied as well and the effect, sound,
// bitmap and weapon pointers are shared with the source. A new member that owns memory through a
// raw pointer would need its own copy handling. The caller owns the result.
ActorCustomData* CindervaleActorAttributesData::Clone() const { return new CindervaleActorAttributesData(*this); }

// dynamic_cast yields null both for a null customData and for a record of another class, so
// callers need one null test. The record can be modified even though the actor is const.
CindervaleActorAttributesData* CindervaleActorAttributesData::Of(const Actor* actor) {
    return actor ? dynamic_cast<CindervaleActorAttributesData*>(actor->customData) : nullptr;
}

// Returns the type's own record rather than an actor's copy. The pointer dangles once the type is
// read again or freed.
CindervaleActorAttributesData* CindervaleActorAttributesData::OfType(const ActorType* type) {
    return type ? dynamic_cast<CindervaleActorAttributesData*>(type->parameters.customData) : nullptr;
}

// Expects a freshly constructed record. Most fields are overwritten whether or not their key
// exists, but actor_class, collectible_type, related_weapon, color, weapon_upgrade and
// interaction_type are left alone when their key is missing, so a reused record would keep old
// values there.
void ReadActorAttributes(CindervaleActorAttributesData* d, const DMNode* node, const char* typeName) {
    if (!d || !node) return;
    Reader r(node, typeName);
    d->explosion_damage = r.Float("explosion_damage", 0.0f);
    d->explosion_range = r.Float("explosion_range", 0.0f);
    d->flame_explosion_range = r.Float("flame_explosion_range", 0.0f);
    d->explosion_shrapnel = r.Int("explosion_shrapnel", 0);
    d->accuracy_spread_multiplier = r.Float("accuracy_spread_multiplier", 1.0f);
    d->rebound_speed_multiplier = r.Float("rebound_speed_multiplier", 1.0f);
    // The default of 90 degrees becomes about 1.571 radians.
    d->field_of_vision = r.Float("field_of_vision", 90.0f) * kDegreesToRadians;
    d->rise_time = r.Float("rise_time", 1.0f);
    d->spin_time = r.Float("spin_time", 1.0f);
    d->wander_radius = r.Float("wander_radius", 300.0f);
    d->attack_radius = r.Float("attack_radius", 0.0f);
    d->clip_size_multiplier = r.Float("clip_size_multiplier", 1.0f);
    d->reload_time_multiplier = r.Float("reload_time_multiplier", 1.0f);
    d->shot_interval_multiplier = r.Float("shot_interval_multiplier", 1.0f);
    d->bullet_mass_multiplier = r.Float("bullet_mass_multiplier", 1.0f);
    // This, reaction_time and aiming_time go through Delay, so a zero, negative or over-long value
    // in the data takes the default instead of reaching the record.
    d->reaction_delay = r.Delay("reaction_delay", 0.05f);
    d->reaction_time = r.Delay("reaction_time", 0.2f);
    d->max_tesla_attack_targets = r.Int("max_tesla_attack_targets", 0);
    d->tesla_attack_radius = r.Float("tesla_attack_radius", 140.0f);
    d->aiming_time = r.Delay("aiming_time", 0.15f);
    d->regeneration_speed = r.Float("regeneration_speed", 0.0f);
    d->grenade_disorientation_time = r.Float("grenade_disorientation_time", 0.0f);
    d->melee_damage = r.Float("melee_damage", 0.0f);
    d->has_riot_shield = r.Bool("has_riot_shield", false);
    d->stun_length = r.Float("stun_length", 0.0f);
    d->collectible_value = r.Float("collectible_value", 0.0f);
    d->collectible_life_time = r.Float("collectible_life_time", -100.0f);
    d->loot_value = r.Int("loot_value", 0);
    d->rarity = r.Float("rarity", 1.0f);
    d->order = r.Int("order", 1);
    // The glow colour comes as four separate numbers, stored without clamping, while the two
    // colours after it are single hex strings.
    d->glow_color[0] = r.Float("glow_r", 1.0f);
    d->glow_color[1] = r.Float("glow_g", 1.0f);
    d->glow_color[2] = r.Float("glow_b", 1.0f);
    d->glow_color[3] = r.Float("glow_a", 1.0f);
    r.Color("bullet_draw_color", d->bullet_draw_color);
    r.Color("bitmap_trail_color", d->bitmap_trail_color);
    d->bullet_glow_size = r.Float("bullet_glow_size", 1.0f);
    d->bullet_scale = r.Float("bullet_scale", 1.0f);
    d->pierce_walls = r.Bool("pierce_walls", false);
    d->pierce_actors = r.Bool("pierce_actors", false);
    d->pierce_enemies = r.Bool("pierce_enemies", false);
    d->initial_speed_at_birth = r.Float("initial_speed_at_birth", -1.0f);
    d->custom_z_velocity = r.Float("custom_z_velocity", 0.0f);
    d->damage_per_second = r.Float("damage_per_second", 0.0f);
    d->max_time_alive = r.Float("max_time_alive", 0.0f);
    d->max_range = r.Float("max_range", 0.0f);
    d->hacker_required = r.Bool("hacker_required", false);
    r.String("bolt_actor", &d->bolt_actor);
    d->damaged_effect = r.Effect("damaged_effect");
    d->damaged_effect_interval = r.Float("damaged_effect_interval", 0.0f);
    d->damaged_effect_health_threshold = r.Float("damaged_effect_health_threshold", 0.0f);
    d->self_destruct_health_threshold = r.Float("self_destruct_health_threshold", 0.0f);
    d->self_destruct_time_in_seconds = r.Float("self_destruct_time_in_seconds", 0.0f);
    d->sound = r.Sound("sound");
    d->sound_open = r.Sound("sound_open");
    d->sound_close = r.Sound("sound_close");
    d->sound_blow = r.Sound("sound_blow");
    d->sound_throw_grenade = r.Sound("sound_throw_grenade");
    d->bullet_trail_effect = r.Effect("bullet_trail_effect");
    d->missile_trail_effect = r.Effect("missile_trail_effect");
    d->bullet_trail_interval = r.Float("bullet_trail_interval", 0.0f);
    // Reader has no bitmap getter, so the null test for an absent key is done here.
    const char* lightning = r.Text("bitmap_lightning");
    d->bitmap_lightning = lightning ? World_GetBitmap(lightning) : nullptr;
    d->bitmap_lightning_alpha = r.Float("bitmap_lightning_alpha", 1.0f);
    d->explosion_required_to_damage = r.Bool("explosion_required_to_damage", false);
    d->has_damage_indicator = r.Bool("has_damage_indicator", false);
    d->allow_criticals = r.Bool("allow_criticals", true);
    d->should_fade_out = r.Bool("should_fade_out", false);
    d->secondary_weapon = r.Weapon("secondary_weapon");
    d->rocket_weapon = r.Weapon("rocket_weapon");
    d->uses_path_finding = r.Bool("uses_path_finding", true);
    d->laser_cone_time = r.Float("laser_cone_time", 0.0f);
    d->delay_after_laser_cone = r.Float("delay_after_laser_cone", 0.0f);
    d->is_mine = r.Bool("is_mine", false);
    // Keys count from 1 and slots from 0. Gaps are not closed up: with only weapon_2 given, slot 0
    // stays null and slot 1 is filled.
    d->weapons[0] = r.Weapon("weapon_1");
    d->weapons[1] = r.Weapon("weapon_2");
    d->weapons[2] = r.Weapon("weapon_3");
    r.String("booster_id", &d->booster_id);
    d->raise_radius = r.Float("raise_radius", 200.0f);
    d->missile_interval = r.Float("missile_interval", 5.0f);
    d->mortar_interval = r.Float("mortar_interval", 5.0f);
    d->is_grenadier = r.Bool("is_grenadier", false);
    d->is_lesser_enemy = r.Bool("is_lesser_enemy", false);
    d->predict_enemy_position_multiplier = r.Float("predict_enemy_position_multiplier", 0.0f);
    d->pulsating_glow_frequency = r.Float("pulsating_glow_frequency", 0.0f);
    d->varying_grenade_distance = r.Bool("varying_grenade_distance", false);
    d->is_door_frame = r.Bool("is_door_frame", false);
    d->shield_down_time = r.Float("shield_down_time", 1.0f);
    d->avoids_friends = r.Bool("avoids_friends", true);
    d->reacquire_target = r.Bool("reacquire_target", false);
    d->is_railgun_bullet = r.Bool("is_railgun_bullet", false);
    r.String("sound_collection", &d->sound_collection);
    // Any other word leaves the class as constructed, ACTOR_CLASS_NONE.
    if (const char* text = r.Text("actor_class")) {
        if (strcmp(text, "robotic") == 0) d->actor_class = ACTOR_CLASS_ROBOTIC;
        if (strcmp(text, "organic") == 0) d->actor_class = ACTOR_CLASS_ORGANIC;
    }
    // instructions_tip depends on interaction_tip: without the latter both are cleared, even if
    // the node holds instructions_tip.
    if (const char* tip = r.Text("interaction_tip")) {
        d->interaction_tip.Set(tip);
        r.String("instructions_tip", &d->instructions_tip);
    } else {
        d->interaction_tip.Clear();
        d->instructions_tip.Clear();
    }
    // An absent key and an unknown word differ: without the key the type stays COLLECTIBLE_NONE
    // (0), while an unlisted word gives COLLECTIBLE_OTHER (1).
    if (const char* text = r.Text("collectible_type")) {
        d->collectible_type = Lookup(kCollectibleTypes, text, COLLECTIBLE_OTHER);
        if (d->collectible_type == COLLECTIBLE_WEAPON) {
            // Replaces the loot_value read earlier, so this has to stay after that read: a weapon
            // collectible with loot_value 50 in its data still ends up with 20.
            d->loot_value = 20;
            r.String("related_weapon", &d->related_weapon);
        }
    }
    // Unknown text gives 0, the same as no key; "spider" gives 6.
    if (const char* text = r.Text("color")) d->color = Lookup(kColors, text, 0);
    if (const char* text = r.Text("weapon_upgrade")) d->weapon_upgrade = Lookup(kUpgrades, text, WEAPON_UPGRADE_NONE);
    // "button" gives 6; an unlisted word gives 19, which is also the constructed value.
    if (const char* text = r.Text("interaction_type"))
        d->interaction_type = Lookup(kInteractions, text, INTERACTION_NONE);
}

// Leaves any non-null type with a record, even when the database or the node is missing. Pointers
// obtained earlier from OfType are invalid afterwards.
void ReadActorCustomData(ActorType* type, DMDatabase* database) {
    if (!type) return;
    // Has to come before the new record is attached, or the old one would leak.
    FreeActorCustomData(type);
    CindervaleActorAttributesData* data = new CindervaleActorAttributesData();
    // Attached before the reading starts, so the type already owns the record when it is passed to
    // the gib system below.
    type->parameters.customData = data;
    DMNode* node = database ? database->GetNode("ACTOR", "CUSTOM_DATA") : nullptr;
    // A node that exists but holds no keys still switches the record to the reader's defaults, for
    // example a field of vision of 90 degrees instead of 180.
    if (node) ReadActorAttributes(data, node, type->name.Get());
    // The gib system (particles, once installed) hands out the type's settings index.
    data->gib_settings_index = database ? GibSystem::Get()->LoadActorTypeSettings(type, database) : -1;
}

void FreeActorCustomData(ActorType* type) {
    if (!type || !type->parameters.customData) return;
    // Deletes through the base class; its destructor is virtual, so the derived record's strings
    // are destroyed too.
    delete type->parameters.customData;
    // Makes a repeated call do nothing and lets OfType return null instead of a dangling pointer.
    type->parameters.customData = nullptr;
}
