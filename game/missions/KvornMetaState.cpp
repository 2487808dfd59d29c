/*
 * Turns the player's progress into attributes of the active profile and applies the rules for
 * defaults, unlocks and upgrade prices to them. An accessor names a category, an id and an
 * attribute, and the MetaProfile functions do the reading and writing. Design data such as costs,
 * level limits and medal lists comes from three databases, which are looked up on first use and
 * then kept. Init has to run before the count of shown missions means anything, and again to drop
 * the kept databases. InitNewProfile builds the starting state through the same setters that the
 * rest of the game uses.
 */
#include "missions/KvornMetaState.h"

#include <cmath>
#include <cstring>

#include "actors/CombatServices.h"
#include "actors/EnhancementCatalogue.h"
#include "actors/WeaponType.h"
#include "core/Log.h"
#include "data/DataManager.h"
#include "missions/KvornMetaStateAccess.h"
#include "missions/MissionCatalogue.h"
#include "script/VirtualCurrency.h"

using MetaProfile::Get;
using MetaProfile::GetTruth;
using MetaProfile::Set;
using MetaProfile::SetTruth;

namespace {

// Gives null for a missing array, node or id. The text is the node's own, not a copy.
const char* NodeIdAt(DMArray* array, int index) {
    DMNode* node = array ? array->GetNodeByIndex(index) : nullptr;
    return node ? node->id : nullptr;
}

// (L + 2)^2.25 for weapons, (L + 2)^2 x sqrt(L + 2) for abilities, in single precision, floored.
int64_t UpgradeFactor(int32_t level, bool ability) {
    // The added 2 keeps the factor well above 1 from the start. Level 0 gives 4 for a weapon (4.76
    // floored) and 5 for an ability (5.66 floored); level 2 gives 22 and 32.
    float x = (float)level + 2.0f;
    float power = ability ? x * x * std::sqrt(x) : std::pow(x, 2.25f);
    double floored = std::floor((double)power);
    // Past 2^31 every price saturates anyway; the cap keeps cost x factor inside 64 bits.
    return floored > 2147483648.0 ? (int64_t)2147483648LL : (int64_t)floored;
}

// An entry a player could buy: not tagged SPECIAL (the developer's and the hidden stage tools), and
// of a category some enhancement group offers.
bool IsOfferedEnhancement(DMDatabase* groups, const Enhancement* e) {
    if (!e || e->isSpecial || e->category.Length() == 0) return false;
    for (int g = 0; groups && g < groups->GetNumberOfArrays(); ++g) {
        DMArray* group = groups->GetArrayByIndex(g);
        const char* categories = group ? group->GetArrayValue("categories") : nullptr;
        if (categories && MetaText::ListHas(categories, e->category.Get())) return true;
    }
    return false;
}

}  // namespace

KvornMetaState::KvornMetaState() {}

// The pointer is mutable so that const readers can fill it on first use. A failed lookup leaves it
// null and is tried again on the next call. Missions and Groups work the same way.
DMDatabase* KvornMetaState::Weapons() const {
    if (!weapons_) weapons_ = DataManager::GetDatabase(MetaText::DataPath("kvorn/weapons.xml").c_str());
    return weapons_;
}

DMDatabase* KvornMetaState::Missions() const {
    if (!missions_) missions_ = DataManager::GetDatabase(MetaText::DataPath("kvorn/missions.xml").c_str());
    return missions_;
}

DMDatabase* KvornMetaState::Groups() const {
    if (!groups_) groups_ = DataManager::GetDatabase(MetaText::DataPath("kvorn/enhancement-groups.xml").c_str());
    return groups_;
}

void KvornMetaState::Init() {
    // Dropping the kept pointers first makes the accessors look the databases up again, so Init
    // can be repeated.
    weapons_ = missions_ = groups_ = nullptr;
    Weapons();
    Groups();
    DMArray* main = Missions()->GetArray("MAIN");
    shown_main_missions_ = 0;
    for (int i = 0; main && i < main->GetNumberOfNodes(); ++i) {
        DMNode* node = main->GetNodeByIndex(i);
        // Missions tagged HIDDEN do not count. With 12 nodes in MAIN and 2 of them hidden the
        // result is 10, which CheckDifficultyAchievements turns into a target of 30 medals per
        // difficulty.
        if (node && !MetaText::ListHas(node->GetValue("tags"), "HIDDEN")) ++shown_main_missions_;
    }
    MissionCatalogue::Check();
    VQ_Log(0, "Initialized KVORN meta state");
}

