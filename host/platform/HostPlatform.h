// The Linux host's platform layer: what the iOS host gets from UIKit, CADisplayLink and the
// device APIs, offered on SDL2 and local files. Nothing outside this folder includes SDL;
// the rest of the host and the engine see only these plain records and functions.
// Everything here runs on the main thread unless a function says otherwise.
#pragma once

#include <stddef.h>
#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

// ---- Errors -------------------------------------------------------------------------------

// The text of the last failure of a function below (never null; "" when none). Main thread.
const char* HP_GetLastError(void);

// ---- Video and the window -------------------------------------------------------------------

typedef struct hp_window_t hp_window_t;

typedef struct hp_window_desc_t {
    const char* title;  // UTF-8, may be null
    int width;          // drawable size asked for, in pixels (<= 0 takes 1280 x 720)
    int height;
    int hidden;     // 1: created hidden, shown later with HP_ShowWindow
    int resizable;  // 1: the user may resize it
} hp_window_desc_t;

// Starts SDL's video and event subsystems. False (with HP_GetLastError) when there is no
// display to open. Safe to call again after HP_ShutdownVideo.
int HP_InitVideo(void);
void HP_ShutdownVideo(void);
// The video driver in use ("x11", "wayland", ...), "" before HP_InitVideo.
const char* HP_GetVideoDriverName(void);

// A window able to carry a Vulkan surface. When the Vulkan loader cannot be found the window is
// made without Vulkan support (HP_WindowHasVulkan answers 0) instead of failing. Null on failure.
hp_window_t* HP_CreateWindow(const hp_window_desc_t* desc);
void HP_DestroyWindow(hp_window_t* window);
void HP_ShowWindow(hp_window_t* window);
void HP_SetWindowTitle(hp_window_t* window, const char* title);
// Resizes the window's drawable to width x height pixels (clamped to at least 1 x 1).
void HP_SetWindowSize(hp_window_t* window, int width, int height);
// Full screen (1) at the window's size, or back into a window (0). False when the video driver
// refused.
int HP_SetWindowFullScreen(hp_window_t* window, int full_screen);
int HP_WindowHasVulkan(const hp_window_t* window);
// The drawable size in pixels (the back-buffer size); 0 x 0 for a null window.
void HP_GetDrawableSize(const hp_window_t* window, int* width, int* height);
// The size of the desktop the window is on (or of display 0); false when unknown.
int HP_GetDesktopSize(int* width, int* height);
// The desktop of the display the window is on (the first display without a window).
int HP_GetWindowDesktopSize(const hp_window_t* window, int* width, int* height);
// Lets the desktop's screensaver start (1) or keeps it away while the game runs (0).
void HP_SetScreenSaverEnabled(int enabled);
// Shows or hides the mouse cursor over the window.
void HP_SetCursorVisible(int visible);
// Refresh rate of the display in Hz, 0 when the display does not say.
int HP_GetDisplayRefreshRate(void);

// Vulkan instance extensions the window needs. Fills up to *count names (static texts) when
// names is not null and sets *count to the number available. False when the window has no
// Vulkan support.
int HP_GetVulkanInstanceExtensions(const hp_window_t* window, unsigned* count, const char** names);
// Creates the window's VkSurfaceKHR on a VkInstance (passed as a pointer, the surface returned
// as a 64-bit handle, so that no Vulkan header is needed here). False on failure.
int HP_CreateVulkanSurface(const hp_window_t* window, void* vk_instance, uint64_t* surface);
// Shows width x height B8G8R8A8 pixels (top row first, `pitch` bytes a row) in the window. On a
// local X11 display a thread of the window's own copies them and puts them into the window (a
// shared-memory put), and the call returns at once: the pixels must stay unchanged until the next
// call or HP_FinishPresent returns. Elsewhere they are copied during the call through SDL's window
// surface. Pixels beyond the window are cut off. False when the window cannot take them.
int HP_PresentPixels(hp_window_t* window, const void* pixels, int width, int height, int pitch);
// Waits until the window no longer reads the pixels of the last HP_PresentPixels call.
void HP_FinishPresent(hp_window_t* window);
// True once after the window was exposed, shown, restored or resized since the last call (events
// seen by HP_PumpEvents): what it showed may be gone, so the next frame must be presented even if
// its picture did not change.
int HP_TakeRedrawRequest(hp_window_t* window);

