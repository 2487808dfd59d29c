#pragma once
// The loot of killed enemies and opened or destroyed containers: credit pick-ups worth a value of
// the source and the difficulty, one common item of the source's loot table (a pick-up, a booster
// or a weapon by weight) and the last-chance medikit. Items are queued and thrown out one after
// another towards the hero who caused the drop. One global manager, installed as the loot service.
#include <cstdint>
#include <string>
#include <vector>

#include "actors/ActorAI.h"
#include "actors/CombatServices.h"

class Actor;
class ActorType;
class ParticleEffect;
struct vq_sound_t;

// What the loot asks of the game above it; the game installs its own (null: these neutral answers).
class LootRules {
public:
    virtual ~LootRules() {}
    virtual int32_t GetWeaponContainersOpened() { return 0; }
    virtual void CountWeaponContainerOpened() {}
    // The current difficulty's "credit_drop_multiplier".
    virtual float GetCreditDropMultiplier() { return 1.0f; }
    // The first hero's luck upgrade level.
    virtual int32_t GetLuckLevel() { return 0; }
    // A game setting; the default while unset.
    virtual float GetSetting(const char* name, float fallback);
};

class LootManager : public LootService {
public:
    struct LootItem {
        std::string name;
        int32_t rarity;
    };
    struct LootTable {
        std::string name;
        float itemsPerSecond;
        float baseValue;
        std::vector<LootItem> items;
    };
    struct WeaponLootEntry {
        std::string name;
        float weight;
    };
    struct PendingDrop {
        float delay;
        ActorType* type;
        ActorHandle target;
        ActorHandle source;
        float position[3];
        float radius;
        int32_t index;
    };
    // One drop never holds more items than this (a huge value would otherwise make millions).
    static const int kMaxItemsPerDrop = 64;

    static LootManager& Get();

    // Loads the tables, the weapon list, sounds, effects and item types once per run.
    void Init();
    void ResetLevel();
    void ResetLevelCounters() { boostersThisLevel = 0; }
    void Update(float dt);
    void RollLoot(Actor* source, Actor* recipient, const ActorHandle* killer);

    // LootService
    void OnActorKilled(Actor* actor, const ActorHandle* killer) override;
    void DropLoot(Actor* actor) override;
    void OnLootableOpened(Actor* container, Actor* opener) override;
    void DropItemTowardsPlayer(Actor* source, ActorType* type, int verticalSpeed) override;

    // The counts of crates, boxes and chips for a value with those credit values (L ≤ 0: no crate).
    static void CreditCounts(float value, float large, float medium, float small, int32_t out[3]);
    // Only relative ".xml" paths without a scheme or "..": what data may name as an item.
    static bool IsSafeItemName(const char* name);

    ActorType* RollBooster();
    ActorType* RollWeapon();
    const LootTable* FindTable(const char* name) const;

    void SetRules(LootRules* rules) { rulesOverride = rules; }
    LootRules* GetRules() { return rulesOverride ? rulesOverride : &neutralRules; }
    // Back to the state of program start (tests, fuzzing).
    void Reset();
    // The folder the two loot files are read from ("" = the data packages; fuzzing uses mem://).
    static void SetDataFolder(const char* folder);

    bool initialised = false;
    ParticleEffect* sparkleEffect = nullptr;
    ParticleEffect* mythicEffect = nullptr;
    vq_sound_t* openSound = nullptr;
    vq_sound_t* mythicSound = nullptr;
    std::vector<LootTable> tables;
    std::vector<WeaponLootEntry> weaponLoot;
    int lastWeapon = -1;  // index into weaponLoot
    int32_t spawnCounter = 0;
    int32_t boostersThisLevel = 0;
    std::vector<PendingDrop> pending;

private:
    void LoadTables();
    void LoadWeaponList();
    void Queue(const std::vector<ActorType*>& list, Actor* source, Actor* target, float itemsPerSecond);
    Actor* SpawnItem(Actor* target, ActorType* type, Actor* source, const float position[3], float radius,
                     float verticalSpeed);
    bool LastChanceMedikit(Actor* source, Actor* recipient);
    // A game setting; one that is no finite number (or not positive where asked) takes its default with one report.
    float Setting(const char* name, float fallback, bool positive, uint32_t bit);

    LootRules neutralRules;
    LootRules* rulesOverride = nullptr;
    uint32_t reported = 0;
};
