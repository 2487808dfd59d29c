// Enhancement groups and slots, loadouts and the hero values derived from research and enhancements.
#include <cmath>
#include <cstring>

#include "actors/CombatServices.h"
#include "actors/EnhancementCatalogue.h"
#include "actors/WeaponType.h"
#include "data/DataManager.h"
#include "stage/GameInterfaces.h"
#include "missions/KvornMetaState.h"
#include "missions/KvornMetaStateAccess.h"
#include "missions/AnalyticsEvents.h"

using MetaProfile::Get;
using MetaProfile::GetTruth;
using MetaProfile::Set;
using MetaProfile::SetTruth;

namespace {

enum CountKind { COUNT_ALL, COUNT_PURCHASED, COUNT_NEW };

std::string SlotName(int slot) { return "SLOT_" + std::to_string(slot); }

std::string LoadoutCategory(int n) { return "KVORN_LOADOUT_" + std::to_string(n); }

// The research-derived part of a hero value: for i 1 to 6 whose feature "<prefix><i>" is enabled,
// the node's parm0 (or the fallback) is added.
DMArray* ResearchArray() {
    DMDatabase* research = DataManager::GetDatabase(MetaText::DataPath("kvorn/research.xml").c_str());
    return research->GetArrayByIndex(0);
}

std::vector<const Enhancement*> EquippedEntries(const KvornMetaState& meta) {
    std::vector<const Enhancement*> entries;
    for (const std::string& id : meta.GetEquippedEnhancements()) {
        const Enhancement* enhancement = EnhancementManager::FindEnhancement(id.c_str());
        if (enhancement) entries.push_back(enhancement);
    }
    return entries;
}

}  // namespace

bool KvornMetaState::IsEnhancementPurchased(const char* id) const {
    return GetTruth("KVORN_ENHANCEMENTS", id, "purchased");
}
void KvornMetaState::SetEnhancementPurchased(const char* id, bool on) {
    SetTruth("KVORN_ENHANCEMENTS", id, "purchased", on);
}
bool KvornMetaState::IsEnhancementAcknowledged(const char* id) const {
    return GetTruth("KVORN_ENHANCEMENTS", id, "ack");
}
void KvornMetaState::SetEnhancementAcknowledged(const char* id, bool on) {
    SetTruth("KVORN_ENHANCEMENTS", id, "ack", on);
}

int32_t KvornMetaState::GetDefaultEnhancementCost(int n) { return MetaText::Saturate(600 + 50 * (int64_t)n); }

std::string KvornMetaState::FindEnhancementGroupForCategory(const char* category) const {
    if (!category || !*category) return std::string();
    DMDatabase* groups = Groups();
    for (int i = 0; i < groups->GetNumberOfArrays(); ++i) {
        DMArray* group = groups->GetArrayByIndex(i);
        if (group && group->id && MetaText::ListHas(group->GetArrayValue("categories"), category)) return group->id;
    }
    return std::string();
}

int KvornMetaState::GetNumSlotsInGroup(const char* group) const {
    std::string key = MetaProfile::GroupKey(group);
    DMArray* array = key.empty() ? nullptr : Groups()->GetArray(key.c_str());
    return array ? array->GetNumberOfNodes() : 0;
}

bool KvornMetaState::IsSlotVisible(const char* group, int slot) { return slot >= 0 && slot <= 3; }

bool KvornMetaState::IsSlotPurchased(const char* group, int slot) const {
    std::string key = MetaProfile::GroupKey(group);
    if (key.empty()) return false;
    return GetTruth("KVORN_ENHANCEMENT_GROUPS", key.c_str(), (SlotName(slot) + "_purchased").c_str());
}

void KvornMetaState::PurchaseEnhancementSlot(const char* group, int slot) {
    if (slot < 0) return;
    std::string key = MetaProfile::GroupKey(group);
    if (key.empty()) return;
    Analytics::ReportEvent(("ENHANCEMENT_SLOT:purchased:" + key).c_str(), slot);
    Set("KVORN_ENHANCEMENT_GROUPS", key.c_str(), (SlotName(slot) + "_purchased").c_str(), "1");
}

