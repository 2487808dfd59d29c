// Device facts from Linux sources: the window and desktop from SDL, the CPU and memory from /proc
// and sysconf, the operating system from uname.
#include "platform/HostPlatform.h"

#include <SDL.h>

#include <ctype.h>
#include <stdio.h>
#include <string.h>
#include <sys/utsname.h>
#include <unistd.h>

// HP_GetDeviceInfo zeroes the record, then fills it source by source, with fallbacks for several
// of them, so one failed source does not stop the rest. The CPU and memory readers take an
// optional path, and null selects the /proc file. The CPU and machine names go through copy_text,
// which cuts them to the field's size less one and ends them with a zero.
static void copy_text(char* dest, size_t size, const char* text) {
    if (!size) return;
    if (!text) text = "";
    size_t length = strlen(text);
    if (length > size - 1) length = size - 1;
    memcpy(dest, text, length);
    dest[length] = 0;
}

// Works in place: trailing blanks are overwritten with zeros, and the result points into the
// caller's buffer, so it is valid only as long as that buffer is.
static const char* trim(char* text) {
    while (*text && isspace((unsigned char)*text)) text++;
    size_t length = strlen(text);
    while (length && isspace((unsigned char)text[length - 1])) text[--length] = 0;
    return text;
}

// Returns the length of the name as stored, after any cut to fit size; 0 goes with an empty buffer
// when the file cannot be opened or holds none of the keys.
size_t HP_ReadCpuName(const char* cpuinfo_path, char* buffer, size_t size) {
    if (!buffer || !size) return 0;
    buffer[0] = 0;
    FILE* file = fopen(cpuinfo_path ? cpuinfo_path : "/proc/cpuinfo", "r");
    if (!file) return 0;
    // x86 names the CPU in "model name"; ARM kernels in "Hardware" or "Processor".
    static const char* const keys[] = {"model name", "Hardware", "Processor"};
    char found[3][256] = {{0}, {0}, {0}};
    char line[1024];
    while (fgets(line, sizeof(line), file)) {
        char* colon = strchr(line, ':');
        if (!colon) continue;
        *colon = 0;
        // The line was split at its first colon, so "model name : X" gives the key "model name",
        // and later colons stay in the value.
        const char* key = trim(line);
        for (int k = 0; k < 3; k++) {
            // The first non-empty value of a key is kept: with eight processors listed, the seven
            // later "model name" lines change nothing.
            if (!found[k][0] && strcmp(key, keys[k]) == 0) copy_text(found[k], sizeof(found[k]), trim(colon + 1));
        }
    }
    fclose(file);
    // The order of keys decides, not the order in the file: "Hardware" is preferred even if
    // "Processor" came earlier.
    for (int k = 0; k < 3; k++) {
        if (found[k][0]) {
            copy_text(buffer, size, found[k]);
            return strlen(buffer);
        }
    }
    return 0;
}

uint64_t HP_ReadMemoryBytes(const char* meminfo_path) {
    FILE* file = fopen(meminfo_path ? meminfo_path : "/proc/meminfo", "r");
    if (!file) return 0;
    char line[256];
    uint64_t bytes = 0;
    while (fgets(line, sizeof(line), file)) {
        unsigned long long kib = 0;
        if (sscanf(line, "MemTotal: %llu kB", &kib) == 1) {
            // The file's kB are units of 1024 bytes: 2048 kB gives 2097152.
            bytes = (uint64_t)kib * 1024u;
            break;
        }
    }
    fclose(file);
    return bytes;
}

void HP_GetDeviceInfo(hp_device_info_t* info, const hp_window_t* window, const hp_device_sources_t* sources) {
    memset(info, 0, sizeof(*info));
    HP_GetWindowDesktopSize(window, &info->desktop_width, &info->desktop_height);
    HP_GetDrawableSize(window, &info->display_width, &info->display_height);
    if (info->display_width <= 0 || info->display_height <= 0) {
        info->display_width = info->desktop_width;
        info->display_height = info->desktop_height;
    }

    struct utsname names;
    if (uname(&names) == 0) {
        copy_text(info->machine, sizeof(info->machine), names.machine[0] ? names.machine : "Unknown");
        snprintf(info->os, sizeof(info->os), "%s %s", names.sysname, names.release);
    } else {
        copy_text(info->machine, sizeof(info->machine), "Unknown");
        copy_text(info->os, sizeof(info->os), "Linux");
    }

    HP_ReadCpuName(sources ? sources->cpuinfo_path : nullptr, info->cpu, sizeof(info->cpu));

    info->memory_bytes = HP_ReadMemoryBytes(sources ? sources->meminfo_path : nullptr);
    // sysconf steps in only when no meminfo_path was given; a given file that yields nothing
    // leaves 0.
    if (!info->memory_bytes && !(sources && sources->meminfo_path)) {
        long pages = sysconf(_SC_PHYS_PAGES), page_size = sysconf(_SC_PAGE_SIZE);
        // Both factors are widened before multiplying, so the product does not overflow where long
        // has 32 bits.
        if (pages > 0 && page_size > 0) info->memory_bytes = (uint64_t)pages * (uint64_t)page_size;
    }

    long cpus = sysconf(_SC_NPROCESSORS_ONLN);
    // sysconf answers -1 when it cannot tell; the count is then 1, never 0 or negative.
    info->cpu_count = cpus > 0 ? (int)cpus : 1;
}
