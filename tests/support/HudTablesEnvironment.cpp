// Test programs over the game's screens install the HUD's own table for every test, as the game's
// wiring does at start (with MissionTablesEnvironment.cpp for the missions below the screens).
#include <gtest/gtest.h>

#include "framework/HudHooks.h"
#include "screens/HudTables.h"

namespace hud_tables_environment {

class HudTablesEnvironment : public ::testing::Environment {
public:
    void SetUp() override { HudTables::Install(); }
    void TearDown() override { HudHooks::Install(nullptr); }
};

const ::testing::Environment* const s_hud_tables = ::testing::AddGlobalTestEnvironment(new HudTablesEnvironment);

}  // namespace hud_tables_environment
