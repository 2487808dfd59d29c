/*
 * Keeps scores in an XML database on the device and answers score requests from it with events. A
 * submitted score is copied, stamped with the local date, added as a node, trimmed against the
 * category's limit and saved in the same call. A request reads the nodes of one category into a
 * list, sorts it, cuts out the wanted range and posts it. Both paths hold the storage mutex while
 * they touch nodes or the map of node numbers.
 */
#include "services/LocalLeaderboardsImplementation.h"

#include <errno.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include <algorithm>
#include <string>
#include <vector>

#include "core/CoreServices.h"
#include "core/EngineFlags.h"
#include "core/Log.h"
#include "core/Threading.h"
#include "data/EngineDataManager.h"
#include "filesystem/FileSystemService.h"
#include "services/LeaderboardCategories.h"

namespace {

const size_t kPieceLimit = 511;  // longer "data" pieces read as 0
// Capacity of the data array in a score; sizeof does not evaluate its operand, so the null pointer
// is not followed.
const int kDataLimit = (int)sizeof(((LeaderboardScore*)nullptr)->data);

// A decimal number clamped to the int32 range; 0 for a missing or unreadable text.
int32_t ReadInt32(const char* text) {
    if (!text) return 0;
    errno = 0;
    // On overflow strtoll returns the nearest long long limit, so the two checks below clamp such
    // texts as well: "3000000000" becomes 2147483647.
    long long value = strtoll(text, nullptr, 10);
    if (value > INT32_MAX) return INT32_MAX;
    if (value < INT32_MIN) return INT32_MIN;
    return (int32_t)value;
}

// The "data" value: pieces at single blanks (an empty piece is a 0), each kept as its low 8 bits.
int ReadData(const char* text, uint8_t* data) {
    if (!text || !*text) return 0;
    // One more piece than there are blanks: "7  9" has two blanks and gives 7, 0, 9.
    int pieces = 1;
    for (const char* c = text; *c; c++)
        if (*c == ' ') pieces++;
    // Too many pieces reject the whole value; nothing is cut to fit, and the caller sees a size of
    // 0.
    if (pieces > kDataLimit) return 0;
    const char* start = text;
    for (int i = 0; i < pieces; i++) {
        const char* end = strchr(start, ' ');
        size_t length = end ? (size_t)(end - start) : strlen(start);
        uint8_t value = 0;
        if (length > 0 && length <= kPieceLimit) {
            char piece[kPieceLimit + 1];
            memcpy(piece, start, length);
            piece[length] = 0;
            // Masking wraps numbers outside 0 to 255: 300 becomes 44 and -1 becomes 255.
            value = (uint8_t)(strtoll(piece, nullptr, 10) & 0xFF);
        }
        data[i] = value;
        // After the last piece start rests on the terminating zero and the loop count ends the
        // walk.
        start = end ? end + 1 : start + length;
    }
    return pieces;
}

EngineDMArray* FindArray(EngineDMDatabase* database, const char* category) {
    if (!category) return nullptr;
    for (int i = 0; i < database->GetNumberOfArrays(); i++) {
        EngineDMArray* array = database->GetArrayByIndex(i);
        if (array && array->id && strcmp(array->id, category) == 0) return array;
    }
    return nullptr;
}

// Whether a is worse than or as bad as b in the category's order.
bool NoBetter(int32_t a, int32_t b, bool ascending) { return ascending ? a >= b : a <= b; }

// Holds the mutex for a scope, so each early return in StoreScore and SendScores releases it.
struct MutexHold {
    explicit MutexHold(VQMutex* m) : mutex(m) { VQ_Threading_LockMutex(mutex); }
    ~MutexHold() { VQ_Threading_UnlockMutex(mutex); }
    VQMutex* mutex;
};

}  // namespace

LocalLeaderboardsStorage::LocalLeaderboardsStorage(const char* path) : path_(path ? path : "") {
    if (VQ_FileSystem_FileExists(path_.c_str())) {
        database_ = EngineDataManager::GetDatabase(path_.c_str());
        const char* error = database_ ? database_->GetLoadError() : "";
        // A non-empty load error marks a damaged file; with no database at all there is nothing to
        // move aside.
        if (*error) {
            // The cache keeps the broken file as an empty database; the file itself is moved aside
            // before the next save could replace it.
            std::string aside = path_ + ".damaged";
            int moved = VQFileSystem::RenameFile(path_.c_str(), aside.c_str());
            VQ_Log(1, "Local leaderboards file '%s' is damaged; scores start empty%s%s.", path_.c_str(),
                   moved ? " and the damaged file is kept as " : "", moved ? aside.c_str() : "");
        }
    } else {
        database_ = EngineDataManager::CreateDatabase(path_.c_str());
    }
    mutex_ = VQ_Threading_CreateMutex("LOCAL_LEADERBOARDS");
}

