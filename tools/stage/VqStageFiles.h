#pragma once
#include <string>

// "load", "save" (to out) or "roundtrip" on a stage file; the process exit code.
int RunStageFileCommand(const std::string& command, const std::string& file, const std::string& out);
