// Placeholders for the arrival, departure and explosion of the mission rules until their own file
// defines them (that change deletes this file). Each reports once and does the neutral thing: no
// vehicle moves, the heroes count as arrived at once, nothing explodes.
#include "actors/CombatServices.h"
#include "missions/MissionInfo.h"

void MissionInfo::UpdateArrival() {
    CombatServices_ReportAbsent("MissionInfo::UpdateArrival");
    run.arrived = true;
    run.intro_time_left = 0.0f;
}

void MissionInfo::UpdateDeparture() {
    if (run.leaving) CombatServices_ReportAbsent("MissionInfo::UpdateDeparture");
}

void MissionInfo::StartDeparture() {
    CombatServices_ReportAbsent("MissionInfo::StartDeparture");
    run.leaving = true;
}

namespace MissionLogic {
void ExplodeAt(const float*, float, float) { CombatServices_ReportAbsent("MissionLogic::ExplodeAt"); }
}  // namespace MissionLogic
