// The notification feed: stacking repeats, sounds when a message comes into view, delays, the
// level's end, the typewriter's cut, and drawing only in "Notifications" while drawing is on.
#include <math.h>

#include <string>
#include <vector>

#include "HudTestSupport.h"
#include "missions/MissionLogic.h"
#include "screens/NotificationFeed.h"
#include "stage/WorldServices.h"
#include "ui/components/UIComp.h"

namespace {

// Answers the feed's hooks for one test: sounds collects each kind played, in order, and the three
// flags are what the feed reads back. Drawing starts on because the draw test expects the plate
// before it turns drawing off.
struct FakeWorld {
    std::vector<int> sounds;
    bool drawing = true, finished = false, translating = false;
};
// The hook lambdas capture nothing, so they reach the running test's world through this pointer.
// It is set in SetUp before the hooks are handed over, and is null between tests.
FakeWorld* g_world = nullptr;

class NotificationFeedTest : public HudTest {
protected:
    void SetUp() override {
        HudTest::SetUp();
        g_world = &world_;
        NotificationFeed::Hooks hooks;
        hooks.play_sound = [](NotificationFeed*, int kind) { g_world->sounds.push_back(kind); };
        hooks.drawing_on = [] { return g_world->drawing; };
        hooks.level_finished = [] { return g_world->finished; };
        hooks.text_scale = [] { return 1.0f; };
        hooks.translating = [] { return g_world->translating; };
        feed_.SetHooks(hooks);
    }
    void TearDown() override {
        g_world = nullptr;
        HudTest::TearDown();
    }
    // Frames of 0.05 s for `seconds`.
    void Advance(float seconds) {
        // Rounds instead of truncating, because a float quotient can land just below a whole
        // number and lose a frame. 2.2 s gives 44 frames and 0.15 s gives 3.
        for (int i = 0; i < (int)lroundf(seconds / 0.05f); ++i) feed_.Update(0.05f);
    }

