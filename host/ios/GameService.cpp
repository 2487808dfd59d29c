#include "ios/GameService.h"

#include <stdlib.h>
#include <string.h>
#include <time.h>

#include <atomic>
#include <mutex>
#include <string>
#include <vector>

#include "core/EngineFlags.h"
#include "core/Events.h"
#include "core/Log.h"
#include "core/ProgramDescription.h"
#include "core/Threading.h"
#include "core/vq_api.h"
#include "filesystem/FileSystemService.h"
#include "ios/ExtensionModuleLinux.h"

namespace {

const char kPlayerFile[] = "user://game-service/player.txt";
const char kReportsFile[] = "user://game-service/reports.tsv";
const int kFieldBytes = 126;
const uint32_t kPlayerFileLimit = 4096;  // two short lines; the rest of a larger file is not read

// The local player as the player file gives it; "authenticated" when it names an id.
struct LocalPlayer {
    bool authenticated = false;
    std::string id;
    std::string alias;
};

std::mutex g_state_mutex;  // the buffers, the local player and the reported list
LocalPlayer g_local;
char g_player_id[128];
char g_player_alias[128];
std::atomic<bool> g_initialised{false};
std::atomic<bool> g_signed_in{false};
std::vector<std::string> g_reported;  // achievement identifiers reported this run
bool g_view_shown = false;            // main thread

VQMutex* GameServiceMutex() { return VQ_Threading_CreateMutex("GameService"); }

// At most kFieldBytes bytes of text, zero-terminated.
void CopyField(char* buffer, const std::string& text) {
    size_t length = text.size() < (size_t)kFieldBytes ? text.size() : (size_t)kFieldBytes;
    memcpy(buffer, text.data(), length);
    buffer[length] = 0;
}

// The player file's two lines; false (with one report) when there is no usable id.
bool ReadPlayerFile(LocalPlayer* player) {
    vq_file_t* file = VQ_FileSystem_OpenFile(kPlayerFile, "r");
    if (!file) {
        VQ_Log(3, "Game service: no player file; not signed in.");
        return false;
    }
    std::vector<char> bytes(kPlayerFileLimit);
    uint32_t got = VQ_FileSystem_ReadFile(bytes.data(), kPlayerFileLimit, file);
    VQ_FileSystem_CloseFile(file);
    std::string text(bytes.data(), got);
    size_t end = text.find('\n');
    std::string id = text.substr(0, end);
    std::string alias = end == std::string::npos ? std::string() : text.substr(end + 1);
    alias = alias.substr(0, alias.find('\n'));
    if (!id.empty() && id.back() == '\r') id.pop_back();
    if (!alias.empty() && alias.back() == '\r') alias.pop_back();
    // A zero byte ends the text the engine sees.
    id = std::string(id.c_str());
    alias = std::string(alias.c_str());
    if (id.empty()) {
        VQ_Log(1, "Game service: the player file names no player id; not signed in.");
        return false;
    }
    player->authenticated = true;
    player->id = id;
    player->alias = alias;
    return true;
}

void PostLogin(bool signedIn, const char* id) {
    vq_event_t event;
    VQ_InitEvent(&event, VQ_EVENT_PLAYER_LOGIN);
    event.small.b[0] = signedIn ? 1 : 0;
    if (signedIn && id) {
        // The receiver owns a copy: the buffer may change while the event waits.
        size_t length = strlen(id) + 1;
        char* copy = (char*)malloc(length);
        if (copy) memcpy(copy, id, length);
        VQ_EventSetPointer(&event, 8, copy);
    }
    VQI_PushEventToQueue(&event);
}

// A field of a report line: tabs and line breaks would break the line's columns.
std::string ReportField(const char* text) {
    std::string field = text ? text : "";
    for (char& c : field) {
        if (c == '\t' || c == '\n' || c == '\r') c = ' ';
    }
    return field;
}

// Appends one line to the reports file (the report lock is held).
void AppendReport(const char* kind, const nString& id, long long value) {
    VQ_FileSystem_CreateDirectory("user://game-service");
    std::string line = std::string(kind) + "\t" + ReportField(id.c_str()) + "\t" + std::to_string(value) + "\t" +
                       std::to_string((long long)time(nullptr)) + "\n";
    vq_file_t* file = VQ_FileSystem_OpenFile(kReportsFile, "a");
    bool written = file && VQ_FileSystem_WriteFile(line.data(), (uint32_t)line.size(), file) == line.size();
    if (file && !VQFileSystem::CloseFileChecked(file)) written = false;
    if (!written) VQ_Log(2, "Game service: a report could not be written to '%s'.", kReportsFile);
}

void ShowView(const std::string& text) { VQI_ShowNativeAlert(0, 0, text.c_str()); }

}  // namespace

