#pragma once
// Virtual paths: scheme recognition, the path test, native path conversion and
// the small path helpers. A virtual path is "<scheme>://<rest>" or a relative
// path that is looked up in the search paths (SearchPaths.h).

#include "core/nString.h"

// Longest virtual path in bytes, without the terminator.
#define VQ_MAX_VIRTUAL_PATH 511
// Buffer size FormatPath writes into.
#define VQ_FORMAT_PATH_SIZE 513

enum PathScheme {
    PATH_RES = 0,
    PATH_CACHE = 1,
    PATH_DOCS = 2,
    PATH_HTTP = 3,
    PATH_LOGS = 4,
    PATH_MEM = 5,
    PATH_PROJECT = 6,
    PATH_SAVE = 7,
    PATH_USER = 8,
    PATH_UGC = 9,
    PATH_UNUSED = 10,
    PATH_NONE = 11,
    PATH_UNSUPPORTED = 12,
};

// Entries of the file-system table (13) and of the base-folder table (10).
#define VQ_FILESYSTEM_TABLE_SIZE 13
#define VQ_BASE_FOLDER_COUNT 10

// Scheme index of a path: 11 without "://", 12 for "project://" and unknown schemes.
PathScheme GetPathScheme(const char* path);

// "res", "cache", ... for indexes 0 to 9; "" for the others.
const char* GetPathSchemeName(int scheme);

// 1 when the path passes the virtual-path test, else 0.
int IsPathValid(const char* path, int scheme_required, int empty_rest_allowed);

// The text after the first "://", or the whole text for a relative path.
const char* GetPathRest(const char* path);

// Warning report for a path that failed IsPathValid, naming the operation.
void ReportInvalidPath(const char* operation, const char* path);

// Base folder of a scheme index 0..9 (empty text for others).
const nString& GetBaseFolder(int scheme);
void SetBaseFolder(int scheme, const char* folder);

// Base folder of the index, "/" unless the folder is empty or ends with '/',
// then the path's rest after its first "://".
nString ConvertPathToNativePath(int scheme, const char* path);

// Text before the last '/'; "" when there is none after the first character;
// a result ending in ":/" gets one more '/', so the directory of res://a.png is res://.
nString PathGetDirectory(const char* path);

// Formats into a caller buffer of VQ_FORMAT_PATH_SIZE bytes; returns 0 (and leaves an
// empty text) when the result would be cut, 1 otherwise. A null format leaves the buffer.
int FormatPath(char* buffer, const char* format, ...)
#if defined(__GNUC__)
    __attribute__((format(printf, 2, 3)))
#endif
    ;

// Folds "component/.." pairs by path components: a/b/../c becomes a/c. A ".." with no
// component before it is kept, so the result never climbs above the path's start.
nString ResolveRelativePath(const char* path);
