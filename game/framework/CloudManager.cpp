/*
 * Keeps the cloud-marked arrays of the player's profile in step with a back end that gives its
 * state a number. Update drives a state machine on the main thread: it logs in, pushes queued
 * arrays, retries failures and offers a pulled state to the resolver or the player. The exchanges
 * run on a thread, and the busy flag keeps Update from starting anything until that thread is
 * done. Arrays move from pending to push to local, while a pull fills received, which replaces
 * local once accepted. Nothing happens until Enable supplies a back end, and RegisterCloudScreens
 * must create the two screens.
 */
#include "framework/CloudManager.h"

#include <errno.h>
#include <math.h>
#include <stdlib.h>
#include <string.h>
#include <time.h>

#include <mutex>

#include "core/CoreServices.h"
#include "core/EngineFlags.h"
#include "core/Events.h"
#include "core/Log.h"
#include "core/Threading.h"
#include "data/DataManager.h"
#include "filesystem/FileSystemService.h"
#include "framework/Profile.h"
#include "framework/ProfileManager.h"
#include "graphics/Bitmaps.h"
#include "graphics/GraphicsService.h"
#include "ui/Screen.h"
#include "ui/ScreenManager.h"
#include "ui/components/UIComp.h"
#include "core/vq_api.h"

namespace {

// An array belongs to one list at a time: moving it hands over the pointer, and copying goes
// through Clone. The three records have no lock and rely on the busy flag to keep Update off them
// while a thread runs. pending has a mutex because a profile can be queued while the login thread
// empties the list. The counters and the state are atomic because both threads use them.
struct CloudData {
    std::mutex pending_mutex;  // guards pending
    CloudStateRecord local, push, received;
    std::vector<DMArray*> pending;
    CloudBackend* backend = nullptr;
    CloudConflictResolver* resolver = nullptr;
    std::string user_id, update_address;
    std::atomic<int> login_retries{0}, push_retries{0}, pull_retries{0};
    std::atomic<int64_t> last_check{0};
    bool enabled = false;
    std::atomic<float> countdown{0};
    float icon_alpha = 0;
    std::atomic<uint32_t> state{(uint32_t)CloudSyncState::Idle};
    std::atomic<bool> busy{false};
    vq_bitmap_t* icon = nullptr;
    bool icon_tried = false;
};

CloudData g_cloud;

CloudSyncState State() { return (CloudSyncState)g_cloud.state.load(); }
void SetState(CloudSyncState state) { g_cloud.state.store((uint32_t)state); }

// ---- The program's own hooks ----

int64_t RealNow() { return (int64_t)time(nullptr); }
bool RealInStack(const char* name) { return ScreenManager::IsRunning() && ScreenManager::IsScreenInStack(name); }
void RealPush(const char* name) { ScreenManager::PushScreenByName(name, 0); }
Screen* RealFind(const char* name) { return Screen::FindScreen(name); }
// With no running screen manager or no top screen there is no transition to wait for, so the
// answer is true.
bool RealTopSettled() {
    Screen* top = ScreenManager::IsRunning() ? ScreenManager::PeekScreen(0) : nullptr;
    return !top || top->trans >= 1 || top->fully_entered;
}
void RealRestartLoading() { ScreenManager::SwitchScreen("Loading"); }
void RealSetLeaving(const char* name) { ScreenManager::SetScreenLeaving(name); }
bool RealDeveloper() { return VQ_IsDeveloperModeEnabled() != 0; }
// Owns the command copy made by RealStartThread and releases it with free, the partner of strdup.
void ThreadBody(void* argument) {
    char* command = (char*)argument;
    CloudManager::RunThread(command);
    free(command);
}
void RealStartThread(const char* command) {
    char* copy = strdup(command);
    if (!copy || !VQ_Threading_CreateThread("CloudManager", ThreadBody, copy, 0)) {
        // Reached when either the copy or the thread could not be made; free accepts null, so one
        // call covers both.
        free(copy);
        VQ_Log(2, "CloudManager: no thread for %s.", command);
        // StartThread raised the flag before calling this hook. With no thread to lower it, Update
        // would return early from then on.
        g_cloud.busy = false;
    }
}

const CloudHooks kRealHooks = {RealNow,        RealInStack,    RealPush,
                               RealFind,       RealTopSettled, RealRestartLoading,
                               RealSetLeaving, RealDeveloper,  RealStartThread};
const CloudHooks* g_hooks = &kRealHooks;

// ---- Arrays ----

// Only the profile's cloud-marked arrays travel, and never its identity or its timelines; an array
// too large for the exchange is left at home with a report.
bool IsCloudArray(const DMArray* array) {
    if (!array || !array->id) return false;
    if (strcmp(array->id, "!INFO") == 0 || strcmp(array->id, "!TIMELINES") == 0) return false;
    // The mark must be exactly "1"; a missing value or another text keeps the array at home.
    const char* cloud = array->GetArrayValue("cloud");
    if (!cloud || strcmp(cloud, "1") != 0) return false;
    // An array with exactly kMaxNodes nodes still passes.
    if (array->GetNumberOfNodes() > CloudManager::kMaxNodes) {
        VQ_Log(1, "CloudManager: array '%s' has more than %d nodes; not exchanged.", array->id,
               CloudManager::kMaxNodes);
        return false;
    }
    return true;
}

void FreeArrays(std::vector<DMArray*>* arrays) {
    for (DMArray* array : *arrays) delete array;
    arrays->clear();
}

// Puts the clone in place of the entry with its id, or appends it (at most kMaxArrays).
void PutArray(std::vector<DMArray*>* arrays, DMArray* clone) {
    // The function takes over the clone on every path: it is stored or deleted, so callers must
    // not use it afterwards. A newer array with the same id takes the old one's position. Ids must
    // not be null here, which IsCloudArray has checked.
    for (DMArray*& entry : *arrays) {
        if (strcmp(entry->id, clone->id) == 0) {
            delete entry;
            entry = clone;
            return;
        }
    }
    // The limit concerns new ids only; a full list still accepts a replacement, because the loop
    // above has returned by then.
    if ((int)arrays->size() >= CloudManager::kMaxArrays) {
        VQ_Log(1, "CloudManager: more than %d cloud arrays; '%s' not exchanged.", CloudManager::kMaxArrays, clone->id);
        delete clone;
        return;
    }
    arrays->push_back(clone);
}

// What a back end hands over is checked as a file would be.
void KeepOnlyCloudArrays(std::vector<DMArray*>* arrays) {
    // Rejected arrays are deleted at once, since nothing else owns them. A null entry fails
    // IsCloudArray, and deleting null does nothing.
    std::vector<DMArray*> kept;
    for (DMArray* array : *arrays) {
        if (IsCloudArray(array) && (int)kept.size() < CloudManager::kMaxArrays)
            kept.push_back(array);
        else
            delete array;
    }
    *arrays = kept;
}

void ClearPending() {
    std::lock_guard<std::mutex> lock(g_cloud.pending_mutex);
    FreeArrays(&g_cloud.pending);
}

// Returns to the start of the login and drops what was queued, being sent or received. The local
// record stays until the next successful login reads it again from the file. Zeroing the retries
// also lifts the stop that Update applies after more than five failures. The countdown is left to
// the caller.
void ResetManager() {
    SetState(CloudSyncState::NeedLogin);
    ClearPending();
    FreeArrays(&g_cloud.push.arrays);
    FreeArrays(&g_cloud.received.arrays);
    g_cloud.login_retries = g_cloud.push_retries = g_cloud.pull_retries = 0;
}

// ---- The local file ----

void ReadLocalFile() {
    // Starts from number 0 and no arrays, which is also the result when the file is missing or
    // cannot be loaded.
    FreeArrays(&g_cloud.local.arrays);
    g_cloud.local.number = 0;
    if (!VQ_FileSystem_FileExists(CloudManager::kLocalFile)) return;
    DMDatabase file;
    if (!file.Load(CloudManager::kLocalFile)) return;
    const char* number = file.GetValue("!CLOUD_STATE", "cloud_state_number", "value");
    if (number) {
        char* end = nullptr;
        // strtol sets errno on overflow but does not clear it on success, so an older error would
        // otherwise spoil the test.
        errno = 0;
        long value = strtol(number, &end, 10);
        // Three faults are caught: no digits at all, text after the digits as in "12x", and a
        // value out of range. The 32-bit bounds matter where long is wider: 3000000000 parses
        // there but does not fit the number field.
        if (end == number || *end || errno || value < INT32_MIN || value > INT32_MAX)
            VQ_Log(1, "CloudManager: cloud state number '%.32s' is not a number; 0 is used.", number);
        else
            g_cloud.local.number = (int32_t)value;
    }
    for (int i = 0; i < file.GetNumberOfArrays(); ++i) {
        DMArray* array = file.GetArrayByIndex(i);
        // Cloned because the database is a local object and the kept arrays must outlast it.
        if (IsCloudArray(array)) PutArray(&g_cloud.local.arrays, array->Clone());
    }
}

void WriteLocalFile() {
    // With no arrays the file is not touched, so the number is not stored either and an existing
    // file stays as it was.
    if (g_cloud.local.arrays.empty()) return;
    DMDatabase file;
    file.SetPath(CloudManager::kLocalFile);
    // The longest value, -2147483648, takes 11 characters and a terminator, so 16 bytes are
    // enough.
    char number[16];
    snprintf(number, sizeof number, "%d", g_cloud.local.number);
    file.AddArray("!CLOUD_STATE");
    file.SetValue("!CLOUD_STATE", "cloud_state_number", "value", number);
    for (DMArray* array : g_cloud.local.arrays) file.InsertArray(array->Clone());
    if (!file.Save(CloudManager::kLocalFile, 0))
        VQ_Log(2, "CloudManager: '%s' could not be written; the old file stays.", CloudManager::kLocalFile);
}

// ---- Attempts (main thread) ----

bool InLoginStates() {
    // The state is read once, so the three comparisons judge the same value even if a thread
    // changes it meanwhile.
    CloudSyncState state = State();
    return state == CloudSyncState::NeedLogin || state == CloudSyncState::LoggingIn ||
           state == CloudSyncState::LoginFailed;
}

void StartThread(CloudSyncState state, const char* command) {
    // A login keeps NeedLogin here, because RunThread accepts the command in that state only and
    // moves to LoggingIn itself.
    if (state != CloudSyncState::NeedLogin) SetState(state);
    // Raised before the thread starts. Raised afterwards, it could overwrite the false of a thread
    // that had already finished, and the manager would stay busy.
    g_cloud.busy = true;
    g_hooks->StartThread(command);
}

void TryLogin() {
    if (State() == CloudSyncState::LoginFailed) {
        int retries = ++g_cloud.login_retries;
        // The wait grows with the square of the failures: 1, 4, 9, 16, 25. The sixth failure takes
        // the count past five and Update stops trying until the counters are reset. Here the wait
        // comes before the next login.
        g_cloud.countdown = (float)(retries * retries);
        SetState(CloudSyncState::NeedLogin);
        return;
    }
    // Without a user id the manager rests in NeedLogin and starts nothing.
    if (State() == CloudSyncState::NeedLogin && !g_cloud.busy && !g_cloud.user_id.empty())
        StartThread(CloudSyncState::NeedLogin, "LOGIN");
}

void TryPush() {
    if (State() == CloudSyncState::Idle) {
        {
            std::lock_guard<std::mutex> lock(g_cloud.pending_mutex);
            if (g_cloud.pending.empty()) return;
            // The pointers themselves move to the push list, so the clear below must not free
            // them. An array left in the push list is replaced by the newer one with its id.
            for (DMArray* array : g_cloud.pending) PutArray(&g_cloud.push.arrays, array);
            g_cloud.pending.clear();
        }
        if (State() == CloudSyncState::Idle && !g_cloud.busy) StartThread(CloudSyncState::Pushing, "PUSH");
    } else if (State() == CloudSyncState::PushFailed) {
        // Unlike a login, the retry starts at once, and the countdown set here delays the attempt
        // after it. Arrays queued meanwhile stay in pending until the state is Idle again.
        int retries = ++g_cloud.push_retries;
        g_cloud.countdown = (float)(retries * retries);
        if (!g_cloud.busy) StartThread(CloudSyncState::Pushing, "PUSH");
    }
}

void TryPull() {
    // The first pull runs inside the login thread; only a failed one comes back through here, with
    // the same growing wait as a push.
    if (State() != CloudSyncState::PullFailed) return;
    int retries = ++g_cloud.pull_retries;
    g_cloud.countdown = (float)(retries * retries);
    if (!g_cloud.busy) StartThread(CloudSyncState::Pulling, "PULL");
}

void PullCheck() {
    // Waits until the top screen has finished entering, so that no screen is pushed or switched in
    // mid-transition. The state stays Pulled and Update asks again on its next call.
    if (!g_hooks->TopScreenSettled()) return;
    // Only a higher number is worth offering: with local state 7, a received 7 or 5 is dropped and
    // an 8 goes on.
    if (g_cloud.received.number <= g_cloud.local.number) {
        FreeArrays(&g_cloud.received.arrays);
        SetState(CloudSyncState::Idle);
        return;
    }
    // Without a resolver the choice goes to the player. The state stays Pulled while the restore
    // screen is open, and the stack test keeps a second copy from being pushed.
    if (g_cloud.resolver && g_cloud.resolver->ShouldApplyAutomatically(&g_cloud.received)) {
        CloudManager::UseCloud();
    } else if (!g_hooks->IsScreenInStack("CloudRestore")) {
        if (g_cloud.resolver)
            g_cloud.resolver->PrepareRestoreScreen(g_hooks->FindScreen("CloudRestore"), &g_cloud.received);
        g_hooks->PushScreen("CloudRestore");
    }
}

// ---- The thread's pull (after a login or on its own) ----

void ReportOddAnswer(const char* what, int answer) {
    VQ_Log(1, "CloudManager: the back end answered %d to %s; tried again later.", answer, what);
}

void Pull() {
    // Answer 0 leads to Pulled, 1 and 4 to a new login, and the others to PullFailed, which
    // TryPull retries. Of those, 2 is the one failure that is not logged.
    int answer = g_cloud.backend->Pull(&g_cloud.received);
    if (answer == 0) {
        // Filtered before the state becomes Pulled, so the resolver and the player's choice deal
        // with checked arrays alone.
        KeepOnlyCloudArrays(&g_cloud.received.arrays);
        VQ_Log(0, "CloudManager Received %d arrays.", (int)g_cloud.received.arrays.size());
        g_cloud.pull_retries = 0;
        SetState(CloudSyncState::Pulled);
    } else if (answer == 1 || answer == 4) {
        FreeArrays(&g_cloud.received.arrays);
        SetState(CloudSyncState::NeedLogin);
    } else {
        if (answer != 2) ReportOddAnswer("a pull", answer);
        FreeArrays(&g_cloud.received.arrays);
        SetState(CloudSyncState::PullFailed);
    }
}

}  // namespace

