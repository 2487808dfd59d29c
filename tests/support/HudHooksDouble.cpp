/*
 * Supplies HUD hooks that do nothing and installs them before the first test, through a global
 * environment that takes them out after the last.
 */
#include "HudHooksDouble.h"

#include <gtest/gtest.h>

namespace hud_hooks_double {

void Nothing() {}
void NoStep(float) {}
void NoIndex(int) {}
void NoText(const char*) {}
void NoActorEvent(Actor*) {}
void NoActorIndex(Actor*, int) {}
void NoComponent(UIComp*) {}
void NoInventory(LevelInventory*, UIComp*, float) {}
void NoTip(Actor*, CindervalePlayer*) {}
void NoUseTip(StageObject*, CindervalePlayer*) {}
void NoProgressBar(const char*, const char*, float) {}

class HudHooksDoubleEnvironment : public ::testing::Environment {
public:
    void SetUp() override { HudHooks::Install(&HudHooksDouble::Table()); }
    void TearDown() override { HudHooks::Install(nullptr); }
};

const ::testing::Environment* const s_hud_hooks_double =
    ::testing::AddGlobalTestEnvironment(new HudHooksDoubleEnvironment);

}  // namespace hud_hooks_double

namespace HudHooksDouble {

// One table for the whole program, open to changes by its callers; a test that replaces an entry
// has to restore it.
HudHooksTable& Table() {
    using namespace hud_hooks_double;
    // Entries go by position, and several share a type, so a swapped pair would still compile.
    static HudHooksTable table = {
        Nothing,      NoText,       Nothing,      NoIndex,     NoStep,  NoIndex,     Nothing, Nothing,  Nothing,
        NoActorIndex, NoActorEvent, NoActorEvent, NoComponent, Nothing, NoInventory, NoTip,   NoUseTip, NoProgressBar,
    };
    return table;
}

}  // namespace HudHooksDouble
