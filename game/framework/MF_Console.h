#pragma once
// The framework's on-screen message list: short lines centred near the top of the screen for a
// few seconds, fading over their last 250 ms, and written to the log. Lines may be added from any
// thread (the stage loader adds them); the list is touched only under the named mutex
// "MF_Console". Update and Draw run on the main thread; Draw copies the lines under the mutex and
// draws them after it, so drawing never holds the list while it waits for the font cache.
#include <cstdint>
#include <string>
#include <vector>

#include "core/nArray.h"

struct VQMutex;

class MF_Console {
public:
    struct Line {
        int32_t level;  // 1 shows yellow (warning), others white
        std::string text;
        uint32_t start;    // VQ_GetTime milliseconds
        int32_t duration;  // milliseconds
    };

    ~MF_Console();

    void Init();
    // Formats into 2048 bytes; when active adds a 2000 ms line and logs it. The formatted length.
    int Print(int level, const char* fmt, ...) __attribute__((format(printf, 3, 4)));
    // A line of int(seconds x 1000) ms, logged when that is at least 1; null when inactive.
    Line* AddLine(int level, const char* text, float seconds);
    // Removes the lines whose time is up.
    void Update();
    void Draw();
    bool IsActive() const { return active_; }
    int GetLineCount();

    // The clock the lines are timed by (tests use a fake one); null restores VQ_GetTime.
    static void SetClockForTests(uint32_t (*clock)());
    // The text as drawn: '|' opens markup, so a bar is written "||".
    static std::string EscapeMarkup(const char* text);

private:
    void Append(Line* line);

    bool active_ = false;
    nArray<Line*> lines_;
    VQMutex* mutex_ = nullptr;
};
