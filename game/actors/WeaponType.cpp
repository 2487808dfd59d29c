/*
 * Reads weapon types from data files and keeps one shared object per file name in a cache. Get
 * makes a type for whatever name it is given, while Find first checks that the file describes a
 * weapon and remembers names that do not. Load fills a type through ReadParameters, which supplies
 * a default for each missing key and limits risky values, then resolves the projectile, model,
 * sounds and effects. One recursive mutex guards the cache, because loading a projectile can lead
 * back here on the same thread. ReloadAll refills the objects in place, so pointers to them stay
 * valid until DeleteAll.
 */
#include "actors/WeaponType.h"

#include <cctype>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <set>
#include <string>

#include "actors/ActorType.h"
#include "actors/CindervaleActorAI.h"
#include "audio/AudioService.h"
#include "core/Log.h"
#include "core/vq_api.h"
#include "data/DataManager.h"
#include "render/Model.h"
#include "render/ShaderEffect.h"
#include "stage/HeldDatabases.h"
#include "stage/WorldServices.h"
#include "ui/ScreenManager.h"

namespace {

const float kDegreesToRadians = 3.14159265358979f / 180.0f;
// Bounds the loop that spawns a shot's projectiles, so a typing error in a file cannot ask for
// thousands of actors at once.
const int32_t kMaxProjectilesPerShot = 64;
const int32_t kMaxBurstSize = 64;
const float kMaxSpreadDegrees = 180.0f;

// The cache is appended from the main thread and from loader threads (actor types name weapons).
std::recursive_mutex s_cacheMutex;
// Owns the types. Entries are only appended until DeleteAll, so an index keeps its meaning;
// lookups go through the list comparing file names.
nArray<WeaponType*> s_types;
// Names found to hold no weapon: asked again (every frame by a goal, a screen) they are answered at
// once with one report in all, not read and reported again. Bounded: past it names are read anew.
std::set<std::string> s_notWeapons;
const size_t kMaxNotWeapons = 256;

// A rarity is one or two digits; anything else is the common rarity 1, reported.
int32_t ReadRarity(const char* text, const char* file) {
    // A missing rarity is not reported. "07" reads as 7, while "-1", "2.5" and "100" fail the
    // digit test and give 1.
    if (!text) return 1;
    const size_t n = strlen(text);
    if (n >= 1 && n <= 2 && isdigit((unsigned char)text[0]) && (n == 1 || isdigit((unsigned char)text[1])))
        return (int32_t)atoi(text);
    VQ_Log(1, "WeaponType '%s': rarity '%.32s' is not a whole number; 1 is used.", file, text);
    return 1;
}

// The position plus one is the kind's number, so a new name belongs at the end; 0 is left for
// unknown names.
const char* const kKindNames[] = {"WEAPON_TYPE_PROJECTILE", "WEAPON_TYPE_MISSILE", "WEAPON_TYPE_THROWABLE",
                                  "WEAPON_TYPE_GRENADE", "WEAPON_TYPE_MELEE"};
// The position plus one is the damage type: it is compared with the DAMAGE_ constants and picks
// the shooter's bonus slot, so the order must stay in step with both.
const char* const kDamageNames[] = {"PROJECTILE",
                                    "PROJECTILE_LEAD",
                                    "PROJECTILE_PLASMA",
                                    "PROJECTILE_ION",
                                    "PROJECTILE_LASER",
                                    "EXPLOSION",
                                    "MELEE",
                                    "FIRE",
                                    "GAS",
                                    "LASER",
                                    "ELECTRIC",
                                    "MISC"};

// Attributes of one PARAMETERS node; reports name the file.
class ParameterReader {
public:
    // Borrows both pointers, so the reader must not outlive the node or the name. A null node is
    // allowed and makes each key read as missing.
    ParameterReader(const DMNode* node, const char* fileName) : node_(node), file_(fileName ? fileName : "") {}

