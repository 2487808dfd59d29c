/*
 * Checks when one side counts as a friend of another, how the list of groups is read from
 * friend-groups.xml, and how an actor holds its group. A reference takes its value and tolerance
 * from a loaded group or from an actor, and the relation is then worked out from those numbers
 * alone. The loading test swaps the file and must delete the old groups before loading again.
 */
#include <climits>

#include "ActorsTestSupport.h"

namespace {

FriendGroupRef Ref(int32_t value, int32_t tolerance) {
    FriendGroupRef ref;
    ref.value = value;
    ref.tolerance = tolerance;
    return ref;
}

struct FriendCase {
    int32_t asking, tolerance, other;
    bool friendly;
};

TEST(FriendGroupRefTest, TheAskingSidesToleranceDecides) {
    // The limit is inclusive: 10 and 12 lie 2 apart, so tolerance 2 accepts and 1 refuses.
    // INT32_MIN and INT32_MAX lie 4294967295 apart, which wraps to -1 in 32 bits and would look
    // close, so the distance needs a wider type. Tolerance -1 refuses even an equal value.
    const FriendCase cases[] = {
        {10, 2, 12, true},
        {10, 1, 12, false},
        {5, 0, 5, true},
        {12, 2, 10, true},
        {INT32_MIN, INT32_MAX, INT32_MAX, false},
        {INT32_MAX, 0, INT32_MIN, false},
        {-5, 10, 5, true},
        {0, -1, 0, false},
    };
    for (const FriendCase& c : cases) {
        EXPECT_EQ(Ref(c.asking, c.tolerance).IsFriendOf(Ref(c.other, 0)), c.friendly)
            << c.asking << " tolerance " << c.tolerance << " asks about " << c.other;
    }
}

using FriendGroupTest = ActorWorld;

TEST_F(FriendGroupTest, ShippedGroupsKeepFileOrderAndTheirRelations) {
    ASSERT_EQ(FriendGroup::Count(), 9);
    EXPECT_EQ(FriendGroup::GetNameByIndex(0)->id, "ENVIRONMENT");
    EXPECT_EQ(FriendGroup::GetNameByIndex(0)->group_id, 1000);
    EXPECT_EQ(FriendGroup::GetNameByIndex(9), nullptr);
    EXPECT_EQ(FriendGroup::GetNameByIndex(-1), nullptr);
    for (const char* name :
         {"PLAYERS", "PLAYER_FRIENDS", "CONVERTED_ENEMIES", "FIRE", "GRENADES", "ENEMIES", "CRITTERS", "CIVILIANS"})
        EXPECT_NE(FriendGroup::Get(name), nullptr) << name;
    EXPECT_EQ(FriendGroup::Get("players"), nullptr);
    EXPECT_EQ(FriendGroup::Get(nullptr), nullptr);
    FriendGroupRef players, friends, enemies;
    players.Set(FriendGroup::Get("PLAYERS"));
    friends.Set(FriendGroup::Get("PLAYER_FRIENDS"));
    enemies.Set(FriendGroup::Get("ENEMIES"));
    // Both directions are asked because each side applies its own tolerance, so one answer does
    // not imply the other.
    EXPECT_TRUE(players.IsFriendOf(friends));
    EXPECT_TRUE(friends.IsFriendOf(players));
    EXPECT_FALSE(enemies.IsFriendOf(players));
    EXPECT_FALSE(players.IsFriendOf(enemies));
}

TEST_F(FriendGroupTest, MissingNumbersReadZeroAndAnEmptyFileGetsABuiltInGroup) {
    Write("friend-groups.xml",
          "<?xml version=\"1.0\"?>\n<root><array id=\"FRIEND_GROUPS\"><node id=\"A\" tolerance=\"3\" /><node id=\"B\" "
          "group_id=\"7\" "
          "/></array></root>");
    FriendGroup::DeleteAll();
    FriendGroup::LoadAll();
    ASSERT_EQ(FriendGroup::Count(), 2);
    EXPECT_EQ(FriendGroup::Get("A")->group_id, 0);
    EXPECT_EQ(FriendGroup::Get("A")->tolerance, 3);
    EXPECT_EQ(FriendGroup::Get("B")->tolerance, 0);

    LogCapture log;
    Write("friend-groups.xml", "<?xml version=\"1.0\"?>\n<root><array id=\"FRIEND_GROUPS\"></array></root>");
    FriendGroup::DeleteAll();
    FriendGroup::LoadAll();
    ASSERT_EQ(FriendGroup::Count(), 1);
    EXPECT_EQ(FriendGroup::GetDefault()->id, "ENVIRONMENT");
    EXPECT_TRUE(log.Has("defines no friend group")) << log.All();
    // An unknown group name falls back to the default group, hence the value 1000 and not a null
    // group or 0.
    ActorType* type = ActorType::Get("actors/minimal.xml", 1);  // names ENEMIES, now unknown
    EXPECT_EQ(type->parameters.friend_group.value, 1000);
}

TEST_F(FriendGroupTest, ActorsCarryCopiesOfTheirGroup) {
    ActorType* type = ActorType::Get("actors/dummy.xml", 1);
    float at[3] = {200, 200, 0};
    Actor* a = stage->CreateActor(type, at, 1, 0.0f);
    ASSERT_NE(a, nullptr);
    FriendGroupRef ref;
    ref.Set(FriendGroup::Get("ENEMIES"));
    EXPECT_TRUE(ref.IsFriendOfActor(a));
    a->parameters.friend_group.value = 10;  // converted: the type's group is untouched
    EXPECT_FALSE(ref.IsFriendOfActor(a));
    EXPECT_EQ(FriendGroup::Get("ENEMIES")->group_id, 20);
    FriendGroupRef copy;
    copy.Set(FriendGroup::Get("FIRE"));
    // Only the numbers come from the actor; the group pointer set before stays on FIRE, so pointer
    // and value may disagree afterwards.
    copy.SetFromActor(a);
    EXPECT_EQ(copy.group, FriendGroup::Get("FIRE"));
    EXPECT_EQ(copy.value, 10);
    EXPECT_FALSE(ref.IsFriendOfActor(nullptr));
}

}  // namespace
