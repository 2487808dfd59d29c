#include "core/runtime/Packages.h"

#include "core/EngineFlags.h"
#include "core/Log.h"
#include "core/ProgramConfig.h"
#include "core/ProgramDescription.h"
#include "core/nString.h"
#include "filesystem/FileSystemService.h"
#include "filesystem/SearchPaths.h"

#include <stdio.h>
#include <stdlib.h>
#include <string.h>

namespace {

const int kMaxConditionLength = 63;
const int kMaxAddonEntries = 32;

// One "W x H" dimension: a number, or '*' for any. Returns the text after it.
const char* ParseDimension(const char* p, bool* any, int* value) {
    while (*p == ' ') ++p;
    if (*p == '*') {
        *any = true;
        *value = 0;
        return p + 1;
    }
    *any = false;
    char* end = nullptr;
    *value = (int)strtol(p, &end, 10);
    return end;
}

bool ParseSize(const char* p, bool* anyW, int* w, bool* anyH, int* h) {
    p = ParseDimension(p, anyW, w);
    if (*p != 'x' && *p != 'X') return false;
    ParseDimension(p + 1, anyH, h);
    return true;
}

bool ResolutionCondition(const char* rest, const char* condition, int width, int height) {
    // res, an optional = or ==, then >=, <= or nothing (equal).
    if (*rest == '=') ++rest;
    if (*rest == '=') ++rest;
    enum { EQUAL, AT_LEAST, AT_MOST } op = EQUAL;
    if (rest[0] == '>' || rest[0] == '<') {
        op = rest[0] == '>' ? AT_LEAST : AT_MOST;
        if (rest[1] == '=') {
            rest += 2;
        } else {
            VQ_Popup(1, "prog.xml: res comparison needs to be ==, >=, or <=. '%s' is not supported.", condition);
            rest += 1;
        }
    }
    bool anyW, anyH;
    int w = 0, h = 0;
    if (!ParseSize(rest, &anyW, &w, &anyH, &h)) return false;
    auto matches = [op](bool any, int current, int wanted) {
        if (any) return true;
        switch (op) {
            case AT_LEAST:
                return current >= wanted;
            case AT_MOST:
                return current <= wanted;
            default:
                return current == wanted;
        }
    };
    return matches(anyW, width, w) && matches(anyH, height, h);
}

bool ExactResolutionCondition(const char* rest, int width, int height) {
    if (*rest == '=') ++rest;
    bool anyW, anyH;
    int w = 0, h = 0;
    if (!ParseSize(rest, &anyW, &w, &anyH, &h)) return false;
    auto eq = [](bool any, int current, int wanted) { return any || current == wanted; };
    // Either orientation: one condition covers portrait and landscape.
    return (eq(anyW, width, w) && eq(anyH, height, h)) || (eq(anyW, height, w) && eq(anyH, width, h));
}

// Calls visit(entry) for each comma-separated entry of list, empty entries included.
template <typename F>
void ForEachEntry(const char* list, F visit) {
    if (!list) return;
    const char* p = list;
    while (true) {
        const char* comma = strchr(p, ',');
        size_t n = comma ? (size_t)(comma - p) : strlen(p);
        nString entry;
        entry.Format("%.*s", (int)n, p);
        if (!visit(entry)) return;
        if (!comma) return;
        p = comma + 1;
    }
}

}  // namespace

bool VQI_PackageConditionHolds(const char* condition, int width, int height) {
    if (!condition) return false;
    if (strncmp(condition, "resolution", 10) == 0) return ExactResolutionCondition(condition + 10, width, height);
    if (strncmp(condition, "res", 3) == 0) return ResolutionCondition(condition + 3, condition, width, height);
    if (strncmp(condition, "feature=", 8) == 0) return VQI_HasFeature(condition + 8) != 0;
    if (strncmp(condition, "open", 4) == 0) return true;
    return false;
}

void VQI_MountPackage(const char* name, bool first) {
    if (!name) return;
    nString package(name);
    if (strstr(name, ".pak")) {
        VQ_Popup(1, "Package name '%s' has .pak extension, remove it!", name);
        package.Replace(".pak", "");
    }
    nString path;
    path.Format("res://%s", package.Get());
    AddSearchPath(path.Get(), 1, first ? 1 : 0);
}

void VQI_MountPackages(const char* list, bool first) {
    ForEachEntry(list, [first](const nString& entry) {
        const char* text = entry.Get();
        if (!*text) return true;
        if (text[0] != '@') {
            VQI_MountPackage(text, first);
            return true;
        }
        const char* colon = strchr(text, ':');
        if (!colon) return true;
        const int conditionLength = (int)(colon - text - 1);
        // Longer conditions are refused rather than cut, so a cut never changes their meaning.
        if (conditionLength > kMaxConditionLength) {
            VQ_Popup(1, "prog.xml: package condition '%s' is longer than %d characters; package skipped.", text,
                     kMaxConditionLength);
            return true;
        }
        nString condition;
        condition.Format("%.*s", conditionLength, text + 1);
        const char* package = colon + 1;
        const vq_program_t* program = VQI_GetCurrentProgram();
        const int width = program ? program->width : 0;
        const int height = program ? program->height : 0;
        if (strlen(package) >= 2 && VQI_PackageConditionHolds(condition.Get(), width, height))
            VQI_MountPackage(package, first);
        return true;
    });
}

void VQI_UnmountAddonPackages(const ProgramConfig* config) {
    if (!config || !config->addon_packages) return;
    int handled = 0;
    ForEachEntry(config->addon_packages, [&handled](const nString& entry) {
        if (handled >= kMaxAddonEntries || entry.IsEmpty()) return false;
        ++handled;
        const char* name = entry.Get();
        if (name[0] == '@') {
            const char* colon = strchr(name, ':');
            if (!colon) return true;
            name = colon + 1;
        }
        nString path;
        path.Format("res://%s", name);
        if (VQ_FileSystem_SearchPathExists(path.Get())) VQ_FileSystem_RemoveSearchPath(path.Get());
        return true;
    });
}

void VQI_CheckPackagesExist(const char* list, const char* label) {
    ForEachEntry(list, [label](const nString& entry) {
        if (entry.IsEmpty()) return true;
        nString path;
        path.Format("res://%s.pak", entry.Get());
        if (!VQ_FileSystem_FileExists(path.Get())) {
            nString message;
            message.Format("%s '%s' not found.", label ? label : "Package", entry.Get());
            VQI_ShowNativeAlert(2, 0, message.Get());
        }
        return true;
    });
}
