// Mounting the packages listed in prog.xml as search paths, with the conditional entry form
// "@condition:package" (resolution, feature and "open" conditions).
#pragma once

struct ProgramConfig;

// Mounts each entry of a comma-separated package list, in order; first puts each package
// ahead of the existing search paths, otherwise after them.
void VQI_MountPackages(const char* list, bool first);
// Mounts "res://<name>" as a search path that must exist; a ".pak" in the name is reported
// and removed.
void VQI_MountPackage(const char* name, bool first);
// Removes the add-on packages (at most the first 32 entries) from the search paths again.
void VQI_UnmountAddonPackages(const ProgramConfig* config);
// Reports with a native alert each entry whose file "res://<entry>.pak" is missing.
void VQI_CheckPackagesExist(const char* list, const char* label);

// Whether a package condition (the text between '@' and ':') holds for the current
// resolution width x height: "res>=WxH", "res<=WxH", "res==WxH", "resolution=WxH",
// "feature=TOKEN", "open...". '*' for W or H matches any value.
bool VQI_PackageConditionHolds(const char* condition, int width, int height);