// Numbers are given on first request, keyed by the node's address, and count up from 1 without
// reuse. The map has no lock of its own, so callers must hold the storage mutex.
uint64_t LocalLeaderboardsStorage::GetNodeNumber(const EngineDMNode* node) {
    auto found = numbers_.find(node);
    if (found != numbers_.end()) return found->second;
    uint64_t number = nextNumber_++;
    numbers_[node] = number;
    return number;
}

// Must run before the node is removed: a later node could be allocated at the same address and
// would inherit the old number.
void LocalLeaderboardsStorage::ForgetNode(const EngineDMNode* node) { numbers_.erase(node); }

LocalLeaderboardsImplementation::LocalLeaderboardsImplementation(const char* path)
    : storage_(new LocalLeaderboardsStorage(path)) {
    FormSubmissionId();
}

// The database is not freed with the storage object, because the data manager's cache owns it.
LocalLeaderboardsImplementation::~LocalLeaderboardsImplementation() { delete storage_; }

void LocalLeaderboardsImplementation::FormSubmissionId() {
    // Seconds and counter joined by an underscore; the counter keeps two scores submitted within
    // the same second apart.
    snprintf(submissionId_, sizeof submissionId_, "%lld_%d", (long long)VQ_GetTimeSecondsElapsedSinceEpoch(), counter_);
}

int LocalLeaderboardsImplementation::SubmitScore(int player, const LeaderboardScore* score, const char* category) {
    (void)player;
    // The counter steps before the id is formed, so the first submitted score ends in "_2"; "_1"
    // is the id formed by the constructor.
    counter_++;
    FormSubmissionId();
    // The caller's score is const and StoreScore overwrites the player text, so the work is done
    // on a copy. A null score is stored as one with 0 points and no data.
    LeaderboardScore copy;
    if (score)
        copy = *score;
    else
        memset(&copy, 0, sizeof copy);
    snprintf(copy.id, sizeof copy.id, "%s", submissionId_);
    return StoreScore(&copy, category);
}

// Returns 0 without storing when the database, score or category is missing. Otherwise the order
// is add, trim, save, so the file is written with the limit already applied. A failed save also
// returns 0, but the node stays in the loaded database.
int LocalLeaderboardsImplementation::StoreScore(LeaderboardScore* score, const char* category) {
    EngineDMDatabase* database = storage_->GetDatabase();
    if (!database || !score || !category) return 0;
    MutexHold hold(storage_->GetMutex());
    EngineDMArray* array = FindArray(database, category);
    // A category gets its array with its first score.
    if (!array) array = database->AddArray(category);

    vq_datetime_t now = VQ_GetLocalDateTime();
    char when[31];
    // Month, day, hour and minute are padded to two digits, as in "2024-03-05 09:07".
    snprintf(when, sizeof when, "%d-%.2d-%.2d %.2d:%.2d", now.year, now.month, now.day, now.hour, now.minute);
    snprintf(score->player, sizeof score->player, "%s", when);

    EngineDMNode* node = array->AddNode(nullptr);
    node->SetValue("player", score->player);
    char number[16];
    snprintf(number, sizeof number, "%d", score->score);
    node->SetValue("points", number);
    // Caps the size at the array's capacity. A size of 0 or less writes no "data" value, which
    // ReadData turns back into a size of 0.
    int size = score->data_size > kDataLimit ? kDataLimit : score->data_size;
    if (size >= 1) {
        std::string text;
        for (int i = 0; i < size; i++) {
            char piece[8];
            // No blank follows the last number, since ReadData would count it as one more piece:
            // bytes 7, 0, 255 become "7 0 255".
            snprintf(piece, sizeof piece, "%d%s", score->data[i], i + 1 < size ? " " : "");
            text += piece;
        }
        node->SetValue("data", text.c_str());
    }

    // The new node is already counted, so the 101st score triggers the removal and may itself be
    // the one that goes.
    if (array->GetNumberOfNodes() > LocalLeaderboardsStorage::kLimit) {
        const bool ascending = VQ_Leaderboards_IsCategoryAscending(category);
        int worst = 0;
        int32_t worstPoints = ReadInt32(array->GetValueByNodeIndex(0, "points"));
        for (int i = 1; i < array->GetNumberOfNodes(); i++) {
            int32_t points = ReadInt32(array->GetValueByNodeIndex(i, "points"));
            // Ties move on to the later node: with points 5, 3, 3 and higher scores ranking first,
            // worst goes from index 0 to 1 to 2, so of equal scores the last in node order is
            // dropped.
            if (NoBetter(points, worstPoints, ascending)) {
                worst = i;
                worstPoints = points;
            }
        }
        storage_->ForgetNode(array->GetNodeByIndex(worst));
        array->RemoveNodeAt(worst);
    }
    // The data file writes beside the old file and replaces it only when the whole file is out.
    return database->Save(storage_->GetPath(), VQ_IsDeveloperModeEnabled() ? 0 : 1) == 1 ? 1 : 0;
}