    FakeWorld world_;
    NotificationFeed feed_;
};

// The three adds come at ages 0, 0.5 and 1.0 of a single message. Each repeat moves its end to its
// age + 2.25 s, so the last one sets it to 3.25 s.
TEST_F(NotificationFeedTest, ThreeStackedRepeatsShowOnceWithTheCountOneSoundAndLeaveAfterTheLast) {
    feed_.Add(NotificationFeed::GOOD, "Device Hacked!", true, 0);
    Advance(0.5f);
    feed_.Add(NotificationFeed::GOOD, "Device Hacked!", true, 0);
    Advance(0.5f);
    ASSERT_NE(feed_.Add(NotificationFeed::GOOD, "Device Hacked!", true, 0), nullptr);
    EXPECT_EQ(feed_.Count(), 1);
    EXPECT_EQ(NotificationFeed::ShownText(*feed_.Head(), 1.0f, false), "3 x Device Hacked!");
    EXPECT_EQ(world_.sounds, std::vector<int>{NotificationFeed::GOOD});
    // Brings the age to 3.2 s, one frame short of the end at 3.25. The next two frames reach 3.3
    // and step past it, so the check doesn't hang on float rounding at the exact end.
    Advance(2.2f);
    EXPECT_EQ(feed_.Count(), 1) << "still up 2.2 s after the last add";
    Advance(0.1f);
    EXPECT_EQ(feed_.Count(), 0) << "gone 2.25 s after the last add";
    EXPECT_EQ(world_.sounds.size(), 1u);
}

TEST_F(NotificationFeedTest, UnstackedRepeatsRefreshWithoutACount) {
    feed_.Add(NotificationFeed::BAD, "DO NOT LET CITIZENS DIE!", false, 0);
    Advance(1.0f);
    feed_.Add(NotificationFeed::BAD, "DO NOT LET CITIZENS DIE!", false, 0);
    EXPECT_EQ(feed_.Head()->count, 1);
    EXPECT_EQ(NotificationFeed::ShownText(*feed_.Head(), 1.0f, false), "DO NOT LET CITIZENS DIE!");
    // Age 3.0 s now. Without the refresh at 1.0 s the message would have gone at 2.25; with it the
    // end is 3.25.
    Advance(2.0f);
    EXPECT_EQ(feed_.Count(), 1) << "the repeat pushed the end to its age + 2.25";
}

TEST_F(NotificationFeedTest, ADelayedMessageSoundsWhenItsDelayHasRunAtTheHead) {
    feed_.Add(NotificationFeed::NEUTRAL, "Mission", false, 0);
    feed_.Add(NotificationFeed::GOOD, "Entering Secret Area", false, 1.5f);
    // The first message ends at 2.25 s, so 46 frames are enough to bring the delayed one to the
    // head.
    Advance(2.3f);
    ASSERT_EQ(feed_.Count(), 1);
    ASSERT_STREQ(feed_.Head()->text.Get(), "Entering Secret Area");
    // More than the 1.5 s delay has passed since the Add, yet only the first message has sounded:
    // the delay counts from reaching the head, not from the Add.
    EXPECT_EQ(world_.sounds, std::vector<int>{NotificationFeed::NEUTRAL});
    Advance(1.4f);
    EXPECT_EQ(world_.sounds.size(), 1u) << "1.4 s after reaching the head: still waiting";
    Advance(0.15f);
    EXPECT_EQ(world_.sounds, (std::vector<int>{NotificationFeed::NEUTRAL, NotificationFeed::GOOD}));
}

TEST_F(NotificationFeedTest, RefusalsAndTheLevelsEnd) {
    EXPECT_EQ(feed_.Add(NotificationFeed::GOOD, nullptr, true, 0), nullptr);
    EXPECT_EQ(feed_.Add(NotificationFeed::GOOD, "", true, 0), nullptr);
    feed_.Add(NotificationFeed::GOOD, "A", false, 0);
    feed_.Add(NotificationFeed::GOOD, "B", false, 0);
    // The result isn't checked. The count of 1 below holds either way, since the cut leaves only
    // the head.
    feed_.Add(7, "C", false, NAN);
    world_.finished = true;
    EXPECT_EQ(feed_.Add(NotificationFeed::GOOD, "D", false, 0), nullptr);
    feed_.Update(0.05f);
    EXPECT_EQ(feed_.Count(), 1) << "the queue is cut to its head";
    // Add returns null while the level is finished, so without this reset the odd kind would be
    // refused and the sound check below would prove nothing.
    world_.finished = false;
    feed_.Clear();
    feed_.Add(9, "odd kind", false, 0);
    Advance(0.1f);
    EXPECT_EQ(world_.sounds.size(), 1u) << "only A's sound; a kind outside 0..2 plays nothing";
}

TEST_F(NotificationFeedTest, TenThousandMessagesInOneFrameAreBoundedAndKeepTheirOrder) {
    // Every text differs, so the stacking flag merges none of them and the limit alone keeps the
    // count down.
    for (int i = 0; i < 10000; ++i) feed_.Add(NotificationFeed::BAD, ("m" + std::to_string(i)).c_str(), true, 0);
    EXPECT_EQ(feed_.Count(), NotificationFeed::kMaxQueued);
    EXPECT_STREQ(feed_.Head()->text.Get(), "m0");
    // One message's 2.25 s run out, and m1 follows m0. The limit therefore has to spare the oldest
    // entries, not drop them to make room for new ones.
    Advance(2.3f);
    EXPECT_STREQ(feed_.Head()->text.Get(), "m1");
}

TEST_F(NotificationFeedTest, TheTypewriterCutNeverSplitsACharacterOrMarkup) {
    struct Row {
        const char* text;
        // Both are byte offsets: n is the cut asked for, snapped the nearest allowed cut at or
        // before it. A cut past the end becomes the text's length, as 99 becomes 3 for "abc".
        size_t n, snapped;
    } rows[] = {
        {"abc", 2, 2},
        {"a\xc3\xa9z", 2, 1},       // inside "é"
        {"a\xe2\x82\xac", 3, 1},    // inside "€"
        {"x|#ff0000|red", 4, 1},    // inside the colour run
        {"x|#ff0000|red", 10, 10},  // right after it
        {"a||b", 2, 1},             // inside the "||" bar
        {"a|open", 3, 3},           // an unterminated bar is one character
        {"abc", 99, 3},
    };
    for (const Row& r : rows) EXPECT_EQ(NotificationFeed::SnapCut(r.text, r.n), r.snapped) << r.text;

    // The colour run takes 9 bytes and each of the two characters takes 2, so the text is 13 bytes
    // long and may be cut at 0, 9, 11 or 13 only.
    NotificationFeed::Message m{NotificationFeed::GOOD, 0, 2.25f, nString("|#ff0000|\xc3\xa9\xc3\xa9"), 0.5f, 1, 1};
    for (float t = 0.0f; t < 0.425f; t += 0.01f) {
        std::string shown = NotificationFeed::ShownText(m, t, false);
        // The cursor stands right after the typed part, so the offset where it is found is the
        // length of the cut in bytes. The loop stops at 0.425 s because the cursor must be present
        // in every step; by 0.5 s the plain text is expected.
        size_t cursor = shown.find("_|#ffffff00|");
        ASSERT_NE(cursor, std::string::npos) << t;
        EXPECT_TRUE(cursor == 0 || cursor == 9 || cursor == 11 || cursor == 13) << t << " cut at " << cursor;
    }
    EXPECT_EQ(NotificationFeed::ShownText(m, 0.1f, true), "|#ff0000|\xc3\xa9\xc3\xa9") << "translated: all at once";
    EXPECT_EQ(NotificationFeed::ShownText(m, 0.5f, false), "|#ff0000|\xc3\xa9\xc3\xa9");
}

TEST_F(NotificationFeedTest, DrawsOnlyInNotificationsAndNothingWhileDrawingIsOff) {
    vq_bitmap_t* plate = MakeBitmap(16, 16);
    // Static because the lambda below captures nothing and can't name a local variable.
    static vq_bitmap_t* s_plate;
    s_plate = plate;
    WorldResourceHooks hooks{};
    hooks.get_bitmap = [](const char* name) {
        return strcmp(name, "ui/gfx/interlace_soft.png") == 0 ? s_plate : nullptr;
    };
    // The bitmap hooks are in place only around Init, so the feed has to fetch its plate there and
    // keep it for the later Draw.
    World_SetResourceHooks(&hooks);
    NotificationFeed feed;
    feed.SetHooks(NotificationFeed::Hooks{[](NotificationFeed*, int) {}, [] { return g_world->drawing; },
                                          [] { return false; }, [] { return 1.0f; }, [] { return false; }});
    feed.Init();
    World_SetResourceHooks(nullptr);
    UIComp notifications, other, unnamed;
    notifications.name = nString("Notifications");
    other.name = nString("Goal");
    feed.Add(NotificationFeed::GOOD, "Device Hacked!", true, 0);
    feed.Update(0.2f);

    renderer_->ClearCalls();
    // Draw returns whether the feed has handled the component. A component with another name, with
    // no name, or a null one is left to the caller.
    EXPECT_FALSE(feed.Draw(&other));
    EXPECT_FALSE(feed.Draw(&unnamed));
    EXPECT_FALSE(feed.Draw(nullptr));
    EXPECT_EQ(QuadsDrawn(), 0);
    renderer_->ClearCalls();
    EXPECT_TRUE(feed.Draw(&notifications));
    EXPECT_GE(QuadsDrawn(), 1) << "the plate";

    world_.drawing = false;
    renderer_->ClearCalls();
    EXPECT_TRUE(feed.Draw(&notifications));
    EXPECT_TRUE(feed.Draw(&other)) << "off: handled for every component";
    EXPECT_EQ(QuadsDrawn(), 0);
    // Drawing being off hides the message but doesn't take it out of the queue.
    EXPECT_EQ(feed.Count(), 1);
}

}  // namespace

