#pragma once
// Platform service implementations (achievements, cloud, leaderboards, notification, social,
// statistic, user content) and the sub-table forwarders that reach them. One implementation
// pointer per kind: the extension-module registry sets them in pre-initialisation and clears
// them at shutdown; without one, each forwarder returns its default and does nothing else.
#include <cstddef>
#include <cstdint>

#include "core/vq_api.h"

// The numbers are what BaseImplementation::GetServiceType answers; 4 is unused.
enum vq_service_kind_t {
    VQ_SERVICE_CLOUD = 1,
    VQ_SERVICE_LEADERBOARDS = 2,
    VQ_SERVICE_ACHIEVEMENTS = 3,
    VQ_SERVICE_SOCIAL = 5,
    VQ_SERVICE_UGC = 6,
    VQ_SERVICE_NOTIFICATION = 7,
    VQ_SERVICE_STATISTIC = 8,
    VQ_SERVICE_KIND_COUNT = 9
};

class BaseImplementation {
public:
    virtual ~BaseImplementation() {}
    virtual int GetServiceType() = 0;
    virtual const char* GetName() = 0;
    virtual bool Initialize() { return true; }
    virtual bool IsAvailable() { return true; }
    virtual void PostStart() {}
    virtual void Shutdown() {}
    virtual void Update(float seconds) {}
};

class AchievementImplementation : public BaseImplementation {
public:
    int GetServiceType() override { return VQ_SERVICE_ACHIEVEMENTS; }
    virtual int UnlockAchievement(int player, const char* id) = 0;
    virtual int SetAchievementProgress(int player, const char* id, float percent) = 0;
    virtual int CanShowAchievements() = 0;
    virtual int ShowAchievements(int player) = 0;
    virtual void Hook1(int a, int b) {}
    virtual void Hook2(int a) {}
};

class CloudImplementation : public BaseImplementation {
public:
    int GetServiceType() override { return VQ_SERVICE_CLOUD; }
    virtual int SetData(const char* key, const void* data, int size) = 0;
    virtual vq_buffer_t* GetData(const char* key) = 0;
    virtual int RemoveData(const char* key) = 0;
};

// One score entry: a fixed record of 332 bytes, copied by value between the caller, the service
// and the implementations, and carried in arrays by the leaderboards event (type 19).
struct LeaderboardScore {
    char id[64];        // whose entry: a player's id, or a stored score's id (zero-terminated)
    char player[64];    // the text shown: a player name, or the date of a local score
    int32_t score;      // the points, at byte 128
    int32_t rank;       // 1-based position in the list that was answered
    uint8_t data[188];  // bytes attached to the score
    int32_t data_size;  // valid bytes in data, 0 to 188
    int32_t timestamp;  // seconds since the epoch (simulated scores only)
};
static_assert(sizeof(LeaderboardScore) == 332, "LeaderboardScore is 332 bytes");
static_assert(offsetof(LeaderboardScore, score) == 128, "the points sit at byte 128");

// The leaderboards event (type 19): byte 4 status (1 answer, 0 error), 8 owned error text, 16
// owned category, 24 total, 28 filter, 32 start, 36 count, 40 owned score array (count records).
enum {
    VQ_LEADERBOARD_EVENT_STATUS = 4,
    VQ_LEADERBOARD_EVENT_ERROR = 8,
    VQ_LEADERBOARD_EVENT_CATEGORY = 16,
    VQ_LEADERBOARD_EVENT_TOTAL = 24,
    VQ_LEADERBOARD_EVENT_FILTER = 28,
    VQ_LEADERBOARD_EVENT_START = 32,
    VQ_LEADERBOARD_EVENT_COUNT = 36,
    VQ_LEADERBOARD_EVENT_SCORES = 40
};
// "GLOBAL" for 0, "FRIENDS" for 1, "UNKNOWN" otherwise.
const char* VQI_LeaderboardFilterName(int filter);

class LeaderboardsImplementation : public BaseImplementation {
public:
    int GetServiceType() override { return VQ_SERVICE_LEADERBOARDS; }
    virtual int SubmitScore(int player, const LeaderboardScore* score, const char* category) = 0;
    virtual bool RequestScores(int first, int count, int filter, const char* category) = 0;
    virtual bool RequestScoresAroundUserRank(int user, int count, const char* category) = 0;
    virtual int CanShowLeaderboards() = 0;
    virtual void ShowLeaderboard(int player, const char* category) = 0;
    virtual void* GetPlayerData(int player) = 0;
    virtual int GetLoginState(int player) = 0;
    virtual int Login(int player) = 0;
    virtual void Hook1() {}
    virtual void Hook2(const char* category) {}
    virtual int GetLimit() { return 30; }
};

class NotificationImplementation : public BaseImplementation {
public:
    int GetServiceType() override { return VQ_SERVICE_NOTIFICATION; }
    virtual int RegisterForNotifications() = 0;
    virtual int CancelAllNotifications() = 0;
    virtual int ScheduleNotification(const char* id, const char* text, const char* action, int delaySeconds) = 0;
};