// ---- The thread body ----

void CloudManager::RunThread(const char* command) {
    CloudBackend* backend = g_cloud.backend;
    if (!backend || !command) {
        // Each way out of this function lowers the flag; otherwise Update would wait for a thread
        // that has ended.
        g_cloud.busy = false;
        return;
    }
    if (strcmp(command, "LOGIN") == 0) {
        if (State() == CloudSyncState::NeedLogin) {
            SetState(CloudSyncState::LoggingIn);
            int answer = backend->Login(g_cloud.user_id.c_str());
            // This answer leads out of the login retries: Update then shows the update screen
            // instead of trying again.
            if (answer == 5) {
                SetState(CloudSyncState::UpdateRequired);
            } else if (answer != 0) {
                SetState(CloudSyncState::LoginFailed);
            } else {
                ReadLocalFile();
                g_cloud.login_retries = 0;
                g_cloud.countdown = 0;
                int remote = backend->GetStateNumber();
                // Equal numbers mean there is nothing to fetch. A difference in either direction
                // causes a pull, and PullCheck later decides whether the result is newer.
                if (g_cloud.local.number == remote) {
                    g_cloud.last_check = g_hooks->Now();
                    SetState(CloudSyncState::Idle);
                } else {
                    SetState(CloudSyncState::Pulling);
                    g_cloud.received.number = remote;
                    Pull();
                }
                // Done after both outcomes: arrays queued or left unsent from before this login
                // are dropped, and later saves queue afresh.
                FreeArrays(&g_cloud.push.arrays);
                ClearPending();
            }
        }
    } else if (strcmp(command, "PUSH") == 0) {
        // The back end receives the number this copy is based on. It gets a pointer to the record,
        // so a new number it writes there becomes the local number below.
        g_cloud.push.number = g_cloud.local.number;
        int answer = backend->Push(&g_cloud.push);
        if (answer == 0) {
            VQ_Log(0, "CloudManager Sent %d arrays.", (int)g_cloud.push.arrays.size());
            // Ownership passes to the local list, so the push list is cleared without deleting its
            // arrays.
            for (DMArray* array : g_cloud.push.arrays) PutArray(&g_cloud.local.arrays, array);
            g_cloud.push.arrays.clear();
            g_cloud.local.number = g_cloud.push.number;
            WriteLocalFile();
            g_cloud.push_retries = 0;
            SetState(CloudSyncState::Idle);
        } else if (answer == 1 || answer == 3) {
            // These answers give up the arrays being sent, and a new login follows.
            FreeArrays(&g_cloud.push.arrays);
            SetState(CloudSyncState::NeedLogin);
        } else if (answer == 4) {
            SetState(CloudSyncState::NeedLogin);
        } else {
            if (answer != 2) ReportOddAnswer("a push", answer);
            // The push list is kept, so TryPush sends the same arrays again.
            SetState(CloudSyncState::PushFailed);
        }
    } else if (strcmp(command, "PULL") == 0) {
        // The number is asked for again because the remote state may have moved on since the
        // failed pull.
        g_cloud.received.number = backend->GetStateNumber();
        Pull();
    }
    // Lowered last, when the records are complete, because from here on the main thread may use
    // them.
    g_cloud.busy = false;
}

