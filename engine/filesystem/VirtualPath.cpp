#include "filesystem/VirtualPath.h"

#include <stdarg.h>
#include <stdio.h>
#include <string.h>

#include "core/Log.h"

namespace {

nString g_base_folders[VQ_BASE_FOLDER_COUNT];
// Returned by reference for an index outside the table, so GetBaseFolder has a lasting object to
// refer to.
const nString g_empty_folder;

// Indexed by PathScheme, so the order must follow the enum values 0 to 9.
const char* const kSchemeNames[VQ_BASE_FOLDER_COUNT] = {"res", "cache",   "docs", "http", "logs",
                                                        "mem", "project", "save", "user", "ugc"};

struct SchemePrefix {
    const char* prefix;
    PathScheme scheme;
};

// Tested in this order; a text with "://" that matches none is unsupported.
const SchemePrefix kPrefixes[] = {
    {"cache://", PATH_CACHE}, {"docs://", PATH_DOCS}, {"http://", PATH_HTTP},
    {"logs://", PATH_LOGS},   {"mem://", PATH_MEM},   {"project://", PATH_UNSUPPORTED},
    {"res://", PATH_RES},     {"save://", PATH_SAVE}, {"user://", PATH_USER},
    {"ugc://", PATH_UGC},
};

// ASCII ranges are spelled out so that the locale plays no part; bytes above 127, '%', '?', ':'
// and '\' all fail.
bool IsPathCharacter(unsigned char c) {
    if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9')) return true;
    switch (c) {
        case ' ':
        case '(':
        case ')':
        case '-':
        case '.':
        case '/':
        case '@':
        case '_':
            return true;
        default:
            return false;
    }
}

// Position of the ':' of a port right after the host of an http:// rest ("host:8080/..."):
// 1 to 5 digits that end the host. -1 when there is none or it is malformed.
long PortSeparator(const char* rest) {
    const char* host_end = strchr(rest, '/');
    if (!host_end) host_end = rest + strlen(rest);
    // The search stops at the host's end, so a ':' in a later component is not taken for a port.
    // In "host:8080/a" the colon is at 4 and the host ends at 9, which gives 9 - 4 - 1 = 4 digits
    // and the result 4.
    const char* colon = (const char*)memchr(rest, ':', (size_t)(host_end - rest));
    if (!colon || colon == rest) return -1;
    long digits = (long)(host_end - colon - 1);
    if (digits < 1 || digits > 5) return -1;
    for (const char* c = colon + 1; c < host_end; ++c) {
        if (*c < '0' || *c > '9') return -1;
    }
    return (long)(colon - rest);
}

}  // namespace

PathScheme GetPathScheme(const char* path) {
    if (!path || !strstr(path, "://")) return PATH_NONE;
    for (const SchemePrefix& p : kPrefixes) {
        if (strncmp(path, p.prefix, strlen(p.prefix)) == 0) return p.scheme;
    }
    return PATH_UNSUPPORTED;
}

const char* GetPathSchemeName(int scheme) {
    if (scheme < 0 || scheme >= VQ_BASE_FOLDER_COUNT) return "";
    return kSchemeNames[scheme];
}

// The result points into the given text and lives only as long as it does.
const char* GetPathRest(const char* path) {
    if (!path) return nullptr;
    const char* sep = strstr(path, "://");
    return sep ? sep + 3 : path;
}

int IsPathValid(const char* path, int scheme_required, int empty_rest_allowed) {
    if (!path) return 0;
    PathScheme scheme = GetPathScheme(path);
    if (scheme == PATH_UNSUPPORTED) return 0;
    if (scheme == PATH_NONE && scheme_required) return 0;
    // The limit counts the scheme prefix too: 511 bytes pass, 512 do not.
    if (strlen(path) > VQ_MAX_VIRTUAL_PATH) return 0;
    const char* rest = GetPathRest(path);
    if (rest[0] == '/') return 0;
    if (rest[0] == '\0') return (scheme != PATH_NONE && empty_rest_allowed) ? 1 : 0;
    // This is a plain text search, so "a..b" is refused as well as a real ".." component.
    if (strstr(rest, "..") || strstr(rest, "//")) return 0;
    // Only a network path may name a port; no other path holds ':'.
    long port_colon = scheme == PATH_HTTP ? PortSeparator(rest) : -1;
    for (const char* c = rest; *c; ++c) {
        // The one ':' let through is the port's, found by its offset. With no port the offset is
        // -1, which no character can have.
        if (!IsPathCharacter((unsigned char)*c) && (c - rest) != port_colon) return 0;
    }
    return 1;
}

void ReportInvalidPath(const char* operation, const char* path) {
    VQ_Popup(1, "File System %s: path '%s' is invalid, see IsPathValid() for more info.", operation,
             path ? path : "(null)");
}

const nString& GetBaseFolder(int scheme) {
    if (scheme < 0 || scheme >= VQ_BASE_FOLDER_COUNT) return g_empty_folder;
    return g_base_folders[scheme];
}

