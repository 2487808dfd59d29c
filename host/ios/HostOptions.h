// Command-line options of the host program. Host options are taken out; everything else
// ("--features", "--launch-uri", "--no-mods-on-start", "--developer" and their values) becomes the engine's
// start-argument text.
#pragma once

#include <string>

struct HostOptions {
    long frames = 0;                  // --frames N: shut down cleanly after N frames (0: run until closed)
    std::string data_folder;          // --data DIR: res://
    std::string user_folder;          // --user-dir DIR: user://, with cache and logs inside
    bool unattended = false;          // --unattended (also implied by --frames)
    int width = 1280, height = 720;   // --size WxH: the window's drawable
    bool size_given = false;          // --size given (a stored display size is not taken then)
    std::string renderer = "vulkan";  // --renderer vulkan|null
    std::string probe_file;           // --probe FILE: run the probe program with these commands
    bool seeded = false;              // --seed S given
    unsigned seed = 0;                // --seed S: srand(S) before start-up (0..4294967295)
    bool touch_from_mouse = false;    // --touch-from-mouse: the mouse acts as a finger
    bool no_controllers = false;      // --no-controllers: no game pads (nor the mouse's buttons)
    bool uncapped = false;            // --uncapped: frames as fast as the renderer allows
    bool fixed_step = false;          // --fixed-step: each frame advances the game by one fixed step
    bool play = false;                // --play: the system's start request at launch (play at once)
    bool help = false;                // --help: print the usage and exit
    std::string arguments;            // the engine's start-argument text
    std::string error;                // why parsing failed

    // --frame-report [SECONDS]: the renderer's frame report, with the period when one is given
    // (the renderer checks it).
    bool frame_report = false;
    bool frame_report_period_given = false;
    double frame_report_period = 0;
};

// False with options.error set for a malformed or unknown option or a bad value.
bool ParseHostOptions(int argc, const char* const* argv, HostOptions* options);

// The usage text, ending with a line feed.
const char* HostUsage();
