/*
 * Reports achievement unlocks and scores to the platform's game service, and keeps a queue of
 * local notifications in a file. Each report is a heap request handed to a thread function; scores
 * also go to an optional local copy, the sole source of answers to score queries. The notification
 * methods share one database under one mutex and write it back whenever they change the queue or
 * its state. Initialize has to run before them, because it creates the two arrays that most of
 * them use without a check.
 */
#include "ios/PlatformServicesLinux.h"

#include <errno.h>
#include <math.h>
#include <stdlib.h>
#include <string.h>
#include <time.h>

#include <string>
#include <vector>

#include "core/EngineFlags.h"
#include "core/Log.h"
#include "data/EngineDataManager.h"
#include "filesystem/FileSystemService.h"
#include "ios/GameService.h"
#include "services/LeaderboardCategories.h"
#include "services/LocalLeaderboardsImplementation.h"

namespace {

const char kRows[] = "NOTIFICATIONS";
const char kState[] = "STATE";
// 64 MiB, or 67,108,864 bytes: a larger file is neither parsed nor salvaged, only set aside.
const uint32_t kNotificationFileLimit = 64 * 1024 * 1024;

// A whole decimal number; false for anything else.
bool ParseInt64(const char* text, int64_t* value) {
    // A missing attribute arrives here as null and counts as no number.
    if (!text || !*text) return false;
    char* end = nullptr;
    // strtoll reports overflow through errno alone and never clears it, so an old error would
    // reject a good number.
    errno = 0;
    long long parsed = strtoll(text, &end, 10);
    // Anything left after the digits fails, so "12x" is refused; *value is then untouched and
    // callers keep their default.
    if (errno != 0 || *end != 0) return false;
    *value = parsed;
    return true;
}

// The rows of a damaged file up to its last whole node: the text up to a node's end with the
// arrays and the root closed after it, tried from the last node's end backwards (a bounded number of
// times). The number of rows kept.
int SalvageRows(const std::vector<char>& bytes, EngineDMDatabase* database) {
    const std::string text(bytes.begin(), bytes.end());
    size_t end = text.size();
    for (int tries = 0; tries < 64; ++tries) {
        // Searching from end - 1 makes each try find an earlier "/>" than the last. At end 0 the
        // subtraction would wrap to npos and search the whole text again, hence the guard.
        end = end == 0 ? std::string::npos : text.rfind("/>", end - 1);
        if (end == std::string::npos) return 0;
        // The cut may fall inside an open array or after a closed one: the first ending closes
        // array and root, the second the root alone.
        for (const char* closing : {"\n</array>\n</root>\n", "\n</root>\n"}) {
            std::string whole = text.substr(0, end + 2) + closing;
            // Each try parses into a scratch database, so failed cuts leave nothing in the
            // caller's.
            EngineDMDatabase candidate;
            if (!candidate.LoadFromMemory(whole.data(), whole.size())) continue;
            if (!database->LoadFromMemory(whole.data(), whole.size())) return 0;
            EngineDMArray* rows = database->GetArray(kRows);
            return rows ? rows->GetNumberOfNodes() : 0;
        }
    }
    // After 64 cuts without a parse nothing is kept and the caller's database is still as it came.
    return 0;
}

}  // namespace

int AchievementImplementationLinux::UnlockAchievement(int player, const char* id) {
    // The request must outlive this call because the thread function receives the pointer; it is
    // not touched here after the hand-over.
    AchievementReportRequest* request = new AchievementReportRequest();
    request->id.Set(id ? id : "");
    request->percent = 100;
    return (int)VQI_StartGameServiceThread(VQI_ReportAchievementThread, request);
}

int AchievementImplementationLinux::ShowAchievements(int player) { return VQI_ShowGameServiceAchievements(); }

LeaderboardsImplementationLinux::~LeaderboardsImplementationLinux() { Shutdown(); }

bool LeaderboardsImplementationLinux::Initialize() {
    // Drops the copy of an earlier Initialize, which would otherwise leak.
    Shutdown();
    // Without the feature local_ stays null: queries give their fixed fallback answers, while
    // scores are still reported.
    if (VQI_HasFeature("LOCAL_IOS_LEADERBOARDS")) local_ = new LocalLeaderboardsImplementation();
    return true;
}

void LeaderboardsImplementationLinux::Shutdown() {
    if (!local_) return;
    local_->Shutdown();
    delete local_;
    // Null makes a second Shutdown, such as the destructor's, do nothing.
    local_ = nullptr;
}

int LeaderboardsImplementationLinux::SubmitScore(int player, const LeaderboardScore* score, const char* category) {
    // A null score is submitted as an all-zero record, not skipped.
    LeaderboardScore copy;
    if (score)
        copy = *score;
    else
        memset(&copy, 0, sizeof copy);
    // The local copy changes its own copy (id, date); the report gets the score as submitted.
    if (local_) {
        LeaderboardScore local = copy;
        local_->SubmitScore(player, &local, category);
    }
    ScoreReportRequest* request = new ScoreReportRequest();
    request->category.Set(VQI_GetLeaderboardPlatformName(category));
    request->score = copy;
    return (int)VQI_StartGameServiceThread(VQI_ReportScoreThread, request);
}

