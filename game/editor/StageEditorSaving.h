#pragma once
// Where the stage editor writes stages: the editor's output folder under the user's documents,
// never the game's data. Saved is what loads: with the stage editor offered, the output folder is
// the first search path, so a stage saved as "stages/yard.xml" is what "stages/yard.xml" reads
// next. Files are written whole and renamed into place (the stage writer's file system).
#include <string>

#include "core/nString.h"

class Stage;

namespace StageEditorSaving {

// The output folder, first search path while the stage editor is offered.
extern const char* const kOutputFolder;  // "docs://Kvorn Editor/"

// Puts the output folder first among the search paths (once).
void MountOutputFolder();

// The file "Save" writes for a stage file name: a name without scheme, or in res://, goes to the
// output folder at its relative path; docs:// and user:// names are written as given; with
// `to_package` (developer.xml's editor_save_to_data) a name found in the search paths is written
// where it was found. False (with one report) for an empty, invalid, climbing or other-scheme name.
bool TargetForName(const char* name, bool to_package, nString* target);

// The name "Save As" takes from a chosen path: ".xml" appended unless it ends so; then the rule of
// TargetForName (host paths and other schemes refused).
bool TargetForChosenPath(const char* chosen, nString* target);

// "Save As" without a host dialog: "docs://Kvorn Editor/stages/<display name>.xml", the name kept
// to letters, digits, blanks, '_' and '-' ("untitled" when nothing is left).
nString TargetForDisplayName(const char* display_name);

// The path a popup names for a target: the folder on disk for docs:// and user:// (the player
// finds the file there), the target itself otherwise.
std::string ShownPath(const char* target);

// Whether writing the stage over the file would lose objects the stage never held: the file holds
// more objects of a kind than its pool (so it was loaded short). False for a missing file or one
// that could be read whole (fewer objects then are the user's removals). The reason in words.
bool LosesObjects(const Stage* stage, const char* file, std::string* reason);

// Refuses (popup "Save Failed") when LosesObjects holds for the target or the stage's file name.
// Writes the stage to the target (folders made as needed), drops the cached data of both names and
// reports "Save Successful" or "Save Failed" with the path. True when written.
bool SaveStageTo(Stage* stage, const char* name, const char* target);

// developer.xml's editor_save_to_data="true" (the developer node); the file is the game's unless
// another is named.
bool SaveToPackageFiles(const char* developer_file = "res://developer.xml");

}  // namespace StageEditorSaving
