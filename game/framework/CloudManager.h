#pragma once
// Cloud synchronisation of the active profile's cloud-marked arrays (array attribute cloud="1"):
// logs in with a user id, pushes changed arrays, pulls the remote copy when its state number is
// newer, and lets the player choose on "CloudRestore" when both sides changed. The remote side and
// the conflict policy come from outside (CloudBackend, CloudConflictResolver); every remote call
// runs on a short-lived thread "CloudManager". The manager starts disabled and nothing here enables
// it: on Linux there is no cloud account, so it stays disabled (tests drive it on fakes).
// What was last exchanged lives in "user://local-cloud-state.xml". At most kMaxArrays arrays of at
// most kMaxNodes nodes each are exchanged, never the profile's "!INFO" or "!TIMELINES".
#include <stdint.h>

#include <atomic>
#include <string>
#include <vector>

class DMArray;
class Profile;
class Screen;
struct vq_event_t;

struct CloudStateRecord {
    int32_t number = 0;
    std::vector<DMArray*> arrays;  // owned clones
};

enum class CloudSyncState : uint32_t {
    Idle = 0,
    NeedLogin = 1,
    LoggingIn = 2,
    LoginFailed = 3,
    Pushing = 4,
    PushFailed = 5,
    Pulling = 6,
    PullFailed = 7,
    Pulled = 8,
    Disabled = 9,
    UpdateRequired = 10
};

class CloudBackend {
public:
    virtual ~CloudBackend() {}
    virtual void Reserved() {}
    // 0 success, 5 a newer program is required, else failure.
    virtual int Login(const char* user_id) = 0;
    // 0 accepted (the number may be raised); 1 not logged in, dropped; 2 later; 3 rejected, dropped;
    // 4 not logged in, kept.
    virtual int Push(CloudStateRecord* record) = 0;
    // 0 filled; 1 or 4 not logged in; 2 later.
    virtual int Pull(CloudStateRecord* record) = 0;
    virtual int GetStateNumber() = 0;
};

class CloudConflictResolver {
public:
    virtual ~CloudConflictResolver() {}
    virtual bool ShouldApplyAutomatically(const CloudStateRecord* received) = 0;
    virtual void PrepareRestoreScreen(Screen* screen, const CloudStateRecord* received) = 0;
    virtual void ApplyCloudState(const CloudStateRecord* received) = 0;
    virtual void OnUseLocal() = 0;
};

// The game's policy: the cloud's arrays replace the active profile's arrays of the same ids (only
// cloud-marked ones, never "!INFO" or "!TIMELINES"); taken without asking only while the profile
// holds none of them yet.
class CindervaleCloudResolver : public CloudConflictResolver {
public:
    bool ShouldApplyAutomatically(const CloudStateRecord* received) override;
    void PrepareRestoreScreen(Screen* screen, const CloudStateRecord* received) override;
    void ApplyCloudState(const CloudStateRecord* received) override;
    void OnUseLocal() override {}
};

// What the manager asks of the program around it (tests install fakes).
struct CloudHooks {
    int64_t (*Now)(void);  // seconds since the epoch
    bool (*IsScreenInStack)(const char* name);
    void (*PushScreen)(const char* name);
    Screen* (*FindScreen)(const char* name);
    bool (*TopScreenSettled)(void);  // the topmost screen's transition has ended
    void (*RestartLoading)(void);    // the game switches to "Loading"
    void (*SetScreenLeaving)(const char* name);
    bool (*IsDeveloperMode)(void);
    // Starts the thread body with the command ("LOGIN", "PUSH", "PULL").
    void (*StartThread)(const char* command);
};

class CloudManager {
public:
    static constexpr int kMaxArrays = 64;
    static constexpr int kMaxNodes = 4096;
    static constexpr const char* kLocalFile = "user://local-cloud-state.xml";

    // Turns the manager on with its remote side, policy and user id (not owned).
    static void Enable(CloudBackend* backend, CloudConflictResolver* resolver, const char* user_id,
                       const char* update_address);
    static bool IsEnabled();
    static CloudSyncState GetState();
    static bool IsBusy();

    static void QueueProfileArrays(Profile* profile);
    static void Update(float dt);
    static void DrawBusyIcon();
    static int OnEvent(const vq_event_t* event);
    static void UseCloud();
    static void UseLocal();
    static void DumpState(const CloudStateRecord* record);
    static void RunThread(const char* command);  // the thread body

    // The screens' click handlers.
    static const char* GetUpdateAddress();

    // Tests: the ids of the pending arrays, the local number, the countdown, the retry counts.
    static std::vector<std::string> GetPendingIds();
    static int32_t GetLocalNumber();
    static float GetCountdown();
    static int GetPushRetries();
    static int64_t GetLastCheck();
    static void SetHooks(const CloudHooks* hooks);  // null: the program's own
    static void ResetForTests();
};

// The two screens, "CloudRestore" and "CloudUpdateRequired" (made once by the program).
void RegisterCloudScreens();
