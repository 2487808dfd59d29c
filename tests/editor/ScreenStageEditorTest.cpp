// The stage editor's screen: entry and modes, its messages, the commands of its buttons, the
// property panel, the side panel's slide and the private copy of the stage that tools which replace
// it leave behind.
#include <gtest/gtest.h>

#include <math.h>
#include <string.h>

#include <array>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "../framework/FrameworkTestSupport.h"
#include "../script/LuaTestSupport.h"
#include "EditorTestSupport.h"
#include "framework/FrameworkScreens.h"
#include "framework/MirefallowCore.h"
#include "ui/ScreenManager.h"
#include "ui/UISet.h"
#include "ui/components/UICompDropDownList.h"
#include "ui/components/UICompEditbox.h"
#include "ui/components/UICompListbox.h"

namespace {

using luatest::LogContains;
using luatest::LogCount;
using luatest::LogMark;

// Lines noted by the call hook, for example "PushScreen FilePicker 0" or "Message FilePicker
// SearchFolder=scripts/". It is global because the hook is a plain function without a context
// argument. SetUp empties it, so a test sees its own calls.
std::vector<std::string> g_calls;
void NoteCall(const char* line) { g_calls.push_back(line); }

// Compares whole lines, so a call with another argument or a longer name does not match. The order
// of calls is not checked.
bool Has(const std::string& line) {
    for (const std::string& call : g_calls)
        if (call == line) return true;
    return false;
}

// A screen of a given name that stands for a sub-screen of the editor.
class NamedScreen : public Screen {
public:
    // Carries a name and the preloaded mark and nothing else, so a test can lay it over the editor
    // or let the editor look for a screen of that name.
    explicit NamedScreen(const char* name) {
        SetName(name);
        preloaded = true;
    }
};

// Drives the editor through messages, clicks and direct calls, then reads the result from the
// stage's text, the log, the camera and the noted calls. The hook is set after the base set-up and
// removed before the base tear-down, so the fixture's own work at both ends is not noted.
class ScreenStageEditorTest : public EditorTest {
protected:
    void SetUp() override {
        EditorTest::SetUp();
        g_calls.clear();
        FrameworkScreens::SetCallHook(NoteCall);
    }
    void TearDown() override {
        FrameworkScreens::SetCallHook(nullptr);
        EditorTest::TearDown();
    }
    // The editor entered over the stage in the given mode, on top of the stack.
    void Enter(const char* mode) {
        // The mode has to arrive before OnEnter, which acts on it. Without it the entry falls back
        // to restarting the stage.
        Message("EnterMode", mode);
        ScreenManager::Data().stack.Add(editor);
        // A test play leaves this flag set, so it is cleared here to let one test enter the editor
        // a second time.
        editor->leaving = false;
        editor->OnEnter();
    }
    StageObject* Create(int32_t kind, float x, float y) {
        float p[3] = {x, y, 0};
        return stage->CreateStageObject(kind, p);
    }
    UIComp* Comp(const char* name) { return editor->GetComp(name); }
    void ClickDetached(const char* name) {
        // This component has a name but is not part of the editor's UI set. It can stand for
        // buttons with made-up names, as long as OnClick works from the name.
        std::unique_ptr<UIComp> component(new UIComp());
        component->name.Set(name);
        editor->OnClick(component.get(), 0);
    }
    std::string Text(const char* name) { return ScreenManager::GetCompText(Comp(name)).Get(); }
};

TEST_F(ScreenStageEditorTest, EnteringWithoutAGridMakesSixteenBySixteenCellsAndLogsItsTimes) {
    // The grid must be missing here; it is the condition under which entry makes its own 16 x 16
    // cells of size 60.
    ASSERT_EQ(stage->cells, nullptr);
    editor->OnEnter();
    EXPECT_EQ(stage->width, 16);
    EXPECT_EQ(stage->height, 16);
    EXPECT_EQ(stage->cell_size, 60);
    // No mode was sent, so the entry counts as a restart of the stage.
    EXPECT_EQ(editor->GetEnterMode(), ScreenStageEditor::RESTART_STAGE);
    EXPECT_TRUE(stage->editor_open);
    EXPECT_TRUE(stage->editor_managed);
    EXPECT_EQ(editor->UndoStack().Size(), 1) << "the first state";
    EXPECT_TRUE(LogContains("Initializing editor palettes took "));
    EXPECT_TRUE(LogContains("Loading stage took "));
    EXPECT_STREQ(editor->GetBrushPath(), "scripts/ground-tile-brushes/brush-1x1.nut");
    editor->OnLeave();
    EXPECT_FALSE(stage->editor_open);
}

TEST_F(ScreenStageEditorTest, AnUnknownEnterModeIsReportedAndTheNextEntryRestartsTheStage) {
    ASSERT_TRUE(stage->Init(4, 4, 60));
    Message("EnterMode", "X");
    EXPECT_TRUE(LogContains("Unknown enter mode 'X'"));
    // The unknown text leaves no mode set instead of keeping an earlier one. The stage is still
    // marked as managed by the editor, and the next OnEnter turns the empty mode into a restart.
    EXPECT_EQ(editor->GetEnterMode(), ScreenStageEditor::ENTER_NONE);
    EXPECT_TRUE(stage->editor_managed);
    editor->OnEnter();
    EXPECT_EQ(editor->GetEnterMode(), ScreenStageEditor::RESTART_STAGE);
}

TEST_F(ScreenStageEditorTest, TheViewSetsTheCameraPerspectiveFromItsHeight) {
    ASSERT_TRUE(stage->Init(4, 4, 60));
    // The eye is 1600 above the ground, since heights go towards negative z. At this height the
    // near distance is 700 less than the height and the far distance 175000 more, which gives 900
    // and 176600.
    float eye[3] = {100, 100, -1600};
    stage->view_camera.SetPosition(eye);
    editor->OnDrawComp(Comp("Game"));
    EXPECT_FLOAT_EQ(stage->view_camera.near_distance, 900.0f);
    EXPECT_FLOAT_EQ(stage->view_camera.far_distance, 176600.0f);
    // 0.5235988 radians is 30 degrees.
    EXPECT_FLOAT_EQ(stage->view_camera.field_of_view, 0.5235988f);
}

TEST_F(ScreenStageEditorTest, EditingTheRunningStageTakesNoSnapshotsButPushUndo) {
    ASSERT_TRUE(stage->Init(4, 4, 60));
    Create(STAGE_OBJECT_MARKER, 60, 60);
    Enter("EDIT_CURRENT_STAGE");
    int before = editor->UndoStack().Size();
    // Renaming the stage and removing a track are commands that change it, which makes them fit to
    // show that no snapshot is taken in this mode.
    SetText("StageName", "Renamed");
    Click("StageName");
    Click("RemoveStageMusicTrack");
    EXPECT_STREQ(stage->name.Get(), "Renamed");
    EXPECT_EQ(editor->UndoStack().Size(), before) << "no command pushes";
    std::string edited = StageText();
    // In this mode going back must leave the stage alone. If the top state were put in, the rename
    // above would be lost and the text would differ.
    Message("PopUndo");
    Message("SetStageFromTopUndoState");
    EXPECT_EQ(StageText(), edited);
    Message("PushUndo");
    // The sum also shows that the PopUndo above took nothing off the stack; otherwise one push
    // would only bring the count back to its old value.
    EXPECT_EQ(editor->UndoStack().Size(), before + 1) << "the message pushes in every mode";
    Click("ToolTestStage");
    EXPECT_FALSE(stage->play_test) << "test play only leaves";
    EXPECT_EQ(StageText(), edited);
    EXPECT_EQ(editor->GetEnterMode(), ScreenStageEditor::ENTER_NONE);
    EXPECT_TRUE(editor->leaving);
}

// Tools that replace the stage (model viewer, effect editor, reload-all) get it back, with its
// name and the view's camera, when the editor is on top again, in both modes.
TEST_F(ScreenStageEditorTest, ToolsThatReplaceTheStageGiveItBackInBothModes) {
    NamedScreen viewer("ModelViewer"), effects("ParticleEffectEditor");
    for (const char* mode : {"RESTART_STAGE", "EDIT_CURRENT_STAGE"}) {
        for (const char* tool : {"ToolModelViewer", "ToolParticleEffectEditor", "ToolReloadAllActorTypes"}) {
            // Each of the six pairs of mode and tool starts from a fresh 5 x 5 stage with its own
            // file name, so nothing carries over from the pair before.
            ASSERT_TRUE(stage->Init(5, 5, 60));
            stage->file_name.Set("stages/ci/kept.xml");
            Create(STAGE_OBJECT_MARKER, 90, 90);
            Create(STAGE_OBJECT_LIGHT, 150, 90);
            Enter(mode);
            // Taken after entry and before the tool's click, so it is the state the tool has to
            // give back.
            std::string kept = StageText();
            const float eye[3] = {123, 45, -900};
            // The camera is moved after entry. A view restored from the time of entering would
            // therefore not pass the checks below.
            stage->view_camera.SetPosition(eye);
            Click(tool);
            // The tool puts its own stage in (the effect editor's preview stage, the viewer's empty one).
            if (strcmp(tool, "ToolReloadAllActorTypes") != 0) {
                // A different size and file name make sure that the stage really was replaced and
                // that the comparison below cannot pass by accident.
                ASSERT_TRUE(stage->Init(8, 8, 60));
                stage->file_name.Set("stages/particle-stage.xml");
            }
            // Called by hand in place of the tool's screen closing. This is the step that puts the
            // private copy back; the reload tool goes through it too, though nothing replaced the
            // stage here.
            editor->OnBecameTop();
            EXPECT_EQ(StageText(), kept) << mode << " " << tool;
            EXPECT_STREQ(stage->file_name.Get(), "stages/ci/kept.xml") << mode << " " << tool;
            // The view comes back where it was before the tool.
            const float* now = stage->view_camera.GetPosition();
            EXPECT_FLOAT_EQ(now[0], 123) << mode << " " << tool;
            EXPECT_FLOAT_EQ(now[1], 45) << mode << " " << tool;
            EXPECT_FLOAT_EQ(now[2], -900) << mode << " " << tool;
            // Enter adds the editor to the stack each time, so the stack is emptied before the
            // next round.
            ScreenManager::Data().stack.Clear();
        }
    }
}

TEST_F(ScreenStageEditorTest, CenterStageAndTheListsAimPlaceTheCamera) {
    ASSERT_TRUE(stage->Init(7, 5, 60));
    Message("CenterStage");
    const float* eye = stage->view_camera.GetPosition();
    // The middle of 7 x 5 cells of size 60: 7 * 60 / 2 = 210 and 5 * 60 / 2 = 150, seen from 1600
    // above the ground.
    EXPECT_FLOAT_EQ(eye[0], 210);
    EXPECT_FLOAT_EQ(eye[1], 150);
    EXPECT_FLOAT_EQ(eye[2], -1600);

    StageObject* marker = Create(STAGE_OBJECT_MARKER, 500, 300);
    Enter("RESTART_STAGE");
    // Puts the camera far from the marker, so the position checked below has to come from the
    // click on the list.
    float at[3] = {10, 10, -1600};
    stage->view_camera.SetPosition(at);
    UICompListbox* list = static_cast<UICompListbox*>(Comp("StageObjectsList"));
    ASSERT_NE(list, nullptr);
    editor->RefreshObjectList();
    ASSERT_EQ(list->LineCount(), 1);
    // The click handler reads the list's selected line, so the line must be chosen before the
    // click is sent.
    list->selected = 0;
    Click("StageObjectsList");
    EXPECT_EQ(editor->GetInspected(), marker);
    // The view is set relative to the marker at 500, 300, 0: the eye goes 200 further in y and
    // 2200 up, the target 190 further in y and 1200 up. The view thus looks almost straight down.
    EXPECT_FLOAT_EQ(stage->view_camera.eye[0], 500);
    EXPECT_FLOAT_EQ(stage->view_camera.eye[1], 500);
    EXPECT_FLOAT_EQ(stage->view_camera.eye[2], -2200);
    EXPECT_FLOAT_EQ(stage->view_camera.target[0], 500);
    EXPECT_FLOAT_EQ(stage->view_camera.target[1], 490);
    EXPECT_FLOAT_EQ(stage->view_camera.target[2], -1200);
}

TEST_F(ScreenStageEditorTest, TheKindCountsSelectAKindOrEverything) {
    ASSERT_TRUE(stage->Init(6, 6, 60));
    Create(STAGE_OBJECT_LIGHT, 60, 60);
    Create(STAGE_OBJECT_MARKER, 120, 60);
    Create(STAGE_OBJECT_MARKER, 180, 60);
    Enter("RESTART_STAGE");
    UICompListbox* amounts = static_cast<UICompListbox*>(Comp("StageObjectsTypeAmounts"));
    ASSERT_NE(amounts, nullptr);
    editor->RefreshObjectList();
    ASSERT_EQ(amounts->LineCount(), 9) << "eight kinds and TOTAL";
    struct Case {
        int line;
        int selected;
    } cases[] = {{0, 1}, {1, 2}, {2, 0}, {8, 3}};
    for (const Case& c : cases) {
        amounts->selected = c.line;
        Click("StageObjectsTypeAmounts");
        EXPECT_EQ((int)editor->EditState().Live().size(), c.selected) << c.line;
        // On the TOTAL line the kinds are mixed, so the kind is checked for the first eight lines
        // alone.
        for (StageObject* object : editor->EditState().Live())
            if (c.line < 8) {
                EXPECT_EQ(object->kind, StageObject::KindFromIndex(c.line));
            }
    }
}

TEST_F(ScreenStageEditorTest, BrushButtonsNameTheirBrushUpToTheNextUnderscore) {
    ASSERT_TRUE(stage->Init(4, 4, 60));
    Enter("RESTART_STAGE");
    // The name after the prefix ends at the next underscore, so "a_b" selects brush "a". A name of
    // 600 characters gives an empty brush name, not a shortened one that might match some other
    // file.
    struct Case {
        std::string button;
        std::string brush;
    } cases[] = {{"SetGroundTileBrush_brush-2x2", "scripts/ground-tile-brushes/brush-2x2.nut"},
                 {"SetGroundTileBrush_a_b", "scripts/ground-tile-brushes/a.nut"},
                 {"SetGroundTileBrush_" + std::string(600, 'q'), "scripts/ground-tile-brushes/.nut"}};
    for (const Case& c : cases) {
        ClickDetached(c.button.c_str());
        EXPECT_EQ(std::string(editor->GetBrushPath()), c.brush) << c.button.substr(0, 40);
    }
}

TEST_F(ScreenStageEditorTest, RunScriptAgainWithoutAScriptOpensThePicker) {
    NamedScreen picker("FilePicker");
    ASSERT_TRUE(stage->Init(4, 4, 60));
    Enter("RESTART_STAGE");
    Click("ToolRunScriptAgain");
    // The picker is set up by messages and then pushed. The return key matters most, since it
    // decides what the editor does with the chosen file.
    for (const char* line : {"Message FilePicker ReturnMessageKey=FilePickerRunScript",
                             "Message FilePicker SearchFolder=scripts/", "Message FilePicker SearchWildcard=*.nut",
                             "Message FilePicker RecurseSubdirectories=1", "PushScreen FilePicker 0"})
        EXPECT_TRUE(Has(line)) << line;
}

TEST_F(ScreenStageEditorTest, SimulationRunsTheScriptOncePerFrameAndAtMostAThousandTimes) {
    ASSERT_TRUE(stage->Init(4, 4, 60));
    std::filesystem::create_directories(FixturesPath() + "scripts");
    // The script prints one line per run, so counting that line in the log counts the runs.
    fwtest::WriteHostFile(FixturesPath() + "scripts/sim.nut", "print(\"simulation step\\n\");\n");
    Enter("RESTART_STAGE");
    // Runs the script at once and also makes it the one that the simulation button repeats.
    editor->RunScript("scripts/sim.nut");
    ASSERT_EQ(LogCount("simulation step"), 1) << "the script runs";
    // Later counts start from this mark, so the run just made is not part of the 3 expected below.
    LogMark();
    // Answers the prompt for the number of runs with 3. One run happens on the click itself, which
    // leaves 2 for the coming frames.
    fwtest::SetExtension("EditValue: Number of simulation runs", "5", "3");
    Click("ToolRunScriptDebugSimulation");
    EXPECT_EQ(editor->GetSimulationRunsLeft(), 2);
    // Four frames for two remaining runs: the last two frames must run nothing.
    for (int frame = 0; frame < 4; ++frame) editor->OnUpdate(1.0f / 60.0f);
    EXPECT_EQ(LogCount("simulation step"), 3) << "now and on the next two frames";
    fwtest::SetExtension("EditValue: Number of simulation runs", "5", "1000000");
    Click("ToolRunScriptDebugSimulation");
    // A million is cut to the maximum, and the run made on the click has already been taken off.
    EXPECT_EQ(editor->GetSimulationRunsLeft(), ScreenStageEditor::kMaximumSimulationRuns - 1);
    // Takes the editor off the stack while most of the runs are still left.
    ScreenManager::Data().stack.Clear();
}

TEST_F(ScreenStageEditorTest, TheDifficultyChooserNamesTheTestPlaysDifficulty) {
    ASSERT_TRUE(stage->Init(4, 4, 60));
    Enter("RESTART_STAGE");
    UICompDropDownList* list = static_cast<UICompDropDownList*>(Comp("KvornDifficulty"));
    ASSERT_NE(list, nullptr);
    ASSERT_EQ(list->LineCount(), 4);
    EXPECT_STREQ(list->lines[1]->text.Get(), "Hardcore");
    list->SetSelectedIndex(1);
    // The name is built from the line's index and not from its text "Hardcore", so translated or
    // renamed lines keep the same difficulty.
    EXPECT_STREQ(editor->SelectedDifficulty().Get(), "DIFFICULTY_1");
    // With no line selected the index is -1, and the first difficulty is used in place of a name
    // made from -1.
    list->SetSelectedIndex(-1);
    EXPECT_STREQ(editor->SelectedDifficulty().Get(), "DIFFICULTY_0");
}

TEST_F(ScreenStageEditorTest, ATestPlayStartsFromTheStateItsStartRecorded) {
    ASSERT_TRUE(stage->Init(6, 6, 60));
    Create(STAGE_OBJECT_MARKER, 60, 60);
    Enter("RESTART_STAGE");
    // Added straight to the stage after entry and without a push of an undo state. The start of
    // the test play has to record it itself, or it would be gone after coming back.
    Create(STAGE_OBJECT_LIGHT, 120, 120);
    std::string edited = StageText();
    Click("ToolTestStage");
    EXPECT_EQ(StageText(), edited);
    EXPECT_TRUE(stage->play_test);
    EXPECT_FALSE(stage->editor_open);
    EXPECT_EQ(editor->GetEnterMode(), ScreenStageEditor::ENTER_NONE);
    // Playing changes the stage; coming back restores what was edited.
    Create(STAGE_OBJECT_MARKER, 200, 200);
    // Leaves the editor off the stack, as during play. Entering with RESTART_STAGE then brings
    // back the recorded state, and the marker added while playing disappears.
    ScreenManager::Data().stack.Clear();
    Enter("RESTART_STAGE");
    EXPECT_EQ(StageText(), edited);
    EXPECT_FALSE(stage->play_test);
}

TEST_F(ScreenStageEditorTest, ObjectKeyValuesWithoutASelectionOpenNothing) {
    NamedScreen key_values("StageEditorEditKeyValues");
    ASSERT_TRUE(stage->Init(4, 4, 60));
    Enter("RESTART_STAGE");
    Click("StageObject_KeyValues");
    // Neither the list of the stage nor that of an earlier object is opened in its place: without
    // a selection the button does nothing.
    EXPECT_FALSE(Has("PushScreen StageEditorEditKeyValues 0"));
    editor->EditState().SelectOnly(Create(STAGE_OBJECT_MARKER, 60, 60));
    Click("StageObject_KeyValues");
    EXPECT_TRUE(Has("PushScreen StageEditorEditKeyValues 0"));
}

TEST_F(ScreenStageEditorTest, TheInspectedObjectIsHeldByAHandle) {
    ASSERT_TRUE(stage->Init(4, 4, 60));
    Enter("RESTART_STAGE");
    StageObject* marker = Create(STAGE_OBJECT_MARKER, 60, 60);
    editor->SetInspected(marker);
    // Typed but not applied yet, so the panel still holds a pending change when its object is
    // deleted.
    SetText("StageObject_id", "renamed");
    stage->DeleteStageObject(marker);
    // The pool gives the slot to the next marker; the panel must not write into it.
    StageObject* next = Create(STAGE_OBJECT_MARKER, 120, 60);
    next->id.Set("fresh");
    // The handle no longer resolves once its object is gone, even though a new marker may sit in
    // the same slot. A raw pointer could not tell the two apart, and the apply below would name
    // the new marker "renamed".
    EXPECT_EQ(editor->GetInspected(), nullptr);
    editor->ApplyAllProperties();
    EXPECT_STREQ(next->id.Get(), "fresh");
}

TEST_F(ScreenStageEditorTest, ThePropertyPanelShowsAndAppliesEachKind) {
    ASSERT_TRUE(stage->Init(8, 8, 60));
    Enter("RESTART_STAGE");
    // Empty fields of an emitter take their defaults.
    StageParticleEmitter* emitter = static_cast<StageParticleEmitter*>(Create(STAGE_OBJECT_PARTICLE_EMITTER, 60, 60));
    // Inspecting an object fills the panel's fields from it, so this has to come before any field
    // is changed.
    editor->SetInspected(emitter);
    for (const char* field : {"ParticleEmitter_emit_interval", "ParticleEmitter_number_of_times_to_emit",
                              "ParticleEmitter_particle_spawn_alpha"})
        SetText(field, "");
    editor->ApplyAllProperties();
    // An empty field means the default and is not refused like a bad number: interval 1, a count
    // of -1 and an alpha of 1.
    EXPECT_FLOAT_EQ(emitter->emit_interval, 1.0f);
    EXPECT_EQ(emitter->number_of_times_to_emit, -1);
    EXPECT_FLOAT_EQ(emitter->particle_spawn_alpha, 1.0f);

    StageSoundSource* source = static_cast<StageSoundSource*>(Create(STAGE_OBJECT_SOUND_SOURCE, 120, 60));
    // A volume other than the default shows that the empty field sets 1.0 and does not just keep
    // what was there.
    source->volume = 0.3f;
    editor->SetInspected(source);
    SetText("SoundSource_volume", "");
    UICompDropDownList* types = static_cast<UICompDropDownList*>(Comp("SoundSource_play_type"));
    ASSERT_NE(types, nullptr);
    // Adds a play type that the editor does not know and selects it as the last line. The apply
    // must fall back to type 0 and say so in the log.
    types->AddLine("FOO", "FOO");
    types->SetSelectedIndex(types->LineCount() - 1);
    LogMark();
    editor->ApplyAllProperties();
    EXPECT_FLOAT_EQ(source->volume, 1.0f);
    EXPECT_EQ(source->play_type, 0);
    EXPECT_TRUE(LogContains("Unknown play type 'FOO', using POSITIONAL_SOUND instead."));

    StageMarker* marker = static_cast<StageMarker*>(Create(STAGE_OBJECT_MARKER, 180, 60));
    // The text contains format specifiers. It comes out unchanged only if it is handed on as data;
    // used as a format, "%s" and "%n" would read or write through arguments that do not exist.
    marker->value.Set("100%s%n");
    editor->SetInspected(marker);
    EXPECT_EQ(Text("Marker_value"), "100%s%n");

    StageGroundDecal* decal = static_cast<StageGroundDecal*>(Create(STAGE_OBJECT_GROUND_DECAL, 240, 60));
    // A blend mode without a name is reported when the panel shows the decal, before anything is
    // applied.
    decal->blend_mode = 9;
    LogMark();
    editor->SetInspected(decal);
    EXPECT_TRUE(LogContains("VQ_BlendModeToString: unknown blend mode 9"));

    StageLight* light = static_cast<StageLight*>(Create(STAGE_OBJECT_LIGHT, 300, 60));
    editor->SetInspected(light);
    UICompDropDownList* presets = static_cast<UICompDropDownList*>(Comp("Light_preset"));
    ASSERT_NE(presets, nullptr);
    // The first argument is the value that the click reads, the second the text in the list. Each
    // part is divided by 255, so 128 becomes about 0.502.
    presets->AddLine("255,128,0", "Test orange");
    presets->SetSelectedIndex(presets->LineCount() - 1);
    Click("Light_preset");
    EXPECT_FLOAT_EQ(light->colour[0], 1.0f);
    EXPECT_FLOAT_EQ(light->colour[1], 128.0f / 255.0f);
    EXPECT_FLOAT_EQ(light->colour[2], 0.0f);
    // Radius steps: 0.5 relights nothing, 0.6 once.
    light->radius = 200.0f;
    // The radius was set on the object directly, so the fields are refreshed to agree with it
    // before the counter is read. Otherwise the next apply would see more than the one change
    // under test.
    editor->RefreshProperties();
    int relights = editor->GetRelightCount();
    SetText("Light_radius", "200.5");
    editor->ApplyAllProperties();
    EXPECT_EQ(editor->GetRelightCount(), relights);
    // Back to 200 so that the step is 0.6 and not 0.1 from the radius applied before. Relighting
    // starts above a difference of 0.5.
    light->radius = 200.0f;
    SetText("Light_radius", "200.6");
    editor->ApplyAllProperties();
    EXPECT_EQ(editor->GetRelightCount(), relights + 1);
}

// Every number the panel takes is read as its type within its range: out of range, not finite,
// not wholly a number or, for a count, not whole is refused with a line in the editor's popup
// ("Value Refused"), and the object keeps its value, which the field shows again.
TEST_F(ScreenStageEditorTest, OutOfRangeAndNonNumericValuesAreRefusedAndTheValueKept) {
    ASSERT_TRUE(stage->Init(8, 8, 60));
    Enter("RESTART_STAGE");
    StageLight* light = static_cast<StageLight*>(Create(STAGE_OBJECT_LIGHT, 300, 60));
    // Values that differ from those typed below, so the final checks can tell a kept value from a
    // written one.
    light->radius = 250.0f;
    StageParticleEmitter* emitter = static_cast<StageParticleEmitter*>(Create(STAGE_OBJECT_PARTICLE_EMITTER, 60, 60));
    emitter->number_of_times_to_emit = 4;
    // The rows cover different reasons for refusal. 1e30 and 3e38 are finite floats and fail by
    // range, 2.5 is not a whole count, 1e12 does not fit 32 bits, and "12abc" begins with a number
    // but is not wholly one.
    const struct {
        StageObject* object;
        const char* field;
        const char* text;
    } cases[] = {
        {light, "Light_radius", "1e30"},
        {light, "Light_radius", "-1e30"},
        {light, "Light_radius", "nan"},
        {light, "Light_radius", "inf"},
        {light, "Light_radius", "12abc"},
        {light, "Light_radius", "abc"},
        {light, "Light_intensity", "3e38"},
        {light, "StageObject_position_x", "1e30"},
        {light, "StageObject_position_y", "NaN"},
        {light, "StageObject_scale", "0"},
        {emitter, "ParticleEmitter_number_of_times_to_emit", "2.5"},
        {emitter, "ParticleEmitter_number_of_times_to_emit", "1e12"},
        {emitter, "ParticleEmitter_particle_spawn_alpha", "2"},
    };
    for (const auto& row : cases) {
        // Runs for each row, which also fills the fields afresh from the object; the text kept in
        // "shown" is therefore the object's current value.
        editor->SetInspected(row.object);
        const std::string before = StageText();
        const std::string shown = Text(row.field);
        SetText(row.field, row.text);
        LogMark();
        editor->ApplyAllProperties();
        EXPECT_EQ(StageText(), before) << row.field << " " << row.text;
        EXPECT_TRUE(LogContains("Value Refused")) << row.field << " " << row.text;
        // The message has to name the field, since one apply reads all fields of the panel and the
        // user must learn which one was refused.
        EXPECT_TRUE(LogContains(row.field)) << row.field << " " << row.text;
        EXPECT_EQ(Text(row.field), shown) << row.field << " " << row.text;
    }
    EXPECT_FLOAT_EQ(light->radius, 250.0f);
    EXPECT_EQ(emitter->number_of_times_to_emit, 4);
    // Values in range still apply, with blanks around them.
    editor->SetInspected(light);
    // Blanks around a number are accepted, while other text after it, as in "12abc", is not.
    SetText("Light_radius", " 400 ");
    LogMark();
    editor->ApplyAllProperties();
    EXPECT_FLOAT_EQ(light->radius, 400.0f);
    EXPECT_FALSE(LogContains("Value Refused"));
}

// An id longer than the panel shows keeps its whole text through an apply; a text typed or pasted
// past what the field holds is refused with a message, the id kept.
TEST_F(ScreenStageEditorTest, LongIdsAreKeptWholeAndAnOverflowingFieldIsRefused) {
    ASSERT_TRUE(stage->Init(8, 8, 60));
    Enter("RESTART_STAGE");
    StageObject* marker = Create(STAGE_OBJECT_MARKER, 60, 60);
    const std::string id(10240, 'q');
    marker->id.Set(id.c_str());
    editor->SetInspected(marker);
    // Nothing was typed, so the apply must not write the shortened text of the field back over the
    // full id of 10240 characters.
    editor->ApplyAllProperties();
    EXPECT_EQ(std::string(marker->id.Get()), id);
    SetText("StageObject_id", "renamed");
    editor->ApplyAllProperties();
    EXPECT_STREQ(marker->id.Get(), "renamed");

    UIComp* box = Comp("StageObject_id");
    ASSERT_TRUE(box && box->kind == UICOMP_EDITBOX);
    UICompEditbox* editbox = static_cast<UICompEditbox*>(box);
    // Empties the box first, so that the characters typed next fill it from the start and the last
    // five go past max_chars.
    editbox->SetText("%s", "");
    for (int i = 0; i < editbox->max_chars + 5; ++i) editbox->OnCharacter('x');
    EXPECT_TRUE(editbox->overflowed);
    LogMark();
    // The box now holds a full-length text of x that would be a valid id by itself. The overflow
    // mark is what makes the apply refuse it, since part of what was typed is missing.
    editor->ApplyAllProperties();
    EXPECT_STREQ(marker->id.Get(), "renamed");
    EXPECT_TRUE(LogContains("StageObject_id: the text is longer than the field holds"));
    EXPECT_EQ(Text("StageObject_id"), "renamed");
}

// Ids, texts and the stage's name go into the stage file: a typed text that it could not give back
// exactly (not UTF-8, a control character, a CDATA opener, too long) is refused with the editor's
// popup, and the file stays as it was.
TEST_F(ScreenStageEditorTest, TypedTextsTheFileCouldNotGiveBackAreRefusedAndTheFileKept) {
    ASSERT_TRUE(stage->Init(8, 8, 60));
    Enter("RESTART_STAGE");
    StageMarker* marker = static_cast<StageMarker*>(Create(STAGE_OBJECT_MARKER, 60, 60));
    marker->id.Set("gate");
    marker->value.Set("open");
    stage->name.Set("Yard");
    editor->SetInspected(marker);
    // The name was set on the stage directly, so its field is brought up to date before the tests
    // type into it.
    editor->RefreshStageInfo();
    const std::string long_text(10240, 'q');
    // In order: a byte that is not valid UTF-8, a control character, a tab, a CDATA opener and a
    // text of 10240 characters.
    const char* typed[] = {"spring\xff yard", "a\x01b", "tab\there", "x![CDATA[y", long_text.c_str()};
    for (const char* field : {"StageObject_id", "Marker_value", "StageName"}) {
        for (const char* text : typed) {
            const std::string before = StageText();
            SetText(field, text);
            // Compares pointers and not texts. This works because long_text is const and does not
            // change, so both sides come from the same buffer.
            if (text == long_text.c_str()) {
                // Typed a key at a time: the box takes what it holds and notes the rest.
                UICompEditbox* box = static_cast<UICompEditbox*>(Comp(field));
                ASSERT_TRUE(box && box->kind == UICOMP_EDITBOX) << field;
                box->SetText("%s", "");
                for (char c : long_text) box->OnCharacter(c);
            }
            LogMark();
            // The stage's name is applied by a click on its own field, the object's fields by the
            // panel's apply. Both ways must refuse the same texts.
            if (strcmp(field, "StageName") == 0)
                Click(field);
            else
                editor->ApplyAllProperties();
            EXPECT_EQ(StageText(), before) << field << " " << std::string(text).substr(0, 20);
            EXPECT_TRUE(LogContains("Value Refused")) << field << " " << std::string(text).substr(0, 20);
        }
    }
    // Checked once more after all fifteen attempts, directly on the objects and not through the
    // stage's text.
    EXPECT_STREQ(marker->id.Get(), "gate");
    EXPECT_STREQ(marker->value.Get(), "open");
    EXPECT_STREQ(stage->name.Get(), "Yard");
    EXPECT_EQ(Text("StageName"), "Yard") << "the field shows the name kept";
    // Quotes, '&', '<' and "]]>" read back: they are taken.
    SetText("Marker_value", "\"a\" & <b> ]]>");
    SetText("StageName", "Tom's \"yard\" & more");
    LogMark();
    // The marker's value and the stage's name go through separate calls, and neither may bring up
    // the popup.
    editor->ApplyAllProperties();
    Click("StageName");
    EXPECT_FALSE(LogContains("Value Refused"));
    EXPECT_STREQ(marker->value.Get(), "\"a\" & <b> ]]>");
    EXPECT_STREQ(stage->name.Get(), "Tom's \"yard\" & more");
}

TEST_F(ScreenStageEditorTest, BadFieldsAndPresetsGiveAnAnswerAndNoNaN) {
    ASSERT_TRUE(stage->Init(8, 8, 60));
    Enter("RESTART_STAGE");
    StageObject* marker = Create(STAGE_OBJECT_MARKER, 60, 60);
    editor->SetInspected(marker);
    // "abc" is no number, 1e40 is past the range of a float and "nan" is not finite, so these
    // three leave the position at 0. "75" shows that the same path still applies a good number.
    struct Case {
        const char* text;
        float x;
    } cases[] = {{"abc", 0.0f}, {"1e40", 0.0f}, {"nan", 0.0f}, {"75", 75.0f}};
    for (const Case& c : cases) {
        // Reset on each round, so the 0 expected for a refused text is the value kept and not one
        // left by an earlier case.
        marker->transform.node.position[0] = 0.0f;
        SetText("StageObject_position_x", c.text);
        editor->ApplyAllProperties();
        EXPECT_FLOAT_EQ(marker->transform.node.position[0], c.x) << c.text;
    }
    StageLight* light = static_cast<StageLight*>(Create(STAGE_OBJECT_LIGHT, 300, 60));
    editor->SetInspected(light);
    UICompDropDownList* presets = static_cast<UICompDropDownList*>(Comp("Light_preset"));
    // A preset with letters and too few parts, one with parts outside 0 to 255 and an empty last
    // part, and an empty one. Which colour results is left open; each channel has to be finite and
    // within 0 to 1.
    for (const char* preset : {"a,b", "999,-5,", ""}) {
        presets->AddLine(preset, "bad");
        presets->SetSelectedIndex(presets->LineCount() - 1);
        Click("Light_preset");
        for (int i = 0; i < 3; ++i) {
            EXPECT_TRUE(std::isfinite(light->colour[i])) << preset;
            EXPECT_GE(light->colour[i], 0.0f) << preset;
            EXPECT_LE(light->colour[i], 1.0f) << preset;
        }
    }
    // A tab without a title.
    editor->SelectTab("NoSuchTab");
    // An unknown tab gets a visible placeholder title, while "None", the state before any tab was
    // chosen, has an empty one.
    EXPECT_EQ(Text("TabTitle"), "???");
    editor->SelectTab("Stage");
    EXPECT_EQ(Text("TabTitle"), "Stage");
    // The panel opened before any tab was chosen shows the first tab and its title.
    editor->SelectTab("None");
    EXPECT_EQ(Text("TabTitle"), "");
    // The panel has to be closed here, as the button below would otherwise close it and choose no
    // tab.
    ASSERT_FALSE(editor->IsPanelShown());
    Click("TogglePanel");
    EXPECT_TRUE(editor->IsPanelShown());
    EXPECT_STREQ(editor->GetTab(), "AddStageObjects");
    EXPECT_NE(Text("TabTitle"), "???");
    EXPECT_NE(Text("TabTitle"), "");
}

// ---- The side panel's slide ----

// The panel's reach to the right at a slide h: k x R_h x min(1.3 / R_w, 1.38) x smoothstep(h).
float Reach(float k, float width_scale, float height_scale, float h) {
    // With k = 0.1725, both scales 1 and h = 1 the reach is 0.1725 * 1.3 = 0.22425 of the screen's
    // width, or 287.04 of 1280 pixels. At h = 0.5 the smoothstep gives 0.5, so half of that. At a
    // width scale of 0.5 the quotient would be 2.6, and the bound of 1.38 applies.
    return k * height_scale * fminf(1.3f / width_scale, 1.38f) * h * h * (3 - 2 * h);
}

// Where a component's drawn frame starts on the screen (its world transform's origin).
void DrawnAt(UIComp* component, float out[2]) {
    // The matrix is stored by rows, so the x and y of the origin are at 3 and 7. The parents'
    // offsets are already in it, which is what lets the slide be seen on each component.
    float world[16];
    component->GetWorldTransform(world);
    out[0] = world[3];
    out[1] = world[7];
}

// Whether the component's drawn frame (unturned) covers the screen point.
bool Covers(UIComp* component, float x, float y) {
    float world[16];
    component->GetWorldTransform(world);
    const float left = world[3], top = world[7];
    // Elements 0 and 5 are the horizontal and vertical scale and turn the unscaled size into
    // screen pixels. Points on the edges count as covered.
    const float right = left + world[0] * component->unscaled_width,
                bottom = top + world[5] * component->unscaled_height;
    return x >= left && x <= right && y >= top && y <= bottom;
}

TEST_F(ScreenStageEditorTest, ThePanelStartsClosedOpensWithATabAndLeavesForAScreenOnTop) {
    UIComp* panel = Comp("Editor");
    ASSERT_NE(panel, nullptr);
    // The factors for a closed panel with the editor on top and for one under another screen. The
    // second gives 0.35714287 * 1.3 * 1280, about 594 pixels, so a panel starting at 880 ends up
    // past the right edge at 1280.
    const float on_top = 0.1725f, under = 0.35714287f;
    // Loaded (not on the stack): closed and wholly off the screen.
    EXPECT_FALSE(editor->IsPanelShown());
    // The slide runs from 0 for fully open to 1 for fully closed.
    EXPECT_FLOAT_EQ(editor->GetPanelSlide(), 1.0f);
    EXPECT_FLOAT_EQ(panel->position_offset[0], Reach(under, 1, 1, 1));
    Enter("RESTART_STAGE");
    // On top the closed panel keeps a strip: from 880 + 287 = 1167 pixels.
    editor->UpdatePanelSlide(0);
    EXPECT_FLOAT_EQ(panel->position_offset[0], Reach(on_top, 1, 1, 1));
    EXPECT_NEAR(panel->position_offset[0] * 1280, 287.04f, 0.01f);
    EXPECT_EQ(Text("TogglePanel"), "<");
    // The strip that stays on the screen has to take clicks, because the button that opens the
    // panel again is on it.
    EXPECT_FALSE(panel->fading);
    // A tab opens it in 0.4 s: halfway after 0.2 s.
    Click("Tab_Stage");
    EXPECT_TRUE(editor->IsPanelShown());
    editor->UpdatePanelSlide(0.2f);
    // 0.2 s of the 0.4 s slide gives 0.5, and the smoothstep of 0.5 is again 0.5, so the panel is
    // at half its reach.
    EXPECT_FLOAT_EQ(editor->GetPanelSlide(), 0.5f);
    EXPECT_FLOAT_EQ(panel->position_offset[0], Reach(on_top, 1, 1, 0.5f));
    EXPECT_EQ(Text("TogglePanel"), ">");
    editor->UpdatePanelSlide(0.2f);
    EXPECT_FLOAT_EQ(panel->position_offset[0], 0.0f);
    // The panel button closes it again; a bad step moves nothing.
    Click("TogglePanel");
    EXPECT_FALSE(editor->IsPanelShown());
    // A step of NaN added to the slide would stay in it for good and leave the panel without a
    // position; it has to be dropped.
    editor->UpdatePanelSlide(NAN);
    EXPECT_FLOAT_EQ(editor->GetPanelSlide(), 0.0f);
    editor->UpdatePanelSlide(0.1f);
    EXPECT_FLOAT_EQ(editor->GetPanelSlide(), 0.25f);
    EXPECT_EQ(Text("TogglePanel"), "<");
    Click("TogglePanel");
    // A step longer than the slide stops at the end and does not run past it.
    editor->UpdatePanelSlide(1);
    // Under another screen the open panel slides wholly off, fading out of reach of clicks.
    NamedScreen picker("FilePicker");
    ScreenManager::Data().stack.Add(&picker);
    // The whole update is used here in place of UpdatePanelSlide, and it is the screen added to
    // the stack that makes the open panel move away.
    editor->OnUpdate(0.2f);
    EXPECT_TRUE(panel->fading);
    EXPECT_FLOAT_EQ(panel->position_offset[0], Reach(under, 1, 1, 0.5f));
    editor->OnUpdate(1);
    EXPECT_GT(880 + panel->position_offset[0] * 1280, 1280.0f);
    ScreenManager::Data().stack.RemoveLast();
    // The panel comes back by itself: it was left open, and being covered did not change that
    // choice.
    editor->OnUpdate(0.4f);
    EXPECT_FALSE(panel->fading);
    EXPECT_FLOAT_EQ(panel->position_offset[0], 0.0f);
    // The screen's reference scales: the reach follows the height's and is bounded by the width's.
    ScreenManagerData& ui = ScreenManager::Data();
    // The scales belong to data shared by all screens, so they are kept here and put back at the
    // end for the tests that follow.
    const float kept[2] = {ui.width_scale, ui.height_scale};
    // With scales 2 and 1.5 the width factor is 1.3 / 2 = 0.65; with 0.5 and 1 it is bounded at
    // 1.38; with 1.5 and 0.75 it is about 0.867. Each is multiplied by the height scale.
    const struct { float width_scale, height_scale; } scales[] = {{2, 1.5f}, {0.5f, 1}, {1.5f, 0.75f}};
    for (const auto& scale : scales) {
        ui.width_scale = scale.width_scale;
        ui.height_scale = scale.height_scale;
        Click("TogglePanel");
        editor->UpdatePanelSlide(1);
        EXPECT_FLOAT_EQ(panel->position_offset[0], Reach(on_top, scale.width_scale, scale.height_scale, 1));
        // Opens the panel again, so that the toggle at the start of the next round closes it.
        Click("TogglePanel");
        editor->UpdatePanelSlide(1);
    }
    ui.width_scale = kept[0];
    ui.height_scale = kept[1];
}

TEST_F(ScreenStageEditorTest, EverythingOnThePanelSlidesWithIt) {
    Enter("RESTART_STAGE");
    UIComp* panel = Comp("Editor");
    ASSERT_NE(panel, nullptr);
    ASSERT_NE(editor->ui_set, nullptr);
    Click("Tab_Stage");
    editor->UpdatePanelSlide(1);
    ASSERT_FLOAT_EQ(panel->position_offset[0], 0.0f);
    std::vector<UIComp*> on_panel;
    std::vector<std::array<float, 2>> open;
    for (int i = 0; i < editor->ui_set->GetNumberOfComps(); ++i) {
        UIComp* component = editor->ui_set->GetCompByIndex(i);
        // The panel itself is the reference, and the game view stays in place behind it. All other
        // components have to hang below the panel.
        if (component == panel || component->name == "Game") continue;
        bool under = false;
        // Follows the parents up to the root, so a component nested several levels deep still
        // counts as being on the panel.
        for (UIComp* up = component->parent; up; up = up->parent) under = under || up == panel;
        EXPECT_TRUE(under) << component->name.Get() << " is not on the panel";
        on_panel.push_back(component);
        open.push_back({});
        DrawnAt(component, open.back().data());
    }
    // Guards against a layout that failed to load or lost its parts, with which the loops would
    // pass without checking much.
    EXPECT_GT(on_panel.size(), 150u);
    Click("TogglePanel");
    editor->UpdatePanelSlide(1);
    // The offset is a fraction of the screen's width, while drawn frames are in pixels; hence the
    // factor of 1280.
    const float shift = panel->position_offset[0] * 1280;
    ASSERT_NEAR(shift, 287.04f, 0.01f);
    for (size_t i = 0; i < on_panel.size(); ++i) {
        float closed[2];
        DrawnAt(on_panel[i], closed);
        EXPECT_NEAR(closed[0] - open[i][0], shift, 0.01f) << on_panel[i]->name.Get();
        // The slide is purely horizontal, so the vertical place may not change at all.
        EXPECT_FLOAT_EQ(closed[1], open[i][1]) << on_panel[i]->name.Get();
    }
    // Gestures stop counting as over the panel where it now begins.
    EXPECT_FALSE(editor->IsOverEditorPanels(1000, 400));
    // The closed panel begins at 880 + 287 = 1167 pixels, so 1200 is over it and 1000, which the
    // open panel covered, belongs to the game view again.
    EXPECT_TRUE(editor->IsOverEditorPanels(1200, 400));
    // The button's place is left of the panel's edge, at 860, and moves with the panel to about
    // 1147. Its old place must be free.
    EXPECT_TRUE(Covers(Comp("TogglePanel"), 860 + shift, 360));
    EXPECT_FALSE(Covers(Comp("TogglePanel"), 860, 360));
}

// The open panel's parts are drawn where the layout names them (1280 x 720): the places a person
// (and the outside check) clicks.
TEST_F(ScreenStageEditorTest, ThePanelsPartsAreDrawnAtTheirPlaces) {
    Enter("RESTART_STAGE");
    Click("Tab_Stage");
    editor->UpdatePanelSlide(1);
    // Points that have to lie inside each part with the panel open. Covers looks at transform and
    // size and not at visibility, so parts that belong to other tabs can be checked while the
    // Stage tab is chosen.
    const struct {
        const char* name;
        float x, y;
    } places[] = {
        {"TogglePanel", 860, 360},    {"Tab_AddStageObjects", 905, 24}, {"Tab_Stage", 1193, 24},
        {"Tab_Tools", 1241, 24},      {"StageName", 1120, 130},         {"Save", 1000, 176},
        {"ToolTestStage", 1080, 176}, {"Actor_weapon", 1080, 360},      {"StageObjectPropertiesApply", 980, 680},
        {"Light_radius", 1040, 500},  {"StageObjectsList", 1080, 450},
    };
    for (const auto& place : places) {
        UIComp* component = Comp(place.name);
        ASSERT_NE(component, nullptr) << place.name;
        EXPECT_TRUE(Covers(component, place.x, place.y)) << place.name;
    }
    // The open panel begins at 880, so 900 is over it and 870 is not.
    EXPECT_TRUE(editor->IsOverEditorPanels(900, 400));
    EXPECT_FALSE(editor->IsOverEditorPanels(870, 400));
}

}  // namespace