    // The number as atof reads it; not finite: the default with a report.
    double Number(const char* key, double fallback) const {
        // The default is for a missing key. Text without a number is not missing: atof makes it 0,
        // and "12abc" reads as 12.
        const char* text = node_ ? node_->GetValue(key) : nullptr;
        if (!text) return fallback;
        double v = atof(text);
        if (!std::isfinite(v)) {
            VQ_Popup(1, "WeaponType '%s': %s '%s' is not a finite number. Using %g.", file_, key, text, fallback);
            return fallback;
        }
        return v;
    }

    float Float(const char* key, float fallback) const {
        double v = Number(key, fallback);
        // A finite double can still lie outside the float range, so it is held just inside before
        // the conversion.
        if (v > 3.4e38) return 3.4e38f;
        if (v < -3.4e38) return -3.4e38f;
        return (float)v;
    }

    // Whole numbers saturate at the int32 range.
    int32_t Int(const char* key, int32_t fallback) const { return Saturate(Number(key, fallback)); }

    // Degrees in, radians out, kept within 0..180 degrees.
    float Angle(const char* key, float fallbackDegrees) const {
        // The fallback is in degrees as well and goes through the same conversion: 10 becomes
        // about 0.1745. A value of 200 is held at 180 and returned as about 3.1416.
        double v = Number(key, fallbackDegrees);
        if (v < 0.0 || v > kMaxSpreadDegrees) {
            double kept = v < 0.0 ? 0.0 : kMaxSpreadDegrees;
            VQ_Popup(1, "WeaponType '%s': %s %g is outside 0..180 degrees. Using %g.", file_, key, v, kept);
            v = kept;
        }
        return (float)v * kDegreesToRadians;
    }

    bool Bool(const char* key, bool fallback) const {
        const char* text = node_ ? node_->GetValue(key) : nullptr;
        if (!text) return fallback;
        // Other text counts as false, even "True" or "yes", and even where the fallback is true.
        return strcmp(text, "1") == 0 || strcmp(text, "true") == 0 || strcmp(text, "TRUE") == 0;
    }

    const char* Text(const char* key) const { return node_ ? node_->GetValue(key) : nullptr; }

    // Moves a value outside the range to the nearer end and reports it: 100 projectiles per shot
    // become 64.
    int32_t Clamp(const char* key, int32_t value, int32_t lo, int32_t hi) const {
        if (value >= lo && value <= hi) return value;
        int32_t kept = value < lo ? lo : hi;
        VQ_Popup(1, "WeaponType '%s': %s %d is outside %d..%d. Using %d.", file_, key, value, lo, hi, kept);
        return kept;
    }

    // Unlike Clamp this has no nearest allowed value to use, so 0 or less gives the fallback.
    float Positive(const char* key, float value, float fallback) const {
        if (value > 0.0f) return value;
        VQ_Popup(1, "WeaponType '%s': %s %g must be above 0. Using %g.", file_, key, (double)value, (double)fallback);
        return fallback;
    }

    // Converting a double outside the int32 range is undefined in C++, so the ends are tested
    // first. NaN gives 0, and fractions are cut toward zero: 2.9 gives 2.
    static int32_t Saturate(double v) {
        if (!(v == v)) return 0;
        if (v >= 2147483647.0) return INT32_MAX;
        if (v <= -2147483648.0) return INT32_MIN;
        return (int32_t)v;
    }

private:
    const DMNode* node_;
    const char* file_;
};

vq_sound_t* LoadSound(const char* name) { return name ? VQ_Audio_LoadSound(name) : nullptr; }

// Reads the translation of the bone's rest matrix, found at 3, 7 and 11 because the matrix is
// stored row by row. Without a model, skeleton or bone of that name the position is the origin, so
// effects then start at the weapon's own centre.
void BonePosition(const Model* model, const char* bone, float out[3]) {
    out[0] = out[1] = out[2] = 0.0f;
    if (!model || !model->skeleton) return;
    int index = model->skeleton->GetBoneIndex(bone);
    if (index < 0) return;
    const float* m = model->skeleton->bones[index].rest;
    out[0] = m[3];
    out[1] = m[7];
    out[2] = m[11];
}

// Applies a row-by-row matrix to a point, translation included; the bottom row is not used. out
// must not be the same array as p, because each row reads p again after earlier results were
// written.
void Through(const float m[16], const float p[3], float out[3]) {
    for (int row = 0; row < 3; ++row)
        out[row] = m[row * 4] * p[0] + m[row * 4 + 1] * p[1] + m[row * 4 + 2] * p[2] + m[row * 4 + 3];
}

// A projectile flies on what its shooter gave it. A combat AI (a soldier, a turret, a hero) aims
// and fires a weapon of its own: made as a projectile, every one of it would shoot more of itself.
// A type without an AI (not readable) keeps its place: it flies as a plain actor.
bool IsProjectileType(const ActorType* type) {
    // A null type passes as well, so a weapon that names no projectile is not reported as firing a
    // combatant.
    return !type || !type->parameters.ai || !dynamic_cast<const CindervaleActorAI*>(type->parameters.ai);
}

}  // namespace

