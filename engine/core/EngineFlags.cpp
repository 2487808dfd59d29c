#include "core/EngineFlags.h"

#include <atomic>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <vector>

#include "core/StringUtil.h"

namespace {
std::atomic<bool> s_developerMode{false};
std::atomic<int> s_verbosity{2};
std::atomic<bool> s_console{true};
std::atomic<bool> s_logging{true};
std::atomic<bool> s_noPopups{false};
// Feature texts are set during start-up and read from any thread; readers see a stable pointer
// because an old text is never freed while the program runs (a handful of bytes per change).
std::atomic<char*> s_features[3];
std::atomic<char*> s_programId{nullptr};
std::mutex s_setMutex;
// Replaced texts stay reachable here: another thread may still be reading one.
std::vector<char*>* s_retired = new std::vector<char*>();

bool IsTokenBoundary(char c) { return c == 0 || c == ' ' || c == ',' || c == ';'; }

// Compares at token starts only (the text's start, or after a separator): one pass over the text.
// A strstr loop restarting after every hit reads the rest of the text again each time.
bool TextHasToken(const char* text, const char* token, size_t tlen) {
    for (const char* p = text; *p; ++p) {
        bool startOk = p == text || p[-1] == ' ' || p[-1] == ',' || p[-1] == ';';
        if (startOk && *p == *token && strncmp(p, token, tlen) == 0 && IsTokenBoundary(p[tlen])) return true;
    }
    return false;
}
}  // namespace

void VQI_SetDeveloperMode(bool enabled) { s_developerMode = enabled; }
bool VQ_IsDeveloperModeEnabled() { return s_developerMode; }

void VQI_SetFeatureText(int which, const char* text) {
    if (which < 0 || which > 2) return;
    std::lock_guard<std::mutex> lock(s_setMutex);
    char* old = s_features[which].exchange(text ? DuplicateString(text) : nullptr);
    if (old) s_retired->push_back(old);
    s_noPopups = VQI_HasFeature("NO_POPUPS") != 0;
}

const char* VQI_GetFeatureText(int which) {
    if (which < 0 || which > 2) return nullptr;
    return s_features[which];
}

int VQI_HasFeature(const char* token) {
    if (!token || !*token) return 0;
    size_t tlen = strlen(token);
    const int order[3] = {VQ_FEATURES_PROGRAM, VQ_FEATURES_VARIANT, VQ_FEATURES_COMMAND_LINE};
    for (int which : order) {
        const char* text = s_features[which];
        if (text && TextHasToken(text, token, tlen)) return 1;
    }
    return 0;
}

bool VQ_HasFeature(const char* token) { return VQI_HasFeature(token) != 0; }

bool VQI_TextHasToken(const char* text, const char* token) {
    if (!text || !token || !*token) return false;
    return TextHasToken(text, token, strlen(token));
}
bool VQI_PopupsSuppressed() { return s_noPopups; }

void VQI_SetVerbosity(int level) { s_verbosity = level; }
int VQI_GetVerbosity() { return s_verbosity; }
void VQI_SetConsoleEnabled(bool enabled) { s_console = enabled; }
bool VQI_GetConsoleEnabled() { return s_console; }
void VQI_SetLoggingEnabled(bool enabled) { s_logging = enabled; }
bool VQI_GetLoggingEnabled() { return s_logging; }

void VQI_SetProgramId(const char* id) {
    std::lock_guard<std::mutex> lock(s_setMutex);
    char* old = s_programId.exchange(id ? DuplicateString(id) : nullptr);
    if (old) s_retired->push_back(old);
}

const char* VQI_GetProgramId() {
    const char* id = s_programId;
    return id ? id : "";
}
