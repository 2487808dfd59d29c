// The special selection's refresh of its 32 buttons (`KvornSelectSpecial::RefreshItems` on the
// shipped layout, 32 specials in the data) against the progression queries it makes for them in a
// plain loop (the medals, the equipped special, each special's level, purchase and new mark): the
// screen's own share of the cost. Goal: at most 1.5x.
#include <benchmark/benchmark.h>

#include <string>

#include "../../tests/missions/MissionsTestSupport.h"
#include "../../tests/screens/ShopTestSupport.h"
#include "core/EngineFlags.h"
#include "missions/KvornMetaState.h"
#include "player/AbilityDefinition.h"
#include "screens/KvornSelectSpecial.h"
#include "ui/ScreenManager.h"

namespace {

const int kSpecials = 32;

// The metagame tests' world (a profile and data of its own) with the specials written and the
// screen loaded from its shipped layout.
class World : public ShopTest {
public:
    using ShopTest::Meta;
    void TestBody() override {}
    void Start() {
        SetUp();
        VQI_SetVerbosity(3);
        for (const char* file : {"ui/KvornSelectSpecial.lua", "ui/KvornSelectSpecial-events.lua"})
            mtest::CopyShipped(file);
        AbilityDefinition::SetDataFolder(folder_.c_str());
        ScreenManager::Init(1280, 720);
        std::string nodes, abilities;
        for (int i = 0; i < kSpecials; ++i) {
            const std::string id = "S" + std::to_string(i);
            nodes += "<node id=\"" + id + "\" medal_requirement=\"" + std::to_string(i) +
                     "\" purchase_cost=\"500\" upgrade_levels=\"3\" />";
            abilities += "<node id=\"" + id + "\" title=\"Special " + std::to_string(i) + "\" description=\"Text\" />";
        }
        WriteFile("abilities/abilities.xml", mtest::Xml("<array id=\"ABILITIES\">" + abilities + "</array>"));
        WriteFile("kvorn/weapons.xml",
                  mtest::Xml("<array id=\"WEAPONS\"></array><array id=\"ABILITIES\">" + nodes + "</array>"));
        for (int i = 0; i < kSpecials; i += 2) Meta().SetAbilityPurchased(("S" + std::to_string(i)).c_str(), true);
        screen.layout_file = folder_ + "/ui/KvornSelectSpecial.lua";
        ok = Screen::Preload(&screen);
        if (ok) screen.OnEnter();
    }
    KvornSelectSpecial screen;
    bool ok = false;
};

World& Shared() {
    static World* world = [] {
        World* made = new World();
        made->Start();
        return made;
    }();
    return *world;
}

void BM_SpecialRefreshItems(benchmark::State& state) {
    World& world = Shared();
    if (!world.ok || world.screen.items.size() != (size_t)kSpecials) {
        state.SkipWithError("the special selection did not load its 32 specials");
        return;
    }
    for (auto _ : state) world.screen.RefreshItems();
}
BENCHMARK(BM_SpecialRefreshItems)->Unit(benchmark::kMicrosecond);

void BM_SpecialQueriesAlone(benchmark::State& state) {
    World& world = Shared();
    if (!world.ok) {
        state.SkipWithError("the special selection did not load");
        return;
    }
    KvornMetaState& meta = World::Meta();
    std::string ids[kSpecials];
    for (int i = 0; i < kSpecials; ++i) ids[i] = "S" + std::to_string(i);
    for (auto _ : state) {
        int32_t sum = meta.GetTotalMedals();
        benchmark::DoNotOptimize(meta.GetEquippedAbility());
        for (const std::string& id : ids) {
            sum += meta.GetAbilityUpgradeLevel(id.c_str());
            sum += meta.IsAbilityPurchased(id.c_str());
            meta.SetFeatureNew(id.c_str(), false);
        }
        benchmark::DoNotOptimize(sum);
    }
}
BENCHMARK(BM_SpecialQueriesAlone)->Unit(benchmark::kMicrosecond);

}  // namespace