// Meant for a profile that is still empty: credits and upgrade levels are added to what is there,
// so a second run on the same profile would add another 500 credits and another level to the first
// weapon and ability.
void KvornMetaState::InitNewProfile() {
    static const char* const kFeatures[] = {"System",  "Missions",     "Cyberware",
                                            "Weapons", "DIFFICULTY_0", "MeleeAttack"};
    for (const char* feature : kFeatures) SetFeatureEnabled(feature, true);
    VirtualCurrency::AddVirtualCurrency("CREDITS", 500);
    VirtualCurrency::AddVirtualCurrency("LIFETIME_CREDITS", 500);
    PurchaseEnhancementSlot("CYBERWARE", 0);
    // The first three a player could buy: the developer's and the hidden stage tools (tagged SPECIAL)
    // and entries no enhancement group offers are no purchases.
    int count = EnhancementManager::GetNumberOfEnhancements();
    // Counts purchases, not entries looked at. If entry 0 is SPECIAL and entry 3 belongs to no
    // group, then 1, 2 and 4 are bought.
    for (int i = 0, bought = 0; i < count && bought < 3; ++i) {
        const Enhancement* e = EnhancementManager::GetEnhancementByIndex(i);
        if (!IsOfferedEnhancement(Groups(), e)) continue;
        SetEnhancementPurchased(e->GetId(), true);
        ++bought;
    }
    PurchaseEnhancementSlot("WEAPON_MODS", 0);

    const char* weapon = NodeIdAt(Weapons()->GetArray("WEAPONS"), 0);
    if (weapon) {
        SetWeaponPurchased(weapon, true);
        // The first weapon therefore starts at level 1, and its next upgrade is priced with the
        // factor for level 1, which is 11.
        IncrementWeaponUpgradeLevel(weapon);
        SetEquippedWeapon(weapon);
    }
    SetSelectedMap("MAIN");
    DMArray* firstMap = Missions()->GetArrayByIndex(0);
    const char* firstMission = NodeIdAt(firstMap, 0);
    if (firstMission) SetMissionAcknowledged(firstMission, true);
    const char* ability = NodeIdAt(Weapons()->GetArray("ABILITIES"), 0);
    if (ability) {
        SetAbilityPurchased(ability, true);
        IncrementAbilityUpgradeLevel(ability);
        SetEquippedAbility(ability);
    }
}

// Marks every entry as purchased, SPECIAL ones included, without the filter that InitNewProfile
// applies. Credits, upgrade levels and enhancement slots stay as they are.
void KvornMetaState::UnlockAllItems() {
    int count = EnhancementManager::GetNumberOfEnhancements();
    for (int i = 0; i < count; ++i)
        SetEnhancementPurchased(EnhancementManager::GetEnhancementByIndex(i)->GetId(), true);
    DMArray* weapons = Weapons()->GetArray("WEAPONS");
    for (int i = 0; weapons && i < weapons->GetNumberOfNodes(); ++i) SetWeaponPurchased(NodeIdAt(weapons, i), true);
    DMArray* abilities = Weapons()->GetArray("ABILITIES");
    for (int i = 0; abilities && i < abilities->GetNumberOfNodes(); ++i)
        SetAbilityPurchased(NodeIdAt(abilities, i), true);
}

// Walks all maps, not just MAIN, and includes hidden missions. For each mission the attributes
// medals_0 to medals_3 list the keys to earn on that difficulty, so two keys in medals_1 become
// two medals on difficulty 1.
void KvornMetaState::EarnAllMedals() {
    DMDatabase* missions = Missions();
    for (int m = 0; m < missions->GetNumberOfArrays(); ++m) {
        DMArray* map = missions->GetArrayByIndex(m);
        for (int i = 0; map && i < map->GetNumberOfNodes(); ++i) {
            DMNode* node = map->GetNodeByIndex(i);
            if (!node || !node->id) continue;
            for (int d = 0; d <= 3; ++d) {
                char attribute[32];
                snprintf(attribute, sizeof(attribute), "medals_%d", d);
                const char* list = node->GetValue(attribute);
                int entries = MetaText::ListCount(list);
                for (int e = 0; e < entries; ++e) {
                    std::string key = MetaText::ListEntry(list, e);
                    // Empty entries and keys longer than 1022 characters are passed over and never
                    // reach the profile.
                    if (key.empty() || key.size() > 1022) continue;
                    SetMedalEarned(node->id, key.c_str(), d, true);
                }
            }
        }
    }
}

