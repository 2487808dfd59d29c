// Test programs over the missions install the missions' own tables for every test, as the game's
// wiring does at start (HudTablesEnvironment.cpp adds the HUD's where the screens are linked).
#include <gtest/gtest.h>

#include "actors/MissionRules.h"
#include "framework/MissionHooks.h"
#include "missions/MissionTables.h"

namespace mission_tables_environment {

class MissionTablesEnvironment : public ::testing::Environment {
public:
    void SetUp() override { MissionTables::Install(); }
    void TearDown() override {
        MissionRules::Install(nullptr);
        MissionHooks::Install(nullptr);
    }
};

const ::testing::Environment* const s_mission_tables =
    ::testing::AddGlobalTestEnvironment(new MissionTablesEnvironment);

}  // namespace mission_tables_environment