// ---- The manager ----

void CloudManager::Enable(CloudBackend* backend, CloudConflictResolver* resolver, const char* user_id,
                          const char* update_address) {
    // The back end and the resolver are kept as plain pointers and must outlive their use here;
    // the two texts are copied. A null back end switches the manager off.
    g_cloud.backend = backend;
    g_cloud.resolver = resolver;
    g_cloud.user_id = user_id ? user_id : "";
    g_cloud.update_address = update_address ? update_address : "";
    g_cloud.enabled = backend != nullptr;
    SetState(CloudSyncState::NeedLogin);
}

bool CloudManager::IsEnabled() { return g_cloud.enabled; }
CloudSyncState CloudManager::GetState() { return State(); }
bool CloudManager::IsBusy() { return g_cloud.busy; }
const char* CloudManager::GetUpdateAddress() { return g_cloud.update_address.c_str(); }

void CloudManager::QueueProfileArrays(Profile* profile) {
    if (!g_cloud.enabled || InLoginStates() || !profile || !profile->GetDatabase()) return;
    // Each call sets the wait back to one, so saves in quick succession travel together, with
    // PutArray keeping just the newest clone for each id.
    g_cloud.countdown = 1.0f;
    DMDatabase* database = profile->GetDatabase();
    std::lock_guard<std::mutex> lock(g_cloud.pending_mutex);
    for (int i = 0; i < database->GetNumberOfArrays(); ++i) {
        DMArray* array = database->GetArrayByIndex(i);
        if (IsCloudArray(array)) PutArray(&g_cloud.pending, array->Clone());
    }
}

