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
    if (errno || *end || n < 1) return false;
    *value = n;
    return true;
}

// A whole decimal number 0..4294967295, nothing else (no sign, no blanks).
static bool parse_seed(const char* text, unsigned* value) {
    if (!text || *text < '0' || *text > '9') return false;
    errno = 0;
    char* end = nullptr;
    unsigned long long n = strtoull(text, &end, 10);
    if (errno || *end || n > 4294967295ull) return false;
    *value = (unsigned)n;
    return true;
}

const char* HostUsage() {
    return "usage: kvorn [--help] [--frames N] [--data DIR] [--user-dir DIR] [--size WxH]\n"
           "             [--renderer vulkan|null] [--unattended] [--uncapped] [--probe FILE] [--seed S]\n"
           "             [--fixed-step] [--frame-report [SECONDS]] [--touch-from-mouse] [--no-controllers] [--play]\n"
           "             [--features A,B] [--launch-uri URI] [--no-mods-on-start] [--developer]\n"
           "             [--autotest-missions all|STAGE,STAGE] [--autotest-level-wall SECONDS]\n"
           "           plays Kvorn on the data folder's game in a window, until it is closed or N frames ran\n"
           "  --frames N        run N frames (N >= 1), then shut down; a frame the renderer leaves\n"
           "                    undrawn because the picture has not changed counts as one\n"
           "  --data DIR        the data folder (res://)\n"
           "  --user-dir DIR    the user folder, with cache and logs inside\n"
           "  --size WxH        the window's size\n"
           "  --renderer R      vulkan (default) or null\n"
           "  --unattended      never wait for a person (alerts go to stderr and the log)\n"
           "  --uncapped        frames as fast as the renderer allows (frame times are logged at exit:\n"
           "                    the drawn frames' median, 95th and 99th percentile and max, still frames apart)\n"
           "  --probe FILE      run the probe program in place of the game, with its commands\n"
           "                    in FILE, one \"FRAME VERB ARGS\" a line\n"
           "  --seed S          seed the gameplay generator with S (0..4294967295) before start-up\n"
           "  --fixed-step      every frame advances the game by one step (1/60 s), however long it\n"
           "                    took: a seeded run with the same input repeats on a loaded machine\n"
           "  --frame-report [SECONDS]  log where a frame's time goes, every SECONDS (default 5; 0 or less,\n"
           "                    not a number or over an hour: 5) and at exit: shares of the frame's wall\n"
           "                    time on the main thread (the game, waits, the hand-over to the window),\n"
           "                    and pass by pass on the device\n"
           "  --play            start playing at launch, as a start request from the system does: past\n"
           "                    the loading screen the tutorial, or the hub once the tutorial was seen\n"
           "  --touch-from-mouse  the mouse acts as a finger (for displays without touch)\n"
           "  --no-controllers  leave game pads alone\n"
           "  --features A,B    features to turn on (the README's table lists them)\n"
           "  --launch-uri URI  the address the game was started with\n"
           "  --no-mods-on-start  start without mods\n"
           "  --autotest-missions LIST  with the feature AUTO_TESTING_MODE the automatic player plays\n"
           "                    these missions (\"all\": every mission of kvorn/missions.xml) and exits\n"
           "                    0 when it won them all, 1 otherwise\n"
           "  --autotest-level-wall SECONDS  with --autotest-missions, a level not ended after SECONDS\n"
           "                    wall seconds (1 to 86400) ends as lost\n"
           "  --developer       developer mode for this run (the console, the System tab's cheat buttons):\n"
           "                    the shipped data/prog.xml leaves it off\n"
           "Exit status: 0 after a normal run, 1 when the game could not run (or an automatic test lost),\n"
           "2 for a bad command line.\n";
}

// Options the engine reads from its start-argument text.
static bool is_engine_option(const char* arg, bool* takes_value) {
    *takes_value = strcmp(arg, "--features") == 0 || strcmp(arg, "--launch-uri") == 0 ||
                   strcmp(arg, "--autotest-missions") == 0 || strcmp(arg, "--autotest-level-wall") == 0;
    return *takes_value || strcmp(arg, "--no-mods-on-start") == 0 || strcmp(arg, "--developer") == 0;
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
                options->error = std::string("--frames takes a whole number of frames from 1, not '") + next + "'";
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
        } else if (strcmp(arg, "--seed") == 0) {
            if (!need_value(arg)) return false;
            if (!parse_seed(next, &options->seed)) {
                options->error = std::string("--seed takes a whole number from 0 to 4294967295, not '") + next + "'";
                return false;
            }
            options->seeded = true;
            i++;
        } else if (strcmp(arg, "--touch-from-mouse") == 0) {
            options->touch_from_mouse = true;
        } else if (strcmp(arg, "--no-controllers") == 0) {
            options->no_controllers = true;
        } else if (strcmp(arg, "--unattended") == 0) {
            options->unattended = true;
        } else if (strcmp(arg, "--uncapped") == 0) {
            options->uncapped = true;
        } else if (strcmp(arg, "--fixed-step") == 0) {
            options->fixed_step = true;
        } else if (strcmp(arg, "--play") == 0) {
            options->play = true;
        } else if (strcmp(arg, "--frame-report") == 0) {
            options->frame_report = true;
            // The period is optional: a number right after the option is taken as it.
            char* end = nullptr;
            double period = next ? strtod(next, &end) : 0;
            if (next && end != next && *end == '\0') {
                options->frame_report_period = period;
                options->frame_report_period_given = true;
                i++;
            }
        } else if (strcmp(arg, "--help") == 0 || strcmp(arg, "-h") == 0) {
            options->help = true;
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
            options->size_given = true;
            i++;
        } else {
            // Engine start arguments pass through in order; anything else is a mistake.
            bool takes_value = false;
            if (!is_engine_option(arg, &takes_value)) {
                options->error = std::string("unknown option '") + arg + "'";
                return false;
            }
            if (takes_value && !need_value(arg)) return false;
            if (!options->arguments.empty()) options->arguments += ' ';
            options->arguments += arg;
            if (takes_value) {
                options->arguments += ' ';
                options->arguments += next;
                i++;
            }
        }
    }
    return true;
}
