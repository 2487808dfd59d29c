// The simulated social network: a local user and ten friends invented at the first login,
// answering through engine events 37 (login) and 38 (friends) as an online service would. No
// network: it has no profile pictures.
#pragma once

#include <string>
#include <vector>

#include "core/PlatformServices.h"

struct VQMutex;

// Event 37's record and event 38's entries: two owned texts first (freed by the dispatcher).
struct vq_social_user_record_t {
    char* id;
    char* name;
    int32_t value;
};
static_assert(sizeof(vq_social_user_record_t) == 24, "friend entries are 24 bytes");

class SimulatedSocialImplementation : public SocialImplementation {
public:
    const char* GetName() override { return "Simulated"; }
    bool Initialize() override;
    int Login() override;
    int Logout() override;
    int GetLoginState();  // 0 logged out, 2 logged in
    void RequestFriends() override;
    int SetLocalUserValue(int value) override;
    // Always null: pictures would come from the network.
    const char* GetProfilePictureUrl(const char* user, int size) override;

private:
    struct User {
        std::string id;
        std::string name;
        int32_t value;
    };
    VQMutex* mutex_ = nullptr;
    int state_ = 0;
    std::vector<User> users_;  // the local user first, then the friends
};
