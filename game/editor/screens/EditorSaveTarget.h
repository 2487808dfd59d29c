#pragma once
// The file an editor tool writes for a name, by the stage editor's save rule (the editor's output
// folder first; docs:// and user:// names as given; the package file with editor_save_to_data),
// with its folder made and the cached data of both names dropped so the next read sees the write.
#include <string>

class UIComp;

namespace EditorSaveTarget {

// False (target empty, one report) when the rule refuses the name.
bool Prepare(const char* name, std::string* target);

// The name a "Save as" chose: the host's save dialog with that description, or, where the host has
// none (Linux), the text typed into the layout's edit box. Logged as "Selected '%s'".
std::string ChosenName(const char* description, UIComp* typed_box);

}  // namespace EditorSaveTarget