void CloudManager::Update(float dt) {
    if (!g_cloud.enabled) return;
    // The icon fades fully in or out over a third of a time unit of dt, and the next line holds
    // the value between 0 and 1.
    g_cloud.icon_alpha += dt * (g_cloud.busy ? 3.0f : -3.0f);
    g_cloud.icon_alpha = g_cloud.icon_alpha < 0 ? 0 : (g_cloud.icon_alpha > 1 ? 1 : g_cloud.icon_alpha);
    if (State() == CloudSyncState::Disabled) return;
    if (State() == CloudSyncState::UpdateRequired) {
        if (!g_hooks->IsScreenInStack("CloudUpdateRequired")) g_hooks->PushScreen("CloudUpdateRequired");
        return;
    }
    // More than five failures of one kind stop the attempts until the counters are reset, for
    // instance by losing the focus.
    if (g_cloud.busy || g_cloud.login_retries > 5 || g_cloud.push_retries > 5 || g_cloud.pull_retries > 5) return;
    // Handled ahead of the countdown, so a pulled state is looked at on each call and not just
    // when an attempt is due.
    if (State() == CloudSyncState::Pulled) {
        PullCheck();
        return;
    }
    g_cloud.countdown = g_cloud.countdown - dt;
    if (g_cloud.countdown > 0) return;
    // Set before the attempts so that a longer wait chosen by one of them replaces it. It is the
    // pace while nothing has failed.
    g_cloud.countdown = 1.1f;
    TryLogin();
    if (InLoginStates()) return;
    TryPush();
    TryPull();
}

