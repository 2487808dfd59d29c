#pragma once
// The automatic players' entries the program's start-up runs (the game's wiring installs them in
// ProgramLayers): registering the players, and starting the manager.
extern "C" void RegisterAutomaticPlayers(void);
extern "C" void InitAutomaticPlayers(void);