// ---- Frame timer ------------------------------------------------------------------------------

// Monotonic clock in nanoseconds and an absolute sleep, replaceable so tests can drive the timer.
typedef int64_t (*hp_clock_fn)(void* user);
typedef void (*hp_sleep_until_fn)(int64_t deadline_ns, void* user);

typedef struct hp_frame_timer_t {
    hp_clock_fn now;
    hp_sleep_until_fn sleep_until;
    void* user;
    int fallback_rate;     // ticks per second when the preferred rate is 0 ("the display's")
    int preferred_rate;    // ticks per second asked for; 0 leaves it to the display
    int64_t period_ns;     // 1e9 / rate
    int64_t next_tick_ns;  // deadline of the next tick
    int started;
    uint64_t ticks;       // ticks delivered
    uint64_t late_ticks;  // ticks whose deadline had already passed by more than a period
} hp_frame_timer_t;

// The monotonic clock (CLOCK_MONOTONIC) and the absolute sleep the timer uses by default.
int64_t HP_MonotonicNanoseconds(void* user);
void HP_SleepUntilNanoseconds(int64_t deadline_ns, void* user);

// Sets the timer up at 60 ticks per second. now/sleep_until may be null for the real clock.
void HP_FrameTimer_Init(hp_frame_timer_t* timer, hp_clock_fn now, hp_sleep_until_fn sleep_until, void* user);
// The display link's preferred rate: rate > 0 ticks per second; 0 uses the fallback rate.
void HP_FrameTimer_SetPreferredRate(hp_frame_timer_t* timer, int rate);
// Preferred rate for a present interval n: 60 / n (truncating), 0 for n = 0 or below.
int HP_PresentIntervalToRate(int interval);
// Sleeps until the next tick and returns its clock reading. Ticks follow fixed deadlines one
// period apart; a tick that comes more than a period late starts a new series from now instead
// of firing the missed ones in a burst.
int64_t HP_FrameTimer_WaitForTick(hp_frame_timer_t* timer);

// ---- Application lifecycle --------------------------------------------------------------------

// What the window system says about the application, in the words of a mobile application's
// delegate. Every member may be null.
typedef struct hp_app_delegate_t {
    void* user;
    void (*focus_lost)(void* user);  // the window lost keyboard focus (still visible)
    void (*focus_gained)(void* user);
    void (*entered_background)(void* user);  // minimised or hidden: nothing of it can be seen
    void (*entered_foreground)(void* user);  // shown again
    void (*low_memory)(void* user);
    void (*quit_requested)(void* user);  // close button, SIGINT, SIGTERM
    // The close button or a quit event, asked before quitting: 1 keeps running (the program answers
    // the request itself). Null: a close quits. Signals never ask.
    int (*close_requested)(void* user);
    void (*drawable_resized)(void* user, int width, int height);
} hp_app_delegate_t;

// Keeps the memory the process frees in its heaps for its next allocations: up to 128 MiB free at a
// heap's top stays there (the C library's trim threshold). Call it first in main, before any
// thread starts. 1 when set; 0 when the environment already sets the allocator's thresholds
// (MALLOC_*_THRESHOLD_, GLIBC_TUNABLES) or the C library has none.
int HP_KeepFreedMemory(void);