// Gives 1 to 5, or 0 for a missing or unknown name. The comparison is exact, including upper case.
int32_t WeaponKindFromName(const char* name) {
    if (!name) return 0;
    for (int i = 0; i < 5; ++i)
        if (strcmp(kKindNames[i], name) == 0) return i + 1;
    return 0;
}

int32_t DamageTypeFromName(const char* name) {
    if (!name) return 0;
    for (int i = 0; i < 12; ++i)
        if (strcmp(kDamageNames[i], name) == 0) return i + 1;
    return 0;
}

// The reverse of DamageTypeFromName; 0 and numbers outside the table give an empty string, not
// null, so the result can be printed directly.
const char* DamageTypeName(int32_t damageType) {
    return damageType >= 1 && damageType <= 12 ? kDamageNames[damageType - 1] : "";
}

// These values are not the defaults for missing keys, which ReadParameters holds: here
// projectiles_per_shot is 0, there 1. A type whose first load fails keeps these and so fires no
// projectiles.
WeaponParameters::WeaponParameters() {
    projectiles_per_shot = 0;
    projectile_range = 100.0f;
    projectile_range_random = 0.0f;
    projectile_angle_spread = 0.0f;
    projectiles_spread_evenly = false;
    min_accuracy_spread = 0.0f;
    moving_accuracy_spread = 0.0f;
    max_accuracy_spread = 0.0f;
    recoil = 0.0f;
    rebound_speed = 0.0f;
    shot_interval = 1.0f;
    ammo_cost_per_shot = 1.0f;
    heat_per_shot = 1.0f;
    reload_time = 1.0f;
    reload_size = 1.0f;
    clip_size = 1.0f;
    max_clip_count = 1;
    ammo_refill_size = 1.0f;
    damage = 1.0f;
    projectile_speed = 500.0f;
    projectile_speed_random = 0.0f;
    trail_length = 100.0f;
    trail_thickness = 1.0f;
    trail_alpha = 1.0f;
    move_speed_modifier = 1.0f;
    move_speed_modifier_while_firing = 1.0f;
    semiauto = false;
    requires_charging = false;
    max_charge_time = 0.0f;
    spin_up_time = 0.0f;
    type = 1;
    crit_chance = 0.0f;
    silent = false;
    unlimited_ammo = false;
    number_of_clips = 1;
    damage_multiplier = 1.0f;
    damage_multiplier_robotic = 1.0f;
    damage_multiplier_organic = 1.0f;
    fuse_time = 0.0f;
    burst_size = 1;
    burst_delay = 0.0f;
    damage_type = 0;
}

// A null node makes each key missing, so this gives what an empty PARAMETERS node would, not the
// constructor's values.
void WeaponParameters::SetDefaults() { WeaponType::ReadParameters(this, nullptr); }

WeaponType::WeaponType()
    : projectileActorType(nullptr),
      weaponActorType(nullptr),
      rarity(1),
      icon(nullptr),
      fireSound(nullptr),
      reloadSound(nullptr),
      chargeSound(nullptr),
      emptyClipSound(nullptr),
      spinUpSound(nullptr),
      spinDownSound(nullptr),
      spinLoopSound(nullptr),
      model(nullptr),
      muzzleFlashEffect(nullptr),
      shellEjectEffect(nullptr),
      barrel_position{0, 0, 0},
      shell_eject_position{0, 0, 0},
      spinAnimation(nullptr),
      fireAnimation(nullptr),
      loadCount(0) {}

