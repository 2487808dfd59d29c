// Ability catalogues from arbitrary bytes through the definitions' loader and every ability the
// factory makes: never a crash, definitions whose level arrays match their level count (0..100),
// no negative uses, and instances whose cooldown stays within what the controller can wait out.
#include <stddef.h>
#include <stdint.h>
#include <stdlib.h>

#include <cmath>
#include <vector>

#include "../../filesystem/fuzz/FuzzFileSystem.h"
#include "data/DataManager.h"
#include "player/AbilityController.h"
#include "player/AbilityDefinition.h"
#include "player/SpecialAbility.h"

namespace {

void Check(bool ok) {
    if (!ok) abort();
}

void Exercise(AbilityController* controller, const char* id) {
    SpecialAbility* ability = CreateSpecialAbility(id);
    if (ability) {
        ability->Init(nullptr, controller);
        Check(ability->cooldown >= 0.0f && ability->cooldown <= AbilityData::kMaxCooldown);
        Check(ability->maxLevel >= 0 && ability->maxLevel <= AbilityData::kMaxLevels);
        Check((int32_t)ability->activationCosts.size() == ability->maxLevel);
        Check(ability->numberOfUses >= 0 && ability->level == 0);
        ability->CanActivate();
        ability->Update(1.0f / 60.0f);
        ability->Activate();
        ability->Stop();
        delete ability;
    }
    // No player record: every activation is refused, and nothing stays.
    Check(controller->ActivateAbility(id) == 0);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzzfs::SetUpFileSystems();
    const char* path = "mem://fz/abilities/abilities.xml";
    DataManager::ReleaseDatabaseByPath(path);
    AbilityDefinition::SetDataFolder("mem://fz");
    if (!fuzzfs::WriteMemoryFile(path, data, size)) return 0;
    std::vector<AbilityDefinition> all = LoadAllAbilityDefinitions();
    for (const AbilityDefinition& d : all) {
        Check(d.max_level >= 0 && d.max_level <= AbilityData::kMaxLevels);
        size_t levels = (size_t)d.max_level;
        Check(d.prices.size() == levels && d.level_descriptions.size() == levels &&
              d.activation_costs.size() == levels);
        Check(d.number_of_uses >= 0);
        Check(d.target_type >= 0 && d.target_type <= 3);
        for (float c : d.color) Check(c >= 0.0f && c <= 1.0f);
    }
    AbilityController controller;
    for (const char* id : SpecialAbilityIds()) Exercise(&controller, id);
    for (const AbilityDefinition& d : all) Exercise(&controller, d.id.c_str());
    controller.Update(1.0f / 60.0f);
    Check(controller.GetActiveCount() == 0);
    DataManager::ReleaseDatabaseByPath(path);
    AbilityDefinition::SetDataFolder("");
    return 0;
}
