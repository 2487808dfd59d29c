// The editor's small modal screens: the popup and its opener, the value selector's double click,
// the object and position choosers, the new-stage and resize screens and the selection filters,
// each as its requester meets it; and the game's own registration of all the sub-screens.
#include <gtest/gtest.h>

#include <limits>

#include "SubScreenTestSupport.h"
#include "editor/EditorScreens.h"
#include "framework/MirefallowCore.h"
#include "stage/KeyValue.h"
#include "ui/ScreenDevTools.h"
#include "ui/components/UICompButton.h"
#include "ui/components/UICompCheckbox.h"
#include "ui/components/UICompListbox.h"

namespace {

using luatest::LogContains;
using luatest::LogCount;

// Opens the popup and the value selector through the same MirefallowCore calls a requester would
// use. The recorder takes the requester's place and keeps each answer as "key=value", so a test
// can check both what was answered and how often.
class EditorModalScreensTest : public SubScreenTest {
protected:
    // The button's text, or "<hidden>".
    std::string ButtonShown(int index) {
        char name[16];
        snprintf(name, sizeof name, "Button_%d", index);
        UIComp* button = Comp(popup, name);
        // A missing button counts as hidden, while a visible button without text gives "". The
        // popup tests depend on telling these two apart.
        if (!button || !button->visible) return "<hidden>";
        return static_cast<UICompButton*>(button)->text.Get();
    }
    void OpenSelector(std::vector<const char*> values, Screen* answer, const char* key) {
        // The key comes back in front of the chosen line: with "Chosen", picking beta is recorded
        // as "Chosen=beta".
        MirefallowCore::ShowEditorValueSelector("Pick", values.data(), (int)values.size(), answer, key);
        Place(selector);
    }
    // A screen point on line `line` of the selector's list, found through the list's own hit test.
    bool PointOnLine(int line, float out[2]) {
        UIComp* list = Comp(selector, "Values");
        // Brought up to date before the corner and extent are read, so the scan below starts from
        // where the list stands now.
        list->UpdateCachedTransform();
        float x = 0, y = 0, w = 0, h = 0;
        list->GetTopLeft(&x, &y);
        list->GetRotatedExtent(&w, &h);
        // Walks down the middle of the list one unit at a time, so it needs no knowledge of line
        // height or scrolling and can't disagree with the list's own hit test.
        for (float py = y; py < y + h; py += 1) {
            float point[2] = {x + w / 2, py};
            if (static_cast<UICompListbox*>(list)->GetLineAtPosition(point) == line) {
                // Two units below the first hit, so that rounding to whole pixels doesn't fall
                // back onto the line above. This counts on lines being taller than that.
                out[0] = point[0], out[1] = py + 2;
                return true;
            }
        }
        // The line doesn't exist or isn't in view. Callers assert on this, since out is left
        // unset.
        return false;
    }
};

// ---- Popup ----

TEST_F(EditorModalScreensTest, PopupShowsTheButtonsOfItsList) {
    struct Case {
        const char* buttons;
        std::vector<std::string> shown;
    };
    // The second part is too long to be shown: its button stays visible but empty, with no cut
    // text. Both strings must outlive the table, which keeps only a pointer to the characters.
    const std::string long_part(1023, 'x');
    const std::string long_list = "A," + long_part;
    // No list and an empty list both give a single OK. Otherwise each comma separates two parts,
    // and an empty part still gets a button: "A," has two. Parts past the third have no button, so
    // "One,Two,Three,Four" drops its last and ",,," shows three of its four.
    const Case cases[] = {
        {nullptr, {"OK", "<hidden>", "<hidden>"}},
        {"", {"OK", "<hidden>", "<hidden>"}},
        {"A,", {"A", "", "<hidden>"}},
        {"One,Two,Three,Four", {"One", "Two", "Three"}},
        {",,,", {"", "", ""}},
        {long_list.c_str(), {"A", "", "<hidden>"}},
    };
    for (const Case& c : cases) {
        MirefallowCore::ShowEditorPopup("Title", "Text", c.buttons, nullptr, nullptr);
        ASSERT_TRUE(OnStack(popup)) << (c.buttons ? c.buttons : "null");
        for (int i = 0; i < 3; ++i)
            EXPECT_EQ(ButtonShown(i), c.shown[i]) << (c.buttons ? c.buttons : "null") << " " << i;
        Finish(popup);
    }
    EXPECT_EQ(Text(popup, "Title"), "Title");
    EXPECT_EQ(Text(popup, "Text"), "Text");
    // There is one part more than there are commas, and the count isn't limited to the three
    // buttons or by the length of the list: 1024 commas make 1025.
    EXPECT_EQ(ScreenEditorPopup::CountButtons(std::string(1024, ',').c_str()), 1025);
}

TEST_F(EditorModalScreensTest, PopupAnswersTheClickedButtonOrEmptyAfterBackAndNothingWithoutKeyOrScreen) {
    MirefallowCore::ShowEditorPopup("Agreement", "Read this.", "I Agree,I Don't Agree", recorder, "Agreement");
    // The second part of the list, counted from 0. The click only starts the popup leaving; the
    // answer is sent when it has finished, which is why the recorder is still empty after both
    // clicks.
    Click(popup, "Button_1");
    Click(popup, "Button_0");  // while fading out: ignored
    EXPECT_TRUE(recorder->messages.empty());
    Finish(popup);
    EXPECT_EQ(recorder->messages, std::vector<std::string>{"Agreement=I Don't Agree"});

    recorder->messages.clear();
    MirefallowCore::ShowEditorPopup("Agreement", "Read this.", "I Agree", recorder, "Agreement");
    // Back still answers, with an empty value, so the requester learns that the popup was left
    // without a choice.
    popup->OnBackAction(0);
    Finish(popup);
    EXPECT_EQ(recorder->messages, std::vector<std::string>{"Agreement="});

    recorder->messages.clear();
    // Both halves are needed for an answer: here there is a screen but no key, and below a key but
    // no screen. The recorder stays empty through both.
    MirefallowCore::ShowEditorPopup("No key", "", "OK", recorder, nullptr);
    Click(popup, "Button_0");
    Finish(popup);
    MirefallowCore::ShowEditorPopup("No screen", "", "OK", nullptr, "Key");
    Click(popup, "Button_0");
    Finish(popup);
    EXPECT_TRUE(recorder->messages.empty());
}

// ---- Value selector ----

TEST_F(EditorModalScreensTest, ValueSelectorChoosesOnASecondPressOnTheSameLineWithinEightPixelsAndHalfASecond) {
    // The wait is in seconds between the two presses; dx shifts the second press sideways in
    // pixels.
    struct Case {
        const char* what;
        float wait;
        float dx;
        int second_line;
        bool chooses;
    };
    // Each refused row breaks just one of the three conditions, and both limits are themselves
    // outside: exactly 0.5 s is too slow and exactly 8 pixels is too far.
    const Case cases[] = {
        {"double click", 0.2f, 3, 1, true},
        {"too slow", 0.5f, 0, 1, false},
        {"another line", 0.1f, 0, 2, false},
        {"eight pixels away", 0.1f, 8, 1, false},
    };
    for (const Case& c : cases) {
        recorder->messages.clear();
        OpenSelector({"alpha", "beta", "gamma"}, recorder, "Chosen");
        ASSERT_TRUE(OnStack(selector));
        float first[2], second[2];
        ASSERT_TRUE(PointOnLine(1, first));
        ASSERT_TRUE(PointOnLine(c.second_line, second));
        // Added after the point was found on its line, so the shift changes the distance but not
        // the line being pressed.
        second[0] += c.dx;
        Pointer(selector, VQ_EVENT_POINTER_DOWN, 510, first[0], first[1]);
        EXPECT_TRUE(recorder->messages.empty()) << c.what << ": the first press after entering never chooses";
        // The selector measures the gap by its own updates, so the test needs no real waiting.
        selector->OnUpdate(c.wait);
        Pointer(selector, VQ_EVENT_POINTER_DOWN, 510, second[0], second[1]);
        if (c.chooses) {
            // Already recorded before Finish: unlike the popup, the selector answers at the press
            // and leaves afterwards.
            EXPECT_EQ(recorder->messages, std::vector<std::string>{"Chosen=beta"}) << c.what;
            EXPECT_TRUE(selector->leaving) << c.what;
        } else {
            EXPECT_TRUE(recorder->messages.empty()) << c.what;
            EXPECT_FALSE(selector->leaving) << c.what;
        }
        Finish(selector);
    }
}

TEST_F(EditorModalScreensTest, ValueSelectorAnswersSelectAndEnterOnceAndNothingOnEscapeCancelFaderOrNoLine) {
    OpenSelector({"alpha", "beta"}, recorder, "Chosen");
    // Fetched once and used again after each reopening, which works because the same selector and
    // list are filled anew for every request.
    auto* list = static_cast<UICompListbox*>(Comp(selector, "Values"));
    ASSERT_EQ(list->LineCount(), 2);
    list->SelectLineByText("alpha");
    // The first Enter answers and starts the selector leaving. The second Enter and the click on
    // Select arrive while it leaves and must add no further answer.
    Key(selector, 13);
    Key(selector, 13);
    Click(selector, "Select");
    Finish(selector);
    EXPECT_EQ(recorder->messages, std::vector<std::string>{"Chosen=alpha"});

    for (const char* how : {"Escape", "Cancel", "fader", "no line"}) {
        recorder->messages.clear();
        OpenSelector({"alpha", "beta"}, recorder, "Chosen");
        // A line is selected in each round, so a way out that wrongly answered would be recorded
        // as "Chosen=beta".
        list->SelectLineByText("beta");
        if (strcmp(how, "Escape") == 0) {
            Key(selector, 27);
        } else if (strcmp(how, "no line") == 0) {
            // Takes the selection away along with the lines. Select then has nothing to answer but
            // still closes the screen.
            list->Clear();
            Click(selector, "Select");
        } else {
            // The remaining two names in the list are the names of the components to click.
            Click(selector, how);
        }
        EXPECT_TRUE(selector->leaving) << how;
        Finish(selector);
        EXPECT_TRUE(recorder->messages.empty()) << how;
    }
}

// ---- Object chooser ----

TEST_F(EditorModalScreensTest, ObjectChooserAnswersTheHoveredObjectZeroForNoneAndNothingOnEmptyGround) {
    // 8 cells of 60 make a ground of 480 by 480, with the marker in its middle. The empty point
    // used below, (60, 420), is about 255 units away from it, far beyond its radius of 20.
    ASSERT_TRUE(stage->Init(8, 8, 60));
    CenterCamera();
    StageObject* marker = stage->CreateMarker(240, 240, 0, 20);
    ASSERT_NE(marker, nullptr);

    // Without a "ReturnMessageKey" the first request answers under the default key.
    Push(chooser);
    Click(chooser, "SelectNone");
    Finish(chooser);
    EXPECT_EQ(recorder->messages, std::vector<std::string>{"SelectedStageObject=0"});

    recorder->messages.clear();
    // Sent before the chooser is pushed: the key and the text belong to the opening that follows.
    ScreenManager::SendScreenMessage(nullptr, chooser, "ReturnMessageKey", "SelectStageObjectParent");
    ScreenManager::SendScreenMessage(nullptr, chooser, "Message", "Select parent for selected stage object(s).");
    Push(chooser);
    EXPECT_EQ(Text(chooser, "Message"), "Select parent for selected stage object(s).");
    // Empty ground far from the marker: nothing hovered, no answer, still open.
    float ground[2];
    ScreenOf(60, 420, 0, ground);
    Pointer(chooser, VQ_EVENT_POINTER_MOVED, 0, ground[0], ground[1]);
    // The hovered object is looked at only after an update, so each pointer move here is followed
    // by one before the press that depends on it.
    chooser->OnUpdate(1.0f / 60);
    EXPECT_EQ(editor->EditState().hovered.Get(), nullptr);
    Pointer(chooser, VQ_EVENT_POINTER_DOWN, 510, ground[0], ground[1]);
    EXPECT_TRUE(recorder->messages.empty());
    EXPECT_FALSE(chooser->leaving);
    // Released so that the next press is a new one and not the continuation of this.
    Pointer(chooser, VQ_EVENT_POINTER_UP, 510, ground[0], ground[1]);
    // A press on the marker while it is hovered.
    float at[2];
    ScreenOf(240, 240, 0, at);
    Pointer(chooser, VQ_EVENT_POINTER_MOVED, 0, at[0], at[1]);
    chooser->OnUpdate(1.0f / 60);
    ASSERT_EQ(editor->EditState().hovered.Get(), marker);
    Pointer(chooser, VQ_EVENT_POINTER_DOWN, 510, at[0], at[1]);
    // The second press comes while the chooser is already leaving. The single recorded message
    // below shows that it isn't answered again.
    Pointer(chooser, VQ_EVENT_POINTER_DOWN, 510, at[0], at[1]);
    EXPECT_TRUE(chooser->leaving);
    Finish(chooser);
    char expected[64];
    snprintf(expected, sizeof expected, "SelectStageObjectParent=%d", marker->reference_number);
    EXPECT_EQ(recorder->messages, std::vector<std::string>{expected});

    // A kind the editor's filters leave out is never hovered.
    editor->EditState().filter.kinds[STAGE_OBJECT_MARKER] = false;
    Push(chooser);
    // The pointer hasn't moved since the marker was pressed, so only the filter can be why nothing
    // is hovered now.
    chooser->OnUpdate(1.0f / 60);
    EXPECT_EQ(editor->EditState().hovered.Get(), nullptr);
    // The next requester without a key gets the previous one.
    recorder->messages.clear();
    Click(chooser, "SelectNone");
    Finish(chooser);
    EXPECT_EQ(recorder->messages, std::vector<std::string>{"SelectStageObjectParent=0"});
}

// ---- New stage and resize ----

TEST_F(EditorModalScreensTest, CreateRefusesSidesOutsideOneTo1024AndKeepsTheOldStageAndTheScreen) {
    struct Case {
        const char* width;
        const char* height;
        const char* report;
    };
    // The reports show how the text is read: an empty or non-numeric field is 0, a minus sign is
    // kept, and a number too large for an int stops at 2147483647. For 100000 by 100000 the cell
    // count, 10^10, doesn't fit in 32 bits, so the sides have to be judged one by one and not by
    // their product.
    const Case cases[] = {
        {"", "16", "Invalid dimensions 0x16."},
        {"0", "16", "Invalid dimensions 0x16."},
        {"2000", "16", "Invalid dimensions 2000x16."},
        {"100000", "100000", "Invalid dimensions 100000x100000."},
        {"99999999999999", "16", "Invalid dimensions 2147483647x16."},
        {"-5", "16", "Invalid dimensions -5x16."},
        {"abc", "7", "Invalid dimensions 0x7."},
    };
    Push(new_stage);
    EXPECT_EQ(Text(new_stage, "StageWidth"), "16");
    EXPECT_EQ(Text(new_stage, "StageHeight"), "16");
    // Taken before the refusals, so that a single call to Stage::Init in any of the rows would
    // show in the comparison after the loop.
    const int inits = Stage::GetInitCount();
    for (const Case& c : cases) {
        SetText(new_stage, "StageWidth", c.width);
        SetText(new_stage, "StageHeight", c.height);
        // The first two rows expect the same report, so without a new mark the second could pass
        // on the line logged for the first.
        luatest::LogMark();
        Click(new_stage, "Create");
        EXPECT_TRUE(LogContains(c.report)) << c.width << " x " << c.height;
        // The stage's own complaint must be absent: the screen turns the sides down before it
        // tries to initialize anything.
        EXPECT_FALSE(LogContains("Can't initialize stage")) << c.width;
        // The refusal is on screen, in the editor's popup, not only in the log.
        ASSERT_TRUE(OnStack(popup)) << c.width;
        EXPECT_EQ(Text(popup, "Title"), "New Stage");
        // Only the popup is ended. The new-stage screen stays open beneath it, and the next row
        // types into the same fields.
        Finish(popup);
        EXPECT_FALSE(new_stage->leaving) << c.width;
    }
    EXPECT_EQ(Stage::GetInitCount(), inits);
    EXPECT_EQ(stage->width, 16);
    // A refused stage must not make the editor start over, as it would on a stage that was really
    // replaced.
    EXPECT_EQ(editor->GetEnterMode(), ScreenStageEditor::ENTER_NONE);
}

TEST_F(EditorModalScreensTest, CreateMakesTheStageOfSixtyUnitCellsAndRestartsTheEditor) {
    Push(new_stage);
    SetText(new_stage, "StageWidth", "12");
    SetText(new_stage, "StageHeight", "8");
    // The log numbers each Init by the running count, so the line expected below carries the
    // present count plus one.
    const int inits = Stage::GetInitCount();
    Click(new_stage, "Create");
    char line[64];
    snprintf(line, sizeof line, "Stage::Init #%d (12, 8)", inits + 1);
    EXPECT_TRUE(LogContains(line)) << line;
    EXPECT_EQ(stage->width, 12);
    EXPECT_EQ(stage->height, 8);
    EXPECT_EQ(stage->cell_size, 60);
    // This is how the editor learns, on coming back to the top, that the stage under it is a new
    // one.
    EXPECT_EQ(editor->GetEnterMode(), ScreenStageEditor::RESTART_STAGE);
    EXPECT_TRUE(new_stage->leaving);
    Finish(new_stage);
    // Opening the screen again puts the default 16 back in place of the 12 typed before.
    Push(new_stage);
    EXPECT_EQ(Text(new_stage, "StageWidth"), "16");
}

TEST_F(EditorModalScreensTest, ResizeButtonsAddAndDropCellsAtEachSideAndMoveTheObjects) {
    struct Case {
        const char* button;
        int width, height;
        float dx, dy;
    };
    // Coordinates start at the left and top sides, so a change there shifts every object by one
    // cell of 60 to keep it on its own ground: Left+ takes the marker from x 300 to 360, Top- from
    // y 300 to 240. Changes at the right or bottom leave positions alone.
    const Case cases[] = {
        {"Left+", 17, 16, 60, 0}, {"Left-", 15, 16, -60, 0}, {"Right+", 17, 16, 0, 0},  {"Right-", 15, 16, 0, 0},
        {"Top+", 16, 17, 0, 60},  {"Top-", 16, 15, 0, -60},  {"Bottom+", 16, 17, 0, 0}, {"Bottom-", 16, 15, 0, 0},
    };
    for (const Case& c : cases) {
        // Each row starts again from 16 by 16, so the sizes in the table don't build on one
        // another.
        ASSERT_TRUE(stage->Init(16, 16, 60));
        StageObject* marker = stage->CreateMarker(300, 300, 0, 20);
        Push(resize);
        Click(resize, c.button);
        // The size text is compared after an update; a step of 0 is enough for it.
        resize->OnUpdate(0);
        EXPECT_EQ(stage->width, c.width) << c.button;
        EXPECT_EQ(stage->height, c.height) << c.button;
        char size[32];
        snprintf(size, sizeof size, "%dx%d", c.width, c.height);
        EXPECT_EQ(Text(resize, "StageSize"), size) << c.button;
        EXPECT_FLOAT_EQ(marker->transform.node.position[0], 300 + c.dx) << c.button;
        EXPECT_FLOAT_EQ(marker->transform.node.position[1], 300 + c.dy) << c.button;
        Click(resize, "Back");
        Finish(resize);
    }
    // One cell wide, so dropping a column would leave none. The resize has to be refused with the
    // stage and the screen both left as they were.
    ASSERT_TRUE(stage->Init(1, 4, 60));
    Push(resize);
    Click(resize, "Right-");
    EXPECT_TRUE(LogContains("Can't resize the stage to 0 x 4: a stage has 1 to 1024 cells a side."));
    // On screen, in the editor's popup.
    ASSERT_TRUE(OnStack(popup));
    EXPECT_EQ(Text(popup, "Title"), "Resize Stage");
    Finish(popup);
    EXPECT_EQ(stage->width, 1);
    EXPECT_FALSE(resize->leaving);
}

// ---- Position chooser ----

TEST_F(EditorModalScreensTest, PositionChooserAnswersTheGroundPointSnappedWithControlAndNothingOnCancel) {
    // The first flag rounds to whole units and the second snaps to half a cell, 30 for cells of
    // 60. So -44 goes to -30, the nearest multiple of 30, where whole cells would have given -60.
    // With both off the fractions are kept, and the values in the last line are exact in binary,
    // so their text is exact too.
    EXPECT_EQ(ScreenStageEditorSetPosition::PositionText(119.6f, 60.2f, true, false, 60), "120,60,0");
    EXPECT_EQ(ScreenStageEditorSetPosition::PositionText(119.6f, 60.2f, true, true, 60), "120,60,0");
    EXPECT_EQ(ScreenStageEditorSetPosition::PositionText(-44.0f, 44.0f, true, true, 60), "-30,30,0");
    EXPECT_EQ(ScreenStageEditorSetPosition::PositionText(119.5f, 60.25f, false, false, 60), "119.5,60.25,0");
    CenterCamera();
    float at[2];
    // Close to (600, 420), which is 20 and 14 half cells. The snap takes up the small error of
    // going to the screen and back, so the answer can be compared as text.
    ScreenOf(599.6f, 420.2f, 0, at);
    Push(set_position);
    // Control has to be down at the moment of the press, and is let go afterwards so that it
    // doesn't stay held for what follows.
    Hold(17, true);
    Pointer(set_position, VQ_EVENT_POINTER_DOWN, 510, at[0], at[1]);
    // Pressed again while the screen is leaving; only one position may be answered.
    Pointer(set_position, VQ_EVENT_POINTER_DOWN, 510, at[0], at[1]);
    Hold(17, false);
    Finish(set_position);
    EXPECT_EQ(recorder->messages, std::vector<std::string>{"SetKeyValuePosition=600,420,0"});
    for (const char* how : {"Cancel", "Escape", "back"}) {
        recorder->messages.clear();
        Push(set_position);
        if (strcmp(how, "Cancel") == 0)
            Click(set_position, "Cancel");
        else if (strcmp(how, "Escape") == 0)
            Key(set_position, 27);
        else
            set_position->OnBackAction(0);
        // Each way out closes the screen without a word, so the requester hears nothing, unlike
        // the popup, which answers Back with an empty value.
        EXPECT_TRUE(set_position->leaving) << how;
        Finish(set_position);
        EXPECT_TRUE(recorder->messages.empty()) << how;
    }
}

// ---- Selection filters ----

TEST_F(EditorModalScreensTest, SelectionFiltersStartOnAndSelectNoneThenActorLeavesOnlyActorsPickable) {
    // A reference to the editor's own filter, so the checks below see what the screen changes
    // there directly and not a copy.
    StageObjectSelectionFilter& filter = editor->EditState().filter;
    for (const char* kind : {"LIGHT", "MARKER", "ACTOR", "SOUND_SOURCE", "GROUND_DECAL", "PARTICLE_EMITTER",
                             "SCRIPTABLE_SURFACE", "CAMERA"}) {
        std::string name = std::string("SO_") + kind;
        auto* box = static_cast<UICompCheckbox*>(Comp(filters, name.c_str()));
        ASSERT_NE(box, nullptr);
        EXPECT_EQ(box->value, 1) << kind;
        EXPECT_EQ(box->parent, filters->GetComp("CheckboxAligner")) << kind;
        // Not localized, so the box shows the kind's name as it is, without the "SO_" that its
        // component name has in front.
        EXPECT_FALSE(box->localize) << kind;
    }
    EXPECT_EQ(Text(filters, "SO_SOUND_SOURCE"), "SOUND_SOURCE");
    Push(filters);
    Click(filters, "SelectNone");
    // The kinds are numbered from 1 to 8; index 0 stands for none of the boxes.
    for (int k = 1; k <= 8; ++k) EXPECT_FALSE(filter.kinds[k]) << k;
    auto* actor = static_cast<UICompCheckbox*>(Comp(filters, "SO_ACTOR"));
    actor->value = 1;  // the box's own toggle comes before the screen hears the click
    // Only this box's value was changed by hand. The mask below proves that the screen passes it
    // on to the filter without bringing back the others.
    filters->OnClick(actor, 0);
    EXPECT_EQ(filter.Mask(), 1 << STAGE_OBJECT_ACTOR);
    Click(filters, "SelectAll");
    // One bit for each kind number: bits 1 to 8 are 0x1FE, with bit 0 clear.
    EXPECT_EQ(filter.Mask(), 0x1FE);
    for (int code : {70, 27}) {
        Key(filters, code);
        EXPECT_TRUE(filters->leaving) << code;
        Finish(filters);
        // Opened again so that the next key code meets an open screen.
        Push(filters);
    }
}

// ---- The game's own wiring ----

class EditorSubScreensRegistrationTest : public EditorTest {};

// The one test that makes the screens as the program does (RegisterEditorScreens runs once per
// process): every name is there, and the editor's own requests reach the real screens.
TEST_F(EditorSubScreensRegistrationTest, RegisterEditorScreensMakesEverySubScreenAndTheRequestsReachThem) {
    // The stack is emptied before the editor is deleted, so it never holds a pointer to a screen
    // that is gone. The fixture's editor has to go because the registration makes one of its own.
    ScreenManager::Data().stack.Clear();
    delete editor;
    editor = nullptr;
    RegisterEditorScreens();
    // From here on the member points at the registered editor, and the requests below start from
    // that one.
    editor = ScreenStageEditor::Get();
    ASSERT_NE(editor, nullptr);
    for (const char* name :
         {"StageEditor", "EditorStageObjectSelectionFilters", "EditorPopup", "EditorValueSelector",
          "StageEditorSelectStageObject", "StageEditorNewStage", "StageEditorResizeStage", "FilePicker",
          "StageEditorEditKeyValues", "StageEditorEditKeyValuesSub", "StageEditorEditPath", "StageEditorSetPosition"}) {
        Screen* screen = Screen::FindScreen(name);
        ASSERT_NE(screen, nullptr) << name;
        EXPECT_TRUE(Screen::Preload(screen)) << name;
    }
    // The sub-screens that answer the editor beneath them are not entered by the screen browser.
    for (const char* name : {"StageEditorSetPosition", "StageEditorEditPath", "FilePicker"})
        EXPECT_FALSE(ScreenScreenBrowser::IsBrowsable(name)) << name;
    // Put on the stack by hand with its flags set to match, so the editor counts as the open
    // screen beneath the others without going through a push.
    ScreenManager::Data().stack.Add(editor);
    editor->leaving = false;
    editor->in_stack = true;
    luatest::LogMark();

    // The stage editor's F key opens the filters, whose F closes them again.
    Screen* filters = Screen::FindScreen("EditorStageObjectSelectionFilters");
    vq_event_t key;
    VQ_InitEvent(&key, VQ_EVENT_KEY_DOWN);
    key.small.i = 70;
    editor->OnInput(&key);
    // Index 0 is the top of the stack, so the filters must have been opened above the editor. The
    // same key event is then given to them.
    ASSERT_EQ(ScreenManager::PeekScreen(0), filters);
    filters->OnInput(&key);
    EXPECT_TRUE(filters->leaving);
    ScreenManager::PopScreen(filters, false);
    // Removed by hand, so that the next request is again checked against a stack that holds only
    // the editor.
    ScreenManager::Data().stack.Remove(filters);

    // The editor's save report goes through the real popup.
    EditorScreens::Popup("Save Successful", "stages/x.xml");
    Screen* popup = Screen::FindScreen("EditorPopup");
    ASSERT_EQ(ScreenManager::PeekScreen(0), popup);
    EXPECT_EQ(ScreenManager::GetCompText(popup->GetComp("Title")), "Save Successful");
    ScreenManager::PopScreen(popup, false);
    ScreenManager::Data().stack.Remove(popup);

    // The framework's opener hands the picker its request.
    MirefallowCore::OpenFilePicker("stages/", "*.xml", true, "FilePickerLoadStage", false);
    // The cast relies on the name being registered with this very type.
    auto* picker = static_cast<ScreenFilePicker*>(Screen::FindScreen("FilePicker"));
    ASSERT_EQ(ScreenManager::PeekScreen(0), picker);
    // The slash at the end of the requested folder is dropped.
    EXPECT_EQ(picker->SearchFolder(), "stages");
    EXPECT_EQ(picker->Wildcard(), "*.xml");
    EXPECT_TRUE(picker->IncludesSubfolders());
    // Covers all the requests made since the log was marked: none of them may have met a missing
    // opener or an unknown screen name.
    EXPECT_FALSE(LogContains("not available"));
    EXPECT_FALSE(LogContains("screen not found"));
}

}  // namespace
