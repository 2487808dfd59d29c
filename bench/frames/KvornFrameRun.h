// One run of the built game (`kvorn`) at 1280 x 720 with --uncapped in a user folder of its own,
// on the shipped data with the test stages laid over it (the render arena is one), and the frame
// times its log summarises at exit. The display is the caller's (xvfb-run).
#pragma once

#include <string>
#include <vector>

struct KvornFrameTimes {
    bool ok = false;
    std::string why;             // when not ok: what went wrong, with the kept user folder
    long long frames = 0;        // drawn frames (the figures below are theirs)
    long long still_frames = 0;  // apart from `frames`: left undrawn because the picture had not changed
    double mean_ms = 0, median_ms = 0, p95_ms = 0, p99_ms = 0, max_ms = 0;
    double still_median_ms = 0;
};

class KvornFrameRun {
public:
    // Makes the user folder (under /tmp); Folder() is empty when that failed.
    KvornFrameRun();
    const std::string& Folder() const { return folder_; }
    // Runs `frames` frames with the extra arguments; every line of `expected` must be in the log.
    // The folder is removed after a good run and kept for a look after a bad one.
    KvornFrameTimes Measure(const std::vector<std::string>& extra, int frames,
                            const std::vector<std::string>& expected);
    // A run that only prepares the user folder (a profile, say) for the measured one: true when
    // it ended well with every line of `expected` in its log, whose logs are then removed; else
    // false with *why set and the folder kept.
    bool Prepare(const std::vector<std::string>& extra, int frames, const std::vector<std::string>& expected,
                 std::string* why);

private:
    // Runs the game; its exit status (-1 when it did not run) and the text of its logs.
    int Run(const std::vector<std::string>& extra, int frames, std::string* log, std::string* why);
    // "" when every expected line is in the log, else what is missing.
    std::string Missing(const std::string& log, const std::vector<std::string>& expected) const;

    std::string folder_;
};

// Whole text of a file ("" when it cannot be read).
std::string KvornReadText(const std::string& path);
