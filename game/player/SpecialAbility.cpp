/*
 * Gives abilities their common ground: reading their catalogue node, paying charges and applying
 * the hero's stats to what they fire. Init finds the node by id and InitFromNode copies its values
 * into the ability, with AbilityData replacing unreadable or out-of-range ones and reporting most
 * of these once. After that an ability reaches its hero through the owner handle and the player
 * through the controller; either may be missing, and the helpers then answer with a neutral value
 * or a refusal. Weapons and explosives made for the owner are scaled by his stat increases and
 * ability power.
 */
#include "player/SpecialAbility.h"

#include <ctype.h>
#include <math.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <strings.h>

#include <map>
#include <mutex>
#include <set>
#include <string>

#include "actors/Actor.h"
#include "actors/CindervaleAIState.h"
#include "actors/CindervaleActorAttributesData.h"
#include "actors/HumanoidRenderer.h"
#include "actors/LevelScaling.h"
#include "actors/Weapon.h"
#include "actors/WeaponType.h"
#include "audio/AudioService.h"
#include "core/Log.h"
#include "data/DataManager.h"
#include "graphics/Bitmaps.h"
#include "player/AbilityController.h"
#include "player/ActorAIPlayerControlled.h"
#include "player/CindervalePlayer.h"
#include "ui/ControlSettings.h"

namespace {

std::string g_folder;
// Kept ready-made next to the folder because CatalogueFile hands out a pointer into it;
// SetDataFolder rewrites both, and a pointer taken before that must not be used after it.
std::string g_file = "abilities/abilities.xml";

const char* Value(const DMNode* node, const char* key) { return node ? node->GetValue(key) : nullptr; }

// Decimal digits after an optional sign, up to the first other character; saturated.
bool ParseLeadingInt(const char* text, int32_t* out) {
    // On failure the output is left untouched. "12abc" gives 12, while "abc", "-" and an empty
    // text fail.
    const char* p = text;
    while (*p == ' ' || *p == '\t') ++p;
    bool negative = *p == '-';
    if (*p == '-' || *p == '+') ++p;
    if (!isdigit((unsigned char)*p)) return false;
    int64_t value = 0;
    for (; isdigit((unsigned char)*p); ++p) {
        value = value * 10 + (*p - '0');
        // Held at 2147483648, one above the largest int32, so that the negated value can still be
        // the smallest one. The cap at each digit also keeps a long row of digits from overflowing
        // the 64-bit sum.
        if (value > 2147483648LL) value = 2147483648LL;
    }
    if (negative) value = -value;
    *out = value > 2147483647LL ? 2147483647 : (int32_t)value;
    return true;
}

}  // namespace

// Letter case is ignored, and a missing text means no target.
int32_t ParseAbilityTargetType(const char* text) {
    if (!text) return ABILITY_TARGET_NOTHING;
    if (strcasecmp(text, "anything") == 0) return ABILITY_TARGET_ANYTHING;
    if (strcasecmp(text, "direction") == 0) return ABILITY_TARGET_DIRECTION;
    if (strcasecmp(text, "direction_distance") == 0) return ABILITY_TARGET_DIRECTION_DISTANCE;
    // "nothing", "enemies", "direction_enemies" and every other text.
    return ABILITY_TARGET_NOTHING;
}

