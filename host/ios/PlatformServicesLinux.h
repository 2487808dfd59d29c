// The host's own service implementations, made by the module "Linux" per feature.
#pragma once

#include <stdint.h>

#include <mutex>
#include <string>

#include "core/PlatformServices.h"

class EngineDMDatabase;

// The platform game service's achievements: unlocks are reported at 100 percent on a thread of
// their own; progress is not reported; the view is an alert of what was reported.
class AchievementImplementationLinux : public AchievementImplementation {
public:
    const char* GetName() override { return "GameService"; }
    bool Initialize() override { return true; }
    // The report thread's engine id (0 when the report ran at once without a thread).
    int UnlockAchievement(int player, const char* id) override;
    int SetAchievementProgress(int player, const char* id, float percent) override { return 0; }
    int CanShowAchievements() override { return 1; }
    int ShowAchievements(int player) override;
};

class LocalLeaderboardsImplementation;

// The platform game service's leaderboards: every score is reported from a thread of its own
// under the category's platform name ("ios_gamecenter_id", else the id). The service gives no
// score lists back: requests, the player's id and login go to the optional local copy (feature
// LOCAL_IOS_LEADERBOARDS), which also stores every submitted score. Its view is an alert.
class LeaderboardsImplementationLinux : public LeaderboardsImplementation {
public:
    ~LeaderboardsImplementationLinux() override;
    const char* GetName() override { return "GameCenter"; }
    bool Initialize() override;
    void Shutdown() override;
    // The report thread's engine id (0 when the report ran at once without a thread).
    int SubmitScore(int player, const LeaderboardScore* score, const char* category) override;
    bool RequestScores(int start, int count, int filter, const char* category) override;
    bool RequestScoresAroundUserRank(int player, int count, const char* category) override;
    void* GetPlayerData(int player) override;
    int Login(int player) override;
    int GetLoginState(int player) override;
    int CanShowLeaderboards() override { return 1; }
    void ShowLeaderboard(int player, const char* category) override;
    int GetLimit() override { return 30; }
    LocalLeaderboardsImplementation* GetLocalCopy() const { return local_; }

private:
    LocalLeaderboardsImplementation* local_ = nullptr;
};

// No cloud account exists on this platform: Initialize answers false and the registry reports it.
class CloudImplementationLinux : public CloudImplementation {
public:
    const char* GetName() override { return "Cloud"; }
    bool Initialize() override { return false; }
    int SetData(const char* key, const void* data, int size) override { return 0; }
    vq_buffer_t* GetData(const char* key) override { return nullptr; }
    int RemoveData(const char* key) override { return 0; }
};

// Local notifications kept in "user://notifications.xml": array "NOTIFICATIONS" (node id = the
// notification's id; "fire_time" epoch seconds, "text", "action") and array "STATE" ("badge",
// "registered"). A due one is delivered by the host's frame: logged and removed.
class NotificationImplementationLinux : public NotificationImplementation {
public:
    explicit NotificationImplementationLinux(const char* path = "user://notifications.xml");
    ~NotificationImplementationLinux() override;
    const char* GetName() override { return "Linux"; }
    // Loads the file (a damaged one is reported once and the queue starts empty); true.
    bool Initialize() override;
    int RegisterForNotifications() override;
    int CancelAllNotifications() override;
    // A negative delay means now.
    int ScheduleNotification(const char* id, const char* text, const char* action, int delaySeconds) override;
    // Fires every notification that is due; the number fired.
    int DeliverDue();

    // The clock in epoch seconds (tests give their own; null: the system's).
    void SetClock(int64_t (*now)(void));
    int GetCount();
    int GetBadge();
    // Fire time of a notification, or -1.
    int64_t GetFireTime(const char* id);
    std::string GetText(const char* id);
    std::string GetAction(const char* id);

private:
    int64_t Now();
    double NowPrecise();
    void Save();

    std::string path_;
    std::mutex mutex_;
    EngineDMDatabase* database_;
    int64_t (*now_)(void) = nullptr;
    bool saveFailureReported_ = false;
};
