#pragma once
// The progression in the running game: the one progress state and medal catalogue (held here for
// the game-rules object, which owns them once it exists) and the program's calls into them. The
// program's start-up runs the module entry (RegisterProgramProgression, below):
// the tuning readers, the state's data files and the table of the program's calls; the medal
// icons and button texts follow once graphics and localisation are up. Main thread only.
class KvornMetaState;
class MissionMedals;

namespace ProgressionModule {

KvornMetaState& GetMetaState();
MissionMedals& GetMedals();
// The program's progression calls answer from this state (tests hand in their own); null takes
// the table away again.
void Install(KvornMetaState* meta);

}  // namespace ProgressionModule

// The module entry the program's start-up runs (the game's wiring installs it as
// ProgramLayers::RegisterProgression): the tuning readers, the state's data files, the tables.
extern "C" void RegisterProgramProgression(void);