// Removes the whole medal category of each difficulty instead of going through missions.xml, so
// medals of missions that are no longer listed disappear as well.
void KvornMetaState::ClearAllMedals() {
    Profile* profile = MetaProfile::Active();
    if (!profile) return;
    for (int d = 0; d <= 3; ++d) profile->RemoveCategory(MetaProfile::MedalCategory(d).c_str());
}

bool KvornMetaState::IsFeatureEnabled(const char* name) const { return GetTruth("KVORN_FEATURES", name, "enabled"); }

void KvornMetaState::SetFeatureEnabled(const char* name, bool on) { SetTruth("KVORN_FEATURES", name, "enabled", on); }

// A missing attribute counts as new, so a feature stays new until SetFeatureNew stores false for
// it.
bool KvornMetaState::IsFeatureNew(const char* name) const {
    const char* text = Get("KVORN_FEATURES", name, "new");
    return !text || MetaText::IsTrue(text);
}

void KvornMetaState::SetFeatureNew(const char* name, bool on) {
    if (name && *name) SetTruth("KVORN_FEATURES", name, "new", on);
}

// Difficulty 0 is open to all. Each higher one needs its feature enabled and the first medal of
// the same mission on the difficulty below: 2 needs DIFFICULTY_2 and medal 0 earned on difficulty
// 1. Values outside 0 to 3 are refused.
bool KvornMetaState::IsDifficultyEnabled(const char* mission, int difficulty) const {
    if (difficulty == 0) return true;
    if (difficulty < 1 || difficulty > 3) return false;
    char feature[32];
    snprintf(feature, sizeof(feature), "DIFFICULTY_%d", difficulty);
    return IsFeatureEnabled(feature) && HasMissionMedalByIndex(mission, 0, difficulty - 1);
}

bool KvornMetaState::WasEventShown(const char* name) const { return GetTruth("KVORN_EVENTS", name, "shown"); }

void KvornMetaState::SetEventShown(const char* name, bool on) { SetTruth("KVORN_EVENTS", name, "shown", on); }

// Clearing removes the attribute, so "not acknowledged" and "never stored" are one and the same
// state.
void KvornMetaState::SetResearchAcknowledged(const char* id, bool on) {
    if (on)
        Set("KVORN_RESEARCH", id, "ack", "1");
    else
        MetaProfile::Remove("KVORN_RESEARCH", id, "ack");
}

bool KvornMetaState::IsWeaponPurchased(const char* id) const { return GetTruth("KVORN_WEAPONS", id, "purchased"); }
bool KvornMetaState::IsAbilityPurchased(const char* id) const { return GetTruth("KVORN_ABILITIES", id, "purchased"); }

void KvornMetaState::SetWeaponPurchased(const char* id, bool on) {
    // Weapon ids share the feature category for their "new" mark. It is cleared whichever way the
    // flag is set; abilities have no such step.
    if (id && *id) SetFeatureNew(id, false);
    SetTruth("KVORN_WEAPONS", id, "purchased", on);
}

void KvornMetaState::SetAbilityPurchased(const char* id, bool on) { SetTruth("KVORN_ABILITIES", id, "purchased", on); }

int32_t KvornMetaState::GetWeaponUpgradeLevel(const char* id) const {
    return MetaText::ReadCount(Get("KVORN_WEAPONS", id, "upgrade_level"), 0, "KVORN_WEAPONS upgrade_level");
}

int32_t KvornMetaState::GetAbilityUpgradeLevel(const char* id) const {
    return MetaText::ReadCount(Get("KVORN_ABILITIES", id, "upgrade_level"), 0, "KVORN_ABILITIES upgrade_level");
}

void KvornMetaState::IncrementWeaponUpgradeLevel(const char* id) {
    // The sum is made in 64 bits because adding 1 to the largest int32_t would overflow before
    // Saturate could act. The maximum level is not checked here, so a caller that respects it must
    // compare first.
    MetaProfile::SetInt("KVORN_WEAPONS", id, "upgrade_level",
                        MetaText::Saturate((int64_t)GetWeaponUpgradeLevel(id) + 1));
}

void KvornMetaState::IncrementAbilityUpgradeLevel(const char* id) {
    MetaProfile::SetInt("KVORN_ABILITIES", id, "upgrade_level",
                        MetaText::Saturate((int64_t)GetAbilityUpgradeLevel(id) + 1));
}

// Falls back to 3 levels when the id is null or the weapon has no upgrade_levels.
int32_t KvornMetaState::GetWeaponMaxUpgradeLevel(const char* id) const {
    DMArray* array = Weapons()->GetArray("WEAPONS");
    return MetaText::ReadCount(array && id ? array->GetValue(id, "upgrade_levels") : nullptr, 3,
                               "weapons.xml upgrade_levels");
}

