/*
 * Turns the name given to an editor tool into a path ready for writing, and finds the name for a
 * "Save as". Prepare resolves the name first, then makes the folder and drops cached data, so a
 * refused name touches neither disk nor cache.
 */
#include "editor/screens/EditorSaveTarget.h"

#include "core/Log.h"
#include "data/DataManager.h"
#include "editor/StageEditorSaving.h"
#include "filesystem/FileSystemService.h"
#include "ui/ScreenManager.h"

namespace EditorSaveTarget {

// name must not point into *target, which is cleared before name is read.
bool Prepare(const char* name, std::string* target) {
    target->clear();
    nString resolved;
    if (!StageEditorSaving::TargetForName(name, StageEditorSaving::SaveToPackageFiles(), &resolved)) return false;
    *target = resolved.Get();
    const size_t slash = target->rfind('/');
    const size_t scheme = target->find("://");
    if (slash != std::string::npos && (scheme == std::string::npos || slash > scheme + 3))
        VQ_FileSystem_CreateDirectory(target->substr(0, slash).c_str());
    DataManager::ReleaseDatabaseByPath(target->c_str());
    if (name && name[0]) DataManager::ReleaseDatabaseByPath(name);
    return true;
}

std::string ChosenName(const char* description, UIComp* typed_box) {
    // Only a null answer falls back to the edit box; an empty answer from the host is returned as
    // it is.
    const char* answer = ScreenManager::AskHost("SaveFileDialog", description);
    const std::string chosen = answer ? answer : ScreenManager::GetCompText(typed_box).Get();
    VQ_Log(3, "Selected '%s'\n", chosen.c_str());
    return chosen;
}

}  // namespace EditorSaveTarget
