#include "ios/HostOptions.h"

#include <errno.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

static bool parse_count(const char* text, long* value) {
    if (!text || !*text) return false;
    errno = 0;
    char* end = nullptr;
    long n = strtol(text, &end, 10);
    if (errno || *end || n < 0) return false;
    *value = n;
    return true;
}

bool ParseHostOptions(int argc, const char* const* argv, HostOptions* options) {
    for (int i = 1; i < argc; i++) {
        const char* arg = argv[i];
        const char* next = i + 1 < argc ? argv[i + 1] : nullptr;
        auto need_value = [&](const char* name) {
            if (next) return true;
            options->error = std::string(name) + " needs a value";
            return false;
        };
        if (strcmp(arg, "--frames") == 0) {
            if (!need_value(arg)) return false;
            if (!parse_count(next, &options->frames)) {
                options->error = std::string("--frames takes a whole number of frames, not '") + next + "'";
                return false;
            }
            options->unattended = true;
            i++;
        } else if (strcmp(arg, "--data") == 0) {
            if (!need_value(arg)) return false;
            options->data_folder = next;
            i++;
        } else if (strcmp(arg, "--user-dir") == 0) {
            if (!need_value(arg)) return false;
            options->user_folder = next;
            i++;
        } else if (strcmp(arg, "--renderer") == 0) {
            if (!need_value(arg)) return false;
            if (strcmp(next, "null") != 0 && strcmp(next, "vulkan") != 0) {
                options->error = std::string("--renderer takes null or vulkan, not '") + next + "'";
                return false;
            }
            options->renderer = next;
            i++;
        } else if (strcmp(arg, "--probe") == 0) {
            if (!need_value(arg)) return false;
            options->probe_file = next;
            i++;
        } else if (strcmp(arg, "--touch-from-mouse") == 0) {
            options->touch_from_mouse = true;
        } else if (strcmp(arg, "--no-controllers") == 0) {
            options->no_controllers = true;
        } else if (strcmp(arg, "--unattended") == 0) {
            options->unattended = true;
        } else if (strcmp(arg, "--size") == 0) {
            if (!need_value(arg)) return false;
            int w = 0, h = 0;
            char extra;
            if (sscanf(next, "%dx%d%c", &w, &h, &extra) != 2 || w < 1 || h < 1 || w > 16384 || h > 16384) {
                options->error = std::string("--size takes WIDTHxHEIGHT, not '") + next + "'";
                return false;
            }
            options->width = w;
            options->height = h;
            i++;
        } else {
            // Engine start arguments pass through in order.
            if (!options->arguments.empty()) options->arguments += ' ';
            options->arguments += arg;
        }
    }
    return true;
}
