#include "editor/screens/EditorSaveTarget.h"

#include "data/DataManager.h"
#include "editor/StageEditorSaving.h"
#include "filesystem/FileSystemService.h"

namespace EditorSaveTarget {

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

}  // namespace EditorSaveTarget
