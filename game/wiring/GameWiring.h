#pragma once
// The one place that connects the game: the engine's calls into the program, then the tables the
// lower layers reach the upper ones through, bottom up: the combat code's mission rules, the game
// rules' mission hooks and HUD hooks, and the program's layers (progression, screens, editor,
// automatic players, statistics overlay). Read top to bottom in GameWiring.cpp.
#include <string>
#include <vector>

#include "core/ProgramDescription.h"

// The engine's installation calls that live in its start-up layer (the host hands them in).
struct EngineInstallCalls {
    void (*set_program_provider)(vq_program_t* (*provider)(void));
    // Makes the engine's own frame-rate readout step aside for the program's.
    void (*program_draws_fps)(int on);
};

namespace GameWiring {
// Installs every table and call; main thread, before start-up.
void Install(const EngineInstallCalls& engine);
// Each slot of each table that is not filled with the game's own implementation, as
// "<table> slot <n>" or "<table> is not the game's"; empty when the wiring is whole.
std::vector<std::string> FindMissing();
}  // namespace GameWiring