void CloudManager::DrawBusyIcon() {
    if (!g_cloud.enabled || g_cloud.icon_alpha < 0.001f) return;
    if (!g_cloud.icon_tried) {
        // Marked before loading, so a missing picture is asked for once and not on each draw.
        g_cloud.icon_tried = true;
        g_cloud.icon = VQ_Graphics_LoadBitmap("ui/gfx/cloud-small.png", 0);
    }
    if (!g_cloud.icon) return;
    ScreenManagerData& m = ScreenManager::Data();
    const float s = m.min_scale, a = g_cloud.icon_alpha, size = 64;  // the picture is 64 x 64
    const double t = (double)VQ_GetTime();
    const double pi2 = 6.283185307179586;
    // The centre lies 32 + 16 = 48 units in from the right edge and sways by 10, so it moves
    // between 38 and 58 units, all multiplied by the UI scale.
    float x = m.ui_offset[0] + m.ui_width + s * (float)(10 * sin(pi2 * fmod(t, 5000.0) / 5000.0) - (size / 2 + 16));
    float y = m.ui_offset[1] + m.ui_height - s * (size / 2 + 16);
    float angle = (float)(0.025 * sin(pi2 * fmod(t, 6500.0) / 6500.0));
    // The fade goes through the smoothstep curve: an alpha of 0.5 gives 0.45 of the UI scale, and
    // an alpha of 1 gives 0.9.
    float scale = 0.9f * a * a * (3 - 2 * a) * s;
    VQ_Graphics_SetAlpha(&a);
    VQ_Graphics_DrawBitmapRS(g_cloud.icon, &x, &y, &angle, &scale);
    // Restores full alpha, or whatever is drawn next would fade with the icon.
    const float one = 1;
    VQ_Graphics_SetAlpha(&one);
}

