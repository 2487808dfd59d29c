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
};
