#include "script/ScriptPaths.h"

#include <string.h>
#include <strings.h>

#include "core/Log.h"

namespace {

// Schemes that reach another machine. Compared without letter case, so "HTTP://" is caught as
// well as the file system's own "http://".
const char* const kNetworkSchemes[] = {"http", "https", "ftp", "ftps", "sftp", "ws", "wss", "smb", "tftp"};

}  // namespace

bool VQS_NamesNetworkScheme(const char* path) {
    if (!path) return false;
    const char* separator = strstr(path, "://");
    if (!separator) return false;
    size_t length = (size_t)(separator - path);
    // Leading blanks would not fool the file system, but they must not fool this check either.
    while (length > 0 && (*path == ' ' || *path == '\t')) {
        ++path;
        --length;
    }
    for (const char* scheme : kNetworkSchemes) {
        if (strlen(scheme) == length && strncasecmp(path, scheme, length) == 0) return true;
    }
    return false;
}

namespace {

vq_script_file_filter_t g_filter;

}  // namespace

bool VQS_CheckScriptPath(const char* path) {
    if (!path || !VQS_NamesNetworkScheme(path)) return true;
    VQ_Log(1, "Script path '%s' refused.", path);
    return false;
}

void VQS_SetScriptFileFilter(vq_script_file_filter_t filter) { g_filter = filter; }

bool VQS_CheckScriptFile(const char* path) {
    if (!path || !VQS_CheckScriptPath(path)) return false;
    return !g_filter || g_filter(path);
}
