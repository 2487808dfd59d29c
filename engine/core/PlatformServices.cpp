#include "core/PlatformServices.h"

#include <atomic>
#include <cstring>

#include "core/EngineFlags.h"
#include "core/Log.h"

namespace {
std::atomic<BaseImplementation*> s_implementations[VQ_SERVICE_KIND_COUNT];
std::atomic<const vq_leaderboard_categories_t*> s_categories{nullptr};

template <typename T>
T* Get(int kind) {
    return static_cast<T*>(s_implementations[kind].load());
}
AchievementImplementation* Achievements() { return Get<AchievementImplementation>(VQ_SERVICE_ACHIEVEMENTS); }
CloudImplementation* Cloud() { return Get<CloudImplementation>(VQ_SERVICE_CLOUD); }
LeaderboardsImplementation* Leaderboards() { return Get<LeaderboardsImplementation>(VQ_SERVICE_LEADERBOARDS); }
NotificationImplementation* Notification() { return Get<NotificationImplementation>(VQ_SERVICE_NOTIFICATION); }
SocialImplementation* Social() { return Get<SocialImplementation>(VQ_SERVICE_SOCIAL); }
StatisticImplementation* Statistic() { return Get<StatisticImplementation>(VQ_SERVICE_STATISTIC); }
UgcImplementation* Ugc() { return Get<UgcImplementation>(VQ_SERVICE_UGC); }

bool IsEnglishLetter(char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }

// Developer mode: every category id must be 1 to 31 English letters, digits and '_', starting
// with a letter (platform services refuse other names). Reports only; nothing changes.
void CheckCategoryIds() {
    const int count = VQ_Leaderboards_GetNumCategories();
    for (int index = 0; index < count; index++) {
        const char* id = VQ_Leaderboards_GetCategoryId(index);
        if (!id || !*id) {
            VQ_Popup(1, "Leaderboard category with index %d has no id. Id is required.", index);
            continue;
        }
        if (strlen(id) >= 32) VQ_Popup(1, "Leaderboard category id '%s' is too long (can be max 31 characters).", id);
        if (!IsEnglishLetter(id[0])) {
            VQ_Popup(1, "Leaderboard category id '%s' has to start with an English alphabet.", id);
            continue;
        }
        for (const char* c = id; *c; c++) {
            if (!IsEnglishLetter(*c) && !(*c >= '0' && *c <= '9') && *c != '_')
                VQ_Popup(1,
                         "Leaderboard category id '%s' can only contain English alphabets, digits, and '_' character.",
                         id);
        }
    }
}
}  // namespace

void VQI_SetServiceImplementation(int kind, BaseImplementation* implementation) {
    if (kind < 0 || kind >= VQ_SERVICE_KIND_COUNT) return;
    s_implementations[kind] = implementation;
}

BaseImplementation* VQI_GetServiceImplementation(int kind) {
    if (kind < 0 || kind >= VQ_SERVICE_KIND_COUNT) return nullptr;
    return s_implementations[kind];
}

void VQI_ClearServiceImplementations() {
    for (auto& p : s_implementations) p = nullptr;
}

const char* VQI_LeaderboardFilterName(int filter) {
    return filter == 0 ? "GLOBAL" : filter == 1 ? "FRIENDS" : "UNKNOWN";
}

void VQI_SetLeaderboardCategories(const vq_leaderboard_categories_t* categories) { s_categories = categories; }

int VQ_Achievements_UnlockAchievement(int player, const char* id) {
    auto* i = Achievements();
    return i ? i->UnlockAchievement(player, id) : 0;
}
int VQ_Achievements_SetAchievementProgress(int player, const char* id, float percent) {
    auto* i = Achievements();
    return i ? i->SetAchievementProgress(player, id, percent) : 0;
}
int VQ_Achievements_CanShowAchievements() {
    auto* i = Achievements();
    return i ? i->CanShowAchievements() : 0;
}
int VQ_Achievements_ShowAchievements(int player) {
    auto* i = Achievements();
    return i ? i->ShowAchievements(player) : 0;
}
void VQ_Achievements_Hook1(int a, int b) {
    if (auto* i = Achievements()) i->Hook1(a, b);
}
void VQ_Achievements_Hook2(int a) {
    if (auto* i = Achievements()) i->Hook2(a);
}

bool VQ_Cloud_IsAvailable() { return Cloud() != nullptr; }
int VQ_Cloud_SetData(const char* key, const void* data, int size) {
    auto* i = Cloud();
    return i ? i->SetData(key, data, size) : 0;
}
vq_buffer_t* VQ_Cloud_GetData(const char* key) {
    auto* i = Cloud();
    return i ? i->GetData(key) : nullptr;
}
int VQ_Cloud_RemoveData(const char* key) {
    auto* i = Cloud();
    return i ? i->RemoveData(key) : 0;
}