void SetBaseFolder(int scheme, const char* folder) {
    if (scheme < 0 || scheme >= VQ_BASE_FOLDER_COUNT) return;
    g_base_folders[scheme].Set(folder ? folder : "");
}

nString ConvertPathToNativePath(int scheme, const char* path) {
    nString native;
    const nString& base = GetBaseFolder(scheme);
    native.Set(base.Get());
    if (base.Length() > 0 && base.Get()[base.Length() - 1] != '/') native.Append("/");
    native.Append(GetPathRest(path ? path : ""));
    if (scheme == PATH_HTTP && native.Length() > 260) {
        VQ_Popup(1,
                 "File System ConvertPathToNativePath: native path '%s' of path '%s' is too long (max "
                 "%i characters).",
                 native.Get(), path, 260);
    }
    return native;
}

nString PathGetDirectory(const char* path) {
    nString dir;
    if (!path) return dir;
    const char* slash = strrchr(path, '/');
    if (!slash || slash == path) {
        dir.Set("");
        return dir;
    }
    size_t len = (size_t)(slash - path);
    char stack[VQ_FORMAT_PATH_SIZE];
    // Directories of up to 512 bytes fit the stack buffer with their terminator; longer ones go to
    // the heap and are freed once copied into the result.
    char* buf = len < sizeof(stack) ? stack : new char[len + 1];
    memcpy(buf, path, len);
    buf[len] = '\0';
    dir.Set(buf);
    if (buf != stack) delete[] buf;
    if (dir.Length() >= 2 && strcmp(dir.Get() + dir.Length() - 2, ":/") == 0) dir.Append("/");
    return dir;
}

int FormatPath(char* buffer, const char* format, ...) {
    if (!buffer || !format) return 0;
    va_list args;
    va_start(args, format);
    int n = vsnprintf(buffer, VQ_FORMAT_PATH_SIZE, format, args);
    va_end(args);
    // vsnprintf returns the length the full text needs, so 512 still fits with its terminator and
    // 513 is the first cut result.
    if (n < 0 || n >= VQ_FORMAT_PATH_SIZE) {
        // A cut path would name another file; give an empty text instead.
        buffer[0] = '\0';
        return 0;
    }
    return 1;
}

nString ResolveRelativePath(const char* path) {
    nString result;
    if (!path) return result;
    size_t total = strlen(path);
    const char* rest = GetPathRest(path);
    size_t prefix_len = (size_t)(rest - path);
    size_t rest_len = total - prefix_len;

    // Component start offsets into `rest` and their lengths, folded as a stack.
    struct Span {
        size_t start, len;
    };
    Span stack_spans[64];
    // Each component but the last needs a character and a '/', so there are at most (rest_len + 1)
    // / 2; "a/b/c" has 3 and room for 4. The stack array serves rests of up to 125 bytes.
    size_t max_spans = rest_len / 2 + 2;
    Span* spans = max_spans <= 64 ? stack_spans : new Span[max_spans];
    size_t count = 0;
    bool leading_slash = rest_len > 0 && rest[0] == '/';
    bool trailing_slash = rest_len > 0 && rest[rest_len - 1] == '/';
    size_t i = 0;
    while (i <= rest_len) {
        size_t j = i;
        while (j < rest_len && rest[j] != '/') ++j;
        size_t len = j - i;
        if (len > 0) {
            bool dotdot = len == 2 && rest[i] == '.' && rest[i + 1] == '.';
            Span* top = count > 0 ? &spans[count - 1] : nullptr;
            bool top_is_dotdot = top && top->len == 2 && rest[top->start] == '.' && rest[top->start + 1] == '.';
            // A ".." removes an ordinary component only. With an empty stack or another ".." on
            // top it is pushed, which keeps "../../a" intact.
            if (dotdot && top && !top_is_dotdot) {
                --count;
            } else {
                spans[count++] = Span{i, len};
            }
        }
        i = j + 1;
    }

    char stack_buf[1024];
    // Folding never lengthens the text, so its own length plus the terminator is enough.
    size_t cap = total + 2;
    char* out = cap <= sizeof(stack_buf) ? stack_buf : new char[cap];
    size_t o = 0;
    memcpy(out, path, prefix_len);
    o = prefix_len;
    if (leading_slash) out[o++] = '/';
    for (size_t k = 0; k < count; ++k) {
        if (k > 0) out[o++] = '/';
        memcpy(out + o, rest + spans[k].start, spans[k].len);
        o += spans[k].len;
    }
    // When everything folded away the trailing '/' is dropped, so "a/../" becomes "" and not the
    // root "/".
    if (trailing_slash && count > 0) out[o++] = '/';
    out[o] = '\0';
    result.Set(out);
    if (out != stack_buf) delete[] out;
    if (spans != stack_spans) delete[] spans;
    return result;
}
