/*
 * Invents a local user and ten friends and reports them through the event queue, with no network
 * behind it. Login must come first: it fills users_ once and moves state_ from 0 to 2, and
 * RequestFriends sends nothing in any other state. Each event gets its own heap copies of the
 * texts, so users_ can change afterwards.
 */
#include "services/SimulatedSocialImplementation.h"

#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include "core/Events.h"
#include "core/Threading.h"

namespace {

const char* const kFriendNames[10] = {"Ilse",   "Tomaz", "Brannoc", "Wenna",   "Oskar",
                                      "Maelis", "Runa",  "Dorrit",  "Halvard", "Senna"};

char* CopyText(const std::string& text) {
    char* copy = (char*)malloc(text.size() + 1);
    if (copy) memcpy(copy, text.c_str(), text.size() + 1);
    return copy;
}

}  // namespace

bool SimulatedSocialImplementation::Initialize() {
    state_ = 0;
    mutex_ = VQ_Threading_CreateMutex("SocialImplementation");
    users_.clear();
    return true;
}

int SimulatedSocialImplementation::Login() {
    if (state_ != 0) return 0;
    state_ = 2;
    if (mutex_) VQ_Threading_LockMutex(mutex_);
    if (users_.empty()) {
        users_.push_back(User{"100000001", "Local User", rand() % 30});
        for (int i = 0; i < 10; i++) {
            char id[16];
            // The local user's id ends in 01, so the friends get 100000002 to 100000011.
            snprintf(id, sizeof id, "1000000%02d", i + 2);
            users_.push_back(User{id, kFriendNames[i], 0});
        }
        // Later friends tend to have higher values: index 1 gets 4 to 43, index 10 gets 13 to 52.
        for (size_t i = 1; i < users_.size(); i++) users_[i].value = rand() % 40 + (int)i + 3;
    }
    vq_social_user_record_t* record = (vq_social_user_record_t*)calloc(1, sizeof *record);
    vq_event_t event;
    VQ_InitEvent(&event, VQ_EVENT_SOCIAL_LOGIN);
    event.small.b[0] = 1;
    if (record) {
        record->id = CopyText(users_[0].id);
        record->name = CopyText(users_[0].name);
        record->value = users_[0].value;
        VQ_EventSetPointer(&event, 16, record);
    }
    VQI_PushEventToQueue(&event);
    if (mutex_) VQ_Threading_UnlockMutex(mutex_);
    return 1;
}

// users_ is kept, so the next login reports the same people and values.
int SimulatedSocialImplementation::Logout() {
    if (state_ != 2) return 0;
    state_ = 0;
    return 1;
}

int SimulatedSocialImplementation::GetLoginState() { return state_; }

void SimulatedSocialImplementation::RequestFriends() {
    if (users_.empty() || state_ != 2) return;
    size_t count = users_.size();
    vq_social_user_record_t* entries = (vq_social_user_record_t*)calloc(count, sizeof *entries);
    if (!entries) return;
    for (size_t i = 0; i < count; i++) {
        entries[i].id = CopyText(users_[i].id);
        entries[i].name = CopyText(users_[i].name);
        entries[i].value = users_[i].value;
    }
    // Highest first, values compared unsigned: a negative value sorts above every other.
    for (size_t i = 0; i < count; i++) {
        // After pass i the entries 0 to i are in descending order, although j runs over the whole
        // list: 5, 9, 7 is unchanged by pass 0, becomes 9, 5, 7 in pass 1 and 9, 7, 5 in pass 2.
        for (size_t j = 0; j < count; j++) {
            if ((uint32_t)entries[i].value > (uint32_t)entries[j].value) {
                vq_social_user_record_t swap = entries[i];
                entries[i] = entries[j];
                entries[j] = swap;
            }
        }
    }
    vq_event_t event;
    VQ_InitEvent(&event, VQ_EVENT_FRIEND_LIST);
    VQ_EventSetPointer(&event, 8, entries);
    VQ_EventSetInt32(&event, 16, (int32_t)count);
    VQI_PushEventToQueue(&event);
}

// Returns 0 before the first login, when there is no local user to change.
int SimulatedSocialImplementation::SetLocalUserValue(int value) {
    if (users_.empty()) return 0;
    users_[0].value = value;
    return 1;
}

const char* SimulatedSocialImplementation::GetProfilePictureUrl(const char* user, int size) { return nullptr; }
