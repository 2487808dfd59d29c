#pragma once
// The player's progress between missions. It keeps no storage of its own: every value lives in the
// active profile's categories (KVORN, KVORN_WEAPONS, KVORN_ABILITIES, KVORN_ENHANCEMENTS,
// KVORN_ENHANCEMENT_GROUPS, KVORN_MEDALS_<d>, KVORN_MISSIONS, KVORN_FEATURES, KVORN_RESEARCH,
// KVORN_EVENTS, KVORN_COLLECTIBLES, KVORN_SPAWN_IDS, KVORN_LOOT_IDS, KVORN_DOOR_IDS, KVORN_LOGS,
// KVORN_LOADOUT_<n>), so switching profiles switches the whole progression. Without an active
// profile every read gives its missing value and every write does nothing. It reads
// "kvorn/weapons.xml", "kvorn/enhancement-groups.xml" and "kvorn/missions.xml".
// Main thread only; where the loading thread reaches it, the caller holds the engine lock.
#include <cstdint>
#include <string>
#include <vector>

#include "framework/ProfileManager.h"

class DMDatabase;
class Enhancement;
class MetagameTab;
class Profile;
class WeaponType;

// A saved loadout as read, without changing anything.
struct KvornLoadout {
    std::vector<const Enhancement*> cyberware;    // null entries: ids that name no enhancement
    std::vector<const Enhancement*> weapon_mods;  // likewise
    std::string weapon;
    std::string ability;
};

class KvornMetaState {
public:
    KvornMetaState();

    // Opens the three databases and counts the shown main missions.
    void Init();
    // The defaults of a new profile, written into the active profile.
    void InitNewProfile();
    void UnlockAllItems();
    void EarnAllMedals();
    void ClearAllMedals();

    // Features, events, research.
    bool IsFeatureEnabled(const char* name) const;
    void SetFeatureEnabled(const char* name, bool on);
    bool IsFeatureNew(const char* name) const;
    void SetFeatureNew(const char* name, bool on);
    bool IsDifficultyEnabled(const char* mission, int difficulty) const;
    bool WasEventShown(const char* name) const;
    void SetEventShown(const char* name, bool on);
    void SetResearchAcknowledged(const char* id, bool on);

    // Weapons and abilities.
    bool IsWeaponPurchased(const char* id) const;
    bool IsAbilityPurchased(const char* id) const;
    void SetWeaponPurchased(const char* id, bool on);
    void SetAbilityPurchased(const char* id, bool on);
    int32_t GetWeaponUpgradeLevel(const char* id) const;
    int32_t GetAbilityUpgradeLevel(const char* id) const;
    void IncrementWeaponUpgradeLevel(const char* id);
    void IncrementAbilityUpgradeLevel(const char* id);
    int32_t GetWeaponMaxUpgradeLevel(const char* id) const;
    int32_t GetAbilityMaxUpgradeLevel(const char* id) const;
    int32_t GetWeaponUpgradeCost(const char* id) const;
    int32_t GetAbilityUpgradeCost(const char* id) const;
    WeaponType* GetEquippedWeapon() const;
    void SetEquippedWeapon(const char* id);
    std::string GetEquippedAbility() const;
    void SetEquippedAbility(const char* id);
    std::string GetSelectedMap() const;
    void SetSelectedMap(const char* map);
    int32_t GetNumHealthUpgradesPurchased() const;
    void IncrementNumHealthUpgradesPurchased();

    // Collectibles.
    bool IsCollectibleFound(const char* id) const;
    void SetCollectibleFound(const char* id, bool on);
    bool IsCollectibleEnabled(const char* id) const;
    void SetCollectibleEnabled(const char* id, bool on);
    bool IsCollectibleAcknowledged(const char* id) const;
    void SetCollectibleAcknowledged(const char* id, bool on);

