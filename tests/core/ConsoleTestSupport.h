#pragma once
// A recording graphics service for the console and overlay tests, the console fuzzer and the
// console benchmark. Every drawn text also goes through the graphics front end's own markup
// reader (with its reports), so text that would be read as markup shows up here as it would in
// the game: a log line about a broken block, or an image block asking for a bitmap.
#include <string>
#include <vector>

#include "core/vq_api.h"

struct RecordedCall {
    std::string op;  // "rect", "line", "text"
    float x, y, w, h;
    float r, g, b, a;
    float scale;
    std::string text;
};

struct RecordingGraphics {
    std::vector<RecordedCall> calls;
    int image_blocks = 0;  // image blocks met in drawn texts
    int font_requests = 0;
    int viewport_width = 1280, viewport_height = 720;
    bool font_fails = false;  // GetFont answers null
    bool record = true;       // false: count nothing but the markup results (benchmark)
    std::vector<std::string> clipboard_sets;
    std::string clipboard_text;
    std::vector<std::string> extension_calls;

    RecordingGraphics() = default;
    RecordingGraphics(const RecordingGraphics&) = delete;
    RecordingGraphics& operator=(const RecordingGraphics&) = delete;
    // Puts the service table back as Install found it: the fake's functions must not reach a
    // recorder that is gone, nor answer for the cases that run after this one.
    ~RecordingGraphics();

    // Fills the service table (VQI_InitServiceTable) and points its graphics, CallExtension
    // at this recorder.
    void Install();
    void Clear() { calls.clear(); }
    std::vector<RecordedCall> Texts() const;
    // Texts drawn whose text contains part.
    std::vector<RecordedCall> TextsContaining(const std::string& part) const;
    const RecordedCall* FirstRect() const;

private:
    bool installed_ = false;
    vq_api_t* previous_ = nullptr;  // `vq` before Install
    vq_api_t saved_{};              // what it pointed at, which Install overwrites in place
};

// The one recorder the fake's functions write to (set by Install).
RecordingGraphics* ActiveRecorder();
// The font the fake answers for "core/console.mft": 8 units per character, 16 high at scale 1.
vq_font_t* FakeConsoleFont();