namespace {

TEST_F(NotificationFeedTest, TheMissionRulesMessagesReachTheGamesFeed) {
    NotificationFeed::InstallInMissions();
    // Missions write to the feed behind Game(), not to the fixture's feed_, so it is emptied
    // before the test and again at the end to keep messages from crossing between tests.
    MissionFeed::Clear();
    MissionFeed::Add(MissionFeed::GOOD, "Evidence Collected!", true, 0.0f);
    MissionFeed::Add(MissionFeed::GOOD, "Evidence Collected!", true, 0.0f);
    MissionFeed::ExtendNewest(1.5f);
    NotificationFeed& game = NotificationFeed::Game();
    ASSERT_EQ(game.Count(), 1);
    EXPECT_EQ(game.Head()->count, 2);
    // No Update has run, so the repeat at age 0 leaves the end at 2.25, and the extension adds 1.5
    // to make 3.75.
    EXPECT_FLOAT_EQ(game.Head()->end, 2.25f + 1.5f);
    UIComp notifications;
    notifications.name = nString("Notifications");
    EXPECT_TRUE(MissionLogic::OnUIComponentDraw(&notifications)) << "the stage screen's component is the feed's";
    MissionFeed::Clear();
    EXPECT_EQ(game.Count(), 0);
    MissionFeed::SetSink(nullptr);
}

}  // namespace
