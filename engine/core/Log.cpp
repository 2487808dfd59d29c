#include "core/Log.h"

#include <fcntl.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <string>
#include <vector>

#include "core/Console.h"
#include "core/CoreServices.h"
#include "core/EngineFlags.h"
#include "core/StringUtil.h"
#include "core/Threading.h"

namespace {

const int kFormatBuffer = 4096;
const char* const kLevelTags[8] = {nullptr, "WARNING", "ERROR", "SYSTEM", "UNKNOWN", "UNKNOWN", "UNKNOWN", "UNKNOWN"};
char kMarkerText[] = "...";

struct PendingPopup {
    nString text;
    int32_t level;
    int32_t buttons;
    int32_t result;
};

// Process-lifetime popup state; never destroyed, other threads may report during exit.
struct PopupState {
    nArray<nString> shown;  // plain popups already shown (under PRINT)
    std::mutex queueMutex;
    std::vector<PendingPopup> queue;  // raised off the main thread, shown by the frame
};

PopupState& Popups() {
    static PopupState* state = new PopupState();
    return *state;
}

// Serialises whole-line appends to the log file, so lines from threads never glue.
std::mutex& FileMutex() {
    static std::mutex* m = new std::mutex();
    return *m;
}

enum HeldKind { HELD_PRINT, HELD_LOG, HELD_POPUP };
struct HeldReport {
    HeldKind kind;
    int level;
    std::string text;
};
struct EarlyReports {
    std::atomic<bool> holding{false};
    std::mutex mutex;
    std::vector<HeldReport> held;
};
EarlyReports& Early() {
    static EarlyReports* early = new EarlyReports();
    return *early;
}

// True when the report was held.
bool HoldIfEarly(HeldKind kind, int level, const char* text) {
    EarlyReports& early = Early();
    if (!early.holding.load()) return false;
    std::lock_guard<std::mutex> lock(early.mutex);
    if (!early.holding.load()) return false;
    early.held.push_back(HeldReport{kind, level, text ? text : ""});
    return true;
}

std::vector<HeldReport> StopHolding() {
    EarlyReports& early = Early();
    std::lock_guard<std::mutex> lock(early.mutex);
    early.holding = false;
    std::vector<HeldReport> held;
    held.swap(early.held);
    return held;
}

// Writes held reports as they would have been written, at the verbosity now in force.
void ReplayHeld(const std::vector<HeldReport>& held) {
    for (const HeldReport& r : held) {
        switch (r.kind) {
            case HELD_PRINT:
                VQ_Print("%s", r.text.c_str());
                break;
            case HELD_LOG:
                VQ_Log(r.level, "%s", r.text.c_str());
                break;
            case HELD_POPUP:
                VQ_Popup(r.level, "%s", r.text.c_str());
                break;
        }
    }
}

VQConsole* g_console = new VQConsole();
std::atomic<vq_native_alert_fn> s_alertHandler{nullptr};
std::atomic<vq_error_text_fn> s_errorTextHandler{nullptr};

int ClampLevel(int level) { return (level < 0 || level > 7) ? 2 : level; }

void AppendFileLine(const char* path, const char* line, size_t length) {
    int fd = open(path, O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0644);
    if (fd < 0) return;  // the line is lost from the file only
    const char* p = line;
    size_t left = length;
    while (left > 0) {
        ssize_t n = write(fd, p, left);
        if (n < 0) {
            if (errno == EINTR) continue;
            break;
        }
        p += n;
        left -= (size_t)n;
    }
    close(fd);
}

}  // namespace

VQConsole* VQI_GetConsole() { return g_console; }

void VQConsole::Lock() { VQ_Threading_LockMutex(mutex); }
void VQConsole::Unlock() { VQ_Threading_UnlockMutex(mutex); }

int VQConsole::HistoryCount() const { return ringCount_ + (overflowed_ ? 1 : 0); }

const ConsoleLine* VQConsole::HistoryLine(int index) const {
    if (index < 0 || index >= HistoryCount()) return nullptr;
    if (overflowed_) {
        if (index == 0) return &marker_;
        --index;
    }
    return &ring_[(ringStart_ + index) % (kMaxHistory + 1)];
}

