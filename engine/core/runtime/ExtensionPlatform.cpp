// The platform-service handlers of the extension calls: Game Center over the chosen achievements
// and leaderboards implementations, local notifications, then the extension modules.
#include "core/runtime/ExtensionCalls.h"

#include "core/EngineFlags.h"
#include "core/PlatformServices.h"
#include "core/StringUtil.h"
#include "core/runtime/ExtensionModule.h"

#include <stdlib.h>
#include <string.h>

namespace {

const int kGameCenterField = 2048;    // fields up to 2047 characters
const int kNotificationField = 1024;  // fields up to 1023 characters

// The cast is unchecked: whatever is set for this service kind must really be of this class. The
// pointer is fetched anew for each call, so no copy of it outlives a change of implementation.
AchievementImplementation* Achievements() {
    return static_cast<AchievementImplementation*>(VQI_GetServiceImplementation(VQ_SERVICE_ACHIEVEMENTS));
}

LeaderboardsImplementation* Leaderboards() {
    return static_cast<LeaderboardsImplementation*>(VQI_GetServiceImplementation(VQ_SERVICE_LEADERBOARDS));
}

// A registered implementation may still be unusable, so both are tested, the null test first.
bool Available(BaseImplementation* implementation) { return implementation && implementation->IsAvailable(); }

// Field n into buffer; an empty text when it is missing or too long. Returns whether it exists.
bool Field(const char* text, const char* separator, int n, char* buffer, int size) {
    // A copy that fails still leaves a terminated buffer. A field that exists but is too long
    // therefore gives true together with an empty text, and a caller that cares must test the
    // length itself.
    if (!CopyStringToken(buffer, size, text, separator, n)) buffer[0] = 0;
    return VQI_HasParameterField(text, separator, n);
}

// Keeps the value inside 32 bits, so the casts to int32_t and int in the callers can't wrap where
// long has 64 bits: "5000000000" gives 2147483647. A text without leading digits gives 0.
long ClampedNumber(const char* text) {
    long value = strtol(text, nullptr, 10);
    if (value > 0x7FFFFFFFL) return 0x7FFFFFFFL;
    if (value < -0x7FFFFFFFL - 1) return -0x7FFFFFFFL - 1;
    return value;
}

// The parameter is the whole call text: field 0 is the command, so arguments start at field 1.
// "SubmitScore,board,250" submits 250 to "board". Null means an unknown command or a service that
// is absent or not available.
const char* GameCenterCommand(const char* command, const char* parameter) {
    char id[kGameCenterField];
    char number[kGameCenterField];
    if (strcmp(command, "IsAvailable") == 0) return "YES";
    if (strcmp(command, "UnlockAchievement") == 0) {
        if (!Available(Achievements())) return nullptr;
        Field(parameter, ",", 1, id, sizeof id);
        Achievements()->UnlockAchievement(0, id);
        return "OK";
    }
    if (strcmp(command, "SetAchievementProgress") == 0) {
        if (!Available(Achievements())) return nullptr;
        Field(parameter, ",", 1, id, sizeof id);
        float percent = Field(parameter, ",", 2, number, sizeof number) ? (float)atof(number) : -1.0f;
        // Written as a negated test so that a NaN from atof is turned away as well; percent < 0
        // would let it through.
        if (!(percent >= 0.0f)) return nullptr;  // no percent (or a negative one): nothing to report
        Achievements()->SetAchievementProgress(0, id, percent);
        return "OK";
    }
    if (strcmp(command, "ShowAchievements") == 0) {
        if (!Available(Achievements())) return nullptr;
        // The answer is OK even when the implementation has no achievements screen to show; null
        // is kept for an unavailable service.
        if (Achievements()->CanShowAchievements()) Achievements()->ShowAchievements(0);
        return "OK";
    }
    if (strcmp(command, "SubmitScore") == 0) {
        if (!Available(Leaderboards())) return nullptr;
        Field(parameter, ",", 1, id, sizeof id);
        LeaderboardScore score;
        // Only the score member is filled in below, so the rest must be zero rather than stack
        // garbage.
        memset(&score, 0, sizeof score);
        score.score = Field(parameter, ",", 2, number, sizeof number) ? (int32_t)ClampedNumber(number) : 0;
        VQ_Leaderboards_SubmitScore(0, &score, id);
        return "OK";
    }
    if (strcmp(command, "ShowLeaderboards") == 0) {
        if (!Available(Leaderboards())) return nullptr;
        Field(parameter, ",", 1, id, sizeof id);
        Leaderboards()->ShowLeaderboard(0, id);
        return "OK";
    }
    return nullptr;
}

}  // namespace

const char* VQI_ExtensionGameCenter(const char* name, const char* parameter) {
    if (!name || strcmp(name, "GameCenter") != 0 || !parameter) return nullptr;
    // One of the two services is enough to get past this point. Each command then checks the one
    // it needs, which is why "IsAvailable" can answer YES while, say, SubmitScore still returns
    // null.
    if (!VQ_HasFeature("GAME_CENTER") || (!Achievements() && !Leaderboards())) return nullptr;
    char command[kGameCenterField];
    Field(parameter, ",", 0, command, sizeof command);
    return GameCenterCommand(command, parameter);
}

// Handling a notification here doesn't end the call: every named call goes on to the modules, and
// the result is theirs, so null may come back although a notification was scheduled.
const char* VQI_ExtensionLocalNotifications(const char* name, const char* parameter) {
    if (!name) return nullptr;
    NotificationImplementation* notifications =
        static_cast<NotificationImplementation*>(VQI_GetServiceImplementation(VQ_SERVICE_NOTIFICATION));
    if (notifications && strcmp(name, "SetLocalNotification") == 0) {
        // Four fields of up to 1023 characters each; on the stack of a loader thread too.
        char* fields = (char*)malloc(4 * kNotificationField);
        // Without memory nothing is scheduled, but the modules are still asked.
        if (fields) {
            char* id = fields;
            char* text = id + kNotificationField;
            char* action = text + kNotificationField;
            char* delay = action + kNotificationField;
            Field(parameter, ";", 0, id, kNotificationField);
            Field(parameter, ";", 1, text, kNotificationField);
            Field(parameter, ";", 2, action, kNotificationField);
            // A missing delay, or one too long to read, is 5 seconds.
            bool hasDelay = Field(parameter, ";", 3, delay, kNotificationField) &&
                            VQI_GetParameterField(parameter, ";", 3).Length() < kNotificationField;
            // "1;Hello;Open;60" schedules after 60 seconds, "1;Hello;Open" after 5. The length
            // test above is needed because an overlong field counts as existing but arrives empty,
            // which would read as 0.
            int seconds = hasDelay ? (int)ClampedNumber(delay) : 5;
            notifications->ScheduleNotification(id, text, action, seconds);
            // The four texts end here, so an implementation that needs them later has to hold its
            // own copies.
            free(fields);
        }
    } else if (notifications && strcmp(name, "RemoveAllLocalNotifications") == 0) {
        notifications->CancelAllNotifications();
    }
    return VQI_CallExtensionModules(name, parameter);
}