int32_t KvornMetaState::GetSlotPurchaseCost(const char* group, int slot) const {
    std::string key = MetaProfile::GroupKey(group);
    DMArray* array = key.empty() ? nullptr : Groups()->GetArray(key.c_str());
    DMNode* node = array ? array->GetNodeByIndex(slot) : nullptr;
    if (!node) return 999999;
    return MetaText::ReadPrice(node->GetValue("purchase_cost"), 999, "enhancement-groups.xml purchase_cost",
                               (key + " slot " + std::to_string(slot)).c_str());
}

const char* KvornMetaState::GetSlotEnhancement(const char* group, int slot) const {
    const char* id = Get("KVORN_ENHANCEMENT_GROUPS", group, SlotName(slot).c_str());
    return id && *id ? id : nullptr;
}

void KvornMetaState::SetSlotEnhancement(const char* group, int slot, const char* id) {
    if (slot < 0 || !group) return;
    if (id)
        Set("KVORN_ENHANCEMENT_GROUPS", group, SlotName(slot).c_str(), id);
    else
        MetaProfile::Remove("KVORN_ENHANCEMENT_GROUPS", group, SlotName(slot).c_str());
}

int KvornMetaState::CountInGroup(const char* group, int kind) const {
    std::string key = MetaProfile::GroupKey(group);
    DMArray* array = key.empty() ? nullptr : Groups()->GetArray(key.c_str());
    const char* categories = array ? array->GetArrayValue("categories") : nullptr;
    if (!categories) return 0;
    int32_t medals = kind == COUNT_NEW ? GetTotalMedals() : 0;
    int count = 0;
    int total = EnhancementManager::GetNumberOfEnhancements();
    for (int i = 0; i < total; ++i) {
        const Enhancement* e = EnhancementManager::GetEnhancementByIndex(i);
        if (e->category.Length() == 0 || !MetaText::ListHas(categories, e->category.Get())) continue;
        if (kind == COUNT_PURCHASED && !IsEnhancementPurchased(e->GetId())) continue;
        if (kind == COUNT_NEW && (medals < e->medal_requirement || IsEnhancementAcknowledged(e->GetId()))) continue;
        ++count;
    }
    return count;
}

int KvornMetaState::CountEnhancementsInGroup(const char* group) const { return CountInGroup(group, COUNT_ALL); }
int KvornMetaState::CountPurchasedEnhancementsInGroup(const char* group) const {
    return CountInGroup(group, COUNT_PURCHASED);
}
int KvornMetaState::CountNewEnhancementsInGroup(const char* group) const { return CountInGroup(group, COUNT_NEW); }

std::vector<std::string> KvornMetaState::GetEquippedEnhancements() const {
    std::vector<std::string> ids;
    DMDatabase* groups = Groups();
    for (int g = 0; g < groups->GetNumberOfArrays(); ++g) {
        DMArray* group = groups->GetArrayByIndex(g);
        if (!group || !group->id) continue;
        const char* key = group->id;
        if (strcmp(key, "WEAPON_MODS") == 0) key = GetWeaponModsGroupKey(nullptr);
        if (strcmp(key, "ABILITY_MODS") == 0) key = GetAbilityModsGroupKey(nullptr);
        for (int slot = 0; slot < group->GetNumberOfNodes(); ++slot) {
            const char* id = GetSlotEnhancement(key, slot);
            if (id) ids.push_back(id);
        }
    }
    return ids;
}

const char* KvornMetaState::GetWeaponModsGroupKey(const char*) { return "WEAPON_MODS"; }
const char* KvornMetaState::GetAbilityModsGroupKey(const char*) { return "ABILITY_MODS"; }

int32_t KvornMetaState::GetActiveLoadoutSlot() const {
    const char* text = Get("KVORN", "loadout_slot", "index");
    return text ? MetaText::Saturate(strtoll(text, nullptr, 10)) : 0;
}

void KvornMetaState::SaveLoadout() {
    std::string category = LoadoutCategory(GetActiveLoadoutSlot());
    for (const char* group : {"CYBERWARE", "WEAPON_MODS"}) {
        int slots = GetNumSlotsInGroup(group);
        for (int i = 0; i < slots; ++i) {
            std::string slot = "slot_" + std::to_string(i);
            const char* id = GetSlotEnhancement(group, i);
            if (id)
                Set(category.c_str(), group, slot.c_str(), id);
            else
                MetaProfile::Remove(category.c_str(), group, slot.c_str());
        }
    }
    WeaponType* weapon = GetEquippedWeapon();
    if (weapon) Set(category.c_str(), "equipped", "equipped_weapon", weapon->fileName.Get());
    std::string ability = GetEquippedAbility();
    if (!ability.empty()) Set(category.c_str(), "equipped", "equipped_ability", ability.c_str());
}