void VQConsole::ClearHistory() {
    for (int i = 0; i < ringCount_; ++i) {
        ConsoleLine& l = ring_[(ringStart_ + i) % (kMaxHistory + 1)];
        free(l.text);
        free(l.thread_name);
    }
    ringStart_ = 0;
    ringCount_ = 0;
    overflowed_ = false;
}

void VQConsole::AppendLine(const ConsoleLine& line) {
    const int cap = kMaxHistory + 1;
    if (!ring_) ring_ = (ConsoleLine*)calloc((size_t)cap, sizeof(ConsoleLine));
    if (!ring_) {
        free(line.text);
        free(line.thread_name);
        return;
    }
    ring_[(ringStart_ + ringCount_) % cap] = line;
    ++ringCount_;
    // Past 16384 entries the two oldest go and a "..." marker leads; with the marker in place,
    // each further line drops the oldest real one, so the history stays at 16384 entries.
    int maxReal = overflowed_ ? kMaxHistory - 1 : kMaxHistory;
    if (ringCount_ > maxReal) {
        int drop = overflowed_ ? 1 : 2;
        for (int i = 0; i < drop; ++i) {
            ConsoleLine& old = ring_[ringStart_];
            free(old.text);
            free(old.thread_name);
            old = ConsoleLine{};
            ringStart_ = (ringStart_ + 1) % cap;
            --ringCount_;
        }
        overflowed_ = true;
        marker_.level = 3;
        marker_.line_number = 0;
        marker_.text = kMarkerText;
        marker_.thread_name = nullptr;
        marker_.time = VQ_GetLocalDateTime();
    }
}

void VQConsole::Stop() {
    Lock();
    enabled = 0;
    ClearHistory();
    log_path[0] = 0;
    Unlock();
}