namespace AbilityData {

// Texts are compared whole, so the same problem with another value or id is reported again.
void ReportOnce(int level, const char* text) {
    static std::mutex mutex;
    static std::set<std::string> reported;
    {
        // Held for the set alone and released before logging, so a slow log does not block other
        // reporting threads.
        std::lock_guard<std::mutex> lock(mutex);
        if (!reported.insert(text).second) return;
    }
    VQ_Log(level, "%s", text);
}

// Keeps the pointer by name for the rest of the run, including null for a sound that was not
// found. The map has no lock, so calls belong on one thread.
vq_sound_t* Sound(const char* name) {
    static std::map<std::string, vq_sound_t*> held;
    if (!name) return nullptr;
    auto found = held.find(name);
    if (found != held.end()) return found->second;
    // A missing sound is asked for once (its load reports it), not at every press.
    vq_sound_t* sound = VQ_Audio_GetSound(name);
    held[name] = sound;
    return sound;
}

vq_bitmap_t* Bitmap(const char* name) {
    static std::map<std::string, vq_bitmap_t*> held;
    // An empty name counts as no bitmap and is neither asked for nor remembered.
    if (!name || !*name) return nullptr;
    auto found = held.find(name);
    if (found != held.end()) return found->second;
    // A missing bitmap is asked for once (its load reports it), not at every press.
    vq_bitmap_t* bitmap = VQ_Graphics_GetBitmap(name);
    held[name] = bitmap;
    return bitmap;
}

int32_t ReadInt(const DMNode* node, const char* key, int32_t fallback) {
    const char* text = Value(node, key);
    // Starts as the fallback, and the parser writes it only on success.
    int32_t value = fallback;
    if (!text || !ParseLeadingInt(text, &value)) return fallback;
    return value;
}

float ReadReal(const DMNode* node, const char* key, float fallback) {
    const char* text = Value(node, key);
    if (!text) return fallback;
    char* end = nullptr;
    double value = strtod(text, &end);
    if (end == text) return fallback;
    // strtod accepts "inf" and "nan", and a double can exceed a float's range. The limit of 3.0e38
    // lies just below the largest float, so the cast at the end cannot overflow.
    if (!isfinite(value) || fabs(value) > 3.0e38) {
        char message[256];
        // The text and key are cut to 40 and 60 characters, which leaves room for the rest of the
        // message.
        snprintf(message, sizeof message,
                 "abilities.xml: the value '%.40s' of '%.60s' is not a finite number; %g is used.", text, key,
                 (double)fallback);
        ReportOnce(1, message);
        return fallback;
    }
    return (float)value;
}

// A missing key is false here, unlike the truth values of the role file.
bool ReadBool(const DMNode* node, const char* key) {
    const char* text = Value(node, key);
    return text && (strcmp(text, "1") == 0 || strcmp(text, "true") == 0 || strcmp(text, "TRUE") == 0);
}

namespace {
// A value of the node's key out of bounds: the bound kept, reported once ("a cooldown of 90 -> 60").
double Kept(const DMNode* node, const char* key, double value, double low, double high) {
    if (value >= low && value <= high) return value;
    double kept = value < low ? low : high;
    const char* id = Value(node, "id");
    char message[200];
    snprintf(message, sizeof message, "abilities.xml: '%.60s' has a %s of %g -> %g.", id ? id : "", key, value, kept);
    ReportOnce(1, message);
    return kept;
}
}  // namespace

int32_t ReadMaxLevel(const DMNode* node) {
    // Without the key the ability has no levels, so its level tables stay empty and LevelValue
    // gives its fallback.
    return (int32_t)Kept(node, "max_level", ReadInt(node, "max_level", 0), 0, kMaxLevels);
}

// The controller's timer stops at 60 s: a longer cooldown would block the ability for ever.
float ReadCooldown(const DMNode* node) {
    return (float)Kept(node, "cooldown", ReadReal(node, "cooldown", 0.0f), 0.0, kMaxCooldown);
}

int32_t ReadNumberOfUses(const DMNode* node) {
    // A missing key means one use; a negative number is raised to 0.
    return (int32_t)Kept(node, "number_of_uses", ReadInt(node, "number_of_uses", 1), 0, 2147483647.0);
}

// Builds the key from the 1-based level: n = 2 and "max_age" read "level_2_max_age".
float ReadLevelReal(const DMNode* node, int32_t n, const char* suffix, float fallback) {
    char key[96];
    snprintf(key, sizeof key, "level_%d_%s", (int)n, suffix);
    return ReadReal(node, key, fallback);
}

int32_t ReadLevelInt(const DMNode* node, int32_t n, const char* suffix, int32_t fallback) {
    char key[96];
    snprintf(key, sizeof key, "level_%d_%s", (int)n, suffix);
    return ReadInt(node, key, fallback);
}

const char* CatalogueFile() { return g_file.c_str(); }

void SetDataFolder(const char* folder) {
    g_folder = folder ? folder : "";
    g_file = g_folder.empty() ? "abilities/abilities.xml" : g_folder + "/abilities/abilities.xml";
}

// The database is left open here, as the caller goes on reading the returned node. Null for a
// missing file, array or id, which the readers above take as missing keys.
DMNode* FindNode(const char* id) {
    if (!id || !*id) return nullptr;
    DMDatabase* database = DataManager::GetDatabase(CatalogueFile());
    DMArray* array = database ? database->GetArray("ABILITIES") : nullptr;
    return array ? array->GetNode(id) : nullptr;
}

}  // namespace AbilityData

// Only the id is stored; the catalogue is not read before Init.
SpecialAbility::SpecialAbility(const char* node_id) : node_id_(node_id ? node_id : "") {}

SpecialAbility::~SpecialAbility() {}