bool LeaderboardsImplementationLinux::RequestScores(int start, int count, int filter, const char* category) {
    return local_ ? local_->RequestScores(start, count, filter, category) : false;
}

bool LeaderboardsImplementationLinux::RequestScoresAroundUserRank(int player, int count, const char* category) {
    return local_ ? local_->RequestScoresAroundUserRank(player, count, category) : false;
}

void* LeaderboardsImplementationLinux::GetPlayerData(int player) {
    return local_ ? local_->GetPlayerData(player) : nullptr;
}

int LeaderboardsImplementationLinux::Login(int player) { return local_ ? local_->Login(player) : 0; }

int LeaderboardsImplementationLinux::GetLoginState(int player) { return local_ ? local_->GetLoginState(player) : 2; }

void LeaderboardsImplementationLinux::ShowLeaderboard(int player, const char* category) {
    (void)player;
    VQI_ShowGameServiceLeaderboard(VQI_GetLeaderboardPlatformName(category));
}

NotificationImplementationLinux::NotificationImplementationLinux(const char* path)
    : path_(path ? path : ""), database_(new EngineDMDatabase()) {}

NotificationImplementationLinux::~NotificationImplementationLinux() { delete database_; }

void NotificationImplementationLinux::SetClock(int64_t (*now)(void)) {
    // The clock pointer is read under this mutex by the scheduling and delivery code, so it is
    // changed under it too.
    std::lock_guard<std::mutex> lock(mutex_);
    now_ = now;
}

// Call with mutex_ held, as now_ is shared; NowPrecise has the same rule.
int64_t NotificationImplementationLinux::Now() { return now_ ? now_() : (int64_t)time(nullptr); }

// The fraction matters to the rounding in ScheduleNotification: at 100.7 a delay of 5 gives 105.7,
// stored as 106. From a truncated 100 it would be 105, only 4.3 seconds later.
double NotificationImplementationLinux::NowPrecise() {
    if (now_) return (double)now_();
    struct timespec now;
    clock_gettime(CLOCK_REALTIME, &now);
    return (double)now.tv_sec + now.tv_nsec * 1e-9;
}

bool NotificationImplementationLinux::Initialize() {
    std::lock_guard<std::mutex> lock(mutex_);
    delete database_;
    database_ = new EngineDMDatabase();
    // A file that cannot be opened is no error: the queue starts empty.
    vq_file_t* file = VQ_FileSystem_OpenFile(path_.c_str(), "r");
    if (file) {
        std::vector<char> bytes;
        const uint32_t chunk = 64 * 1024;
        for (;;) {
            size_t used = bytes.size();
            // Grows by a full chunk, then shrinks to what was read. A file of 150,000 bytes takes
            // reads of 65,536, 65,536 and 18,928; the short one ends the loop.
            bytes.resize(used + chunk);
            uint32_t got = VQ_FileSystem_ReadFile(bytes.data() + used, chunk, file);
            bytes.resize(used + got);
            if (got < chunk || bytes.size() > kNotificationFileLimit) break;
        }
        VQ_FileSystem_CloseFile(file);
        // An empty file counts as damaged too.
        bool loaded = bytes.size() <= kNotificationFileLimit && !bytes.empty() &&
                      database_->LoadFromMemory(bytes.data(), bytes.size());
        if (!loaded) {
            // Salvage starts from a fresh database, so nothing a failed load left behind can mix
            // in.
            delete database_;
            database_ = new EngineDMDatabase();
            // What stands before the damage is kept; the file itself is set aside, never written over.
            const int kept = bytes.size() <= kNotificationFileLimit ? SalvageRows(bytes, database_) : 0;
            // Salvaged rows live in memory until the next Save writes them under the original
            // path.
            const std::string aside = VQFileSystem::SetAsideDamaged(path_.c_str());
            VQ_Log(2, "Local notifications file '%s' is damaged; %d notifications kept, the file %s%s.", path_.c_str(),
                   kept, aside.empty() ? "could not be set aside" : "is kept as ", aside.c_str());
        }
    }
    // From here on both arrays exist, whatever the file held; the other methods rely on it.
    if (!database_->GetArray(kRows)) database_->AddArray(kRows);
    if (!database_->GetArray(kState)) database_->AddArray(kState);
    // A row whose fire time is no number cannot be scheduled: dropped with one report.
    EngineDMArray* rows = database_->GetArray(kRows);
    // Backwards, so a removal does not shift rows still to be checked.
    for (int i = rows->GetNumberOfNodes() - 1; i >= 0; i--) {
        int64_t fire = 0;
        if (!ParseInt64(rows->GetValueByNodeIndex(i, "fire_time"), &fire)) {
            const char* id = rows->GetNodeByIndex(i)->id;
            VQ_Log(1, "Local notification %s has no valid fire time; dropped.", id ? id : "");
            rows->RemoveNodeByIndex(i);
        }
    }
    return true;
}