// The file name is the cache key, so it is set before the type enters the cache.
WeaponType::WeaponType(const char* name) : WeaponType() { fileName.Set(name); }

// Never returns null: a name without a weapon file gets a cached type holding the constructor's
// values, and the failure is reported by Load. Callers unsure of a name should use Find.
WeaponType* WeaponType::Get(const char* name) {
    if (!name) name = "";
    std::lock_guard<std::recursive_mutex> lock(s_cacheMutex);
    for (int i = 0; i < s_types.Count(); ++i)
        if (strcmp(s_types[i]->fileName.Get(), name) == 0) return s_types[i];
    WeaponType* type = new WeaponType(name);
    // Added before loading: if the projectile's load asks for this weapon again, it finds this
    // entry, still partly filled, instead of making another one without end.
    s_types.Add(type);
    Load(type, name);
    return type;
}

// Looks in the cache first, so a name that Get has already cached is returned even if its load
// failed. For a new name it looks for the weapon's node before it makes a type, which keeps names
// of other files out of the cache.
WeaponType* WeaponType::Find(const char* name) {
    if (!name || !*name) return nullptr;
    std::lock_guard<std::recursive_mutex> lock(s_cacheMutex);
    for (int i = 0; i < s_types.Count(); ++i)
        if (strcmp(s_types[i]->fileName.Get(), name) == 0) return s_types[i];
    if (s_notWeapons.count(name)) return nullptr;
    // Only a file with a weapon's PARAMETERS node is worth a cached type.
    DMDatabase* database = World_HoldDatabase(name);
    DMArray* array = database ? database->GetArray("WEAPON") : nullptr;
    const bool weapon = array && array->GetNode("PARAMETERS");
    // The check is over here; Get makes Load take its own hold on the file.
    World_LetGoOfDatabase(database);
    if (weapon) return Get(name);
    // Once the set is full, further names are neither remembered nor reported, so the log stays
    // bounded as well.
    if (s_notWeapons.size() < kMaxNotWeapons) {
        s_notWeapons.insert(name);
        VQ_Log(1, "WeaponType: '%.200s' is not a weapon file.", name);
    }
    return nullptr;
}

