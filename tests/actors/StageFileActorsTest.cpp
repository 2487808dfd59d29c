// Actors in stage files: which are written, how their numbers are rounded and where they are read.
#include <memory>
#include <string>

#include "ActorsTestSupport.h"
#include "core/TextBuffer.h"

namespace {

std::string Written(Stage* stage) {
    // WriteXmlToMemory hands over a heap buffer, so the unique_ptr frees it. The string is built
    // from the length and needs no closing zero byte.
    std::unique_ptr<TextBuffer> text(stage->WriteXmlToMemory());
    return std::string(text->data, text->length);
}

class StageFileActors : public ActorWorld {};

TEST_F(StageFileActors, TheSampleYardLoadsAndSavesTheSameTextTwice) {
    LogCapture log;
    ASSERT_TRUE(stage->Load("stages/sample-yard.xml")) << log.All();
    EXPECT_EQ(stage->width, 12);
    EXPECT_EQ(stage->height, 10);
    EXPECT_EQ(stage->GetNumberOfActors(), 11) << log.All();
    // The first save is compared with a second save made from its own text, not with the file on
    // disk, whose layout may differ from what the writer produces.
    std::string first = Written(stage);
    ASSERT_TRUE(stage->LoadFromXmlText(first.data(), first.size()));
    std::string second = Written(stage);
    EXPECT_EQ(first, second);
    EXPECT_NE(first.find("type=\"actors/door-sliding.xml\""), std::string::npos);
    for (const std::string& line : log.Lines()) {
        // Lines saying that something is not available yet are let through even when they also
        // contain ERROR. The check covers every other line.
        if (line.find("not available yet") != std::string::npos) continue;
        EXPECT_EQ(line.find("ERROR"), std::string::npos) << line;
    }
}

// A stage naming its own file as an actor type: the type's load reads the file the stage is still
// reading, reports the missing actor definition, and the stage reads on.
TEST_F(StageFileActors, AStageNamingItselfAsAnActorTypeReadsOn) {
    Write("stages/self.xml",
          "<?xml version=\"1.0\"?>\n<root>\n<array id=\"info\">\n <node id=\"cells_width\" value=\"4\" />\n"
          "</array>\n<array id=\"actors\">\n"
          " <node id=\"self\" type=\"stages/self.xml\" x=\"60\" y=\"60\" />\n"
          " <node id=\"after\" type=\"actors/minimal.xml\" x=\"120\" y=\"60\" />\n</array>\n</root>\n");
    LogCapture log;
    ASSERT_TRUE(stage->Load("stages/self.xml")) << log.All();
    EXPECT_EQ(stage->width, 4);
    // The actor "after" stands behind the self-reference in the file, so finding it shows that the
    // outer read kept its place while the type's load used the same file.
    EXPECT_NE(stage->GetFirstStageObjectWithId("after"), nullptr) << log.All();
    EXPECT_TRUE(log.Has("ActorType 'stages/self.xml' doesn't have array ACTOR and node PARAMETERS defined."))
        << log.All();
}

TEST_F(StageFileActors, PositionsAreRoundedOnWritingAndSnappedOnReading) {
    ASSERT_TRUE(stage->Init(4, 4, 60));
    // Whole numbers are written: 119.5 becomes "120" and 60.2 becomes "60", while the actor itself
    // stays where it was put.
    float at[3] = {119.5f, 60.2f, 0.0f};
    Actor* actor = stage->CreateActor(ActorType::Get("actors/minimal.xml", 1), at, 1, 0.0f);
    ASSERT_NE(actor, nullptr);
    // The flag is set by hand because the writer passes over actors without it, as the second half
    // of this test shows.
    actor->flags |= ACTOR_FLAG_PERMAMENT;
    std::string text = Written(stage);
    EXPECT_NE(text.find("type=\"actors/minimal.xml\" x=\"120\" y=\"60\" "), std::string::npos) << text;

    // Actors without the permanent flag are not part of the level.
    actor->flags &= ~(uint32_t)ACTOR_FLAG_PERMAMENT;
    EXPECT_EQ(Written(stage).find("minimal.xml"), std::string::npos);

    // The three nodes cover the cases of reading. For "near", 60.4 and 59.9 both snap to 60. For
    // "far", 62 is too far off and stays 62. The node "none" names a type without a file and
    // yields no actor, hence the count of 2 below.
    std::string file =
        "<?xml version=\"1.0\"?>\n<root>\n<array id=\"info\">\n <node id=\"cells_width\" value=\"4\" "
        "/>\n</array>\n<array id=\"actors\">\n"
        " <node id=\"near\" type=\"actors/minimal.xml\" x=\"60.4\" y=\"59.9\" />\n"
        " <node id=\"far\" type=\"actors/minimal.xml\" x=\"62\" y=\"59.9\" />\n"
        " <node id=\"none\" type=\"actors/no-such-type.xml\" x=\"62\" y=\"59.9\" />\n</array>\n</root>\n";
    ASSERT_TRUE(stage->LoadFromXmlText(file.data(), file.size()));
    ASSERT_EQ(stage->GetNumberOfActors(), 2);
    StageObject* nearActor = stage->GetFirstStageObjectWithId("near");
    ASSERT_NE(nearActor, nullptr);
    EXPECT_FLOAT_EQ(nearActor->transform.node.position[0], 60.0f);
    EXPECT_FLOAT_EQ(nearActor->transform.node.position[1], 60.0f);
    StageObject* farActor = stage->GetFirstStageObjectWithId("far");
    EXPECT_FLOAT_EQ(farActor->transform.node.position[0], 62.0f);
    // An actor read from a stage file carries the flag without further help, so the next save
    // writes it again.
    EXPECT_TRUE(static_cast<Actor*>(farActor)->flags & ACTOR_FLAG_PERMAMENT);
}

}  // namespace
