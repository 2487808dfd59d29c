#pragma once
// What the framework asks of the game-rules object (`KvornGame`), which lives above it: setting a
// mission up and the current mission's id (its `MissionInfo`'s, which is its stage path). The
// mission rules' tables (MissionTables) install the game's services here; tests install their own.
// A call with nothing installed is a wiring fault (stage/Wiring.h): reported once, no mission is set
// up and there is no current mission. The mobile UI scale is answered here.
class KvornMissionServices {
public:
    virtual ~KvornMissionServices() {}
    virtual void SetupMission(const char* map_id, const char* mission_id, const char* difficulty,
                              const char* additional_enhancements) = 0;
    // The id of the mission last prepared, or null.
    virtual const char* GetCurrentMissionId() = 0;
};

namespace KvornGame {
// The services must outlive their installation; null removes them.
void SetMissionServices(KvornMissionServices* services);
// The installed services, or null.
KvornMissionServices* GetMissionServices();
void SetupMission(const char* map_id, const char* mission_id, const char* difficulty,
                  const char* additional_enhancements);
const char* GetCurrentMissionId();
// 1.2 when the program feature "MOBILE" is set, else 1.0.
float GetMobileUIScale();
}  // namespace KvornGame
