/*
 * Works out where an edited stage may be written, and writes it there. A name goes through
 * TargetForName or TargetForChosenPath, or a title through TargetForDisplayName, to become a
 * target path, which SaveStageTo then takes along with the stage's own file name. Before writing,
 * it asks LosesObjects about both files, releases their cached data and makes the folders. Refused
 * names are logged and leave the target empty, while save results reach the user as popups.
 */
#include "editor/StageEditorSaving.h"

#include <string.h>

#include <string>

#include "core/CoreServices.h"
#include "core/Log.h"
#include "data/DataManager.h"
#include "editor/EditorScreens.h"
#include "filesystem/FileSystemService.h"
#include "filesystem/VirtualPath.h"
#include "stage/Stage.h"
#include "stage/StageFile.h"

namespace StageEditorSaving {

const char* const kOutputFolder = "docs://Kvorn Editor/";

namespace {

bool EndsWith(const std::string& text, const char* end) {
    size_t n = strlen(end);
    return text.size() >= n && text.compare(text.size() - n, n, end) == 0;
}

// Returns false in every case, so a caller can log the reason and fail in one return statement.
bool Refuse(const char* name, const char* why) {
    VQ_Log(1, "Stage editor: '%s' cannot be saved: %s.", name ? name : "", why);
    return false;
}

// Every folder of the target's directory, from its base folder down.
void MakeFolders(const char* target) {
    std::string path(target);
    size_t start = path.find("://");
    if (start == std::string::npos) return;
    for (size_t slash = path.find('/', start + 3); slash != std::string::npos; slash = path.find('/', slash + 1)) {
        std::string folder = path.substr(0, slash);
        if (!VQ_FileSystem_FileExists(folder.c_str())) VQ_FileSystem_CreateDirectory(folder.c_str());
    }
}

}  // namespace

std::string ShownPath(const char* target) {
    if (!target || !target[0]) return "";
    // The player looks for the file on disk: the folder the user folder's scheme stands for.
    int scheme = GetPathScheme(target);
    if (scheme != PATH_DOCS && scheme != PATH_USER) return target;
    nString native = ConvertPathToNativePath(scheme, target);
    // An empty conversion falls back to the target as given, so the popup still names something.
    return native.Get() && native.Get()[0] ? std::string(native.Get()) : std::string(target);
}

bool LosesObjects(const Stage* stage, const char* file, std::string* reason) {
    if (reason) reason->clear();
    if (!stage || !file || !file[0] || !VQ_FileSystem_FileExists(file)) return false;
    std::string why;
    // A file that does not read whole cannot have been the stage's: the counts say what it holds.
    if (StageDefinition::CheckFile(file, &why)) return false;
    // The decision rests on the wording of CheckFile's message: only a reason containing " fit"
    // counts as a loss. A file that fails for another reason may be overwritten, so a change to
    // that wording changes what SaveStageTo refuses.
    if (why.find(" fit") == std::string::npos) return false;
    if (reason) *reason = "the file holds more objects than were loaded (" + why + ")";
    return true;
}

void MountOutputFolder() {
    if (VQ_FileSystem_SearchPathExists(kOutputFolder)) return;
    MakeFolders((std::string(kOutputFolder) + "x").c_str());
    VQ_FileSystem_AddSearchPath(kOutputFolder, 1);
}

bool TargetForName(const char* name, bool to_package, nString* target) {
    // Cleared first, so each refusal below leaves an empty target and not an earlier path.
    target->Set("");
    if (!name || !name[0]) return Refuse(name, "the stage has no file name");
    PathScheme scheme = GetPathScheme(name);
    if (scheme == PATH_DOCS || scheme == PATH_USER) {
        if (!VQ_FileSystem_IsPathValid(name)) return Refuse(name, "the path is not valid");
        target->Set(name);
        return true;
    }
    if (scheme != PATH_NONE && scheme != PATH_RES) return Refuse(name, "only docs:// and user:// are written");
    // Host paths (an absolute path, a drive, a backslash) never reach the host's files.
    if (scheme == PATH_NONE && (name[0] == '/' || strchr(name, '\\') || strchr(name, ':')))
        return Refuse(name, "host paths are not written");
    const char* rest = GetPathRest(name);
    while (*rest == '/') ++rest;
    if (!rest[0]) return Refuse(name, "the path names no file");
    if (to_package && scheme == PATH_NONE) {
        vq_string_list_t* found = VQ_FileSystem_FindFileInstances(rest);
        bool have = found && found->count > 0 && found->items[0] && found->items[0][0];
        if (have) target->Set(found->items[0]);
        if (found) VQ_FreeStringList(found);
        if (have) return true;
    }
    std::string path = std::string(kOutputFolder) + rest;
    if (!VQ_FileSystem_IsPathValid(path.c_str())) return Refuse(name, "the path is not valid");
    target->Set(path.c_str());
    return true;
}

bool TargetForChosenPath(const char* chosen, nString* target) {
    target->Set("");
    if (!chosen || !chosen[0]) return false;
    std::string name(chosen);
    if (!EndsWith(name, ".xml")) name += ".xml";
    return TargetForName(name.c_str(), false, target);
}

// Characters outside the kept set are dropped, not replaced, and do not count towards the limit of
// 200. " Yard #1! " becomes "Yard 1", so titles that differ only in dropped characters share one
// file.
nString TargetForDisplayName(const char* display_name) {
    std::string kept;
    for (const char* p = display_name ? display_name : ""; *p && kept.size() < 200; ++p) {
        char c = *p;
        bool ok = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == ' ' || c == '_' ||
                  c == '-';
        if (ok) kept += c;
    }
    // Blanks at either end would make names that look alike.
    size_t first = kept.find_first_not_of(' ');
    kept = first == std::string::npos ? "" : kept.substr(first, kept.find_last_not_of(' ') - first + 1);
    if (kept.empty()) kept = "untitled";
    return nString((std::string(kOutputFolder) + "stages/" + kept + ".xml").c_str());
}

bool SaveStageTo(Stage* stage, const char* name, const char* target) {
    if (!stage || !target || !target[0]) {
        EditorScreens::Popup("Save Failed", target ? target : "");
        return false;
    }
    // A stage loaded short (more objects in its file than the pools hold) is never written back
    // over its file: the objects that did not fit would be lost.
    for (const char* file : {target, name}) {
        std::string reason;
        if (!LosesObjects(stage, file, &reason)) continue;
        EditorScreens::Popup("Save Failed", (ShownPath(file) + ": " + reason + ". Nothing was written.").c_str());
        return false;
    }
    // Cached data goes before the write, so a later read by either name does not get the old
    // contents. It is released even if the save then fails.
    if (name && name[0]) DataManager::ReleaseDatabaseByPath(name);
    DataManager::ReleaseDatabaseByPath(target);
    MakeFolders(target);
    bool saved = stage->Save(target);
    EditorScreens::Popup(saved ? "Save Successful" : "Save Failed", ShownPath(target).c_str());
    return saved;
}

bool SaveToPackageFiles(const char* developer_file) {
    const char* file = developer_file ? developer_file : "";
    if (!file[0] || !VQ_FileSystem_FileExists(file)) return false;
    // Only these three spellings turn the setting on; a missing value or "True" leaves it off.
    const char* value = DataManager::GetValue(file, "PARAMETERS", "DEVELOPER", "editor_save_to_data");
    return value && (strcmp(value, "1") == 0 || strcmp(value, "true") == 0 || strcmp(value, "TRUE") == 0);
}

}  // namespace StageEditorSaving
