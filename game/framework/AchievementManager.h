// The game's side of achievements: known from "achievements/achievements.xml" (array
// "ACHIEVEMENTS", node id = achievement id; "name", "desc_pre", "desc_post", "icon", "id" the
// platform's id), unlocked by id for game code and scripts, recorded in the active profile
// (category "ACHIEVEMENTS": "tag", "game_center_ack", "time_unlocked"), reported through the
// achievements service, re-sent when the player signs in to the platform game service, and
// shown as a short notification over the UI. One instance for the run; main thread.
#pragma once

#include "framework/AchievementNotification.h"

struct vq_event_t;

class AchievementManager {
public:
    // True when the data file and its array exist; registers AM_UnlockAchievement,
    // AM_IsAchievementUnlocked and AM_ShowAchievements.
    static bool Initialize();
    static bool IsInitialized();
    static void UnlockAchievement(const char* id);
    static bool IsAchievementUnlocked(const char* id);
    // The platform's view when the game service is available, else the "Achievements" screen.
    static void ShowAchievements();
    static const char* GetAchievementIdByIndex(int index);
    static const char* GetAchievementValue(const char* id, const char* key);
    // The notification queue's step (only the first one ages) and its drawing.
    static void Update(float seconds);
    static void Draw();
    // Events 17 (sign-in) and 18 (confirmed): true for these while initialised.
    static bool OnEvent(const vq_event_t* event);
    static bool FillNotification(AchievementNotification* notification, const char* id);
    static void DrawNotification(const AchievementNotification* notification);

    static int GetNotificationCount();
    static const AchievementNotification* GetNotification(int index);
    // Frees the queue and the sound reference (the program's end and tests).
    static void Shutdown();
    static void ResetForTests();
};