// Installs SIGINT and SIGTERM handlers that only note the request; HP_PumpEvents reports it.
// Any thread may receive the signal. Call it on the main thread. A shutdown still running the
// grace time (HP_SetQuitGraceSeconds) after the first signal, or a second signal, ends the process
// at once with status 1 and the main thread's stack on stderr.
void HP_InstallQuitSignalHandlers(void);
// The time an orderly shutdown gets after a quit signal (default 20 s; 0: no limit).
void HP_SetQuitGraceSeconds(unsigned seconds);
// The signal number that asked to quit, 0 when none. Safe from any thread.
int HP_QuitSignalReceived(void);
// Clears a noted signal (tests).
void HP_ClearQuitSignal(void);
// Drains the window system's events and calls the delegate for each lifecycle change. A quit
// request (event or signal) is reported once per pump that sees it. Returns the number of
// events handled.
int HP_PumpEvents(const hp_app_delegate_t* delegate);
// 1 when a quit is waiting that HP_PumpEvents has not reported yet (a quit signal, the close
// button, a quit event, a lost window), for a check in the middle of a long frame. The window
// system's events stay queued for the pump. Main thread.
int HP_PeekQuitRequest(void);
// 1 once an X client destroyed one of our windows (the pump then asks to quit).
int HP_WindowLost(void);

// Puts a window-system event into the queue as if the window system had sent it, for automated
// runs and tests: the next HP_PumpEvents handles it like a real one.
enum {
    HP_SIMULATE_FOCUS_LOST = 1,
    HP_SIMULATE_FOCUS_GAINED,
    HP_SIMULATE_MINIMIZED,
    HP_SIMULATE_RESTORED,
    HP_SIMULATE_LOW_MEMORY,
    HP_SIMULATE_CLOSE,    // the window's close button
    HP_SIMULATE_QUIT,     // the application's quit request
    HP_SIMULATE_RESIZED,  // data1 x data2 pixels
    HP_SIMULATE_EXPOSED   // the window system dropped what the window showed
};
int HP_SimulateWindowEvent(int kind, int data1, int data2);

// ---- Input ------------------------------------------------------------------------------------

// What the window system reports of keys, text, fingers, the mouse and game pads, for the
// input handlers beside the lifecycle delegate. HP_PumpEvents calls these while it drains the
// queue. Every member may be null.
enum { HP_FINGER_DOWN = 1, HP_FINGER_MOVED, HP_FINGER_UP };
typedef struct hp_input_delegate_t {
    void* user;
    // A key by its scancode (the keyboard's HID usage); key repeats never arrive. down 0 is a
    // release, or the cancel the window system sends for held keys when focus goes.
    void (*key)(void* user, int scancode, int down);
    // UTF-8 text typed while text input runs (HP_StartTextInput).
    void (*text)(void* user, const char* utf8);
    // A finger of a touch device; x and y from 0 to 1 across the window.
    void (*finger)(void* user, int phase, int64_t touch_id, int64_t finger_id, float x, float y);
    // Mouse buttons by the window system's numbers (1 left, 2 middle, 3 right, 4 and 5 extra),
    // at the pointer's window position in pixels.
    void (*mouse_button)(void* user, int button, int down, float x, float y);
    void (*mouse_moved)(void* user, float x, float y);
    // Precise wheel movement (1 a notch, y up positive) at the pointer's window position.
    void (*mouse_wheel)(void* user, float dx, float dy, float x, float y);
    // A game pad appeared (each pad once): answer 1 to keep it open, 0 to let it go.
    int (*pad_added)(void* user, int32_t pad);
    // The pad went away; its id is no longer valid after the call.
    void (*pad_removed)(void* user, int32_t pad);
    // A file dropped on the window (its path, valid during the call) at the pointer's window
    // position in pixels.
    void (*file_dropped)(void* user, const char* path, float x, float y);
} hp_input_delegate_t;

// The handlers HP_PumpEvents calls (a copy is kept); null stops input callbacks.
void HP_SetInputDelegate(const hp_input_delegate_t* delegate);
// Before HP_InitVideo: 1 lets the mouse act as a finger (its own events are then ignored).
void HP_SetTouchFromMouse(int enabled);
// Before HP_InitVideo: 0 leaves game pads alone (not opened, no pad callbacks).
void HP_SetControllersEnabled(int enabled);

// The character a key types without modifiers (1..126), 0 when none.
int HP_KeyCharacter(int scancode);

// Text input: off after HP_InitVideo; while it runs, typed text arrives through the text handler.
void HP_StartTextInput(void);
void HP_StopTextInput(void);
int HP_IsTextInputActive(void);