// Writes every field, so on a reload a key removed from the file goes back to its default instead
// of keeping the old value. A null p is ignored.
void WeaponType::ReadParameters(WeaponParameters* p, const DMNode* node, const char* fileName) {
    if (!p) return;
    ParameterReader r(node, fileName);
    // 0 is allowed and gives a weapon that spawns no projectiles; a missing key means 1.
    p->projectiles_per_shot =
        r.Clamp("projectiles_per_shot", r.Int("projectiles_per_shot", 1), 0, kMaxProjectilesPerShot);
    p->projectile_range = r.Float("projectile_range", 200.0f);
    p->projectile_range_random = r.Float("projectile_range_random", 0.1f);
    // The four angles are written in degrees in the file and kept in radians, the unit the fire
    // controller works in.
    p->projectile_angle_spread = r.Angle("projectile_angle_spread", 10.0f);
    p->projectiles_spread_evenly = r.Bool("projectiles_spread_evenly", false);
    p->min_accuracy_spread = r.Angle("min_accuracy_spread", 1.0f);
    p->moving_accuracy_spread = r.Angle("moving_accuracy_spread", 10.0f);
    p->max_accuracy_spread = r.Angle("max_accuracy_spread", 45.0f);
    // Not converted from degrees: the fire controller adds it to a spread in radians, scaled by
    // the shots in a row.
    p->recoil = r.Float("recoil", 0.1f);
    p->rebound_speed = r.Float("rebound_speed", 1.0f);
    p->shot_interval = r.Float("shot_interval", 0.3f);
    p->ammo_cost_per_shot = r.Float("ammo_cost_per_shot", 1.0f);
    p->heat_per_shot = r.Float("heat_per_shot", 0.0f);
    p->reload_time = r.Float("reload_time", 2.0f);
    p->reload_size = r.Float("reload_size", 30.0f);
    // Shots compare the ammunition with the clip size and divide by it.
    p->clip_size = r.Positive("clip_size", r.Float("clip_size", 30.0f), 30.0f);
    p->max_clip_count = ParameterReader::Saturate(r.Float("max_clip_count", 5.0f));
    p->ammo_refill_size = r.Float("ammo_refill_size", 1.0f);
    p->damage = r.Float("damage", 10.0f);
    p->projectile_speed = r.Float("projectile_speed", 800.0f);
    p->projectile_speed_random = r.Float("projectile_speed_random", 0.0f);
    p->trail_length = r.Float("trail_length", 64.0f);
    p->trail_thickness = r.Float("trail_thickness", 1.0f);
    p->trail_alpha = r.Float("trail_alpha", 1.0f);
    p->move_speed_modifier = r.Float("move_speed_modifier", 1.0f);
    // Falls back to the modifier read just before, so a file that gives one value has it in both
    // cases; the two reads must stay in this order.
    p->move_speed_modifier_while_firing = r.Float("move_speed_modifier_while_firing", p->move_speed_modifier);
    p->semiauto = r.Bool("semiauto", false);
    p->requires_charging = r.Bool("requires_charging", false);
    p->max_charge_time = r.Float("max_charge_time", 0.0f);
    // Reports the setting and leaves both values as they are.
    if (p->requires_charging && !(p->max_charge_time > 0.0f))
        VQ_Popup(1, "WeaponType '%s': a charging weapon with max_charge_time %g never fires.", fileName ? fileName : "",
                 (double)p->max_charge_time);
    p->spin_up_time = r.Float("spin_up_time", 0.0f);
    // A missing or unknown kind gives 0, not the 1 the constructor sets. The damage type below is
    // treated alike.
    p->type = WeaponKindFromName(r.Text("type"));
    p->crit_chance = r.Float("crit_chance", 0.0f);
    p->silent = r.Bool("silent", false);
    p->unlimited_ammo = r.Bool("unlimited_ammo", true);
    p->number_of_clips = r.Int("number_of_clips", 1);
    p->damage_multiplier = r.Float("damage_multiplier", 1.0f);
    p->damage_multiplier_robotic = r.Float("damage_multiplier_robotic", 1.0f);
    p->damage_multiplier_organic = r.Float("damage_multiplier_organic", 1.0f);
    p->fuse_time = r.Float("fuse_time", 0.0f);
    // At least 1, unlike the projectile count, which may be 0.
    p->burst_size = r.Clamp("burst_size", r.Int("burst_size", 1), 1, kMaxBurstSize);
    p->burst_delay = r.Float("burst_delay", 0.0f);
    p->damage_type = DamageTypeFromName(r.Text("damage_type"));
}