namespace {

// The game's own entry (the framework's MirefallowCore::EnterStageEditor, which Alt+Y and a stage's
// request reach) puts the registered editor on the stack over the running stage, editing it in place.
TEST_F(EditorTest, TheGamesEntryOpensTheEditorOverTheRunningStage) {
    // This test uses the base fixture, so no call hook is set and the real screen stack is what
    // gets checked.
    ASSERT_TRUE(stage->Init(6, 6, 60));
    float p[3] = {90, 90, 0};
    stage->CreateStageObject(STAGE_OBJECT_MARKER, p);
    std::string running = StageText();
    MirefallowCore::EnterStageEditor(2);
    // The request takes effect during the screen manager's updates, so frames are run until the
    // editor has entered. Ten are the limit; if it has not entered by then, the loop ends and the
    // checks below fail instead of hanging.
    for (int frame = 0; frame < 10 && !editor->entered; ++frame) ScreenManager::Update(1.0f / 60.0f);
    EXPECT_TRUE(ScreenManager::IsScreenInStack("StageEditor"));
    EXPECT_EQ(editor->GetEnterMode(), ScreenStageEditor::EDIT_CURRENT_STAGE);
    EXPECT_TRUE(stage->editor_open);
    // A restart could load or reset the stage; editing in place has to leave the marker and
    // everything else as it was.
    EXPECT_EQ(StageText(), running) << "the running stage is edited in place";
    EXPECT_TRUE(luatest::LogContains("Initializing editor palettes took "));
}

}  // namespace
