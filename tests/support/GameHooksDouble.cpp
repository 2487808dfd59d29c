/*
 * Supplies do-nothing functions for the mission and HUD hooks and installs both tables around the
 * whole test run. The functions keep no state; they return false, 0 or empty text, so callers take
 * the path of nothing handled or found. The environment is registered during static
 * initialisation, and its SetUp runs before the first test.
 */
#include "GameHooksDouble.h"

#include <gtest/gtest.h>

namespace game_hooks_double {

void NoStage(Stage*) {}
void NoStep(float) {}
bool NotHandledDraw(UIComp*) { return false; }
bool NotHandledEvent(const vq_event_t*) { return false; }
void Nothing() {}
bool No() { return false; }
void NoDoor(Actor*, int, Actor*) {}
void NoActorEvent(Actor*) {}
bool NotSecret(const char*) { return false; }
const char* Empty() { return ""; }
nString NoTitle(int) { return nString(""); }
int NoMedals() { return 0; }
bool NotFound(const char*) { return false; }
void NotKept(const char*) {}

void NoIndex(int) {}
void NoText(const char*) {}
void NoActorIndex(Actor*, int) {}
void NoComponent(UIComp*) {}
void NoInventory(LevelInventory*, UIComp*, float) {}
void NoTip(Actor*, CindervalePlayer*) {}
void NoUseTip(StageObject*, CindervalePlayer*) {}

class GameHooksDoubleEnvironment : public ::testing::Environment {
public:
    void SetUp() override {
        MissionHooks::Install(&GameHooksDouble::Mission());
        HudHooks::Install(&GameHooksDouble::Hud());
    }
    void TearDown() override {
        MissionHooks::Install(nullptr);
        HudHooks::Install(nullptr);
    }
};

// Googletest takes ownership of the environment and deletes it, so nothing here may.
const ::testing::Environment* const s_game_hooks_double =
    ::testing::AddGlobalTestEnvironment(new GameHooksDoubleEnvironment);

}  // namespace game_hooks_double

namespace GameHooksDouble {

// The table is built on first use and shared by the whole program. The reference is not const: an
// entry changed by one test stays changed until it is put back.
MissionHooksTable& Mission() {
    using namespace game_hooks_double;
    static MissionHooksTable table = {
        NoStage,   NoStage,  NoStep, NoStage, NotHandledDraw, NotHandledEvent, Nothing,  No,       NoDoor,  NoActorEvent,
        NoActorEvent, NotSecret, No, NoStep,  Empty,          Empty,           NoTitle, NoMedals, NotFound, NotKept,
    };
    return table;
}

HudHooksTable& Hud() {
    using namespace game_hooks_double;
    static HudHooksTable table = {
        Nothing,      NoText,       Nothing,      NoIndex,     NoStep,  NoIndex,     Nothing, Nothing,  Nothing,
        NoActorIndex, NoActorEvent, NoActorEvent, NoComponent, Nothing, NoInventory, NoTip,   NoUseTip,
    };
    return table;
}

}  // namespace GameHooksDouble