// Fills a type in place, for a first load and for a reload. If the file has no weapon node nothing
// in the type is touched, so a failed reload leaves the earlier data usable.
void WeaponType::Load(WeaponType* type, const char* name) {
    if (!type) return;
    if (!name) name = "";
    std::lock_guard<std::recursive_mutex> lock(s_cacheMutex);
    // Held while read: the projectile's load may read this very file.
    DMDatabase* database = World_HoldDatabase(name);
    DMArray* array = database ? database->GetArray("WEAPON") : nullptr;
    DMNode* node = array ? array->GetNode("PARAMETERS") : nullptr;
    if (!node) {
        VQ_Popup(1, "WeaponType '%s' doesn't have array WEAPON and node PARAMETERS defined.", name);
        World_LetGoOfDatabase(database);
        return;
    }
    // Counts successful loads only, so 0 means that the type still holds its initial values.
    type->loadCount++;
    ReadParameters(&type->parameters, node, name);
    type->displayName.Set(node->GetValue("name"));
    type->weaponClass.Set(node->GetValue("weapon_class"));
    type->lore.Set(node->GetValue("displayable_lore"));
    type->rarity = ReadRarity(node->GetValue("rarity"), name);
    const char* projectile = node->GetValue("projectile_actor");
    // Without a projectile name this is null, and the fire controller then ends the shot at the
    // first projectile it tries to make.
    type->projectileActorType = projectile && *projectile ? ActorType::Get(projectile, 1) : nullptr;
    if (!IsProjectileType(type->projectileActorType)) {
        VQ_Popup(1, "WeaponType '%s': the projectile '%s' aims and fires as a combatant; the weapon fires nothing.",
                 name, projectile);
        // Cleared after the report, so the rest of the weapon still loads and works as an item
        // with a model, icon and sounds.
        type->projectileActorType = nullptr;
    }
    // "weapon_actor" is read and sets nothing: no weapon carries an actor. "related_actor" names the
    // weapon's pick-up (the loot's weapon roll leaves out the one the hero holds).
    (void)node->GetValue("weapon_actor");
    const char* related = node->GetValue("related_actor");
    type->relatedActor.Set(related ? related : "");
    type->weaponActorType = nullptr;
    const char* modelName = node->GetValue("model");
    type->model = modelName ? ModelManager::GetModel(ModelManager::Get(), modelName) : nullptr;
    const char* iconName = node->GetValue("bm_icon");
    // Cleared first, so a reload does not keep an icon whose key was removed. Without a graphics
    // interface the type simply has no icon, and DrawIcon draws nothing.
    type->icon = nullptr;
    if (iconName && *iconName && vq && vq->graphics && vq->graphics->LoadBitmap)
        type->icon = vq->graphics->LoadBitmap(iconName, 4);
    // Each sound is optional: LoadSound gives null for a missing key, which also clears the sound
    // of an earlier load.
    type->fireSound = LoadSound(node->GetValue("snd_fire"));
    type->reloadSound = LoadSound(node->GetValue("snd_reload"));
    type->chargeSound = LoadSound(node->GetValue("snd_charge"));
    type->emptyClipSound = LoadSound(node->GetValue("snd_empty_clip"));
    type->spinUpSound = LoadSound(node->GetValue("snd_spin_up"));
    type->spinDownSound = LoadSound(node->GetValue("snd_spin_down"));
    type->spinLoopSound = LoadSound(node->GetValue("snd_spin_loop"));
    const char* flash = node->GetValue("effect_muzzle_flash");
    type->muzzleFlashEffect = flash ? World_GetParticleEffect(flash) : nullptr;
    const char* shell = node->GetValue("effect_shell_eject");
    type->shellEjectEffect = shell ? World_GetParticleEffect(shell) : nullptr;
    if (const char* notes = node->GetValue("notes")) type->notes.Set(notes);
    // Must come after the model is set, because both positions are taken from its bones.
    BonePosition(type->model, "barrel_position", type->barrel_position);
    BonePosition(type->model, "shell_eject_position", type->shell_eject_position);
    // Spin and fire animations belong to weapons with a weapon actor; none has one, so the keys
    // are read and set nothing.
    (void)node->GetValue("anim_spin");
    (void)node->GetValue("anim_fire");
    type->spinAnimation = nullptr;
    type->fireAnimation = nullptr;
    // Let go after the last read from the node. The early return above lets go as well, so each
    // path gives back the hold it took.
    World_LetGoOfDatabase(database);
}

// Refills the existing objects instead of making new ones, so weapons that point to a type see the
// new values without being told. Types added during the loop are reached by it too and loaded a
// second time.
void WeaponType::ReloadAll() {
    std::lock_guard<std::recursive_mutex> lock(s_cacheMutex);
    // Files may have come since (a mod mounted): names are read anew.
    s_notWeapons.clear();
    // By index, re-reading the count: a load may append types (through actor types' weapons).
    for (int i = 0; i < s_types.Count(); ++i) {
        WeaponType* type = s_types[i];
        type->spinAnimation = nullptr;
        type->fireAnimation = nullptr;
        nString name = type->fileName;
        Load(type, name.Get());
    }
}

