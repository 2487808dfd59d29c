// The enhancement catalogue and groups from arbitrary bytes (the two files split at the first "\n--\n")
// through the load, the lookups, and each entry installed on an actor and summed: never a crash, and
// every summed value stays finite.
#include <stddef.h>
#include <stdint.h>
#include <stdlib.h>

#include <cmath>
#include <string>

#include "actors/Actor.h"
#include "actors/CindervaleAIState.h"
#include "data/DataManager.h"
#include "player/EnhancementSystem.h"

namespace {
// The fields are listed by hand: a new float in the effects is not checked until it is added here.
// The perks' values are walked as a whole, and the submunition count has a range to keep instead.
void CheckFinite(const EnhancementEffects& fx) {
    const float values[] = {fx.meleeDamageMultiplier,
                            fx.healthMultiplier,
                            fx.fireIntervalMultiplier,
                            fx.spreadMultiplier,
                            fx.damageTakenMultiplier,
                            fx.stageTimeMultiplier,
                            fx.shield,
                            fx.maxShield,
                            fx.auraRange,
                            fx.spideroidCloneAmount,
                            fx.grenadeFuseTimeMultiplier,
                            fx.reloadTimeMultiplier};
    for (float v : values)
        if (!std::isfinite(v)) abort();
    for (float v : fx.perks.values)
        if (!std::isfinite(v)) abort();
    if (fx.perks.submunitionsOnDeath < 0 || fx.perks.submunitionsOnDeath > EnhancementSystem::kMaximumSubmunitions)
        abort();
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::string input((const char*)data, size);
    // Without a separator the whole input is the catalogue and the groups are empty. The separator
    // is four bytes long: in "A\n--\nB" it is found at 1, and the groups start at 5 with "B".
    size_t split = input.find("\n--\n");
    std::string catalogueText = input.substr(0, split);
    std::string groupsText = split == std::string::npos ? std::string() : input.substr(split + 4);
    DMDatabase catalogue, groups;
    // A text that fails to load is passed on below as a null database, so the lookups run without
    // a file too.
    bool haveCatalogue = catalogue.LoadFromMemory(catalogueText.data(), catalogueText.size()) != 0;
    bool haveGroups = groups.LoadFromMemory(groupsText.data(), groupsText.size()) != 0;

    EnhancementSystem system;
    int count = system.LoadFrom(haveCatalogue ? &catalogue : nullptr);
    // The manager's catalogue is shared by the whole process, so this equality also needs the
    // ClearCatalogue at the end of the previous run.
    if (count != EnhancementManager::GetNumberOfEnhancements()) abort();
    std::vector<Enhancement*> all;
    for (int i = 0; i < count; ++i) {
        Enhancement* e = EnhancementManager::GetEnhancementByIndex(i);
        // Any entry found under the id will do, so catalogues with duplicate ids pass.
        if (!e || EnhancementManager::FindEnhancement(e->GetId()) == nullptr) abort();
        for (float v : e->values)
            if (!std::isfinite(v)) abort();
        for (float c : e->color)
            if (!std::isfinite(c)) abort();
        all.push_back(e);
    }
    const char* names[] = {"CYBERWARE", "WEAPON_MODS", "", "G"};
    for (const char* name : names) {
        std::vector<Enhancement*> group = EnhancementSystem::GroupEntries(haveGroups ? &groups : nullptr, name, all);
        if (group.size() > all.size()) abort();
    }

    Actor actor;
    CindervaleAIState* state = new CindervaleAIState();
    actor.aiState = state;
    // Installs pile up and the sum is checked after each one, so an overflow shows at the entry
    // that causes it, not only at the end.
    for (Enhancement* e : all) {
        system.InstallEnhancement(&actor, e);
        system.UpdateActorEffects(&actor);
        CheckFinite(state->enhancements);
    }
    // Four updates of 3 seconds take the installed entries through 12 seconds.
    for (int i = 0; i < 4; ++i) {
        system.UpdateActor(&actor, 3.0f);
        CheckFinite(state->enhancements);
    }
    system.UninstallAll(&actor, false);
    system.UpdateActorEffects(&actor);
    CheckFinite(state->enhancements);
    // The actor is destroyed on return, after the state has been deleted here, so it must not
    // still point to it.
    actor.aiState = nullptr;
    delete state;
    EnhancementManager::ClearCatalogue();
    return 0;
}
