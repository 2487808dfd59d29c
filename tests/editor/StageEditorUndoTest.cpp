// The stage editor's undo stack on the real stage: equal pushes, the depth cap, the index bounds,
// redo kept or dropped, the camera kept across rebuilds, the slow-push log and a snapshot the stage
// reader refuses.
#include <gtest/gtest.h>

#include <string.h>

#include "../script/LuaTestSupport.h"
#include "EditorTestSupport.h"
#include "core/TextBuffer.h"
#include "editor/StageEditorUndo.h"

namespace {

using luatest::LogContains;
using luatest::LogMark;

// Drives its own undo stack directly on the shared stage instead of going through the editor's
// buttons. Each test starts from an empty stack and a freshly initialised 6 by 5 stage, so the
// expected sizes, indexes and object counts can be worked out from zero.
class StageEditorUndoTest : public EditorTest {
protected:
    void SetUp() override {
        EditorTest::SetUp();
        ASSERT_TRUE(stage->Init(6, 5, 60));
    }
    void TearDown() override {
        // The clock is set through a static function and outlives the test's own stack, so it is
        // put back here, where it also runs after a failed assertion. Otherwise later tests would
        // read FakeClock.
        StageEditorUndoStack::SetClockForTests(nullptr);
        EditorTest::TearDown();
    }
    // A change the snapshot sees: one more marker.
    void AddMarker(float x) {
        float p[3] = {x, 60, 0};
        ASSERT_NE(stage->CreateStageObject(STAGE_OBJECT_MARKER, p), nullptr);
    }
    StageEditorUndoStack undo;
};

TEST_F(StageEditorUndoTest, EqualPushesKeepOneEntryAndANameChangeIsANewState) {
    EXPECT_TRUE(undo.Push(stage));
    EXPECT_FALSE(undo.Push(stage));
    EXPECT_EQ(undo.Size(), 1);
    EXPECT_EQ(undo.PushCount(), 1u) << "an equal push does not count";
    stage->file_name.Set("stages/other.xml");
    EXPECT_TRUE(undo.Push(stage)) << "only the name changed";
    EXPECT_EQ(undo.Size(), 2);
    // Entries count from 0, so this is the second state. It keeps the file name beside the
    // snapshot.
    EXPECT_STREQ(undo.Entry(1)->file_name.Get(), "stages/other.xml");
}

TEST_F(StageEditorUndoTest, ThirtyOneStatesKeepTheNewestThirty) {
    for (int i = 0; i < 31; ++i) {
        AddMarker(30.0f + i);
        ASSERT_TRUE(undo.Push(stage));
    }
    EXPECT_EQ(undo.Size(), 30);
    // The index counts the states up to and including the current one, so after a push it equals
    // the size and the current state is Entry(Index() - 1).
    EXPECT_EQ(undo.Index(), 30);
    // The oldest left: the first state held one marker, the oldest kept holds two.
    const TextBuffer* oldest = undo.Entry(0)->snapshot;
    std::string text(oldest->data, (size_t)oldest->length);
    size_t markers = 0;
    // The stage holds nothing but markers, so each match is one marker. Searching on from at + 1
    // counts each match once.
    for (size_t at = text.find("<node ref_number"); at != std::string::npos; at = text.find("<node ref_number", at + 1))
        ++markers;
    EXPECT_EQ(markers, 2u);
}

TEST_F(StageEditorUndoTest, UndoAndRedoStopAtTheEnds) {
    LogMark();
    EXPECT_FALSE(undo.Pop(stage)) << "empty";
    EXPECT_FALSE(undo.Redo(stage));
    EXPECT_FALSE(undo.RestoreTop(stage));
    EXPECT_FALSE(LogContains("Undo")) << "an empty stack does nothing and says nothing";
    undo.Push(stage);
    AddMarker(90);
    undo.Push(stage);
    std::string second = StageText();
    EXPECT_FALSE(undo.Redo(stage)) << "index = size";
    // Goes from index 2 to 1 and rebuilds the stage from Entry(0), which was pushed before the
    // marker was added, hence no objects.
    EXPECT_TRUE(undo.Pop(stage));
    EXPECT_EQ(undo.Index(), 1);
    EXPECT_EQ(stage->GetNumberOfStageObjects(), 0);
    // Index 1 is the oldest state. There is nothing below it to restore, so the call is refused
    // and the index stays.
    EXPECT_FALSE(undo.Pop(stage)) << "index 1";
    EXPECT_EQ(undo.Index(), 1);
    EXPECT_TRUE(undo.Redo(stage));
    EXPECT_EQ(undo.Index(), 2);
    EXPECT_EQ(StageText(), second);
}

TEST_F(StageEditorUndoTest, AfterAnUndoAnEqualPushKeepsRedoAndAChangeDropsIt) {
    undo.Push(stage);
    AddMarker(90);
    undo.Push(stage);
    ASSERT_TRUE(undo.Pop(stage));
    // The push is compared with the state at the index, here Entry(0), and not with the newest
    // entry. The stage still equals it, so Entry(1) remains for redo.
    EXPECT_FALSE(undo.Push(stage));
    EXPECT_EQ(undo.Size(), 2) << "the redo state stays";
    // Now the stage differs from Entry(0): the push drops the old Entry(1) and puts the new state
    // in its place. The size is 2 again, the index goes from 1 to 2 and no redo is left.
    AddMarker(150);
    EXPECT_TRUE(undo.Push(stage));
    EXPECT_EQ(undo.Size(), 2) << "the redo state went";
    EXPECT_EQ(undo.Index(), 2);
    EXPECT_FALSE(undo.Redo(stage));
}

TEST_F(StageEditorUndoTest, TheCameraStaysBitIdenticalAcrossUndoRedoAndRevert) {
    undo.Push(stage);
    AddMarker(90);
    undo.Push(stage);
    float eye[3] = {123.25f, 456.5f, -1789.125f}, target[3] = {120.0f, 470.0f, -800.0f}, up[3] = {0, 0, -1};
    // The camera moves after both pushes, so a rebuild that reset it or took it from an earlier
    // state would show up below.
    stage->view_camera.LookAt(eye, target, up);
    stage->view_camera.SetPerspective(333.0f, 99999.0f, 0.61f, 1.75f);
    float saved_eye[3], saved_up[3], saved_target[3], saved_projection[16], saved_orientation[4];
    memcpy(saved_eye, stage->view_camera.eye, sizeof saved_eye);
    memcpy(saved_up, stage->view_camera.up, sizeof saved_up);
    memcpy(saved_target, stage->view_camera.target, sizeof saved_target);
    memcpy(saved_projection, stage->view_camera.projection, sizeof saved_projection);
    memcpy(saved_orientation, stage->view_camera.orientation, sizeof saved_orientation);
    for (int step = 0; step < 3; ++step) {
        // The order matters: the redo needs the undo before it.
        bool done = step == 0 ? undo.Pop(stage) : step == 1 ? undo.Redo(stage) : undo.RestoreTop(stage);
        // A refused call could leave the camera alone and pass the comparisons without testing a
        // rebuild, so each step must succeed.
        ASSERT_TRUE(done) << step;
        const StageCamera& camera = stage->view_camera;
        EXPECT_EQ(memcmp(saved_eye, camera.eye, sizeof saved_eye), 0) << step;
        EXPECT_EQ(memcmp(saved_up, camera.up, sizeof saved_up), 0) << step;
        EXPECT_EQ(memcmp(saved_target, camera.target, sizeof saved_target), 0) << step;
        EXPECT_EQ(memcmp(saved_projection, camera.projection, sizeof saved_projection), 0) << step;
        EXPECT_EQ(memcmp(saved_orientation, camera.orientation, sizeof saved_orientation), 0) << step;
        EXPECT_EQ(camera.near_distance, 333.0f);
        EXPECT_EQ(camera.field_of_view, 0.61f);
    }
}

uint32_t g_now = 0, g_step = 0;
// Each read moves the clock by the step: a push reads it before and after its work.
uint32_t FakeClock() {
    // Returns the time before advancing it, so two reads differ by exactly one step. With g_now at
    // 0, a step of 300 gives 0 and 300; the next push, at a step of 301, gives 600 and 901.
    uint32_t now = g_now;
    g_now += g_step;
    return now;
}

TEST_F(StageEditorUndoTest, OnlyAPushOf301MillisecondsOrMoreIsLogged) {
    StageEditorUndoStack::SetClockForTests(FakeClock);
    struct Case {
        uint32_t took;
        bool logged;
    } cases[] = {{300, false}, {301, true}};
    for (const Case& c : cases) {
        g_step = c.took;
        LogMark();
        // An equal push returns false, so each case needs a change of its own.
        AddMarker(30.0f + (float)c.took);
        ASSERT_TRUE(undo.Push(stage));
        EXPECT_EQ(LogContains("Undo push #"), c.logged) << c.took;
        if (c.logged) {
            // The count already includes this push, so the second case expects number 2.
            EXPECT_TRUE(LogContains("Undo push #" + std::to_string(undo.PushCount()) + " took 301 msecs"));
        }
    }
}

TEST_F(StageEditorUndoTest, ASnapshotTheReaderRefusesKeepsTheStageAndTheIndex) {
    AddMarker(30);
    undo.Push(stage);
    AddMarker(90);
    undo.Push(stage);
    std::string current = StageText();
    // The older state no longer reads (a side outside 1..1024): the reader empties the stage.
    StageEditorUndoEntry* entry = undo.EntryForTests(0);
    ASSERT_NE(entry, nullptr);
    // The entry holds its snapshot by raw pointer, so the old buffer is freed before the pointer
    // is replaced.
    delete entry->snapshot;
    entry->snapshot = new TextBuffer();
    const char bad[] =
        "<?xml version=\"1.0\" encoding=\"iso-8859-1\"?>\n<root>\n<array id=\"info\">\n"
        " <node id=\"cells_width\" value=\"5000\" />\n</array>\n</root>\n";
    entry->snapshot->AppendBytes(bad, (int32_t)strlen(bad));
    LogMark();
    EXPECT_FALSE(undo.Pop(stage));
    // The log counts states from 1: state 1 is Entry(0), the one replaced above.
    EXPECT_TRUE(LogContains("Undo: state 1 could not be read; the stage is kept."));
    EXPECT_EQ(undo.Index(), 2);
    EXPECT_EQ(StageText(), current);
    EXPECT_EQ(stage->GetNumberOfStageObjects(), 2);
}

// A light made before a marker: the stage file lists markers first, so the stage read back from a
// snapshot numbers its objects otherwise than the stage that wrote it. Nothing changed since the
// undo (or since a refused one): a push is equal and the redo state stays.
TEST_F(StageEditorUndoTest, ObjectsMadeOutOfTheFileOrderKeepAnEqualPushEqualAfterAnUndo) {
    for (bool refused : {false, true}) {
        SCOPED_TRACE(refused ? "refused undo" : "undo");
        // Both rounds share one stage and one stack, so each is emptied first.
        ASSERT_TRUE(stage->Init(6, 5, 60));
        undo.Clear();
        ASSERT_NE(stage->CreateLight(StageLight::kPoint, nullptr, 120, 60, 0), nullptr);
        AddMarker(30);
        ASSERT_TRUE(undo.Push(stage));
        AddMarker(90);
        ASSERT_TRUE(undo.Push(stage));
        if (refused) {
            StageEditorUndoEntry* entry = undo.EntryForTests(0);
            delete entry->snapshot;
            entry->snapshot = new TextBuffer();
            entry->snapshot->AppendBytes("<root/>", 7);
            EXPECT_FALSE(undo.Pop(stage));
        } else {
            EXPECT_TRUE(undo.Pop(stage));
        }
        // A refused undo leaves the index at 2 and a completed one moves it to 1, so the equal
        // push is compared with a different entry in each round.
        const int index = undo.Index();
        EXPECT_FALSE(undo.Push(stage)) << "nothing changed since the undo";
        EXPECT_EQ(undo.Size(), 2);
        EXPECT_EQ(undo.Index(), index);
        // After the refused undo the index already equals the size, so only the other round has a
        // state to redo: the light and both markers, three objects.
        if (!refused) {
            EXPECT_TRUE(undo.Redo(stage)) << "the redo state is kept";
            EXPECT_EQ(stage->GetNumberOfStageObjects(), 3);
        }
    }
}

}  // namespace
