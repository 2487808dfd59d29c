// The game's wiring fills every table the lower layers call the upper ones through with the game's
// own implementation; vqstage's fills each with its headless one.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "HeadlessGameRules.h"
#include "actors/MissionRules.h"
#include "core/ProbeVerbs.h"
#include "editor/devtools/DebugStatsOverlay.h"
#include "framework/CombatRulesAnswers.h"
#include "framework/HudHooks.h"
#include "framework/KvornGameServices.h"
#include "framework/MissionHooks.h"
#include "framework/ProgramCalls.h"
#include "missions/KvornGame.h"
#include "missions/MissionLogic.h"
#include "player/PlayerRules.h"
#include "stage/GameInterfaces.h"
#include "wiring/GameWiring.h"

namespace {

// The wiring hands its program provider to a callback, so keeping the pointer here lets a test
// check it without a running engine.
vq_program_t* (*g_provider)(void) = nullptr;
void RecordProvider(vq_program_t* (*provider)(void)) { g_provider = provider; }
// Only the address matters: the first test compares it with the switch the overlay was given.
void DrawsFps(int) {}

// Every slot of a table of function pointers, as a list (null where empty).
template <typename Table>
std::vector<void (*)()> Slots(const Table* table) {
    typedef void (*Slot)();
    // The size of the table gives the slot count, so a new slot is covered without a change here.
    // This holds only while a table has nothing but function pointers; a data member would be read
    // as a slot.
    std::vector<Slot> slots(sizeof(Table) / sizeof(Slot));
    if (table) {
        const Slot* raw = reinterpret_cast<const Slot*>(table);
        slots.assign(raw, raw + slots.size());
    }
    return slots;
}

// ASSERT_NE leaves only this helper, so after a null table the calling test still goes on to its
// other checks. Empty slots are reported one by one with their index.
template <typename Table>
void ExpectWhole(const char* name, const Table* table) {
    ASSERT_NE(table, nullptr) << name << " is not installed";
    std::vector<void (*)()> slots = Slots(table);
    for (size_t i = 0; i < slots.size(); ++i) EXPECT_NE(slots[i], nullptr) << name << " slot " << i;
}

// These settings outlive a single test, so the fixture clears them before and after each one. A
// table left by one test would otherwise hide a gap in the next.
void Unwire() {
    MissionRules::Install(nullptr);
    MissionHooks::Install(nullptr);
    SetCombatRulesAnswers(nullptr);
    PlayerRulesAccess::Install(nullptr);
    KvornGame::SetMissionServices(nullptr);
    HudHooks::Install(nullptr);
    MissionFeed::SetSink(nullptr);
    KvornGame::SetTutorialsLoader(nullptr);
    g_game_hud = nullptr;
    ProgramCalls::SetLayers(nullptr);
    VQI_SetProgramProbeVerbs(nullptr);
    DebugStatsOverlay::SetEngineReadoutSwitch(nullptr);
}

class GameWiringTest : public ::testing::Test {
protected:
    void SetUp() override { Unwire(); }
    void TearDown() override { Unwire(); }
};

TEST_F(GameWiringTest, TheGameFillsEveryTableWithItsOwnImplementation) {
    GameWiring::Install(EngineInstallCalls{RecordProvider, DrawsFps});
    const std::vector<std::string> missing = GameWiring::FindMissing();
    // On failure the message names the first entry FindMissing returned.
    EXPECT_TRUE(missing.empty()) << (missing.empty() ? "" : missing.front());
    ExpectWhole("MissionRules", MissionRules::Installed());
    ExpectWhole("MissionHooks", MissionHooks::Installed());
    ExpectWhole("CombatRulesAnswers", GetCombatRulesAnswers());
    ExpectWhole("HudHooks", HudHooks::Installed());
    ExpectWhole("ProgramLayers", ProgramCalls::GetLayers());
    // None of them is vqstage's headless one.
    EXPECT_NE(MissionRules::Installed(), HeadlessGameRules::MissionRules());
    // Tables are compared by address: a headless table is whole too, so ExpectWhole alone would
    // accept it.
    EXPECT_NE(MissionHooks::Installed(), HeadlessGameRules::MissionHooks());
    EXPECT_NE(GetCombatRulesAnswers(), HeadlessGameRules::CombatAnswers());
    EXPECT_NE(PlayerRulesAccess::Installed(), nullptr);
    EXPECT_NE(PlayerRulesAccess::Installed(), HeadlessGameRules::PlayerRecordRules());
    EXPECT_NE(KvornGame::GetMissionServices(), nullptr);
    EXPECT_NE(HudHooks::Installed(), HeadlessGameRules::HudHooks());
    EXPECT_NE(g_provider, nullptr) << "the engine is given the game's program";
    EXPECT_NE(VQI_GetProgramProbeVerbs(), nullptr);
    EXPECT_EQ(DebugStatsOverlay::EngineReadoutSwitch(), &DrawsFps);
}

TEST_F(GameWiringTest, AnEmptyTableIsFoundMissing) {
    // Unwired, every table and call is named.
    const std::vector<std::string> missing = GameWiring::FindMissing();
    // Twelve matches the twelve settings Unwire clears, so a new table needs a reset there and a
    // new count here.
    EXPECT_EQ(missing.size(), 12u);
    // vqstage's tables are not the game's.
    HeadlessGameRules::Install();
    // The game's wiring must replace what the headless install left. Only MissionRules is then put
    // back, so exactly one entry is expected.
    GameWiring::Install(EngineInstallCalls{RecordProvider, DrawsFps});
    MissionRules::Install(HeadlessGameRules::MissionRules());
    const std::vector<std::string> after = GameWiring::FindMissing();
    // This has to be an ASSERT, because the next line reads the first element.
    ASSERT_EQ(after.size(), 1u);
    EXPECT_EQ(after[0], "MissionRules is not the game's");
}

TEST_F(GameWiringTest, VqstageFillsEveryTableWithItsHeadlessImplementation) {
    // The expected pointers come from the same accessors the first test uses to rule the headless
    // tables out.
    HeadlessGameRules::Install();
    EXPECT_EQ(MissionRules::Installed(), HeadlessGameRules::MissionRules());
    EXPECT_EQ(MissionHooks::Installed(), HeadlessGameRules::MissionHooks());
    EXPECT_EQ(GetCombatRulesAnswers(), HeadlessGameRules::CombatAnswers());
    EXPECT_EQ(PlayerRulesAccess::Installed(), HeadlessGameRules::PlayerRecordRules());
    EXPECT_EQ(HudHooks::Installed(), HeadlessGameRules::HudHooks());
    ExpectWhole("MissionRules", MissionRules::Installed());
    ExpectWhole("MissionHooks", MissionHooks::Installed());
    ExpectWhole("CombatRulesAnswers", GetCombatRulesAnswers());
    ExpectWhole("HudHooks", HudHooks::Installed());
}

}  // namespace