// A game pad's state: sticks and triggers in -1..1 and 0..1 (up is positive on the sticks),
// buttons 1 while pressed.
typedef struct hp_pad_state_t {
    float left_x, left_y, right_x, right_y;
    float left_trigger, right_trigger;
    uint8_t dpad_up, dpad_down, dpad_left, dpad_right;
    uint8_t start, back, left_stick, right_stick, left_shoulder, right_shoulder;
    uint8_t a, b, x, y;
} hp_pad_state_t;

// Reads an open pad; false (state zeroed) for an unknown pad.
int HP_ReadPad(int32_t pad, hp_pad_state_t* state);
void HP_SetPadPlayerIndex(int32_t pad, int index);
// Rumbles the pad at full strength for the time given; false when it cannot.
int HP_RumblePad(int32_t pad, int milliseconds);

// Input as if the window system had sent it, for automated runs and tests (repeat marks an
// automatic key repeat). Each puts one event into the queue; false when the queue refuses it.
int HP_SimulateKey(int scancode, int down, int repeat);
int HP_SimulateText(const char* utf8);  // refused while text input is off, as the system does
int HP_SimulateFinger(int phase, int64_t touch_id, int64_t finger_id, float x, float y);
int HP_SimulateMouseButton(int button, int down, float x, float y);
int HP_SimulateMouseMotion(float x, float y);
// A motion that moved the mouse by (dx, dy) pixels to (x, y).
int HP_SimulateMouseMotionBy(float x, float y, int dx, int dy);
int HP_SimulateMouseWheel(float dx, float dy, float x, float y);
int HP_SimulateFileDrop(const char* path);

// Virtual game pads (tests): attach answers the new pad's id once HP_PumpEvents has seen it
// (-1 on failure); values are in the units HP_ReadPad reports.
int32_t HP_AttachVirtualPad(void);
int HP_DetachVirtualPad(int32_t pad);
enum {
    HP_PAD_A,
    HP_PAD_B,
    HP_PAD_X,
    HP_PAD_Y,
    HP_PAD_BACK,
    HP_PAD_GUIDE,
    HP_PAD_START,
    HP_PAD_LEFT_STICK,
    HP_PAD_RIGHT_STICK,
    HP_PAD_LEFT_SHOULDER,
    HP_PAD_RIGHT_SHOULDER,
    HP_PAD_DPAD_UP,
    HP_PAD_DPAD_DOWN,
    HP_PAD_DPAD_LEFT,
    HP_PAD_DPAD_RIGHT
};
enum { HP_PAD_LEFT_X, HP_PAD_LEFT_Y, HP_PAD_RIGHT_X, HP_PAD_RIGHT_Y, HP_PAD_LEFT_TRIGGER, HP_PAD_RIGHT_TRIGGER };
int HP_SetVirtualPadButton(int32_t pad, int button, int pressed);
int HP_SetVirtualPadAxis(int32_t pad, int axis, float value);

// ---- Device information -----------------------------------------------------------------------

typedef struct hp_device_info_t {
    int display_width, display_height;  // the window's drawable size, else the desktop's
    int desktop_width, desktop_height;  // 0 when unknown
    char machine[64];                   // uname machine ("x86_64"), "Unknown" when empty
    char cpu[128];                      // CPU model name, "" when unknown
    char os[256];                       // "%s %s": kernel name and release
    uint64_t memory_bytes;              // physical memory, 0 when unknown
    int cpu_count;                      // online processors, at least 1
} hp_device_info_t;

// Where device facts are read from; null members take the real sources.
typedef struct hp_device_sources_t {
    const char* cpuinfo_path;  // default "/proc/cpuinfo"
    const char* meminfo_path;  // default "/proc/meminfo"
} hp_device_sources_t;

