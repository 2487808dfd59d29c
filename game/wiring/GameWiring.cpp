#include "wiring/GameWiring.h"

#include <stdio.h>

#include "actors/MissionRules.h"
#include "autoplay/CindervaleAIPlayer.h"
#include "core/ProbeVerbs.h"
#include "editor/ScreenStageEditor.h"
#include "editor/devtools/DebugStatsOverlay.h"
#include "framework/CombatRulesAnswers.h"
#include "framework/HudHooks.h"
#include "framework/KvornGameServices.h"
#include "framework/MissionHooks.h"
#include "framework/Program.h"
#include "framework/ProgramCalls.h"
#include "missions/KvornGame.h"
#include "missions/MissionLogic.h"
#include "missions/MissionTables.h"
#include "missions/ProgressionModule.h"
#include "player/PlayerRules.h"
#include "screens/GameHUD.h"
#include "screens/GameScreenServices.h"
#include "screens/HudTables.h"

namespace {

const ProgramLayers kLayers = {
    RegisterProgramProgression, RegisterGameScreens,         RegisterEditorScreens,    RegisterAutomaticPlayers,
    InitAutomaticPlayers,       DebugStatsOverlay::EndFrame, DebugStatsOverlay::OnKey,
};

// A table is whole when it is the game's own and every slot is filled.
template <typename Table>
void CheckTable(const char* name, const Table* installed, const Table* own, std::vector<std::string>* missing) {
    if (!installed || installed != own) {
        missing->push_back(std::string(name) + " is not the game's");
        return;
    }
    typedef void (*Slot)();
    static_assert(sizeof(Table) % sizeof(Slot) == 0, "a hook table holds function pointers only");
    const Slot* slots = reinterpret_cast<const Slot*>(installed);
    for (size_t i = 0; i < sizeof(Table) / sizeof(Slot); ++i) {
        if (slots[i]) continue;
        char line[96];
        snprintf(line, sizeof line, "%s slot %zu", name, i);
        missing->push_back(line);
    }
}

}  // namespace

namespace GameWiring {

void Install(const EngineInstallCalls& engine) {
    // The engine's calls into the program.
    if (engine.set_program_provider) engine.set_program_provider(GetProgramDescription);
    VQI_SetProgramProbeVerbs(RegisterProgramProbeVerbs);
    DebugStatsOverlay::SetEngineReadoutSwitch(engine.program_draws_fps);
    // Bottom up: the combat code's, the game rules' and the player records' calls into the missions
    // (their rules, hooks, the attribute computation's answers, the player rules, the mission
    // set-up), then into the HUD.
    MissionTables::Install();
    HudTables::Install();
    // The program's layers above the framework.
    ProgramCalls::SetLayers(&kLayers);
}

std::vector<std::string> FindMissing() {
    std::vector<std::string> missing;
    CheckTable("MissionRules", MissionRules::Installed(), MissionTables::Rules(), &missing);
    CheckTable("MissionHooks", MissionHooks::Installed(), MissionTables::Hooks(), &missing);
    CheckTable("CombatRulesAnswers", GetCombatRulesAnswers(), MissionTables::CombatAnswers(), &missing);
    if (PlayerRulesAccess::Installed() != MissionTables::PlayerRecordRules())
        missing.push_back("PlayerRules is not the game's");
    if (KvornGame::GetMissionServices() != MissionTables::MissionServices())
        missing.push_back("KvornMissionServices is not the game's");
    CheckTable("HudHooks", HudHooks::Installed(), HudTables::Hooks(), &missing);
    if (!MissionFeed::InstalledSink()) missing.push_back("MissionFeed::Sink");
    if (!KvornGame::HasTutorialsLoader()) missing.push_back("KvornGame::TutorialsLoader");
    if (g_game_hud != GameHud_WorldHud()) missing.push_back("the world HUD (g_game_hud)");
    CheckTable("ProgramLayers", ProgramCalls::GetLayers(), &kLayers, &missing);
    if (VQI_GetProgramProbeVerbs() != RegisterProgramProbeVerbs) missing.push_back("the program's probe verbs");
    if (!DebugStatsOverlay::EngineReadoutSwitch()) missing.push_back("the engine's frame-rate readout switch");
    return missing;
}

}  // namespace GameWiring