void SpecialAbility::Init(Actor* ownerActor, AbilityController* abilityController) {
    // Looked up by the constructor's id. The search is apart from InitFromNode so that a caller
    // already holding a node can pass it directly.
    InitFromNode(ownerActor, abilityController, AbilityData::FindNode(node_id_));
}

void SpecialAbility::InitFromNode(Actor* ownerActor, AbilityController* abilityController, const DMNode* node) {
    owner.Set(ownerActor);
    controller = abilityController;
    // Without a node the fields keep the values they had; owner, controller and level are set all
    // the same.
    if (node) {
        const char* text = node->GetValue("id");
        id.Set(text ? text : "");
        const char* iconName = node->GetValue("icon");
        icon = AbilityData::Bitmap(iconName);
        text = node->GetValue("title");
        title.Set(text ? text : "");
        text = node->GetValue("description");
        description.Set(text ? text : "");
        maxLevel = AbilityData::ReadMaxLevel(node);
        targetType = ParseAbilityTargetType(node->GetValue("target_type"));
        cooldown = AbilityData::ReadCooldown(node);
        numberOfUses = AbilityData::ReadNumberOfUses(node);
        // Entry 0 belongs to level 1, the order LevelValue expects. A missing key still adds a 0,
        // so the three tables stay equally long.
        for (int32_t n = 1; n <= maxLevel; ++n) {
            activationCosts.push_back(AbilityData::ReadLevelReal(node, n, "activation_cost", 0.0f));
            maxAges.push_back(AbilityData::ReadLevelReal(node, n, "max_age", 0.0f));
            costsPerSecond.push_back(AbilityData::ReadLevelReal(node, n, "cost_per_second", 0.0f));
        }
    }
    // With an owner the ability starts at level 1, the first table entry; at level 0 LevelValue
    // has no entry to give and returns the fallback.
    level = ownerActor ? 1 : 0;
}

CindervalePlayer* SpecialAbility::GetPlayer() const { return controller ? controller->GetPlayer() : nullptr; }

// Asked through the handle at each call, so an owner that has gone gives null instead of a stale
// state.
CindervaleAIState* SpecialAbility::OwnerState() const {
    Actor* actor = GetOwner();
    return actor ? actor->GetCindervaleState() : nullptr;
}

float SpecialAbility::AbilityPower() const {
    CindervaleAIState* s = OwnerState();
    float power = s ? s->attributeFactors.abilityPower : 1.0f;
    // A factor that is not finite would spread into damage and stun lengths, so it counts as 1.
    return isfinite(power) ? power : 1.0f;
}

// True means refused. A missing player is refused too, just without the flash, so callers need no
// test of their own.
bool SpecialAbility::RefuseWithoutCharge() {
    CindervalePlayer* player = GetPlayer();
    if (player && player->GetSpecialUsesLeft() > 0) return false;
    if (player) player->FlashAbilityIndicator();
    return true;
}

// Does not refuse: with no uses left it flashes and still calls ConsumeSpecialUse. Callers that
// must not fire without a charge check first.
void SpecialAbility::SpendCharge() {
    CindervalePlayer* player = GetPlayer();
    if (!player) return;
    if (player->GetSpecialUsesLeft() <= 0) player->FlashAbilityIndicator();
    player->ConsumeSpecialUse();
}

bool SpecialAbility::IsTouchAimedOwner() const {
    Actor* actor = GetOwner();
    if (!actor || !(actor->flags & ACTOR_FLAG_FRIEND_OR_FOE)) return false;
    PlayerState* s = ActorAIPlayerControlled::StateOf(actor);
    return s && s->player && s->lastDevice == CONTROL_DEVICE_TOUCH;
}

// Both outputs are zeroed before the first return, so callers may pass unset variables. The
// results are increases, not factors: 0.25 means a quarter more.
void SpecialAbility::StatIncreasesOf(const Actor* actor, float* explosives, float* projectiles) {
    *explosives = 0.0f;
    *projectiles = 0.0f;
    // The hero's stat levels and role raise explosives and projectiles; other actors add nothing.
    CindervaleAIState* s = actor ? actor->GetCindervaleState() : nullptr;
    if (!s || !s->player) return;
    const RoleMultipliers multipliers = s->player->GetRoleMultipliers();
    StatBreakdown b = ComputeDamageBreakdown(s->player->GetUpgrades(), &multipliers, 0, 0, nullptr);
    *explosives = isfinite(b.explosives_increase) ? b.explosives_increase : 0.0f;
    *projectiles = isfinite(b.projectiles_increase) ? b.projectiles_increase : 0.0f;
}