int VQ_Leaderboards_SubmitScore(int player, const LeaderboardScore* score, const char* category) {
    VQ_Print("Submitting score of %d points to category '%s'", score ? score->score : 0, category ? category : "");
    auto* i = Leaderboards();
    if (!i) return 0;
    LeaderboardScore copy;
    if (score)
        memcpy(&copy, score, sizeof copy);
    else
        memset(&copy, 0, sizeof copy);
    return i->SubmitScore(player, &copy, category);
}

bool VQ_Leaderboards_RequestScores(int first, int count, int filter, const char* category) {
    auto* i = Leaderboards();
    if (!i) return false;
    const char* filterName = VQI_LeaderboardFilterName(filter);
    // 64-bit: a start near INT_MAX must not wrap.
    VQ_Print("Requesting scores %d..%lld (%d scores) for category '%s' with filter '%s'", first,
             (long long)first + count - 1, count, category ? category : "", filterName);
    bool ok = i->RequestScores(first, count, filter, category);
    if (!ok) VQ_Print("RequestScores returned false. No return event will be sent.");
    return ok;
}

bool VQ_Leaderboards_RequestScoresAroundUserRank(int user, int count, const char* category) {
    auto* i = Leaderboards();
    if (!i) return false;
    VQ_Print("Requesting %d scores around user #%d for category '%s'", count, user, category ? category : "");
    bool ok = i->RequestScoresAroundUserRank(user, count, category);
    if (!ok) VQ_Print("RequestScoresAroundUserRank returned false. No return event will be sent.");
    return ok;
}

int VQ_Leaderboards_CanShowLeaderboards() {
    auto* i = Leaderboards();
    return i ? i->CanShowLeaderboards() : 0;
}
void VQ_Leaderboards_ShowLeaderboard(int player, const char* category) {
    if (auto* i = Leaderboards()) i->ShowLeaderboard(player, category);
}
void* VQ_Leaderboards_GetPlayerData(int player) {
    if (player < 0 || player > 3) return nullptr;
    auto* i = Leaderboards();
    return i ? i->GetPlayerData(player) : nullptr;
}
int VQ_Leaderboards_GetLoginState(int player) {
    auto* i = Leaderboards();
    return i ? i->GetLoginState(player) : 0;
}
int VQ_Leaderboards_Login(int player) {
    auto* i = Leaderboards();
    if (!i) {
        VQ_Popup(1,
                 "No leaderboard implementation defined while calling vq->leaderboards->Login. Requires feature "
                 "LEADERBOARDS and a leaderboards implementation. Use fallback feature LOCAL_LEADERBOARDS for local "
                 "score lists.");
        return 0;
    }
    int state = i->GetLoginState(player);
    if (state != 0) return state;
    VQ_Print("Login for player %d", player);
    int result = i->Login(player);
    if (VQ_IsDeveloperModeEnabled()) CheckCategoryIds();
    return result;
}
void VQ_Leaderboards_Hook1() {
    if (auto* i = Leaderboards()) i->Hook1();
}
void VQ_Leaderboards_Hook2(const char* category) {
    if (!category || !*category) return;
    if (auto* i = Leaderboards()) i->Hook2(category);
}
int VQ_Leaderboards_GetNumCategories() {
    const vq_leaderboard_categories_t* c = s_categories;
    return c && c->GetNumCategories ? c->GetNumCategories() : 0;
}
const char* VQ_Leaderboards_GetCategoryId(int index) {
    const vq_leaderboard_categories_t* c = s_categories;
    return c && c->GetCategoryId ? c->GetCategoryId(index) : nullptr;
}
int VQ_Leaderboards_GetCategoryIndex(const char* id) {
    const vq_leaderboard_categories_t* c = s_categories;
    return c && c->GetCategoryIndex ? c->GetCategoryIndex(id) : -1;
}
bool VQ_Leaderboards_IsCategoryAscending(const char* id) {
    const vq_leaderboard_categories_t* c = s_categories;
    return c && c->IsCategoryAscending ? c->IsCategoryAscending(id) : false;
}
int VQ_Leaderboards_GetLimit() {
    auto* i = Leaderboards();
    return i ? i->GetLimit() : 30;
}
const char* VQ_Leaderboards_GetCategoryParameter(const char* id, const char* name) {
    const vq_leaderboard_categories_t* c = s_categories;
    return c && c->GetCategoryParameter ? c->GetCategoryParameter(id, name) : nullptr;
}

bool VQ_Notification_IsAvailable() { return Notification() != nullptr; }
int VQ_Notification_RegisterForNotifications() {
    auto* i = Notification();
    return i ? i->RegisterForNotifications() : 0;
}
int VQ_Notification_CancelAllNotifications() {
    auto* i = Notification();
    return i ? i->CancelAllNotifications() : 0;
}
int VQ_Notification_ScheduleNotification(const char* id, const char* text, const char* action, int delaySeconds) {
    auto* i = Notification();
    return i ? i->ScheduleNotification(id, text, action, delaySeconds) : 0;
}

