#pragma once
#include <cstdint>
#include <string>

class Stage;

// The cells (size, ground tile, angle, scale, colour), every object's kind, reference number and position,
// and each actor's flags and hit points.
uint64_t HashStage(Stage* stage);

// "load", "save" (to out) or "roundtrip" on a stage file; the process exit code.
int RunStageFileCommand(const std::string& command, const std::string& file, const std::string& out);
