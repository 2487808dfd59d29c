#pragma once
// Temporary files of the engine's writers (saves and archives). A file is written whole to
// ".vqtmp-<name>.XXXXXX" beside it and renamed over it; a process killed in between leaves that
// file behind. Only names of exactly that shape are ever removed, so files of the user's or of
// other programs are never touched, whatever they are called. A writer holds an advisory lock on
// its temporary file while it writes: a write in progress, in this process or another one, is
// never removed.

#include <string>

namespace VQFileSystem {

// True when name (a bare file name) is ".vqtmp-<base>." followed by exactly six letters or
// digits, with a non-empty base; with base given, it must be the part between.
bool IsWriterTempName(const char* name, const char* base);

// Makes the temporary file for final_path (a host path), mode 0600 and locked, after removing the
// stale temporary files of that same file. Returns the open descriptor (close-on-exec) and sets
// *temp_path, or -1 with errno set.
int CreateWriterTemp(const std::string& final_path, std::string* temp_path);

// Removes the unlocked temporary files of final_path (a host path); returns how many.
int RemoveStaleTempsOf(const std::string& final_path);
// Removes the unlocked temporary files in a host folder and in its subfolders down to depth
// levels (0: the folder alone); links are never followed. Returns how many.
int RemoveStaleTempsIn(const std::string& folder, int depth);

}  // namespace VQFileSystem