void VQI_InitGameService(void) {
    if (g_initialised.exchange(true)) return;
    VQMutex* mutex = GameServiceMutex();
    VQ_Threading_LockMutex(mutex);
    if (VQI_HasFeature("GAME_CENTER")) {
        LocalPlayer player;
        bool found = ReadPlayerFile(&player);
        {
            std::lock_guard<std::mutex> lock(g_state_mutex);
            g_local = player;
        }
        VQI_OnGameServiceAuthenticated(nullptr, found ? nullptr : "no player");
    }
    VQ_Threading_UnlockMutex(mutex);
}

void VQI_OnGameServiceAuthenticated(void* view, const char* error) {
    bool authenticated;
    {
        std::lock_guard<std::mutex> lock(g_state_mutex);
        authenticated = g_local.authenticated;
    }
    if (authenticated) VQI_StoreGameServicePlayer();
    if (error) PostLogin(false, nullptr);
}

void VQI_StoreGameServicePlayer(void) {
    char id[128];
    {
        std::lock_guard<std::mutex> lock(g_state_mutex);
        if (!g_local.authenticated) return;
        CopyField(g_player_id, g_local.id);
        CopyField(g_player_alias, g_local.alias);
        memcpy(id, g_player_id, sizeof id);
    }
    g_signed_in = true;
    VQ_Log(3, "Game service: player signed in.");
    PostLogin(true, id);
}

nString VQI_GetGameServiceId(const char* name) {
    const char* prefix = vq && vq->GetProgramParameter ? vq->GetProgramParameter("game_center_id") : nullptr;
    if (!prefix) {
        vq_program_t* program = VQI_GetCurrentProgram();
        prefix = program ? program->id : nullptr;
    }
    nString result;
    if (prefix && *prefix) {
        result.Format("%s.%s", prefix, name ? name : "");
    } else {
        result.Set(name ? name : "");
    }
    return result;
}

void VQI_ReportAchievementThread(void* argument) {
    AchievementReportRequest* request = (AchievementReportRequest*)argument;
    if (!request) return;
    VQMutex* mutex = GameServiceMutex();
    VQ_Threading_LockMutex(mutex);
    if (g_signed_in) {
        nString id = VQI_GetGameServiceId(request->id.c_str());
        AppendReport("achievement", id, request->percent);
        std::lock_guard<std::mutex> lock(g_state_mutex);
        g_reported.push_back(ReportField(id.c_str()));
    }
    delete request;
    VQ_Threading_UnlockMutex(mutex);
}

void VQI_ReportScoreThread(void* argument) {
    ScoreReportRequest* request = (ScoreReportRequest*)argument;
    if (!request) return;
    VQMutex* mutex = GameServiceMutex();
    VQ_Threading_LockMutex(mutex);
    if (g_signed_in) {
        nString id = VQI_GetGameServiceId(request->category.c_str());
        AppendReport("score", id, (long long)request->score.score);
    }
    delete request;
    VQ_Threading_UnlockMutex(mutex);
}

uint32_t VQI_StartGameServiceThread(void (*body)(void*), void* request) {
    vq_thread_call_t* call = (vq_thread_call_t*)malloc(sizeof *call);
    if (!call) {
        body(request);  // frees the request; without a thread the report runs here
        return 0;
    }
    call->function = body;
    call->argument = request;
    uint32_t id = VQ_Threading_CreateThread("", VQI_RunBlockWithAutoreleasePool, call, 0);
    if (id == 0) {
        // No thread (already reported by the threading service): run the report here so that
        // the request is freed and the lock order stays the same.
        VQI_RunBlockWithAutoreleasePool(call);
    }
    return id;
}

int VQI_ShowGameServiceAchievements(void) {
    if (g_view_shown) return 0;
    g_view_shown = true;
    std::string text = "Achievements reported this run:";
    {
        std::lock_guard<std::mutex> lock(g_state_mutex);
        if (g_reported.empty()) text += " none";
        for (const std::string& id : g_reported) text += " " + id;
    }
    ShowView(text);
    return 1;
}

int VQI_ShowGameServiceLeaderboard(const char* name) {
    if (g_view_shown) return 0;
    nString id = VQI_GetGameServiceId(name);
    ShowView(std::string("Leaderboard ") + ReportField(id.c_str()));
    return 1;
}

void VQI_GameServiceViewDidFinish(void) { g_view_shown = false; }

void VQI_UpdateGameServiceView(void) {
    // Frames update the modules before the program runs: a view shown during one frame closes
    // at the start of the next.
    if (g_view_shown) VQI_GameServiceViewDidFinish();
}

bool VQI_IsGameServicePlayerSignedIn(void) { return g_signed_in; }

const char* VQI_GetGameServicePlayerId(void) { return g_player_id; }

void VQI_ResetGameService(void) {
    VQMutex* mutex = GameServiceMutex();
    VQ_Threading_LockMutex(mutex);
    std::lock_guard<std::mutex> lock(g_state_mutex);
    g_initialised = false;
    g_signed_in = false;
    g_local = LocalPlayer();
    memset(g_player_id, 0, sizeof g_player_id);
    memset(g_player_alias, 0, sizeof g_player_alias);
    g_reported.clear();
    g_view_shown = false;
    VQ_Threading_UnlockMutex(mutex);
}