float SpecialAbility::ExplosivesDamageMultiplierOf(const Actor* actor) {
    // The negated comparison also catches hit points that are not a number. A dead actor, or one
    // without the flag, gets the plain factor.
    if (!actor || !(actor->hitPoints > 0.0f) || !(actor->flags & ACTOR_FLAG_FRIEND_OR_FOE)) return 1.0f;
    float explosives = 0.0f, projectiles = 0.0f;
    StatIncreasesOf(actor, &explosives, &projectiles);
    // An increase of 0.5 gives a factor of 1.5; the projectile part is computed along with it but
    // not used here.
    return 1.0f + explosives;
}

void SpecialAbility::OwnerStatIncreases(float* explosives, float* projectiles) const {
    StatIncreasesOf(GetOwner(), explosives, projectiles);
}

// Needs an owner run by a player; another actor answers false even if its model has a gun raised.
bool SpecialAbility::IsGunRaised() const {
    Actor* actor = GetOwner();
    if (!actor || !(actor->flags & ACTOR_FLAG_FRIEND_OR_FOE)) return false;
    CindervaleAIState* s = OwnerState();
    if (!s || !s->player) return false;
    HumanoidAnimationState* animation = ActorRendererModelSkinnedHumanoid::StateOf(actor);
    return animation && animation->IsGunRaised();
}

Weapon* SpecialAbility::MakeOwnerWeapon(const char* weapon_file) const {
    Actor* actor = GetOwner();
    if (!actor) return nullptr;
    // The cache answers every file; one that could not be read has no projectile to fire.
    WeaponType* type = weapon_file ? WeaponType::Find(weapon_file) : nullptr;
    // Stops here rather than returning a weapon that cannot fire, so callers have to accept null.
    if (!type || !type->projectileActorType) {
        char message[200];
        snprintf(message, sizeof message,
                 "Ability '%.60s': the weapon '%.100s' is missing or fires nothing; nothing is fired.", GetNodeId(),
                 weapon_file ? weapon_file : "");
        AbilityData::ReportOnce(1, message);
        return nullptr;
    }
    Weapon* weapon = Weapon::Create(type, actor);
    // An owner that is dead or has no serial number still gets the weapon, but with the type's own
    // damage.
    if (!weapon || actor->serial_number == 0 || !(actor->hitPoints > 0.0f)) return weapon;
    float explosives, projectiles;
    OwnerStatIncreases(&explosives, &projectiles);
    // The increase goes into the damage and the ability power into the separate multiplier: 20
    // damage with an increase of 0.25 becomes 25, and a power of 1.2 is stored beside it.
    weapon->parameters.damage *= 1.0f + projectiles;
    weapon->parameters.damage_multiplier = AbilityPower();
    return weapon;
}

// Scales the spawned actor's own attributes in place, so it is meant to run once per actor; a
// second call would multiply them again.
void SpecialAbility::ApplyOwnerExplosiveModifiers(Actor* spawned) const {
    Actor* actor = GetOwner();
    if (!actor || actor->serial_number == 0 || !spawned || !(actor->hitPoints > 0.0f)) return;
    CindervaleActorAttributesData* attributes = CindervaleActorAttributesData::Of(spawned);
    if (!attributes) return;
    float explosives, projectiles;
    OwnerStatIncreases(&explosives, &projectiles);
    float power = AbilityPower();
    // With 100 damage, an increase of 0.5 and a power of 1.2 this gives 1.2 * (100 * 1.5) = 180.
    // The stun length takes the power alone.
    attributes->explosion_damage = power * (attributes->explosion_damage * (1.0f + explosives));
    attributes->stun_length = attributes->stun_length * power;
    // Shrapnel pieces count as projectiles and leave the power out: 8 pieces with an increase of
    // 0.25 become 10. Below 1 there are none to raise.
    if (attributes->explosion_shrapnel >= 1)
        attributes->explosion_shrapnel = PlayerToInt((double)attributes->explosion_shrapnel * (1.0 + projectiles));
}

float SpecialAbility::LevelValue(const std::vector<float>& values, float fallback) const {
    // Level 1 reads entry 0. With three entries, levels 0 and 4 both give the fallback; the sign
    // is tested before the cast to size_t, which would turn -1 into a huge index.
    int32_t index = level - 1;
    if (index < 0 || index >= (int32_t)values.size()) return fallback;
    return values[(size_t)index];
}