int CloudManager::OnEvent(const vq_event_t* event) {
    if (!g_cloud.enabled || !event || event->type != VQ_EVENT_FOCUS) return 0;
    if (event->small.b[0] == 1) {
        g_cloud.last_check = g_hooks->Now();
        if (!g_cloud.busy) {
            // A zero countdown and a direct Update make a due attempt start now instead of on a
            // later call.
            g_cloud.countdown = 0;
            Update(1.0f);
        }
    } else if (!g_cloud.busy && g_hooks->Now() - g_cloud.last_check > 5 && !g_hooks->IsDeveloperMode()) {
        // Losing the focus more than five seconds after the last check asks for a fresh login,
        // which compares the numbers again. With a check at 100, a loss at 105 changes nothing and
        // one at 106 resets.
        ResetManager();
        g_cloud.countdown = 0.1f;
    }
    return 0;
}

void CloudManager::UseCloud() {
    // Makes a second click harmless, since the first one has already left Pulled.
    if (State() != CloudSyncState::Pulled) return;
    if (g_cloud.resolver) g_cloud.resolver->ApplyCloudState(&g_cloud.received);
    g_cloud.local.number = g_cloud.received.number;
    FreeArrays(&g_cloud.local.arrays);
    if (g_hooks->IsDeveloperMode()) DumpState(&g_cloud.received);
    // The pointers move over and received is cleared without deleting them. The old local arrays
    // were freed above, before their pointers are overwritten.
    g_cloud.local.arrays = g_cloud.received.arrays;
    g_cloud.received.arrays.clear();
    // The profiles are saved before the local file records the new number. If the run ended in
    // between, the old number would still differ from the remote one and the next login would pull
    // again.
    ProfileManager::SaveAllProfiles();
    WriteLocalFile();
    // The waiting arrays were cloned from the profile before the cloud state was applied; sending
    // them would put the old contents back.
    ClearPending();
    FreeArrays(&g_cloud.push.arrays);
    SetState(CloudSyncState::Idle);
    // Outside loading, the game starts its loading again to take up the changed profile. If
    // loading is already in the stack, closing the restore screen is enough.
    if (!g_hooks->IsScreenInStack("Loading"))
        g_hooks->RestartLoading();
    else if (g_hooks->IsScreenInStack("CloudRestore"))
        g_hooks->SetScreenLeaving("CloudRestore");
}