// Call with mutex_ held. A failed write does not undo the change in memory, and callers still
// report success; the log gets one line per object, however many writes fail.
void NotificationImplementationLinux::Save() {
    if (database_->WriteFile(path_.c_str(), 0) == 1) return;
    if (!saveFailureReported_) {
        saveFailureReported_ = true;
        VQ_Log(2, "Local notifications file '%s' could not be written; the queue is kept for this run.", path_.c_str());
    }
}

int NotificationImplementationLinux::RegisterForNotifications() {
    std::lock_guard<std::mutex> lock(mutex_);
    // Only a record: ScheduleNotification does not look at it.
    database_->GetArray(kState)->SetArrayValue("registered", "1");
    Save();
    return 1;
}

int NotificationImplementationLinux::CancelAllNotifications() {
    std::lock_guard<std::mutex> lock(mutex_);
    EngineDMArray* rows = database_->GetArray(kRows);
    while (rows->GetNumberOfNodes() > 0) rows->RemoveNodeByIndex(rows->GetNumberOfNodes() - 1);
    database_->GetArray(kState)->SetArrayValue("badge", "0");
    Save();
    return 1;
}

int NotificationImplementationLinux::ScheduleNotification(const char* id, const char* text, const char* action,
                                                          int delaySeconds) {
    // All null ids share the empty id, so only one such notification can wait at a time.
    if (!id) id = "";
    std::lock_guard<std::mutex> lock(mutex_);
    EngineDMArray* rows = database_->GetArray(kRows);
    // The first notification with an id wins; a later one changes neither its time nor its text.
    if (rows->GetNode(id)) {
        VQ_Log(3, "Local notification %s already exists: Not setting it", id);
        return 0;
    }
    // A negative delay would wrap to a date 136 years away: it means now.
    int delay = delaySeconds < 0 ? 0 : delaySeconds;
    EngineDMNode* row = rows->AddNode(id);
    char number[32];
    // Whole seconds rounded up: a notification never fires before its delay has passed.
    snprintf(number, sizeof number, "%lld", (long long)ceil(NowPrecise() + delay));
    row->SetValue("fire_time", number);
    row->SetValue("text", text ? text : "");
    row->SetValue("action", action ? action : "");
    // The badge is a flag, not a count: three waiting notifications still give 1. Delivery leaves
    // it set; CancelAllNotifications puts it back to 0.
    database_->GetArray(kState)->SetArrayValue("badge", "1");
    Save();
    VQ_Log(3, "Local notification %s will fire after %d seconds", id, delay);
    return 1;
}

int NotificationImplementationLinux::DeliverDue() {
    std::lock_guard<std::mutex> lock(mutex_);
    // Tolerates a call before Initialize, when the array does not exist yet.
    EngineDMArray* rows = database_ ? database_->GetArray(kRows) : nullptr;
    if (!rows || rows->GetNumberOfNodes() == 0) return 0;
    int64_t now = Now();
    int fired = 0;
    // The index moves only past rows that stay, as a removal slides the next row into place. With
    // fire times 5, 9, 7 at time 7, the first and last go and 9 remains.
    for (int i = 0; i < rows->GetNumberOfNodes();) {
        int64_t fire = 0;
        ParseInt64(rows->GetValueByNodeIndex(i, "fire_time"), &fire);
        // A fire time equal to the current second is due.
        if (fire > now) {
            i++;
            continue;
        }
        // Both strings are logged before the removal, since they belong to the row.
        const char* id = rows->GetNodeByIndex(i)->id;
        const char* text = rows->GetValueByNodeIndex(i, "text");
        VQ_Log(3, "Local notification %s fired: %s", id ? id : "", text ? text : "");
        rows->RemoveNodeByIndex(i);
        fired++;
    }
    // One write covers the whole pass, and frames that fire nothing write nothing.
    if (fired) Save();
    return fired;
}

int NotificationImplementationLinux::GetCount() {
    std::lock_guard<std::mutex> lock(mutex_);
    return database_->GetArray(kRows)->GetNumberOfNodes();
}

int NotificationImplementationLinux::GetBadge() {
    std::lock_guard<std::mutex> lock(mutex_);
    const char* badge = database_->GetArray(kState)->GetArrayValue("badge");
    return badge ? atoi(badge) : 0;
}

int64_t NotificationImplementationLinux::GetFireTime(const char* id) {
    std::lock_guard<std::mutex> lock(mutex_);
    int64_t fire = -1;
    // An unknown id and an unreadable time both give -1.
    if (!ParseInt64(database_->GetArray(kRows)->GetValue(id, "fire_time"), &fire)) return -1;
    return fire;
}

std::string NotificationImplementationLinux::GetText(const char* id) {
    std::lock_guard<std::mutex> lock(mutex_);
    // Returned as a copy, so the caller's text stays valid after the lock is released and the row
    // removed.
    const char* text = database_->GetArray(kRows)->GetValue(id, "text");
    return text ? text : "";
}

std::string NotificationImplementationLinux::GetAction(const char* id) {
    std::lock_guard<std::mutex> lock(mutex_);
    const char* text = database_->GetArray(kRows)->GetValue(id, "action");
    return text ? text : "";
}