class SocialImplementation : public BaseImplementation {
public:
    int GetServiceType() override { return VQ_SERVICE_SOCIAL; }
    virtual int Login() = 0;
    virtual int Logout() = 0;
    virtual void RequestFriends() = 0;
    virtual int SetLocalUserValue(int value) = 0;
    virtual const char* GetProfilePictureUrl(const char* user, int size) = 0;
};

class StatisticImplementation : public BaseImplementation {
public:
    int GetServiceType() override { return VQ_SERVICE_STATISTIC; }
    virtual int SendEvent(const char* name, const char* values) = 0;
};

class UgcImplementation : public BaseImplementation {
public:
    int GetServiceType() override { return VQ_SERVICE_UGC; }
    virtual int RequestItems() = 0;
    virtual int IsRequestComplete() = 0;
    virtual int GetItemCount() = 0;
    virtual UgcItem* GetItem(int index) = 0;
    virtual void Hook1(int value) {}
    virtual void UnsubscribeItem(const char* name) {}
    virtual int PublishItem(UgcItem* item) = 0;
    virtual int ShowBrowser() = 0;
};

// The implementation pointer per kind (null clears). The object must be of the kind's class.
void VQI_SetServiceImplementation(int kind, BaseImplementation* implementation);
BaseImplementation* VQI_GetServiceImplementation(int kind);
void VQI_ClearServiceImplementations();

// Leaderboard categories come from "leaderboards/leaderboards.xml"; whoever reads that file
// installs these (without them: 0 categories, null ids, -1, false, null).
struct vq_leaderboard_categories_t {
    int (*GetNumCategories)();
    const char* (*GetCategoryId)(int index);
    int (*GetCategoryIndex)(const char* id);
    bool (*IsCategoryAscending)(const char* id);
    const char* (*GetCategoryParameter)(const char* id, const char* name);
};
void VQI_SetLeaderboardCategories(const vq_leaderboard_categories_t* categories);

// The forwarders, in sub-table order.
int VQ_Achievements_UnlockAchievement(int player, const char* id);
int VQ_Achievements_SetAchievementProgress(int player, const char* id, float percent);
int VQ_Achievements_CanShowAchievements();
int VQ_Achievements_ShowAchievements(int player);
void VQ_Achievements_Hook1(int a, int b);
void VQ_Achievements_Hook2(int a);

bool VQ_Cloud_IsAvailable();
int VQ_Cloud_SetData(const char* key, const void* data, int size);
vq_buffer_t* VQ_Cloud_GetData(const char* key);
int VQ_Cloud_RemoveData(const char* key);

int VQ_Leaderboards_SubmitScore(int player, const LeaderboardScore* score, const char* category);
bool VQ_Leaderboards_RequestScores(int first, int count, int filter, const char* category);
bool VQ_Leaderboards_RequestScoresAroundUserRank(int user, int count, const char* category);
int VQ_Leaderboards_CanShowLeaderboards();
void VQ_Leaderboards_ShowLeaderboard(int player, const char* category);
void* VQ_Leaderboards_GetPlayerData(int player);
int VQ_Leaderboards_GetLoginState(int player);
int VQ_Leaderboards_Login(int player);
void VQ_Leaderboards_Hook1();
void VQ_Leaderboards_Hook2(const char* category);
int VQ_Leaderboards_GetNumCategories();
const char* VQ_Leaderboards_GetCategoryId(int index);
int VQ_Leaderboards_GetCategoryIndex(const char* id);
bool VQ_Leaderboards_IsCategoryAscending(const char* id);
int VQ_Leaderboards_GetLimit();
const char* VQ_Leaderboards_GetCategoryParameter(const char* id, const char* name);

bool VQ_Notification_IsAvailable();
int VQ_Notification_RegisterForNotifications();
int VQ_Notification_CancelAllNotifications();
int VQ_Notification_ScheduleNotification(const char* id, const char* text, const char* action, int delaySeconds);

bool VQ_Social_IsAvailable();
int VQ_Social_Login();
int VQ_Social_Logout();
void VQ_Social_RequestFriends();
int VQ_Social_SetLocalUserValue(int value);
const char* VQ_Social_GetProfilePictureUrl(const char* user, int size);

int VQ_Statistic_SendEvent(const char* name, const char* values);

int VQ_Ugc_IsAvailable();
int VQ_Ugc_RequestItems();
int VQ_Ugc_IsRequestComplete();
int VQ_Ugc_GetItemCount();
UgcItem* VQ_Ugc_GetItem(int index);
void VQ_Ugc_Hook1(int value);
void VQ_Ugc_UnsubscribeItem(const char* name);
int VQ_Ugc_PublishItem(UgcItem* item);
int VQ_Ugc_ShowBrowser();

// Sub-table records filled with the forwarders above.
void VQI_FillPlatformServiceTables(vq_achievements_api_t* achievements, vq_cloud_api_t* cloud,
                                   vq_leaderboards_api_t* leaderboards, vq_notification_api_t* notification,
                                   vq_social_api_t* social, vq_statistic_api_t* statistic, vq_ugc_api_t* ugc);