// Fills the record from the window (may be null), SDL, /proc, sysconf and uname.
void HP_GetDeviceInfo(hp_device_info_t* info, const hp_window_t* window, const hp_device_sources_t* sources);
// The CPU's model name from a cpuinfo file ("model name", else "Hardware", else "Processor"),
// blanks trimmed and cut to size - 1 bytes. Returns the length, 0 when none was found.
size_t HP_ReadCpuName(const char* cpuinfo_path, char* buffer, size_t size);
// MemTotal of a meminfo file in bytes, 0 when it cannot be read.
uint64_t HP_ReadMemoryBytes(const char* meminfo_path);

// ---- Language and region ----------------------------------------------------------------------

// Splits a POSIX locale text ("fi_FI.UTF-8@euro", "pt_BR", "en") into language and country.
// "C", "POSIX" (with or without a codeset) and empty texts mean no locale: false, both empty.
int HP_ParseLocaleText(const char* text, char* language, size_t language_size, char* country, size_t country_size);
// The user's first preferred locale: from SDL's preferred locales (LANG and LANGUAGE), else from
// LANG. False when there is none (both texts empty).
int HP_GetPreferredLocale(char* language, size_t language_size, char* country, size_t country_size);

// ---- Alerts -----------------------------------------------------------------------------------

// Whether a person is at a real display to answer a message box. Unattended when forced
// (HP_SetUnattended), when the CI or VQ_UNATTENDED variable is set, when there is no DISPLAY or
// WAYLAND_DISPLAY, or when the display is a virtual server started by xvfb-run.
int HP_IsAttended(void);
void HP_SetUnattended(int unattended);

// Writes an alert to stderr as "<title>: <text>" (or only the text when the title is empty).
void HP_WriteAlert(const char* title, const char* text);
// A message box that needs an answer. Attended: a modal SDL message box with the buttons, the
// answer is the chosen index. Unattended (or when the box cannot be shown): the alert goes to
// stderr and the answer is default_index. Blocks only while a person reads it.
int HP_AskMessageBox(int level, const char* title, const char* text, const char* const* buttons, int button_count,
                     int default_index);

// ---- URLs -------------------------------------------------------------------------------------

enum {
    HP_URL_REFUSED = 0,  // not an http, https or mailto URL, or holds characters a URL may not
    HP_URL_OPENED = 1,   // handed to the desktop's opener (xdg-open, without a shell)
    HP_URL_LOGGED = 2,   // an unattended run: only to be logged
    HP_URL_FAILED = 3    // allowed, but the opener could not be started
};
// True for "http://", "https://" and "mailto:" URLs (scheme in any case) of at most 4096 bytes
// without control characters or blanks.
int HP_IsOpenableURL(const char* url);
int HP_OpenURL(const char* url);
// A folder or file of this machine shown in the desktop's file browser or viewer: an absolute path
// of at most 4096 bytes without control characters that exists, handed on as a file:// URL (never
// through a shell). The same answers as HP_OpenURL: refused, opened, logged (unattended), failed.
int HP_OpenHostPath(const char* path);

// ---- Clipboard --------------------------------------------------------------------------------

// The clipboard's text as a heap copy (free()); "" when it holds no text; null (with
// HP_GetLastError) before HP_InitVideo.
char* HP_GetClipboardText(void);
// Puts a copy of text on the clipboard. False (with HP_GetLastError) for a null text, before
// HP_InitVideo, or when the window system refuses.
int HP_SetClipboardText(const char* text);

// ---- Mouse cursor -----------------------------------------------------------------------------

// Shows a system cursor by name: "ARROW", "FINGER_POINT" (the hand), "SIZE_HORIZONTAL",
// "SIZE_VERTICAL", "SIZE_DIAGONAL_DOWN", "SIZE_DIAGONAL_UP"; null or "" hides the cursor. False
// for an unknown name or before HP_InitVideo. Main thread.
int HP_SetCursorShape(const char* name);
// 1 keeps the pointer inside the window under it, 0 lets any confined pointer go. Main thread;
// nothing before HP_InitVideo.
void HP_ConfinePointer(int confined);
// The mouse's relative motion in window pixels (SDL's motion deltas) summed since the last call,
// then cleared; 0 before HP_InitVideo. Main thread.
void HP_ReadMouseDelta(int* dx, int* dy);

#ifdef __cplusplus
}
#endif
