/*
 * Supplies a mission rules table whose entries mostly ignore their arguments, and installs it
 * around the whole test run through a GoogleTest environment. Three entries do real work: the
 * vehicle view takes its time from the game services, and the citizen and car door entries look
 * sounds up in the world's cache.
 */
#include "MissionRulesDouble.h"

#include <gtest/gtest.h>

#include "stage/GameInterfaces.h"
#include "stage/WorldServices.h"

namespace mission_rules_double {

bool NoCountedEnemy(Actor*) { return false; }
void NoActorEvent(Actor*) {}
void NoFinish(bool) {}
void Nothing() {}
// Only level_time is set here; the other fields keep whatever a default-constructed view holds.
MissionLogic::VehicleMissionView StageTimeOnly() {
    MissionLogic::VehicleMissionView view;
    view.level_time = CindervaleGameServices::GetLevelTime();
    return view;
}
bool Started() { return true; }
void NoNotification(int, const char*, bool) {}
// List 0 cycles through three lines and list 1 through two: counter 4 gives 4 % 3 = 1, so
// citizen-rescue-2. Another list number yields null.
vq_sound_t* CitizenLine(int list, uint32_t counter) {
    static const char* const kRescue[] = {"sfx/kvorn/citizen-rescue-1", "sfx/kvorn/citizen-rescue-2",
                                          "sfx/kvorn/citizen-rescue-3"};
    static const char* const kStop[] = {"sfx/kvorn/citizen-stop-1", "sfx/kvorn/citizen-stop-2"};
    if (list == 0) return World_GetSound(kRescue[counter % 3]);
    if (list == 1) return World_GetSound(kStop[counter % 2]);
    return nullptr;
}
vq_sound_t* CarDoorSound(bool open) { return World_GetSound(open ? "sfx/car-door-open" : "sfx/car-door-close"); }

const MissionRulesTable kDefaults = {
    NoCountedEnemy, NoActorEvent, NoActorEvent,  NoActorEvent, NoFinish,       Nothing,     Nothing,
    NoActorEvent,   NoActorEvent, StageTimeOnly, Started,      NoNotification, CitizenLine, CarDoorSound,
};

class MissionRulesDoubleEnvironment : public ::testing::Environment {
public:
    void SetUp() override { MissionRules::Install(&MissionRulesDouble::Table()); }
    void TearDown() override { MissionRules::Install(nullptr); }
};

const ::testing::Environment* const s_mission_rules_double =
    ::testing::AddGlobalTestEnvironment(new MissionRulesDoubleEnvironment);

}  // namespace mission_rules_double

namespace MissionRulesDouble {
MissionRulesTable& Table() {
    // The copy is made at the first call, so replacing a slot leaves kDefaults as it was.
    static MissionRulesTable table = mission_rules_double::kDefaults;
    return table;
}
}  // namespace MissionRulesDouble