void CloudManager::UseLocal() {
    if (State() != CloudSyncState::Pulled) return;
    FreeArrays(&g_cloud.received.arrays);
    if (g_cloud.resolver) g_cloud.resolver->OnUseLocal();
    ResetManager();
    // Must follow ResetManager, which ends in NeedLogin.
    SetState(CloudSyncState::Disabled);
    if (Profile* profile = ProfileManager::GetActiveProfile()) profile->RemoveCategory("CLOUD");
    // Losing the focus can turn Disabled back into NeedLogin. The empty id then still keeps
    // TryLogin from starting a thread.
    g_cloud.user_id.clear();
    if (VQ_FileSystem_FileExists(kLocalFile)) VQ_FileSystem_DeleteFile(kLocalFile);
}

void CloudManager::DumpState(const CloudStateRecord* record) {
    if (!record) return;
    VQ_Log(0, "CloudState NUMBER=%d", record->number);
    for (const DMArray* array : record->arrays) {
        // Null ids, keys and values are printed as empty text, because %s needs a valid pointer.
        VQ_Log(0, " Array id='%s'", array->id ? array->id : "");
        for (int n = 0; n < array->GetNumberOfNodes(); ++n) {
            const DMNode* node = array->GetNodeByIndex(n);
            VQ_Log(0, "  Node id='%s'", node->id ? node->id : "");
            for (int p = 0; p < node->pairs.Count(); ++p)
                VQ_Log(0, "   %s='%s'", node->pairs[p].key ? node->pairs[p].key : "",
                       node->pairs[p].value ? node->pairs[p].value : "");
        }
    }
}

std::vector<std::string> CloudManager::GetPendingIds() {
    std::lock_guard<std::mutex> lock(g_cloud.pending_mutex);
    std::vector<std::string> ids;
    // The ids are copied under the lock, so the result stays valid after the arrays are sent or
    // freed.
    for (DMArray* array : g_cloud.pending) ids.emplace_back(array->id);
    return ids;
}

int32_t CloudManager::GetLocalNumber() { return g_cloud.local.number; }
float CloudManager::GetCountdown() { return g_cloud.countdown; }
int CloudManager::GetPushRetries() { return g_cloud.push_retries; }
int64_t CloudManager::GetLastCheck() { return g_cloud.last_check; }
// Only the pointer is kept, so the table must live as long as it is in use. Null brings back the
// program's own hooks.
void CloudManager::SetHooks(const CloudHooks* hooks) { g_hooks = hooks ? hooks : &kRealHooks; }

void CloudManager::ResetForTests() {
    // This leaves NeedLogin and the local record, which the lines below clear in turn. The hooks
    // and the loaded icon are not reset.
    ResetManager();
    FreeArrays(&g_cloud.local.arrays);
    g_cloud.local.number = g_cloud.push.number = g_cloud.received.number = 0;
    g_cloud.backend = nullptr;
    g_cloud.resolver = nullptr;
    g_cloud.user_id.clear();
    g_cloud.update_address.clear();
    g_cloud.enabled = false;
    g_cloud.countdown = 0;
    g_cloud.icon_alpha = 0;
    g_cloud.last_check = 0;
    g_cloud.busy = false;
    SetState(CloudSyncState::Idle);
}

// ---- The game's resolver ----

namespace {

bool HasCloudArrays(DMDatabase* database) {
    // The pointer test in the loop condition makes a null database count as having no cloud
    // arrays.
    for (int i = 0; database && i < database->GetNumberOfArrays(); ++i)
        if (IsCloudArray(database->GetArrayByIndex(i))) return true;
    return false;
}

}  // namespace

bool CindervaleCloudResolver::ShouldApplyAutomatically(const CloudStateRecord*) {
    Profile* profile = ProfileManager::GetActiveProfile();
    // A profile without cloud arrays has nothing the received state could overwrite, so no
    // question is needed. Without an active profile the answer is false.
    return profile && !HasCloudArrays(profile->GetDatabase());
}

