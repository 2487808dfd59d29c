#pragma once
// What the framework asks of the game-rules object (`KvornGame`) before the missions code exists:
// setting a mission up and the current mission. The missions library installs its services here
// when it arrives; until then each call logs once that it is not available yet and answers the
// absent case (no mission set up, no current mission). The mobile UI scale is answered here.
#include "core/nString.h"

// The mission being played: its id is its stage path.
class MissionInfo {
public:
    virtual ~MissionInfo() {}
    virtual const char* GetId() const = 0;
};

class KvornMissionServices {
public:
    virtual ~KvornMissionServices() {}
    virtual void SetupMission(const char* map_id, const char* mission_id, const char* difficulty,
                              const char* additional_enhancements) = 0;
    // The mission last prepared, or null.
    virtual MissionInfo* GetCurrentMission() = 0;
};

namespace KvornGame {
// Null returns to the absent behaviour.
void SetMissionServices(KvornMissionServices* services);
void SetupMission(const char* map_id, const char* mission_id, const char* difficulty,
                  const char* additional_enhancements);
MissionInfo* GetCurrentMission();
// 1.2 when the program feature "MOBILE" is set, else 1.0.
float GetMobileUIScale();
// Forgets the once-only reports (tests).
void ResetServiceReportsForTests();
}  // namespace KvornGame
