// The one check of paths that scripts (Lua and Squirrel) hand to the engine: a script may name
// files of the game's own folders, never a network location, so it cannot make the engine fetch
// code or data from elsewhere.
#pragma once

// True when the path names a scheme that reaches another machine (http, https, ftp, ...; any letter
// case). Data that mods can override (sound patterns, music tracks) is checked with it as well.
bool VQS_NamesNetworkScheme(const char* path);

// True when the path may be used. A path naming a network scheme (http, https, ftp, ...; any
// letter case) is refused with the level-1 report "Script path '%s' refused." and gives false.
// A null path is left to the caller (true).
bool VQS_CheckScriptPath(const char* path);

// A filter every file path a script reaches the file system with (includes, databases, existence
// checks) passes after the check above; false refuses the access. Tests and the fuzzer set it to
// watch and fence the files scripts touch; null (the default) lets every checked path through.
typedef bool (*vq_script_file_filter_t)(const char* path);
void VQS_SetScriptFileFilter(vq_script_file_filter_t filter);
// VQS_CheckScriptPath, then the filter. A null path gives false.
bool VQS_CheckScriptFile(const char* path);