void CindervaleCloudResolver::PrepareRestoreScreen(Screen*, const CloudStateRecord* received) {
    VQ_Log(0, "CloudManager: the cloud holds state %d; the player chooses.", received ? received->number : 0);
}

void CindervaleCloudResolver::ApplyCloudState(const CloudStateRecord* received) {
    Profile* profile = ProfileManager::GetActiveProfile();
    DMDatabase* database = profile ? profile->GetDatabase() : nullptr;
    if (!database || !received) return;
    for (const DMArray* array : received->arrays) {
        if (!IsCloudArray(array)) continue;
        // The old array goes first so that the new one takes its place under the same id. Arrays
        // of the profile that were not received stay as they are.
        database->RemoveArray(array->id);
        // A clone goes in, because UseCloud moves the received arrays into the local record
        // afterwards.
        database->InsertArray(array->Clone());
    }
    profile->SetDirty(true);
}

// ---- The two screens ----

namespace {

// Darkens the UI by the screen's transition and covers the display once fully in.
void DrawCloudScreen(Screen* screen) {
    ScreenManagerData& m = ScreenManager::Data();
    const float black = 0, alpha = screen->trans < 0 ? 0 : (screen->trans > 1 ? 1 : screen->trans);
    VQ_Graphics_SetColor(&black, &black, &black);
    VQ_Graphics_SetAlpha(&alpha);
    const float x = m.ui_offset[0], y = m.ui_offset[1], w = (float)m.ui_width, h = (float)m.ui_height;
    VQ_Graphics_DrawRect(&x, &y, &w, &h);
    screen->covers_screen = screen->trans >= 1;
    screen->DrawComps();
    // Puts colour, alpha and blending back, so later drawing does not inherit the black or the
    // fade.
    const float one = 1;
    VQ_Graphics_SetAlpha(&one);
    VQ_Graphics_SetColor(&one, &one, &one);
    VQ_Graphics_SetBlend(VQ_BLEND_NORMAL);
}

// Offers the player the choice between the two states. If the layout file is absent, loading still
// succeeds and the screen comes up without its layout.
class ScreenCloudRestore : public Screen {
public:
    ScreenCloudRestore() { SetName("CloudRestore"); }
    bool OnLoad() override {
        if (VQ_FileSystem_FileExists("ui/fw/cloud-restore.lua")) LoadUI("ui/fw/cloud-restore.lua");
        return true;
    }
    void OnDraw(float) override { DrawCloudScreen(this); }
    bool OnClick(UIComp* comp, int) override {
        if (!comp) return true;
        if (strcmp(comp->name.Get(), "UseLocal") == 0) {
            CloudManager::UseLocal();
            // UseLocal does not close this screen, so it is popped here; UseCloud takes care of
            // the screens itself.
            ScreenManager::PopScreen(this, true);
        } else if (strcmp(comp->name.Get(), "UseCloud") == 0) {
            CloudManager::UseCloud();
        }
        return true;
    }
};

// Its click handler does not close it, and Update pushes it again whenever it is not in the stack
// while an update is required.
class ScreenCloudUpdateRequired : public Screen {
public:
    ScreenCloudUpdateRequired() { SetName("CloudUpdateRequired"); }
    bool OnLoad() override {
        if (VQ_FileSystem_FileExists("ui/fw/cloud-update-required.lua")) LoadUI("ui/fw/cloud-update-required.lua");
        return true;
    }
    void OnDraw(float) override { DrawCloudScreen(this); }
    bool OnClick(UIComp* comp, int) override {
        // The button does nothing when Enable was given no address or the host offers no extension
        // call.
        if (comp && strcmp(comp->name.Get(), "Update") == 0 && *CloudManager::GetUpdateAddress())
            if (vq && vq->CallExtension) vq->CallExtension("OpenURL", CloudManager::GetUpdateAddress());
        return true;
    }
};

}  // namespace

void RegisterCloudScreens() {
    // The flag keeps a repeated call from creating a second pair of screens under the same names.
    // The pointers are not kept, since the manager reaches these screens by name.
    static bool registered = false;
    if (registered) return;
    registered = true;
    new ScreenCloudRestore();
    new ScreenCloudUpdateRequired();
}
