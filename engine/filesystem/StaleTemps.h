#pragma once
// Temporary files a save leaves when the process dies between writing and renaming
// ("<name>.tmp-XXXXXX" beside the file, as mkostemp makes them). The next save of the file and
// start-up for the user folder remove them; temporary files of saves still in progress in this
// process are kept.

#include <string>

namespace VQFileSystem {

// True when name (a bare file name) is "<base>.tmp-" followed by exactly six letters or digits;
// with base given, the part before ".tmp-" must equal it.
bool IsStaleTempName(const char* name, const char* base);

// Saves in progress: their temporary files are never removed.
void RegisterLiveTemp(const std::string& path);
void UnregisterLiveTemp(const std::string& path);

// Removes the temporary files of final_path (a host path) left by earlier saves; returns how many.
int RemoveStaleTempsOf(const std::string& final_path);
// Removes every temporary file of ours below a host folder (bounded depth); returns how many.
int RemoveStaleTempsBelow(const std::string& folder);

}  // namespace VQFileSystem
