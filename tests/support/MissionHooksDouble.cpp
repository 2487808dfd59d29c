/*
 * Fills the mission hook table with functions that do nothing or answer false, zero or an empty
 * string, and has GoogleTest install it before the first test and remove it after the last.
 * Table() hands out one mutable instance, so a slot changed through it stays changed for the rest
 * of the program.
 */
#include "MissionHooksDouble.h"

#include <gtest/gtest.h>

namespace mission_hooks_double {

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

class MissionHooksDoubleEnvironment : public ::testing::Environment {
public:
    void SetUp() override { MissionHooks::Install(&MissionHooksDouble::Table()); }
    void TearDown() override { MissionHooks::Install(nullptr); }
};

// The initialiser runs before RUN_ALL_TESTS, which is when environments must be registered;
// GoogleTest owns the object and deletes it.
const ::testing::Environment* const s_mission_hooks_double =
    ::testing::AddGlobalTestEnvironment(new MissionHooksDoubleEnvironment);

}  // namespace mission_hooks_double

namespace MissionHooksDouble {

MissionHooksTable& Table() {
    using namespace mission_hooks_double;
    // The slots are filled by position, so this order must match the fields of MissionHooksTable.
    // Swapping two entries of the same signature still compiles.
    static MissionHooksTable table = {
        NoStage,      NoStage,      NoStep,    NoStage, NotHandledDraw, NotHandledEvent, Nothing, No,      NoDoor,
        NoActorEvent, NoActorEvent, NotSecret, No,      NoStep,         Empty,           Empty,   NoTitle, NoMedals,
        NotFound,     NotKept,
    };
    return table;
}

}  // namespace MissionHooksDouble
