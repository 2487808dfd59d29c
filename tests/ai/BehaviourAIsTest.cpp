/*
 * Checks that behaviour prototypes can be made by name and that registering them fills the global
 * ActorAI list in table order. The first test calls the factory directly and deletes what it gets;
 * the second reads the name table, then walks the list. The list outlives a test, so the fixture
 * empties it before and after.
 */
#include <gtest/gtest.h>

#include "actors/ActorAI.h"
#include "ai/ActorAIHumanoid.h"
#include "ai/ActorAIRiotShieldHumanoid.h"
#include "ai/BehaviourAIs.h"

namespace {

class BehaviourAIs : public ::testing::Test {
protected:
    void SetUp() override { ActorAI::DeleteAll(); }
    void TearDown() override { ActorAI::DeleteAll(); }
};

TEST_F(BehaviourAIs, CreatesTheLandedClassesAndNullForTheOthers) {
    ActorAI* humanoid = CreateBehaviourAI("Humanoid");
    ActorAI* riot = CreateBehaviourAI("RiotShieldHumanoid");
    ASSERT_NE(humanoid, nullptr);
    ASSERT_NE(riot, nullptr);
    EXPECT_STREQ(humanoid->name.Get(), "Humanoid");
    EXPECT_STREQ(riot->name.Get(), "RiotShieldHumanoid");
    EXPECT_NE(dynamic_cast<ActorAIRiotShieldHumanoid*>(riot), nullptr);
    // Matching is exact, so a difference in case alone gives null.
    EXPECT_EQ(CreateBehaviourAI("NoSuchBehaviour"), nullptr);
    EXPECT_EQ(CreateBehaviourAI("humanoid"), nullptr);
    EXPECT_EQ(CreateBehaviourAI(""), nullptr);
    EXPECT_EQ(CreateBehaviourAI(nullptr), nullptr);
    delete humanoid;
    delete riot;
}

TEST_F(BehaviourAIs, RegistersInTableOrderEachOnce) {
    ASSERT_EQ(GetBehaviourAINameCount(), 59);
    EXPECT_STREQ(GetBehaviourAIName(14), "Humanoid");
    EXPECT_STREQ(GetBehaviourAIName(18), "RiotShieldHumanoid");
    // Valid indices end at 58; one past the end gives null.
    EXPECT_EQ(GetBehaviourAIName(59), nullptr);
    RegisterBehaviourAIs();
    // The repeated call must leave one prototype per name.
    RegisterBehaviourAIs();
    int humanoids = 0, riots = 0, humanoidAt = -1, riotAt = -1;
    for (int i = 0; i < ActorAI::GetCount(); ++i) {
        const char* name = ActorAI::GetAt(i)->name.Get();
        if (strcmp(name, "Humanoid") == 0) ++humanoids, humanoidAt = i;
        if (strcmp(name, "RiotShieldHumanoid") == 0) ++riots, riotAt = i;
    }
    EXPECT_EQ(humanoids, 1);
    EXPECT_EQ(riots, 1);
    EXPECT_LT(humanoidAt, riotAt);
}

}  // namespace
