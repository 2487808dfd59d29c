/*
 * Answers questions about leaderboard categories from an XML file and holds two helpers that a
 * score provider uses to reply to a request. The category functions look the array up on each call
 * and keep no state, and they reach the rest of the engine through one constant table of function
 * pointers. When the database or the array is absent they give neutral answers instead of failing.
 * The helpers cut a requested range to the list's length and pack a result, with its own copies of
 * the texts, into a posted event.
 */
#include "services/LeaderboardCategories.h"

#include <string.h>

#include "core/CoreServices.h"
#include "core/Events.h"
#include "data/EngineDataManager.h"

namespace {

const char kCategoriesFile[] = "leaderboards/leaderboards.xml";
const char kCategories[] = "CATEGORIES";

// Null when the file gives no database; the callers turn a null array into 0, null, -1 or false.
EngineDMArray* Categories() {
    EngineDMDatabase* database = EngineDataManager::GetDatabase(kCategoriesFile);
    return database ? database->GetArray(kCategories) : nullptr;
}

int GetNumCategories() {
    EngineDMArray* array = Categories();
    return array ? array->GetNumberOfNodes() : 0;
}

const char* GetCategoryId(int index) {
    EngineDMArray* array = Categories();
    if (!array || index < 0 || index >= array->GetNumberOfNodes()) return nullptr;
    EngineDMNode* node = array->GetNodeByIndex(index);
    return node ? node->id : nullptr;
}

// Linear search by exact text, so with duplicate ids the first node wins.
int GetCategoryIndex(const char* id) {
    EngineDMArray* array = Categories();
    if (!array || !id) return -1;
    for (int i = 0; i < array->GetNumberOfNodes(); i++) {
        EngineDMNode* node = array->GetNodeByIndex(i);
        if (node && node->id && strcmp(node->id, id) == 0) return i;
    }
    return -1;
}

const char* GetCategoryParameter(const char* id, const char* key) {
    EngineDMArray* array = Categories();
    if (!array || !id || !key) return nullptr;
    return array->GetValue(id, key);
}

bool IsCategoryAscending(const char* id) {
    // Exactly these two words: letter case and blanks count.
    const char* sort = GetCategoryParameter(id, "sort");
    return sort && (strcmp(sort, "LOWEST_SCORE_FIRST") == 0 || strcmp(sort, "ASCENDING") == 0);
}

// The entries are matched by position, so their order must follow the member order of
// vq_leaderboard_categories_t.
const vq_leaderboard_categories_t kReader = {GetNumCategories, GetCategoryId, GetCategoryIndex, IsCategoryAscending,
                                             GetCategoryParameter};

}  // namespace

void VQI_InstallLeaderboardCategories(void) { VQI_SetLeaderboardCategories(&kReader); }

const vq_leaderboard_categories_t* VQI_GetLeaderboardCategoryReader(void) { return &kReader; }

const char* VQI_GetLeaderboardPlatformName(const char* category) {
    if (!category) return "";
    const char* name = GetCategoryParameter(category, "ios_gamecenter_id");
    return name ? name : category;
}

namespace {
char* CopyText(const char* text) {
    if (!text) return nullptr;
    // The length counts the zero byte, so memcpy brings the terminator along.
    size_t length = strlen(text) + 1;
    char* copy = (char*)VQ_AllocateMemory((uint32_t)length);
    if (copy) memcpy(copy, text, length);
    return copy;
}
}  // namespace

void VQI_PostLeaderboardEvent(int status, const char* error, const char* category, int total, int filter, int start,
                              int count, LeaderboardScore* scores) {
    vq_event_t event;
    VQ_InitEvent(&event, VQ_EVENT_LEADERBOARD_SCORES);
    VQ_EventSetInt32(&event, VQ_LEADERBOARD_EVENT_STATUS, status);
    if (status == 0) VQ_EventSetPointer(&event, VQ_LEADERBOARD_EVENT_ERROR, CopyText(error ? error : ""));
    VQ_EventSetPointer(&event, VQ_LEADERBOARD_EVENT_CATEGORY, CopyText(category ? category : ""));
    VQ_EventSetInt32(&event, VQ_LEADERBOARD_EVENT_TOTAL, total);
    VQ_EventSetInt32(&event, VQ_LEADERBOARD_EVENT_FILTER, filter);
    VQ_EventSetInt32(&event, VQ_LEADERBOARD_EVENT_START, start);
    // A null score array forces the count to 0, so a receiver does not walk an array that is not
    // there.
    VQ_EventSetInt32(&event, VQ_LEADERBOARD_EVENT_COUNT, scores ? count : 0);
    VQ_EventSetPointer(&event, VQ_LEADERBOARD_EVENT_SCORES, scores);
    VQ_PostEvent(&event);
}

void VQI_ClampLeaderboardRange(int start, int count, int length, int* first, int* copied) {
    // Positions below 1 are cut off, not shifted: start -2, count 5, length 10 gives from 1 and to
    // 2, so first 0 and copied 2. Start 9, count 5 gives to 10, so first 8 and copied 2. A start
    // past the end leaves to below from and copies 0.
    int64_t from = start < 1 ? 1 : (int64_t)start;
    int64_t to = (int64_t)start + (int64_t)count - 1;  // last position asked for
    if (to > length) to = length;
    *first = (int)(from - 1);
    *copied = to >= from ? (int)(to - from + 1) : 0;
}