bool VQ_Social_IsAvailable() { return Social() != nullptr; }
int VQ_Social_Login() {
    auto* i = Social();
    return i ? i->Login() : 0;
}
int VQ_Social_Logout() {
    auto* i = Social();
    return i ? i->Logout() : 0;
}
void VQ_Social_RequestFriends() {
    if (auto* i = Social()) i->RequestFriends();
}
int VQ_Social_SetLocalUserValue(int value) {
    auto* i = Social();
    return i ? i->SetLocalUserValue(value) : 0;
}
const char* VQ_Social_GetProfilePictureUrl(const char* user, int size) {
    if (!user || size <= 3) return nullptr;
    auto* i = Social();
    return i ? i->GetProfilePictureUrl(user, size) : nullptr;
}

int VQ_Statistic_SendEvent(const char* name, const char* values) {
    auto* i = Statistic();
    return i ? i->SendEvent(name, values) : 0;
}

int VQ_Ugc_IsAvailable() {
    auto* i = Ugc();
    return i ? (i->IsAvailable() ? 1 : 0) : 0;
}
int VQ_Ugc_RequestItems() {
    auto* i = Ugc();
    return i ? i->RequestItems() : 0;
}
int VQ_Ugc_IsRequestComplete() {
    auto* i = Ugc();
    return i ? i->IsRequestComplete() : 1;
}
int VQ_Ugc_GetItemCount() {
    auto* i = Ugc();
    return i ? i->GetItemCount() : 0;
}
UgcItem* VQ_Ugc_GetItem(int index) {
    auto* i = Ugc();
    return i ? i->GetItem(index) : nullptr;
}
void VQ_Ugc_Hook1(int value) {
    if (auto* i = Ugc()) i->Hook1(value);
}
void VQ_Ugc_UnsubscribeItem(const char* name) {
    if (auto* i = Ugc()) i->UnsubscribeItem(name);
}
int VQ_Ugc_PublishItem(UgcItem* item) {
    auto* i = Ugc();
    return i ? i->PublishItem(item) : 0;
}
int VQ_Ugc_ShowBrowser() {
    auto* i = Ugc();
    return i ? i->ShowBrowser() : 0;
}

void VQI_FillPlatformServiceTables(vq_achievements_api_t* a, vq_cloud_api_t* c, vq_leaderboards_api_t* l,
                                   vq_notification_api_t* n, vq_social_api_t* s, vq_statistic_api_t* st,
                                   vq_ugc_api_t* u) {
    *a = vq_achievements_api_t{VQ_Achievements_UnlockAchievement,
                               VQ_Achievements_SetAchievementProgress,
                               VQ_Achievements_CanShowAchievements,
                               VQ_Achievements_ShowAchievements,
                               VQ_Achievements_Hook1,
                               VQ_Achievements_Hook2};
    *c = vq_cloud_api_t{VQ_Cloud_IsAvailable, VQ_Cloud_SetData, VQ_Cloud_GetData, VQ_Cloud_RemoveData};
    *l = vq_leaderboards_api_t{VQ_Leaderboards_SubmitScore,
                               VQ_Leaderboards_RequestScores,
                               VQ_Leaderboards_RequestScoresAroundUserRank,
                               VQ_Leaderboards_CanShowLeaderboards,
                               VQ_Leaderboards_ShowLeaderboard,
                               VQ_Leaderboards_GetPlayerData,
                               VQ_Leaderboards_GetLoginState,
                               VQ_Leaderboards_Login,
                               VQ_Leaderboards_Hook1,
                               VQ_Leaderboards_Hook2,
                               VQ_Leaderboards_GetNumCategories,
                               VQ_Leaderboards_GetCategoryId,
                               VQ_Leaderboards_GetCategoryIndex,
                               VQ_Leaderboards_IsCategoryAscending,
                               VQ_Leaderboards_GetLimit,
                               VQ_Leaderboards_GetCategoryParameter};
    *n = vq_notification_api_t{VQ_Notification_IsAvailable, VQ_Notification_RegisterForNotifications,
                               VQ_Notification_CancelAllNotifications, VQ_Notification_ScheduleNotification};
    *s = vq_social_api_t{VQ_Social_IsAvailable,
                         VQ_Social_Login,
                         VQ_Social_Logout,
                         VQ_Social_RequestFriends,
                         VQ_Social_SetLocalUserValue,
                         VQ_Social_GetProfilePictureUrl};
    *st = vq_statistic_api_t{VQ_Statistic_SendEvent};
    *u = vq_ugc_api_t{VQ_Ugc_IsAvailable,     VQ_Ugc_RequestItems, VQ_Ugc_IsRequestComplete,
                      VQ_Ugc_GetItemCount,    VQ_Ugc_GetItem,      VQ_Ugc_Hook1,
                      VQ_Ugc_UnsubscribeItem, VQ_Ugc_PublishItem,  VQ_Ugc_ShowBrowser};
}