int32_t KvornMetaState::GetAbilityMaxUpgradeLevel(const char* id) const {
    DMArray* array = Weapons()->GetArray("ABILITIES");
    return MetaText::ReadCount(array && id ? array->GetValue(id, "upgrade_levels") : nullptr, 3,
                               "weapons.xml upgrade_levels");
}

// The price is the base cost times the level factor, cut down to a full hundred, plus 100. A
// weapon with a cost of 999 at level 0 has factor 4: 3996 becomes 3900, then 4000. An exact
// hundred also moves up, from 4000 to 4100.
int32_t KvornMetaState::UpgradeCost(const char* arrayId, const char* category, const char* id, bool ability) const {
    DMArray* array = Weapons()->GetArray(arrayId);
    int64_t cost = MetaText::ReadPrice(array && id ? array->GetValue(id, "upgrade_cost") : nullptr, 999,
                                       "weapons.xml upgrade_cost", id);
    // A negative base cost marks an item without a price; it is reported as such and not
    // multiplied.
    if (cost < 0) return MetaText::kNoPrice;
    int32_t level = MetaText::ReadCount(Get(category, id, "upgrade_level"), 0, "upgrade_level");
    int64_t factor = UpgradeFactor(level, ability);
    int64_t product = cost * factor;
    if (product > 2147483647LL) return 2147483647;
    // Rounding can still pass the limit: 2147483647 would become 2147483700, so the result is
    // saturated once more.
    return MetaText::Saturate(product / 100 * 100 + 100);
}

int32_t KvornMetaState::GetWeaponUpgradeCost(const char* id) const {
    return UpgradeCost("WEAPONS", "KVORN_WEAPONS", id, false);
}

int32_t KvornMetaState::GetAbilityUpgradeCost(const char* id) const {
    return UpgradeCost("ABILITIES", "KVORN_ABILITIES", id, true);
}

// Null when nothing is equipped. Unlike the ability, which is returned as an id, the weapon is
// resolved to its type.
WeaponType* KvornMetaState::GetEquippedWeapon() const {
    const char* id = Get("KVORN", "equipped_weapon", "value");
    return id && *id ? WeaponType::Get(id) : nullptr;
}

void KvornMetaState::SetEquippedWeapon(const char* id) { Set("KVORN", "equipped_weapon", "value", id); }

std::string KvornMetaState::GetEquippedAbility() const {
    const char* id = Get("KVORN", "equipped_ability", "value");
    return id ? id : "";
}

void KvornMetaState::SetEquippedAbility(const char* id) { Set("KVORN", "equipped_ability", "value", id); }

// Returns a copy, so the text stays valid when the profile changes; empty when no map was
// selected.
std::string KvornMetaState::GetSelectedMap() const {
    const char* map = Get("KVORN", "selected_map", "value");
    return map ? map : "";
}

void KvornMetaState::SetSelectedMap(const char* map) { Set("KVORN", "selected_map", "value", map); }

int32_t KvornMetaState::GetNumHealthUpgradesPurchased() const {
    return MetaText::ReadCount(Get("KVORN", "num_health_upgrades_purchased", "value"), 0,
                               "KVORN num_health_upgrades_purchased");
}

void KvornMetaState::IncrementNumHealthUpgradesPurchased() {
    MetaProfile::SetInt("KVORN", "num_health_upgrades_purchased", "value",
                        MetaText::Saturate((int64_t)GetNumHealthUpgradesPurchased() + 1));
}

// Found, enabled and acknowledged are three separate attributes of a collectible. Setting one
// leaves the others alone, so a caller that wants them to agree has to set each.
bool KvornMetaState::IsCollectibleFound(const char* id) const { return GetTruth("KVORN_COLLECTIBLES", id, "found"); }
void KvornMetaState::SetCollectibleFound(const char* id, bool on) { SetTruth("KVORN_COLLECTIBLES", id, "found", on); }
bool KvornMetaState::IsCollectibleEnabled(const char* id) const {
    return GetTruth("KVORN_COLLECTIBLES", id, "enabled");
}
void KvornMetaState::SetCollectibleEnabled(const char* id, bool on) {
    SetTruth("KVORN_COLLECTIBLES", id, "enabled", on);
}
bool KvornMetaState::IsCollectibleAcknowledged(const char* id) const {
    return GetTruth("KVORN_COLLECTIBLES", id, "ack");
}
void KvornMetaState::SetCollectibleAcknowledged(const char* id, bool on) {
    SetTruth("KVORN_COLLECTIBLES", id, "ack", on);
}
