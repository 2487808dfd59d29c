#pragma once
// Log, reports and popups. VQ_Print, VQ_Log and VQ_Popup all end in VQConsole::Write, which
// numbers each line, keeps the last 16384 in memory and appends each to the log file as one
// whole line. Levels: 0 information, 1 "WARNING", 2 "ERROR", 3 "SYSTEM".
#include <cstdint>

#include "core/nArray.h"
#include "core/nString.h"
#include "core/vq_types.h"

struct VQMutex;
struct vq_event_t;
struct vq_font_t;
struct ConsoleAutocompletion;

// Information line; 0 (dropped) when the verbosity is above 0, else the formatted length.
int VQ_Print(const char* fmt, ...) __attribute__((format(printf, 1, 2)));
// A line at a level; 0 without formatting when level is below the verbosity.
int VQ_Log(int level, const char* fmt, ...) __attribute__((format(printf, 2, 3)));
// A report that is logged and, in developer mode, shown once per distinct text.
int VQ_Popup(int level, const char* fmt, ...) __attribute__((format(printf, 2, 3)));

// Start-up reads its configuration before the log is open and before the configured verbosity
// is known: reports made meanwhile are held (whatever their level) instead of dropped.
// VQConsole::Start ends holding: the banner opens the log and the held reports follow it at the
// verbosity then in force (ReleaseEarlyReports does the same without a log); ReleaseEarlyReportsToStderr
// (start-up failed before any log) writes the warnings and errors held to stderr.
void VQI_HoldEarlyReports();
void VQI_ReleaseEarlyReports();
void VQI_ReleaseEarlyReportsToStderr();

// Per-thread context stack, appended to level-2 reports.
void VQ_PushThreadContext(const char* text);
void VQ_PopThreadContext();
nString VQI_GetThreadContextText();

// Popup button sets and results.
enum {
    VQ_POPUP_PLAIN = 0,
    VQ_POPUP_OK = 1,
    VQ_POPUP_OK_CANCEL = 2,
    VQ_POPUP_YES_NO_CANCEL = 3,
    VQ_POPUP_CANCEL_TRY_CONTINUE = 4
};
enum {
    VQ_POPUP_RESULT_DROPPED = 0,
    VQ_POPUP_RESULT_OK = 1,
    VQ_POPUP_RESULT_CANCEL = 2,
    VQ_POPUP_RESULT_TRY_AGAIN = 3,
    VQ_POPUP_RESULT_CONTINUE = 4
};
// Names by which the "ShowPopup" extension call exchanges button sets and results
// ("OK", "OK_CANCEL", ...; results "OK", "CANCEL", "TRY_AGAIN", "CONTINUE"); -1 / null when unknown.
int VQI_PopupButtonsFromName(const char* name);
const char* VQI_PopupResultName(int result);
// The popup dispatcher. force shows the popup outside developer mode too.
int VQI_ShowPopup(int level, int buttons, const char* text, int force);
// Shows the popups queued by other threads (main thread, once per frame).
void VQI_ShowQueuedPopups();
int VQI_GetQueuedPopupCount();

// The host's native alert (level, ignored, text) -> 4. Without one, alerts go to stderr.
typedef int (*vq_native_alert_fn)(int level, int ignored, const char* text);
void VQI_SetNativeAlertHandler(vq_native_alert_fn handler);
int VQI_ShowNativeAlert(int level, int ignored, const char* text);

// Platform-layer failure report; the renderer supplies the text for a code.
typedef const char* (*vq_error_text_fn)(uint32_t code);
void VQI_SetPlatformErrorTextHandler(vq_error_text_fn handler);
void VQI_FormatPlatformError(uint32_t code, const char* fmt, ...) __attribute__((format(printf, 2, 3)));

// One history entry.
struct ConsoleLine {
    uint8_t level;
    uint32_t line_number;  // 0 for the overflow marker
    vq_datetime_t time;
    char* text;         // "[TAG] message" for levels 1..3, else the message (owned)
    char* thread_name;  // owned; null for the overflow marker
};

class VQConsole {
public:
    static const int kMaxHistory = 16384;

    // Start: clears the record, creates the "VQ_CONSOLE" mutex, takes the switches and, when
    // console and logging are on and hostLogPath is given, creates (truncates) that file and
    // appends every later line to it; then writes the banner.
    void Start(const char* hostLogPath);
    void Write(int level, const char* text);
    // "VELQO log: %d errors, %d warnings, %d infos." (open files are the file system's report).
    void PrintSummary();
    // The virtual log file name; fileExists (may be null) answers whether a name is taken.
    static nString MakeLogFileName(int (*fileExists)(const char* path));
    // Disables the console and frees the history (end of process, tests).
    void Stop();

    // History access; hold the console mutex (Lock/Unlock) while reading.
    void Lock();
    void Unlock();
    int HistoryCount() const;
    const ConsoleLine* HistoryLine(int index) const;

    // The developer overlay (Console*.cpp): input, filter, scrolling, drawing, autocompletion.
    // Main thread, except the autocompletion list, which is guarded by the console mutex.
    int HandleEvent(const vq_event_t* event);  // 1 when consumed
    void Draw();
    const char* FindAutocompletion(const char* text);  // entry text or null
    void AddAutocompletion(const char* text, const char* description);
    void FreeAutocompletions();
    void SetInput(const char* text);
    void UpdateSuggestions(const char* input);
    const ConsoleLine* GetLineUnderPointer();  // console mutex held by the caller
    // Toggled by the console key: the modifier flags start again.
    void OnToggle(int open);
    // Whether a history line passes the input line's filter.
    bool PassesFilter(const ConsoleLine& line) const;
    void FreeInputHistory();

    uint8_t enabled = 0;
    uint8_t overlay_open = 0;
    uint8_t overlay_feature = 0;
    int32_t scroll_offset = 0;
    uint32_t line_counter = 0;
    char log_path[512] = {0};  // host path of the log file; empty when no file is written
    int32_t counters[8] = {0};
    int16_t verbosity = 2;
    VQMutex* mutex = nullptr;

    // Overlay state.
    uint8_t control_held = 0;
    uint8_t left_button_held = 0;
    float open_amount = 0.0f;  // slide-in, 0..1
    float blink_timer = 0.0f;  // cursor blink phase, 0..1
    vq_font_t* font = nullptr;
    char input[512] = {0};  // at most 511 characters
    int32_t cursor = 0;
    uint8_t browsing = 0;
    nArray<char*> input_history;  // heap copies, oldest first
    int32_t browse_index = 0;
    nArray<ConsoleAutocompletion*> autocompletions;  // registration order, under the console mutex
    nString suggestions;                             // shown under the input, with markup
    // Layout of the last draw, used by the events that follow it.
    float screen_width = 0, panel_height = 0, line_height = 16, text_area_height = 0;
    int32_t visible_lines = 0, filtered_lines = 0;
    float scroll_bar_width = 10, thumb_height = 0;
    float input_x = 0, input_y = 0;
    float pointer_x = 0, pointer_y = 0;

private:
    void AppendLine(const ConsoleLine& line);
    void ClearHistory();
    // Ring of real lines; after the first overflow the first visible entry is a "..." marker.
    ConsoleLine* ring_ = nullptr;
    int ringStart_ = 0;
    int ringCount_ = 0;
    bool overflowed_ = false;
    ConsoleLine marker_{};
};

VQConsole* VQI_GetConsole();