void KvornMetaState::LoadLoadout(int n) {
    MetaProfile::SetInt("KVORN", "loadout_slot", "index", n);
    std::string category = LoadoutCategory(n);
    for (const char* group : {"CYBERWARE", "WEAPON_MODS"}) {
        int slots = GetNumSlotsInGroup(group);
        for (int i = 0; i < slots; ++i) {
            const char* id = Get(category.c_str(), group, ("slot_" + std::to_string(i)).c_str());
            SetSlotEnhancement(group, i, id);
        }
    }
    const char* weapon = Get(category.c_str(), "equipped", "equipped_weapon");
    if (weapon) SetEquippedWeapon(weapon);
    const char* ability = Get(category.c_str(), "equipped", "equipped_ability");
    if (ability) SetEquippedAbility(ability);
}

void KvornMetaState::SelectLoadout(int n) {
    SaveLoadout();
    LoadLoadout(n);
}

KvornLoadout KvornMetaState::GetLoadout(int n) const {
    KvornLoadout loadout;
    std::string category = LoadoutCategory(n);
    for (const char* group : {"CYBERWARE", "WEAPON_MODS"}) {
        std::vector<const Enhancement*>& list =
            strcmp(group, "CYBERWARE") == 0 ? loadout.cyberware : loadout.weapon_mods;
        int slots = GetNumSlotsInGroup(group);
        for (int i = 0; i < slots; ++i) {
            const char* id = Get(category.c_str(), group, ("slot_" + std::to_string(i)).c_str());
            if (id) list.push_back(EnhancementManager::FindEnhancement(id));
        }
    }
    const char* weapon = Get(category.c_str(), "equipped", "equipped_weapon");
    const char* ability = Get(category.c_str(), "equipped", "equipped_ability");
    loadout.weapon = weapon ? weapon : "";
    loadout.ability = ability ? ability : "";
    return loadout;
}

float KvornMetaState::GetMeleeDamage() const {
    DMArray* research = ResearchArray();
    if (!research) return 20.0f;
    float damage = 20.0f;
    for (int i = 1; i <= 6; ++i) {
        std::string name = "MeleeDamage" + std::to_string(i);
        if (!IsFeatureEnabled(name.c_str())) continue;
        damage += 20.0f * MetaText::ReadReal(research->GetValue(name.c_str(), "parm0"), 0.0f, -1000.0f, 1000.0f,
                                             "research.xml parm0");
    }
    return damage;
}

float KvornMetaState::GetPlayerMeleeDamage() const {
    float sum = 0.0f;
    for (const Enhancement* e : EquippedEntries(*this)) sum += e->melee_damage_increase;
    return GetMeleeDamage() * (1.0f + sum);
}

int32_t KvornMetaState::GetBaseMaxHealth() const {
    DMArray* research = ResearchArray();
    int64_t health = 80;
    for (int i = 1; research && i <= 6; ++i) {
        std::string name = "HealthUpgrade" + std::to_string(i);
        if (!IsFeatureEnabled(name.c_str())) continue;
        health += MetaText::ReadCount(research->GetValue(name.c_str(), "parm0"), 1, "research.xml parm0");
    }
    // The Cyberware tab's health upgrades: +10 each.
    health += 10 * (int64_t)GetNumHealthUpgradesPurchased();
    // The regression run's hero takes a hundred times a player's health; the measuring run a player's.
    if (AIPlayerManager::IsEnabled() && !AIPlayerManager::IsHumanParity()) health *= 100;
    return MetaText::Saturate(health);
}

int32_t KvornMetaState::GetPlayerMaxHealth() const {
    std::vector<const Enhancement*> equipped = EquippedEntries(*this);
    float forced = 0.0f;
    float sum = 0.0f;
    for (const Enhancement* e : equipped) {
        if (e->forced_hit_points > forced) forced = e->forced_hit_points;
        sum += e->health_increase;
    }
    if (forced > 0.0f) return forced >= 2147483647.0f ? 2147483647 : (int32_t)forced;
    double health = std::round((double)((float)GetBaseMaxHealth() * (1.0f + sum)));
    if (!(health > -2147483648.0)) return health != health ? 0 : -2147483647 - 1;
    return health >= 2147483647.0 ? 2147483647 : (int32_t)health;
}
