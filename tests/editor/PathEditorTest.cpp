// The path editor over the stage view: points added by clicks and into segments, dragged with and
// without snapping, the whole path moved, points removed, the path handed back as text, and paths
// of any length read and written back unchanged.
#include <gtest/gtest.h>

#include "SubScreenTestSupport.h"
#include "stage/KeyValue.h"
#include "stage/KeyValueStore.h"

namespace {

// Every test begins with the path editor pushed over a stage view whose camera is centred. Helpers
// take ground coordinates and turn them into pointer events. A path goes in as a "Value" message
// and comes back as the message that the recorder notes after Select.
class PathEditorTest : public SubScreenTest {
protected:
    void SetUp() override {
        SubScreenTest::SetUp();
        CenterCamera();
        Push(path);
    }
    // Projects the ground point at height 0 to the screen before sending, so the editor has to
    // find the ground point again. That round trip is why most positions below are compared with a
    // tolerance.
    void At(int type, int button, float x, float y) {
        float s[2];
        ScreenOf(x, y, 0, s);
        Pointer(path, type, button, s[0], s[1]);
    }
    void ClickAt(float x, float y) {
        At(VQ_EVENT_POINTER_DOWN, 510, x, y);
        At(VQ_EVENT_POINTER_UP, 510, x, y);
    }
    std::string Answer() {
        recorder->messages.clear();
        Click(path, "Select");
        Finish(path);
        return recorder->messages.empty() ? "<none>" : recorder->messages[0];
    }
};

TEST_F(PathEditorTest, ClicksAddPointsInOrderAndAClickOnASegmentInsertsIntoIt) {
    // Below the editor's prompt at the top of the view.
    ClickAt(120, 420);
    ClickAt(600, 420);
    ClickAt(600, 800);
    ASSERT_EQ(path->Points().Count(), 3);
    EXPECT_NEAR(path->Points()[2].y, 800, 2);
    // (360, 420) lies on the segment from (120, 420) to (600, 420). The new point takes index 1
    // and the old point 1 moves to index 2.
    ClickAt(360, 420);
    ASSERT_EQ(path->Points().Count(), 4);
    EXPECT_NEAR(path->Points()[1].x, 360, 2);
    EXPECT_NEAR(path->Points()[2].x, 600, 1);
    // A click on a point takes it instead of adding one.
    ClickAt(601, 801);
    EXPECT_EQ(path->Points().Count(), 4);
    EXPECT_NEAR(path->Points()[3].x, 601, 1);
}

TEST_F(PathEditorTest, DraggingAPointSnapsToCellsWithControlAndHalfCellsWithShiftAndEndsOnTheGround) {
    struct Case {
        bool control, shift;
        float x, y;
    };
    // 119.6, 60.2 rounds to 120, 60 on the 60 grid and on the 30 grid alike, so both Control cases
    // expect the same place. Without Control the point stays within 1.5 of the pointer.
    const Case cases[] = {{true, false, 120, 60}, {true, true, 120, 60}, {false, false, 119.6f, 60.2f}};
    for (const Case& c : cases) {
        // The start height of 25 makes the z check below meaningful: the drag has to bring the
        // point down to 0.
        ScreenManager::SendScreenMessage(nullptr, path, "Value", "300,300,25");
        At(VQ_EVENT_POINTER_DOWN, 510, 300, 300);
        ASSERT_EQ(path->HotPoint(), 0);
        // The modifiers go down after the press has taken the point, because a press with Control
        // already held drags the whole path.
        Hold(17, c.control);
        Hold(16, c.shift);
        At(VQ_EVENT_POINTER_MOVED, 0, 119.6f, 60.2f);
        // Both keys are up again before the release event at 119.6, 60.2. The snapped place has to
        // survive it, so the release must not move the point once more.
        Hold(17, false);
        Hold(16, false);
        At(VQ_EVENT_POINTER_UP, 510, 119.6f, 60.2f);
        EXPECT_NEAR(path->Points()[0].x, c.x, c.control ? 0.001f : 1.5f) << c.control << c.shift;
        EXPECT_NEAR(path->Points()[0].y, c.y, c.control ? 0.001f : 1.5f) << c.control << c.shift;
        EXPECT_NEAR(path->Points()[0].z, 0, 0.01f);
    }
    ScreenManager::SendScreenMessage(nullptr, path, "Value", "300,300,0");
    At(VQ_EVENT_POINTER_DOWN, 510, 300, 300);
    Hold(17, false);
    // Marks the button as held without sending another press.
    VQ_SetKeyState(510, VQ_KEY_STATE_DOWN);
    Hold(17, true);
    Hold(16, true);
    // With Control held the press drags the path; the point follows through the move as well.
    At(VQ_EVENT_POINTER_MOVED, 0, 344, 316);
    Hold(17, false);
    Hold(16, false);
    EXPECT_NEAR(fmodf(path->Points()[0].x, 30), 0, 0.001f);
}

TEST_F(PathEditorTest, ControlDragOnTheGroundMovesEveryPointAndKeepsTheirHeights) {
    ScreenManager::SendScreenMessage(nullptr, path, "Value", "100,100,5;400,100,7;400,400,0");
    // Control is down before the press, and (250, 600) is away from all three points and both
    // segments. The drag of +60, -40 takes 100, 100 to 160, 60.
    Hold(17, true);
    At(VQ_EVENT_POINTER_DOWN, 510, 250, 600);
    At(VQ_EVENT_POINTER_MOVED, 0, 310, 560);
    At(VQ_EVENT_POINTER_UP, 510, 310, 560);
    Hold(17, false);
    const float expected[3][3] = {{160, 60, 5}, {460, 60, 7}, {460, 360, 0}};
    for (int i = 0; i < 3; ++i) {
        EXPECT_NEAR(path->Points()[i].x, expected[i][0], 1.5f) << i;
        EXPECT_NEAR(path->Points()[i].y, expected[i][1], 1.5f) << i;
        EXPECT_FLOAT_EQ(path->Points()[i].z, expected[i][2]) << i;
    }
}

TEST_F(PathEditorTest, BackspaceRemovesTheLastPointEvenWithAnotherHotAndDeleteTheHotOne) {
    ScreenManager::SendScreenMessage(nullptr, path, "Value", "100,500,0;400,500,0;400,800,0");
    // The press is not released, which leaves point 0 hot when the Backspace arrives.
    At(VQ_EVENT_POINTER_DOWN, 510, 100, 500);
    ASSERT_EQ(path->HotPoint(), 0);
    Key(path, 8);
    ASSERT_EQ(path->Points().Count(), 2);
    EXPECT_FLOAT_EQ(path->Points()[1].x, 400);
    // Removing the last point also clears the hot one, although that was another point. The Delete
    // that follows therefore has no target.
    EXPECT_EQ(path->HotPoint(), -1);
    Key(path, 46);
    EXPECT_EQ(path->Points().Count(), 2) << "Delete without a hot point does nothing";
    At(VQ_EVENT_POINTER_DOWN, 510, 100, 500);
    Key(path, 46);
    ASSERT_EQ(path->Points().Count(), 1);
    EXPECT_FLOAT_EQ(path->Points()[0].x, 400);
    // The first Backspace removes the remaining point and the second meets an empty path, which
    // must stay empty.
    Key(path, 8);
    Key(path, 8);
    EXPECT_EQ(path->Points().Count(), 0);
}

TEST_F(PathEditorTest, SelectAnswersThePathAsTextCancelAndBackAnswerNothing) {
    ScreenManager::SendScreenMessage(nullptr, path, "ReturnMessageKey", "EditKeyValuePath");
    ScreenManager::SendScreenMessage(nullptr, path, "Value", "119.6,60.2,0");
    EXPECT_EQ(Answer(), "EditKeyValuePath=120,60,0");
    // The return key is not sent again. The answer below still carries it, so it outlasts
    // finishing and pushing the editor.
    Push(path);
    ScreenManager::SendScreenMessage(nullptr, path, "Value", "");
    EXPECT_EQ(Answer(), "EditKeyValuePath=");
    for (const char* how : {"Cancel", "back"}) {
        Push(path);
        recorder->messages.clear();
        if (strcmp(how, "Cancel") == 0)
            Click(path, "Cancel");
        else
            path->OnBackAction(0);
        Finish(path);
        EXPECT_TRUE(recorder->messages.empty()) << how;
    }
}

// A point's part of the text may be longer than 4096 characters (large key values): it reads whole.
TEST_F(PathEditorTest, PathsOfAnyLengthReadAndWriteBackUnchanged) {
    KeyValuePath source("route");
    source.FromString("10,20,0;30,40,0");
    source.points[1].keyValues = new KeyValueStore();
    // 400 values on the second point make its part of the text far longer than 4096 characters;
    // the length check below guards that assumption.
    for (int i = 0; i < 400; ++i)
        source.points[1].keyValues->SetString(("note_" + std::to_string(i)).c_str(), "a short text");
    const nString text = source.ToString();
    ASSERT_GT(text.Length(), 10000);
    ScreenManager::SendScreenMessage(nullptr, path, "Value", text.Get());
    ASSERT_EQ(path->Points().Count(), 2);
    ASSERT_NE(path->Points()[1].keyValues, nullptr);
    EXPECT_FLOAT_EQ(path->Points()[1].x, 30);
    EXPECT_EQ(path->Points()[1].keyValues->GetCount(), 400);
    const std::string answer = Answer();
    EXPECT_TRUE(answer == std::string("EditPath=") + text.Get()) << "parse, write and parse again agree";
    // Odd texts give what the path's own reading makes of them, and never crash.
    for (const char* odd : {"a;b", ";;", "{", "1,2,3,{{{", "nan,inf,1e40"}) {
        Push(path);
        ScreenManager::SendScreenMessage(nullptr, path, "Value", odd);
        // The expected count comes from KeyValuePath's own reading of the same text, so the editor
        // is held to that parser and not to a fixed number for each odd input.
        KeyValuePath again("again");
        again.FromString(odd);
        EXPECT_EQ(path->Points().Count(), again.points.Count()) << odd;
        Click(path, "Cancel");
        Finish(path);
    }
}

TEST_F(PathEditorTest, ARightClickOnAPointOpensItsOwnKeyValues) {
    ScreenManager::SendScreenMessage(nullptr, path, "Value", "300,300,0");
    // Moving over the point is enough to make it hot; no press is needed before the right click.
    At(VQ_EVENT_POINTER_MOVED, 0, 300, 300);
    ASSERT_EQ(path->HotPoint(), 0);
    At(VQ_EVENT_POINTER_DOWN, 511, 300, 300);
    ASSERT_EQ(ScreenManager::PeekScreen(0), key_values_sub);
    ASSERT_NE(path->Points()[0].keyValues, nullptr);
    // The sub-screen edits the very list that the point owns, so the value added next shows up in
    // the point without any answer being sent back.
    EXPECT_EQ(key_values_sub->Store(), path->Points()[0].keyValues);
    Click(key_values_sub, "Add_INTEGER");
    EXPECT_EQ(path->Points()[0].keyValues->GetCount(), 1);
}

}  // namespace