    // Enhancements, groups and slots.
    bool IsEnhancementPurchased(const char* id) const;
    void SetEnhancementPurchased(const char* id, bool on);
    bool IsEnhancementAcknowledged(const char* id) const;
    void SetEnhancementAcknowledged(const char* id, bool on);
    static int32_t GetDefaultEnhancementCost(int n);
    // The first group (file order) whose categories hold the category; empty for none.
    std::string FindEnhancementGroupForCategory(const char* category) const;
    int GetNumSlotsInGroup(const char* group) const;
    static bool IsSlotVisible(const char* group, int slot);
    bool IsSlotPurchased(const char* group, int slot) const;
    void PurchaseEnhancementSlot(const char* group, int slot);
    int32_t GetSlotPurchaseCost(const char* group, int slot) const;
    // Null when missing or empty; the text belongs to the profile.
    const char* GetSlotEnhancement(const char* group, int slot) const;
    void SetSlotEnhancement(const char* group, int slot, const char* id);
    int CountEnhancementsInGroup(const char* group) const;
    int CountPurchasedEnhancementsInGroup(const char* group) const;
    int CountNewEnhancementsInGroup(const char* group) const;
    std::vector<std::string> GetEquippedEnhancements() const;
    static const char* GetWeaponModsGroupKey(const char* weapon);
    static const char* GetAbilityModsGroupKey(const char* ability);

    // Loadouts.
    int32_t GetActiveLoadoutSlot() const;
    void SaveLoadout();
    void LoadLoadout(int n);
    void SelectLoadout(int n);
    KvornLoadout GetLoadout(int n) const;

    // Hero values from research and the equipped enhancements.
    float GetMeleeDamage() const;
    float GetPlayerMeleeDamage() const;
    int32_t GetBaseMaxHealth() const;
    int32_t GetPlayerMaxHealth() const;

    // Medals, missions, logs and stage ids (d: difficulty index).
    bool HasMedal(const char* mission, const char* key, int d) const;
    void SetMedalEarned(const char* mission, const char* key, int d, bool on);
    bool IsMedalAcknowledged(const char* mission, const char* key, int d) const;
    void SetMedalAcknowledged(const char* mission, const char* key, int d, bool on);
    int32_t GetMedalCount(int d) const;
    int32_t GetTotalMedals() const;
    int32_t GetMaxMedals() const;
    int32_t GetMissionMedalCount(const char* mission, int d) const;
    bool HasMissionMedalByIndex(const char* mission, int index, int d) const;
    int32_t GetBestTime(const char* mission, int d) const;
    void SubmitBestTime(const char* mission, int d, int32_t ms, bool lower_is_better);
    bool IsMissionAcknowledged(const char* mission) const;
    void SetMissionAcknowledged(const char* mission, bool on);
    float GetTotalTime(const char* mission, int d) const;
    void AddTotalTime(const char* mission, int d, float seconds);
    int32_t GetTimesWon(const char* mission, int d) const;
    int32_t GetTimesLost(const char* mission, int d) const;
    void IncrementTimesWonOrLost(const char* mission, int d, bool won);
    void MarkSpawnIdKilled(const char* mission, int d, const char* id);
    bool IsSpawnIdKilled(const char* mission, int d, const char* id) const;
    void MarkLootIdLooted(const char* mission, int d, const char* id);
    bool IsLootIdLooted(const char* mission, int d, const char* id) const;
    void MarkDoorIdOpened(const char* mission, int d, const char* id);
    bool IsDoorIdOpened(const char* mission, int d, const char* id) const;

    int32_t GetShownMainMissions() const { return shown_main_missions_; }

    // The metagame's tabs, stored when it builds them (not owned).
    MetagameTab* cyberware_tab = nullptr;
    MetagameTab* weapons_tab = nullptr;
    MetagameTab* missions_tab = nullptr;

private:
    DMDatabase* Weapons() const;
    DMDatabase* Missions() const;
    DMDatabase* Groups() const;
    int32_t UpgradeCost(const char* array, const char* category, const char* id, bool ability) const;
    void UpdateMedalList(const char* mission, const char* key, int d, const char* attribute, bool add);
    int CountInGroup(const char* group, int kind) const;
    void MarkId(const char* category, const char* mission, int d, const char* id);
    bool IsIdMarked(const char* category, const char* mission, int d, const char* id) const;

    int32_t shown_main_missions_ = 0;
    mutable DMDatabase* weapons_ = nullptr;
    mutable DMDatabase* missions_ = nullptr;
    mutable DMDatabase* groups_ = nullptr;
};