void VQConsole::Start(const char* hostLogPath) {
    if (mutex) Lock();
    enabled = 0;
    overlay_open = 0;
    overlay_feature = 0;
    scroll_offset = 0;
    line_counter = 0;
    log_path[0] = 0;
    memset(counters, 0, sizeof counters);
    verbosity = (int16_t)VQI_GetVerbosity();
    ClearHistory();
    if (mutex) Unlock();

    mutex = VQ_Threading_CreateMutex("VQ_CONSOLE");
    if (VQ_IsDeveloperModeEnabled()) overlay_feature = VQ_HasFeature("CONSOLE_OVERLAY") ? 1 : 0;
    enabled = VQI_GetConsoleEnabled() ? 1 : 0;
    VQI_InstallConsoleEventHooks();
    if (enabled && VQI_GetLoggingEnabled() && hostLogPath && *hostLogPath) {
        bool ok = strlen(hostLogPath) < sizeof log_path;
        if (ok) {
            int fd = open(hostLogPath, O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
            ok = fd >= 0;
            if (fd >= 0) close(fd);
        }
        if (ok) {
            std::lock_guard<std::mutex> lock(FileMutex());
            memcpy(log_path, hostLogPath, strlen(hostLogPath) + 1);
        } else {
            VQ_Log(2, "Console: failed to open a file for logging.");
        }
    }
    // The banner opens the log; reports held until now follow it.
    std::vector<HeldReport> held = StopHolding();
    vq_datetime_t now = VQ_GetLocalDateTime();
    VQ_Log(3,
           "Ostrel VQ (API %.2i.%.2i.%.2i built %s %s)\n"
           "---------------------------------------------------\n"
           "Logging started on %.2hi-%.2hhi-%.2hhi.",
           15, 104, 17, __DATE__, __TIME__, (short)now.year, (char)now.month, (char)now.day);
    ReplayHeld(held);
}

void VQConsole::Write(int level, const char* text) {
    if (!enabled) return;
    if (text && *text && strchr(text, '\n')) {
        const char* p = text;
        while (*p) {
            const char* end = strchr(p, '\n');
            size_t len = end ? (size_t)(end - p) : strlen(p);
            if (len > 0 && len <= 4095) {
                char piece[4096];
                memcpy(piece, p, len);
                piece[len] = 0;
                Write(level, piece);
            }
            if (!end) break;
            p = end + 1;
        }
        return;
    }

    Lock();
    level = ClampLevel(level);
    ++counters[level];
    if (level < verbosity || !text || !*text) {
        Unlock();
        return;
    }
    uint32_t number = ++line_counter;
    vq_datetime_t now = VQ_GetLocalDateTime();
    const char* threadName = VQI_GetCurrentThreadName();
    const char* tag = kLevelTags[level];

    ConsoleLine line{};
    line.level = (uint8_t)level;
    line.line_number = number;
    line.time = now;
    if (level >= 1 && level <= 3) {
        nString tagged = nString::CreateFormatted("[%s] %s", tag, text);
        line.text = DuplicateString(tagged.Get());
    } else {
        line.text = DuplicateString(text);
    }
    line.thread_name = DuplicateString(threadName);
    AppendLine(line);
    if (scroll_offset > 0) ++scroll_offset;

    if (!log_path[0]) {
        Unlock();
        return;
    }
    // The whole line, newline included, goes out in one write under the file lock; the lock is
    // taken before the console mutex is let go so the file keeps the numbering order.
    bool main = VQ_Threading_IsMainThread() != 0;
    size_t textLen = strlen(text);
    const char* newline = (textLen > 0 && text[textLen - 1] == '\n') ? "" : "\n";
    char stackBuf[kFormatBuffer + 256];
    char* buf = stackBuf;
    size_t cap = sizeof stackBuf;
    char* heap = nullptr;
    int n = 0;
    for (int attempt = 0; attempt < 2; ++attempt) {
        if (main) {
            if (!tag)
                n = snprintf(buf, cap, "%.4d: [%.2d:%.2d.%.2d] %s%s", (int)number, now.hour, now.minute, now.second,
                             text, newline);
            else
                n = snprintf(buf, cap, "%.4d: [%.2d:%.2d.%.2d] [%s] %s%s", (int)number, now.hour, now.minute,
                             now.second, tag, text, newline);
        } else {
            if (!tag)
                n = snprintf(buf, cap, "%.4d: [%.2d:%.2d.%.2d] [%s]> %s%s", (int)number, now.hour, now.minute,
                             now.second, threadName, text, newline);
            else
                n = snprintf(buf, cap, "%.4d: [%.2d:%.2d.%.2d] [%s]> [%s] %s%s", (int)number, now.hour, now.minute,
                             now.second, threadName, tag, text, newline);
        }
        if (n < 0 || (size_t)n < cap || attempt == 1) break;
        heap = (char*)malloc((size_t)n + 1);
        if (!heap) break;
        buf = heap;
        cap = (size_t)n + 1;
    }
    std::unique_lock<std::mutex> fileLock(FileMutex());
    Unlock();
    if (n > 0) AppendFileLine(log_path, buf, (size_t)n < cap ? (size_t)n : cap - 1);
    fileLock.unlock();
    free(heap);
}

void VQConsole::PrintSummary() {
    if (!enabled) return;
    VQ_Print("VELQO log: %d errors, %d warnings, %d infos.", counters[2], counters[1], counters[0]);
}

nString VQConsole::MakeLogFileName(int (*fileExists)(const char* path)) {
    nString base(VQI_GetProgramId());
    base.Replace(" ", "-");
    const char* scheme = VQ_HasFeature("LOGS_IN_WORKING_DIR") ? "res" : "logs";
    nString name;
    if (!VQ_IsDeveloperModeEnabled() || VQ_HasFeature("FIXED_LOGNAME")) {
        name.Format("%s://%s.log", scheme, base.Get());
        return name;
    }
    vq_datetime_t t = VQ_GetLocalDateTime();
    name.Format("%s://%s-%.4d-%.2d-%.2d-%.2d-%.2d.log", scheme, base.Get(), t.year, t.month, t.day, t.hour, t.minute);
    if (!fileExists || !fileExists(name.Get())) return name;
    for (int i = 1; i <= 99; ++i) {
        name.Format("%s://%s-%.4d-%.2d-%.2d-%.2d-%.2d-%d.log", scheme, base.Get(), t.year, t.month, t.day, t.hour,
                    t.minute, i);
        if (!fileExists(name.Get())) break;
    }
    return name;
}

static int FormatReport(char* buf, const char* fmt, va_list args) {
    int n = fmt ? vsnprintf(buf, kFormatBuffer, fmt, args) : -1;
    if (n < 0) buf[0] = 0;
    return n;
}

void VQI_HoldEarlyReports() {
    EarlyReports& early = Early();
    std::lock_guard<std::mutex> lock(early.mutex);
    early.held.clear();
    early.holding = true;
}

void VQI_ReleaseEarlyReports() { ReplayHeld(StopHolding()); }

void VQI_ReleaseEarlyReportsToStderr() {
    for (const HeldReport& r : StopHolding()) {
        if (r.level >= 1 && r.level <= 2 && r.kind != HELD_PRINT)
            fprintf(stderr, "[%s] %s\n", kLevelTags[r.level], r.text.c_str());
    }
}

int VQ_Print(const char* fmt, ...) {
    const bool early = Early().holding.load();
    if (!early && VQI_GetVerbosity() > 0) return 0;
    char buf[kFormatBuffer];
    va_list args;
    va_start(args, fmt);
    LockEngineMutex(VQ_MUTEX_PRINT);
    int n = FormatReport(buf, fmt, args);
    UnlockEngineMutex(VQ_MUTEX_PRINT);
    va_end(args);
    if (early && HoldIfEarly(HELD_PRINT, 0, buf)) return n;
    if (VQI_GetVerbosity() > 0) return 0;
    g_console->Write(0, buf);
    return n;
}

int VQ_Log(int level, const char* fmt, ...) {
    const bool early = Early().holding.load();
    if (!early && level < VQI_GetVerbosity()) return 0;
    char buf[kFormatBuffer];
    va_list args;
    va_start(args, fmt);
    LockEngineMutex(VQ_MUTEX_PRINT);
    int n = FormatReport(buf, fmt, args);
    UnlockEngineMutex(VQ_MUTEX_PRINT);
    va_end(args);
    if (early && HoldIfEarly(HELD_LOG, level, buf)) return n;
    if (level < VQI_GetVerbosity()) return 0;
    g_console->Write(level, buf);
    return n;
}

int VQ_Popup(int level, const char* fmt, ...) {
    char buf[kFormatBuffer];
    va_list args;
    va_start(args, fmt);
    FormatReport(buf, fmt, args);
    va_end(args);
    if (HoldIfEarly(HELD_POPUP, level, buf)) return VQ_POPUP_RESULT_CONTINUE;
    if (level == 2 && !VQI_PopupsSuppressed()) {
        nString context = VQI_GetThreadContextText();
        if (!context.IsEmpty()) {
            nString text = nString::CreateFormatted("%s\n\nContext:\n%s", buf, context.Get());
            return VQI_ShowPopup(level, 0, text.Get(), 0);
        }
    }
    return VQI_ShowPopup(level, 0, buf, 0);
}

void VQ_PushThreadContext(const char* text) {
    if (VQI_PopupsSuppressed()) return;
    VQI_GetThreadContext()->contextStack.Add(nString(text));
}

void VQ_PopThreadContext() {
    if (VQI_PopupsSuppressed()) return;
    ThreadContext* ctx = VQI_GetThreadContext();
    if (ctx->contextStack.Count() == 0) {
        nString text = nString::CreateFormatted("Tried to pop from empty thread context stack.\n\nThread: '%s'",
                                                VQI_GetCurrentThreadName());
        VQI_ShowPopup(2, 0, text.Get(), 0);
        return;
    }
    ctx->contextStack.RemoveLast();
}

nString VQI_GetThreadContextText() {
    ThreadContext* ctx = VQI_GetThreadContext();
    nString text;
    for (int i = 0; i < ctx->contextStack.Count(); ++i) {
        text.Append(ctx->contextStack[i].Get());
        if (i + 1 < ctx->contextStack.Count()) text.Append("\n");
    }
    return text;
}

int VQI_PopupButtonsFromName(const char* name) {
    static const char* const kSets[5] = {nullptr, "OK", "OK_CANCEL", "YES_NO_CANCEL", "CANCEL_TRY_CONTINUE"};
    if (!name) return -1;
    for (int i = 1; i < 5; ++i) {
        if (strcmp(name, kSets[i]) == 0) return i;
    }
    return -1;
}

const char* VQI_PopupResultName(int result) {
    static const char* const kResults[5] = {nullptr, "OK", "CANCEL", "TRY_AGAIN", "CONTINUE"};
    return (result >= 1 && result <= 4) ? kResults[result] : nullptr;
}

int VQI_ShowPopup(int level, int buttons, const char* text, int force) {
    if (level < VQI_GetVerbosity()) return VQ_POPUP_RESULT_DROPPED;
    if (!text) text = "";
    nString logged = nString::CreateFormatted("[POPUP] %s", text);
    g_console->Write(level, logged.Get());

    PopupState& popups = Popups();
    LockEngineMutex(VQ_MUTEX_PRINT);
    bool show = (VQ_IsDeveloperModeEnabled() || force) && !VQI_PopupsSuppressed();
    if (show && buttons == VQ_POPUP_PLAIN) {
        for (int i = 0; i < popups.shown.Count(); ++i) {
            if (popups.shown[i] == text) {
                UnlockEngineMutex(VQ_MUTEX_PRINT);
                return VQ_POPUP_RESULT_OK;
            }
        }
        popups.shown.Add(nString(text));
    }
    UnlockEngineMutex(VQ_MUTEX_PRINT);
    if (!show) return VQ_POPUP_RESULT_CONTINUE;

    if (VQ_Threading_IsMainThread()) {
        VQI_ShowNativeAlert(level, 0, text);
    } else {
        std::lock_guard<std::mutex> lock(popups.queueMutex);
        popups.queue.push_back(PendingPopup{nString(text), level, buttons, -1});
    }
    return VQ_POPUP_RESULT_CONTINUE;
}

void VQI_ShowQueuedPopups() {
    PopupState& popups = Popups();
    std::vector<PendingPopup> pending;
    {
        std::lock_guard<std::mutex> lock(popups.queueMutex);
        pending.swap(popups.queue);
    }
    for (const PendingPopup& p : pending) VQI_ShowNativeAlert(p.level, 0, p.text.Get());
}

int VQI_GetQueuedPopupCount() {
    PopupState& popups = Popups();
    std::lock_guard<std::mutex> lock(popups.queueMutex);
    return (int)popups.queue.size();
}

void VQI_SetNativeAlertHandler(vq_native_alert_fn handler) { s_alertHandler = handler; }

int VQI_ShowNativeAlert(int level, int ignored, const char* text) {
    if (!text || VQI_PopupsSuppressed()) return 4;
    vq_native_alert_fn handler = s_alertHandler;
    if (handler) return handler(level, ignored, text);
    // No host alert: an unattended run must never block, so the alert goes to stderr.
    const char* title = level == 1 ? "Warning" : level == 2 ? "Error" : (level == 0 || level == 3) ? "Info" : "";
    fprintf(stderr, "[%s] %s\n", title, text);
    return 4;
}

void VQI_SetPlatformErrorTextHandler(vq_error_text_fn handler) { s_errorTextHandler = handler; }

void VQI_FormatPlatformError(uint32_t code, const char* fmt, ...) {
    static const char* const kCategories[8] = {"No category",     "D3D11 Renderer", "D3D12 Renderer", "D3D11/12 DXGI",
                                               "Vulkan Renderer", "XInput",         "PlayStation 5",  "Agc Renderer"};
    uint32_t category = code >> 16;
    const char* name = category <= 7 ? kCategories[category] : "Unknown category";
    char detail[4096] = "";
    if (fmt) {
        char inner[4094];
        va_list args;
        va_start(args, fmt);
        int n = vsnprintf(inner, sizeof inner, fmt, args);
        va_end(args);
        if (n < 0) inner[0] = 0;
        snprintf(detail, sizeof detail, "\n\n%s", inner);
    }
    vq_error_text_fn textOf = s_errorTextHandler;
    const char* errorText = textOf ? textOf(code) : "";
    if (!errorText) errorText = "";
    if (VQ_IsDeveloperModeEnabled())
        VQ_Popup(2, "%s error: %s (0x%08X, platform error %i)%s.", name, errorText, code, 0, detail);
    else
        VQ_Log(2, "%s error: %s (0x%08X, platform error %i)%s.", name, errorText, code, 0, detail);
}