// Reading gives an unnumbered node its number and so changes the storage; SendScores calls this
// under the mutex. A null node gives an all-zero score.
LeaderboardScore LocalLeaderboardsImplementation::ReadScoreNode(const EngineDMNode* node) {
    LeaderboardScore score;
    memset(&score, 0, sizeof score);
    if (!node) return score;
    // The id is the node number in hexadecimal, so node 26 reads as "1a"; it is not the submission
    // id.
    snprintf(score.id, sizeof score.id, "%llx", (unsigned long long)storage_->GetNodeNumber(node));
    const char* player = node->GetValue("player");
    snprintf(score.player, sizeof score.player, "%s", player ? player : "");
    score.score = ReadInt32(node->GetValue("points"));
    score.data_size = ReadData(node->GetValue("data"), score.data);
    return score;
}

// True means that the request was answered; a missing database is reported through the event's
// status, not here.
bool LocalLeaderboardsImplementation::RequestScores(int start, int count, int filter, const char* category) {
    SendScores(start, count, filter, category);
    return true;
}

bool LocalLeaderboardsImplementation::RequestScoresAroundUserRank(int player, int count, const char* category) {
    (void)player;  // no players here: the top of the list
    SendScores(1, count, 0, category);
    return true;
}

// Checks run from the general to the particular: database, filter, category, then the range. Each
// branch posts its event and returns, so a new branch must do the same to keep one answer per
// request.
void LocalLeaderboardsImplementation::SendScores(int start, int count, int filter, const char* category) {
    const char* name = category ? category : "";
    EngineDMDatabase* database = storage_->GetDatabase();
    if (!database) {
        const char* error = "Not yet initialized.";
        VQ_Print("Sending leaderboards error event for category '%s' with filter '%s' - '%s'.", name,
                 VQI_LeaderboardFilterName(filter), error);
        VQI_PostLeaderboardEvent(0, error, name, 0, filter, 0, 0, nullptr);
        return;
    }
    // Just filter 0 has scores here; other filters get a successful answer with an empty list.
    if (filter != 0) {
        VQ_Print("Sending leaderbords event with no scores (%i scores in category) for category '%s' with filter '%s'",
                 0, name, VQI_LeaderboardFilterName(filter));
        VQI_PostLeaderboardEvent(1, nullptr, name, 0, filter, 0, 0, nullptr);
        return;
    }
    // Taken after the branches that touch no nodes, and held until the event has been posted.
    MutexHold hold(storage_->GetMutex());
    EngineDMArray* array = FindArray(database, category);
    if (!array) {
        VQ_Print("No scores in category '%s', returning 0 scores.", name);
        VQ_Print("Sending leaderbords event with no scores (%i scores in category) for category '%s' with filter '%s'",
                 0, name, "GLOBAL");
        VQI_PostLeaderboardEvent(1, nullptr, name, 0, 0, 0, 0, nullptr);
        return;
    }
    std::vector<LeaderboardScore> list;
    list.reserve((size_t)array->GetNumberOfNodes());
    for (int i = 0; i < array->GetNumberOfNodes(); i++) list.push_back(ReadScoreNode(array->GetNodeByIndex(i)));
    // Stable: equal scores keep the order in which they were stored.
    const bool ascending = VQ_Leaderboards_IsCategoryAscending(category);
    std::stable_sort(list.begin(), list.end(), [ascending](const LeaderboardScore& a, const LeaderboardScore& b) {
        return ascending ? a.score < b.score : a.score > b.score;
    });
    const int total = (int)list.size();
    int first = 0, copied = 0;
    // With 3 stored scores, start 2 and count 10 give first 1 and copied 2, which become ranks 2
    // and 3.
    VQI_ClampLeaderboardRange(start, count, total, &first, &copied);
    LeaderboardScore* scores = nullptr;
    if (copied > 0) {
        scores = (LeaderboardScore*)VQ_AllocateMemory((uint32_t)(sizeof(LeaderboardScore) * (size_t)copied));
        // If the allocation fails, the event still reports success and the true total, with no
        // scores.
        if (!scores) copied = 0;
    }
    for (int i = 0; i < copied; i++) {
        scores[i] = list[(size_t)(first + i)];
        // The rank is the position in the sorted list, so equal scores get different, consecutive
        // ranks.
        scores[i].rank = first + i + 1;
    }
    if (copied > 0) {
        VQ_Print("Sending leaderbords event with scores %i..%i (%i scores of %i) for category '%s' with filter '%s'",
                 start, start + copied - 1, copied, total, name, "GLOBAL");
    } else {
        VQ_Print("Sending leaderbords event with no scores (%i scores in category) for category '%s' with filter '%s'",
                 total, name, "GLOBAL");
    }
    // The start goes out as it was asked for, while the count is what was really copied. The array
    // now belongs to the event and must not be freed here.
    VQI_PostLeaderboardEvent(1, nullptr, name, total, 0, start, copied, scores);
}
