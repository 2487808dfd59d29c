#pragma once
// The description of one mod, shared by the mod loader, the mods list, the publishing screens and
// the create-mod screen. Fields 2 to 8, source_path and launch_stage come from the mod's
// "mod-info.xml"; the rest describe where the mod lives and how it is published.
#include <stdint.h>

#include "core/nString.h"

enum ModVisibility : uint32_t {
    MOD_VISIBILITY_PUBLIC = 0,
    MOD_VISIBILITY_FRIENDS_ONLY = 1,
    MOD_VISIBILITY_PRIVATE = 2
};

struct ModDescription {
    nString id;  // the user-generated-content item's id; a local mod's folder path
    nString title;
    nString author;
    nString description;
    nString tags;         // comma-separated tag words ("LEVEL,STANDALONE")
    nString mod_version;  // MAJOR.MINOR.PATCH
    nString required_mod_api_version{"1"};
    nString required_program_id;
    nString path;          // the folder the mod is loaded from
    nString source_path;   // the folder holding mod-info.xml, ending in '/'
    nString launch_stage;  // the stage file the mod starts with
    bool is_local = false;
    uint32_t visibility = MOD_VISIBILITY_PRIVATE;
    bool subscribe_after_upload = true;
    void* ugc_item = nullptr;  // the platform's item of a subscribed mod (not owned)
    nString info_problem;      // why mod-info.xml did not load ("" when it did)

    // Reads "<folder>/mod-info.xml" (one trailing '/' of the folder dropped). True when it has an
    // INFO array; without one the texts stay as they were and info_problem says why (the reader's
    // reports are kept for it, not shown: the mod manager reports a skipped mod once). A launch stage that is not a plain
    // relative .xml or .nut path inside the mod is refused (logged) and left empty.
    bool ReadModInfo(const char* folder);
    // One line per problem, in a fixed order; empty when there is none.
    nString Validate() const;
    bool IsValid() const { return Validate().IsEmpty(); }
    // Only what keeps the mod from being applied here: the interface version and the program id.
    // Empty when it may be applied, else the first problem's line.
    nString ValidateForThisProgram() const;
};

// The record handed to the content service's publish operation. The texts are owned (malloc'd),
// null when empty (the id, the tags and the two folders) — FreeModPublishItem frees all of it.
struct ModPublishItem {
    char* id;
    char* title;
    char* description;
    char* tags;
    char* folder;
    char* info_folder;
    uint32_t visibility;
    uint8_t subscribe_after_upload;
    uint32_t reserved;  // always 0
};
ModPublishItem* MakePublishItem(const ModDescription& mod);
void FreeModPublishItem(ModPublishItem* item);

// A three-part version "MAJOR.MINOR.PATCH": exactly two dots, digits only (an empty part passes).
bool IsModVersionText(const char* text);
// A launch stage may name only a file inside the mod: relative, no scheme, no "..", ending .xml or .nut.
bool IsModLaunchStageAllowed(const char* stage);
