// Opening links: only web and mail links, and this machine's existing files and folders, handed to
// the desktop without a shell.
#include "platform/HostPlatform.h"
#include "platform/HostError.h"

#include <SDL.h>

#include <string.h>
#include <strings.h>
#include <sys/stat.h>

#include <string>

int HP_IsOpenableURL(const char* url) {
    if (!url) return 0;
    size_t length = strlen(url);
    if (length > 4096) return 0;
    static const char* const schemes[] = {"http://", "https://", "mailto:"};
    int allowed = 0;
    for (const char* scheme : schemes) {
        size_t n = strlen(scheme);
        if (length > n && strncasecmp(url, scheme, n) == 0) allowed = 1;
    }
    if (!allowed) return 0;
    for (size_t i = 0; i < length; i++) {
        unsigned char c = (unsigned char)url[i];
        if (c <= 0x20 || c == 0x7f) return 0;
    }
    return 1;
}

int HP_OpenURL(const char* url) {
    if (!HP_IsOpenableURL(url)) return HP_URL_REFUSED;
    if (!HP_IsAttended()) return HP_URL_LOGGED;
    // SDL starts xdg-open with the URL as its one argument (fork and exec, no shell).
    if (SDL_OpenURL(url) != 0) {
        HPI_SetError("Cannot open URL: %s", SDL_GetError());
        return HP_URL_FAILED;
    }
    return HP_URL_OPENED;
}

int HP_OpenHostPath(const char* path) {
    if (!path || path[0] != '/') return HP_URL_REFUSED;
    size_t length = strlen(path);
    if (length > 4096) return HP_URL_REFUSED;
    for (size_t i = 0; i < length; i++) {
        unsigned char c = (unsigned char)path[i];
        if (c < 0x20 || c == 0x7f) return HP_URL_REFUSED;
    }
    struct stat st;
    if (stat(path, &st) != 0) return HP_URL_REFUSED;
    if (!HP_IsAttended()) return HP_URL_LOGGED;
    // Percent-encoded so that blanks and '%' survive and nothing reads as an option or a second URL.
    static const char kHex[] = "0123456789ABCDEF";
    std::string url = "file://";
    for (size_t i = 0; i < length; i++) {
        unsigned char c = (unsigned char)path[i];
        bool plain = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '/' ||
                     c == '-' || c == '_' || c == '.' || c == '~';
        if (plain) {
            url += (char)c;
        } else {
            url += '%';
            url += kHex[c >> 4];
            url += kHex[c & 15];
        }
    }
    if (SDL_OpenURL(url.c_str()) != 0) {
        HPI_SetError("Cannot open %s: %s", path, SDL_GetError());
        return HP_URL_FAILED;
    }
    return HP_URL_OPENED;
}
