#pragma once
// What the framework asks of the game-rules object (`KvornGame`), which lives above it: setting a
// mission up and the current mission's id (its `MissionInfo`'s, which is its stage path). The
// game rules install their services here; until then each call logs once that it is not
// available yet and answers the absent case (no mission set up, no current mission). The mobile
// UI scale is answered here.
class KvornMissionServices {
public:
    virtual ~KvornMissionServices() {}
    virtual void SetupMission(const char* map_id, const char* mission_id, const char* difficulty,
                              const char* additional_enhancements) = 0;
    // The id of the mission last prepared, or null.
    virtual const char* GetCurrentMissionId() = 0;
};

namespace KvornGame {
// Null returns to the absent behaviour.
void SetMissionServices(KvornMissionServices* services);
void SetupMission(const char* map_id, const char* mission_id, const char* difficulty,
                  const char* additional_enhancements);
const char* GetCurrentMissionId();
// 1.2 when the program feature "MOBILE" is set, else 1.0.
float GetMobileUIScale();
// Forgets the once-only reports (tests).
void ResetServiceReportsForTests();
}  // namespace KvornGame
