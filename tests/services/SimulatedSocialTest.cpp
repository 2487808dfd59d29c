// The simulated social network: login and friends events (seeded), the value order, no
// pictures; the statistic service without an implementation.
#include <stdlib.h>

#include <algorithm>

#include "EngineTestSupport.h"
#include "ServicesTestSupport.h"
#include "core/Events.h"
#include "core/PlatformServices.h"
#include "services/SimulatedSocialImplementation.h"

namespace {

class SimulatedSocial : public UserFolderTest {
protected:
    void SetUp() override {
        UserFolderTest::SetUp();
        srand(1234);
        ASSERT_TRUE(social_.Initialize());
        VQI_SetServiceImplementation(VQ_SERVICE_SOCIAL, &social_);
    }
    void TearDown() override {
        VQI_ClearServiceImplementations();
        UserFolderTest::TearDown();
    }
    SimulatedSocialImplementation social_;
};

TEST_F(SimulatedSocial, FirstLoginPostsTheLocalUserOnce) {
    VQ_Social_Login();
    std::vector<SeenEvent> events = DeliverEvents();
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(events[0].type, VQ_EVENT_SOCIAL_LOGIN);
    EXPECT_EQ(events[0].flag, 1);
    EXPECT_EQ(events[0].name, "Local User");
    EXPECT_EQ(events[0].text, "100000001");
    EXPECT_GE(events[0].value, 0);
    EXPECT_LE(events[0].value, 29);
    EXPECT_EQ(social_.GetLoginState(), 2);

    VQ_Social_Login();  // already logged in: silent
    EXPECT_TRUE(DeliverEvents().empty());

    // After a logout the same user logs in again with the same value.
    VQ_Social_Logout();
    EXPECT_EQ(social_.GetLoginState(), 0);
    VQ_Social_Login();
    std::vector<SeenEvent> again = DeliverEvents();
    ASSERT_EQ(again.size(), 1u);
    EXPECT_EQ(again[0].value, events[0].value);
}

TEST_F(SimulatedSocial, FriendsComeSortedHighestFirst) {
    VQ_Social_RequestFriends();  // logged out: nothing
    EXPECT_TRUE(DeliverEvents().empty());
    VQ_Social_Login();
    DeliverEvents();
    VQ_Social_RequestFriends();
    std::vector<SeenEvent> events = DeliverEvents();
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(events[0].type, VQ_EVENT_FRIEND_LIST);
    ASSERT_EQ(events[0].ids.size(), 11u);
    std::vector<int> values = events[0].values;
    EXPECT_TRUE(std::is_sorted(values.begin(), values.end(), [](int a, int b) { return a > b; }));
    std::vector<std::string> ids = events[0].ids;
    std::sort(ids.begin(), ids.end());
    EXPECT_EQ(ids.front(), "100000001");
    EXPECT_EQ(ids.back(), "100000011");

    // A negative value compares as a large unsigned one: first.
    VQ_Social_SetLocalUserValue(-1);
    VQ_Social_RequestFriends();
    events = DeliverEvents();
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(events[0].ids[0], "100000001");
    EXPECT_EQ(events[0].values[0], -1);
}

TEST_F(SimulatedSocial, NoPictures) {
    VQ_Social_Login();
    DeliverEvents();
    // Sizes below 4 never reach the implementation; it has no pictures at any size.
    EXPECT_EQ(VQ_Social_GetProfilePictureUrl("100000002", 3), nullptr);
    EXPECT_EQ(VQ_Social_GetProfilePictureUrl("100000002", 4), nullptr);
    EXPECT_EQ(VQ_Social_GetProfilePictureUrl("100000002", 128), nullptr);
    EXPECT_EQ(VQ_Social_GetProfilePictureUrl(nullptr, 128), nullptr);
}

TEST(StatisticService, SendEventDoesNothingWithoutAnImplementation) {
    StartTestEngine();
    LogCapture log;
    EXPECT_EQ(VQ_Statistic_SendEvent("LevelStart", "level=1"), 0);
    EXPECT_EQ(VQ_Statistic_SendEvent(nullptr, nullptr), 0);
    EXPECT_TRUE(log.Lines().empty());
}

}  // namespace