// The count may grow as soon as the lock is released, since loader threads add types.
int WeaponType::GetNumberOfWeaponTypes() {
    std::lock_guard<std::recursive_mutex> lock(s_cacheMutex);
    return s_types.Count();
}

// An index outside the list gives null, so a loop over the types needs no lock of its own; types
// added meanwhile come at the end and do not move the others.
WeaponType* WeaponType::GetByIndex(int index) {
    std::lock_guard<std::recursive_mutex> lock(s_cacheMutex);
    return index >= 0 && index < s_types.Count() ? s_types[index] : nullptr;
}

// Frees the objects themselves, so a type pointer still held anywhere becomes invalid: whatever
// uses weapon types must be gone before this runs.
void WeaponType::DeleteAll() {
    std::lock_guard<std::recursive_mutex> lock(s_cacheMutex);
    s_notWeapons.clear();
    for (int i = 0; i < s_types.Count(); ++i) delete s_types[i];
    s_types.Clear();
}

// Moves the barrel position from the model's space into the space m leads to; m is stored row by
// row, and out receives three floats.
void WeaponType::TransformBarrelPosition(const float m[16], float out[3]) const { Through(m, barrel_position, out); }

void WeaponType::TransformShellEjectPosition(const float m[16], float out[3]) const {
    Through(m, shell_eject_position, out);
}

// Starts from opaque white and lowers single channels, so a case names just what differs: plasma
// ends as (1, 0.8, 0), ion as (0.01, 0.75, 1). Other damage types, 0 included, stay white.
void WeaponType::GetDamageTypeColor(float out[4]) const {
    out[0] = out[1] = out[2] = out[3] = 1.0f;
    switch (parameters.damage_type) {
        case DAMAGE_PROJECTILE_LEAD:
            out[1] = 0.95f;
            out[2] = 0.9f;
            break;
        case DAMAGE_PROJECTILE_PLASMA:
            out[1] = 0.8f;
            out[2] = 0.0f;
            break;
        case DAMAGE_PROJECTILE_ION:
            out[0] = 0.01f;
            out[1] = 0.75f;
            break;
        case DAMAGE_PROJECTILE_LASER:
            out[1] = 0.02f;
            out[2] = 0.02f;
            break;
        default:
            break;
    }
}

// The table starts at rarity 2, so 2 takes the first row and 5 the last. Rarity 1 and numbers
// outside the table are white, which matters because a file may give up to 99.
void WeaponType::GetRarityColor(float out[3]) const {
    static const float kColours[4][3] = {
        {0.3f, 1.0f, 0.3f}, {0.3f, 0.6f, 1.0f}, {0.8f, 0.4f, 1.0f}, {1.0f, 0.6f, 0.1f}};
    out[0] = out[1] = out[2] = 1.0f;
    if (rarity < 2 || rarity > 5) return;
    for (int i = 0; i < 3; ++i) out[i] = kColours[rarity - 2][i];
}

// Draws nothing without an icon or a graphics interface. Highlighting adds the damage type's
// colour and a shader effect around the same draw call.
void WeaponType::DrawIcon(bool highlighted, float x, float y, float angle, float scale) const {
    if (!icon || !vq || !vq->graphics) return;
    vq_graphics_api_t* g = vq->graphics;
    float colour[4] = {1.0f, 1.0f, 1.0f, 1.0f};
    if (highlighted) GetDamageTypeColor(colour);
    // Set for a plain icon too, in white, so a colour left by earlier drawing does not tint it.
    if (g->SetColor) g->SetColor(&colour[0], &colour[1], &colour[2]);
    // BeginIconHighlight can answer false; the icon is then still drawn in its colour, and the end
    // call is left out so that begin and end stay paired.
    const bool effect = highlighted && ShaderEffectUI::BeginIconHighlight(
                                           icon, ShaderEffectUI::IconHighlightPhase(ScreenManager::Data().ui_clock_ms));
    if (g->DrawBitmapRS) g->DrawBitmapRS(icon, &x, &y, &angle, &scale);
    if (effect) ShaderEffectUI::EndIconHighlight();
}
