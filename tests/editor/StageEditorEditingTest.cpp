// The stage editor's hands on a small stage: selection by click and box, the transform modes and
// their undo, copy, delete, re-parent, the camera and ground painting, all through the screen's
// input dispatcher with events as the host posts them.
#include <gtest/gtest.h>

#include <math.h>
#include <stdarg.h>
#include <stdint.h>
#include <stdio.h>
#include <string.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "../script/LuaTestSupport.h"
#include "EditorInputCase.h"
#include "EditorTestSupport.h"
#include "actors/Actor.h"
#include "actors/ActorAI.h"
#include "actors/ActorRenderer.h"
#include "actors/ActorType.h"
#include "actors/Weapon.h"
#include "actors/WeaponType.h"
#include "ai/BehaviourAIs.h"
#include "core/Events.h"
#include "core/InputState.h"
#include "core/ProgramDescription.h"
#include "core/vq_api.h"
#include "graphics/GraphicsService.h"
#include "graphics/GraphicsTypes.h"
#include "render/Model.h"
#include "stage/KeyValue.h"
#include "stage/KeyValueStore.h"
#include "stage/GroundTile.h"
#include "stage/StageScriptFunctions.h"
#include "ui/ScreenManager.h"

namespace {

using luatest::LogCount;

const float kPi = 3.14159265358979f;

class StageEditorEditingTest : public EditorTest {
protected:
    void SetUp() override {
        EditorTest::SetUp();
        VQI_ResetInputState();
        VQI_GetCurrentProgram()->width = 1280;
        VQI_GetCurrentProgram()->height = 720;
        // The shipped crate's AI and renderers, as the game registers them.
        ActorAI::RegisterBuiltIns();
        RegisterSceneryAIs();
        ActorRenderer::RegisterBuiltIns();
        ActorRenderer::RegisterGameRenderers();
        ActorPropRenderer::RegisterBuiltIns();
        ActorType::InstallResourceHooks();
        stage->Init(8, 8, 60);
        Message("EnterMode", "RESTART_STAGE");
        ScreenManager::Data().stack.Add(editor);
        editor->leaving = false;
        editor->OnEnter();
        // The closed panel's place on top, where the first frame puts it: a strip from x 1167.
        editor->UpdatePanelSlide(0);
        editor->CenterStage();
        stage->view_camera.SetPerspective(900.0f, 176600.0f, 0.5235988f, 1280.0f / 720.0f);
        // Off the side panel, which covers the right of the screen.
        Pointer(VQ_EVENT_POINTER_MOVED, 0, 100, 100);
    }
    void TearDown() override {
        VQI_ResetInputState();
        EditorTest::TearDown();
    }
    StageObject* Marker(float x, float y, float z = 0) {
        StageObject* marker = stage->CreateMarker(x, y, z, 20);
        return marker;
    }
    // The screen point of a world point.
    void ScreenOf(float x, float y, float z, float out[2]) {
        float world[3] = {x, y, z}, screen[3];
        stage->view_camera.WorldToScreen(world, screen);
        out[0] = roundf(screen[0]), out[1] = roundf(screen[1]);
    }
    void Pointer(int type, int button, float x, float y) {
        vq_event_t event;
        VQ_InitEvent(&event, type);
        // As the host rounds them: not a number is 0, the rest saturates.
        auto pixel = [](float v) {
            return !(v == v) ? 0 : v >= 2e9f ? INT32_MAX : v <= -2e9f ? INT32_MIN : (int32_t)v;
        };
        VQ_EventSetInt32(&event, 8, pixel(x));
        VQ_EventSetInt32(&event, 12, pixel(y));
        int16_t code = (int16_t)button;
        memcpy((uint8_t*)&event + 32, &code, sizeof code);
        VQ_SetKeyStateFloat(VQ_KEY_POINTER_X, x);
        VQ_SetKeyStateFloat(VQ_KEY_POINTER_Y, y);
        if (type == VQ_EVENT_POINTER_DOWN) VQ_SetKeyState(button, VQ_KEY_STATE_DOWN);
        if (type == VQ_EVENT_POINTER_UP) VQ_SetKeyState(button, 0);
        editor->OnInput(&event);
    }
    void AtWorld(int type, int button, float x, float y, float z = 0) {
        float s[2];
        ScreenOf(x, y, z, s);
        Pointer(type, button, s[0], s[1]);
    }
    void Key(int code) {
        vq_event_t event;
        VQ_InitEvent(&event, VQ_EVENT_KEY_DOWN);
        event.small.i = code;
        editor->OnInput(&event);
    }
    void Hold(int code, bool down) { VQ_SetKeyState(code, down ? VQ_KEY_STATE_DOWN : 0); }
    void Frame(float dt = 1.0f / 60.0f) { editor->OnUpdate(dt); }
    int Mode() { return editor->EditState().mode; }
    // Loads the fixture stage with the crate and records its first state.
    Actor* LoadCrate() {
        EXPECT_TRUE(stage->Load("stages/ci/one-crate.xml"));
        editor->PushUndo();
        editor->CenterStage();
        return stage->GetNumberOfObjectsOfKind(STAGE_OBJECT_ACTOR) > 0
                   ? static_cast<Actor*>(stage->GetObjectOfKind(STAGE_OBJECT_ACTOR, 0))
                   : nullptr;
    }
};

TEST_F(StageEditorEditingTest, ClickSelectsAndShiftClickOnASelectedObjectRemovesItWithoutAGrab) {
    StageObject* a = Marker(120, 120);
    StageObject* b = Marker(300, 300);
    AtWorld(VQ_EVENT_POINTER_DOWN, 510, 120, 120);
    EXPECT_TRUE(editor->EditState().IsSelected(a));
    EXPECT_EQ(Mode(), StageEditorEditState::GRAB) << "a press on an object grabs it";
    AtWorld(VQ_EVENT_POINTER_UP, 510, 120, 120);
    EXPECT_EQ(Mode(), StageEditorEditState::IDLE);
    Hold(16, true);
    AtWorld(VQ_EVENT_POINTER_DOWN, 510, 300, 300);
    AtWorld(VQ_EVENT_POINTER_UP, 510, 300, 300);
    EXPECT_EQ(editor->EditState().Count(), 2);
    AtWorld(VQ_EVENT_POINTER_DOWN, 510, 120, 120);
    EXPECT_FALSE(editor->EditState().IsSelected(a));
    EXPECT_TRUE(editor->EditState().IsSelected(b));
    EXPECT_EQ(Mode(), StageEditorEditState::IDLE) << "removing starts no grab";
    AtWorld(VQ_EVENT_POINTER_UP, 510, 120, 120);
    Hold(16, false);
    // A right press empties the selection.
    AtWorld(VQ_EVENT_POINTER_DOWN, 511, 200, 200);
    EXPECT_EQ(editor->EditState().Count(), 0);
}

// The editor's camera looks straight down on the crate: a press on its top picks it through the
// camera's ray (the crate's collider is an outline with a height band, no triangles), except where
// the icon of the light hanging above it is nearer.
// While the panel slides, a tab is taken on its press: the button moves away before the release.
TEST_F(StageEditorEditingTest, ATabPressedWhileThePanelSlidesIsTaken) {
    Click("TogglePanel");
    editor->UpdatePanelSlide(0.2f);
    ASSERT_GT(editor->GetPanelSlide(), 0.0f);
    ASSERT_LT(editor->GetPanelSlide(), 1.0f);
    UIComp* tab = editor->GetComp("Tab_Stage");
    ASSERT_NE(tab, nullptr);
    tab->UpdateCachedTransform();
    float left = 0, top = 0;
    tab->GetTopLeft(&left, &top);
    const float at[2] = {left + 0.5f * tab->width * tab->dynamic_scale, top + 0.5f * tab->height * tab->dynamic_scale};
    // A press elsewhere on the panel (a point no tab answers for) takes no tab.
    Pointer(VQ_EVENT_POINTER_DOWN, 510, at[0], at[1] + 150);
    EXPECT_STRNE(editor->GetTab(), "Stage");
    Pointer(VQ_EVENT_POINTER_UP, 510, at[0], at[1] + 150);
    Pointer(VQ_EVENT_POINTER_DOWN, 510, at[0], at[1]);
    EXPECT_STREQ(editor->GetTab(), "Stage");
    Pointer(VQ_EVENT_POINTER_UP, 510, at[0], at[1]);
}

TEST_F(StageEditorEditingTest, TheClosedPanelShowsOnlyTheTabsWhollyOnTheScreen) {
    ASSERT_FLOAT_EQ(editor->GetPanelSlide(), 1.0f) << "the panel comes in closed";
    editor->UpdatePanelSlide(0.1f);
    const char* const tabs[] = {"Tab_AddStageObjects", "Tab_Ground",     "Tab_Walls", "Tab_GroundDecals",
                                "Tab_ObjectList",      "Tab_Properties", "Tab_Stage", "Tab_Tools"};
    const float right = (float)ScreenManager::Data().ui_width;
    int shown = 0;
    for (const char* name : tabs) {
        UIComp* tab = editor->GetComp(name);
        ASSERT_NE(tab, nullptr) << name;
        float left = 0, top = 0;
        tab->GetTopLeft(&left, &top);
        EXPECT_EQ(tab->visible, left + tab->width <= right) << name << " at " << left;
        shown += tab->visible ? 1 : 0;
    }
    EXPECT_GE(shown, 1) << "the strip keeps its first tab";
    EXPECT_LT(shown, 8) << "the row's rest is cut by the edge";
    // Moving, every tab is back (a tab is taken while the panel slides).
    Click("TogglePanel");
    editor->UpdatePanelSlide(0.2f);
    for (const char* name : tabs) EXPECT_TRUE(editor->GetComp(name)->visible) << name;
}

TEST_F(StageEditorEditingTest, APressOnACrateSeenFromAboveSelectsIt) {
    Actor* crate = LoadCrate();
    ASSERT_NE(crate, nullptr);
    ASSERT_EQ(stage->GetNumberOfObjectsOfKind(STAGE_OBJECT_LIGHT), 1);
    StageObject* light = stage->GetObjectOfKind(STAGE_OBJECT_LIGHT, 0);
    // Space, then nearer, with the projection the editor's frame gives that height.
    Hold(32, true);
    Frame();
    Hold(32, false);
    ASSERT_FLOAT_EQ(stage->view_camera.eye[0], 240.0f);
    ASSERT_FLOAT_EQ(stage->view_camera.eye[1], 240.0f);
    float eye[3] = {240.0f, 240.0f, -700.0f};
    stage->view_camera.SetPosition(eye);
    stage->view_camera.SetPerspective(450.0f, 175700.0f, 0.5235988f, 1280.0f / 720.0f);
    struct Case {
        float x, y, z;
        StageObject* picked;
    } cases[] = {{255, 226, -40, crate},
                 {226, 255, -40, crate},
                 {258, 258, -20, crate},
                 {240, 240, -150, light},
                 {300, 240, 0, nullptr}};
    for (const Case& c : cases) {
        editor->EditState().Clear();
        AtWorld(VQ_EVENT_POINTER_DOWN, 510, c.x, c.y, c.z);
        std::vector<StageObject*> live = editor->EditState().Live();
        EXPECT_EQ(live.size(), c.picked ? 1u : 0u) << c.x << "," << c.y;
        if (c.picked) {
            EXPECT_TRUE(editor->EditState().IsSelected(c.picked)) << c.x << "," << c.y;
        }
        EXPECT_EQ(Mode(), c.picked ? StageEditorEditState::GRAB : StageEditorEditState::BOX) << c.x << "," << c.y;
        AtWorld(VQ_EVENT_POINTER_UP, 510, c.x, c.y, c.z);
    }
}

std::vector<std::string> g_extension_calls;

// Escape leaves the editor while its palette filter box is typed into: the box loses the focus and
// the window's text entry ends, so the stage beneath gets its keys as keys and none goes to the
// hidden box.
TEST_F(StageEditorEditingTest, LeavingWhileTypingEndsTheTextEntryAndTheBoxLosesTheFocus) {
    ASSERT_NE(LoadCrate(), nullptr);
    const char* (*saved)(const char*, const char*) = vq->CallExtension;
    g_extension_calls.clear();
    vq->CallExtension = [](const char* name, const char*) -> const char* {
        g_extension_calls.push_back(name);
        return nullptr;
    };
    UIComp* box = editor->GetComp("ObjectPaletteFilter");
    ASSERT_NE(box, nullptr);
    UICursor* pointer = &ScreenManager::Data().cursors[0];
    ScreenManager::SetUIFocusForCursor(pointer, box);
    ASSERT_EQ(g_extension_calls.back(), "BeginKeyboardInput");
    // On the stack as a push puts it, so that the pop leaves it the screen manager's way.
    editor->in_stack = true;
    editor->left = false;
    g_extension_calls.clear();
    Key(27);
    EXPECT_TRUE(editor->leaving);
    for (int frame = 0; frame < 120 && ScreenManager::IsScreenInStack("StageEditor"); ++frame)
        ScreenManager::Update(1.0f / 60.0f);
    vq->CallExtension = saved;
    ASSERT_FALSE(ScreenManager::IsScreenInStack("StageEditor"));
    for (const UICursor& cursor : ScreenManager::Data().cursors) EXPECT_NE(cursor.focus, box);
    EXPECT_EQ(std::count(g_extension_calls.begin(), g_extension_calls.end(), "EndKeyboardInput"), 1);
}

TEST_F(StageEditorEditingTest, ABoxFromAnyCornerSelectsTheSameObjectsEdgesIncludedFilterHonoured) {
    StageObject* inside = Marker(150, 150);
    StageObject* edge = Marker(240, 180);
    Marker(400, 400);
    stage->CreateLight(1, nullptr, 200, 200, 0);
    struct Corners {
        float x0, y0, x1, y1;
    } cases[] = {{60, 60, 240, 240}, {240, 240, 60, 60}, {60, 240, 240, 60}, {240, 60, 60, 240}};
    for (const Corners& c : cases) {
        editor->EditState().filter.kinds[STAGE_OBJECT_LIGHT] = false;
        AtWorld(VQ_EVENT_POINTER_DOWN, 510, c.x0, c.y0);
        ASSERT_EQ(Mode(), StageEditorEditState::BOX);
        // The box's corners are the ground points under the pointer: exact world corners.
        AtWorld(VQ_EVENT_POINTER_MOVED, 510, c.x1, c.y1);
        StageEditorEditState& edit = editor->EditState();
        edit.box_start[0] = c.x0, edit.box_start[1] = c.y0, edit.box_end[0] = c.x1, edit.box_end[1] = c.y1;
        edit.Clear();
        editor->SelectInBox();
        std::vector<StageObject*> live = edit.Live();
        EXPECT_EQ(live.size(), 2u) << c.x0 << "," << c.y0;
        EXPECT_TRUE(edit.IsSelected(inside));
        EXPECT_TRUE(edit.IsSelected(edge)) << "on the edge";
        AtWorld(VQ_EVENT_POINTER_UP, 510, c.x1, c.y1);
        EXPECT_EQ(Mode(), StageEditorEditState::IDLE);
    }
    editor->EditState().filter.kinds[STAGE_OBJECT_LIGHT] = true;
    editor->EditState().Clear();
    editor->SelectInBox();
    EXPECT_EQ(editor->EditState().Count(), 3) << "the light, once its kind is allowed";
}

TEST_F(StageEditorEditingTest, GrabSnapsToTheCellAlongXAndUndoGivesTheSameStageBack) {
    StageObject* m = Marker(130, 110);
    editor->PushUndo();
    std::string before = StageText();
    AtWorld(VQ_EVENT_POINTER_DOWN, 510, 130, 110);
    ASSERT_EQ(Mode(), StageEditorEditState::GRAB);
    Key(88);  // X: along x only
    EXPECT_EQ(Mode(), StageEditorEditState::GRAB_X);
    for (bool shift : {false, true}) {
        Hold(17, true);
        Hold(16, shift);
        AtWorld(VQ_EVENT_POINTER_MOVED, 510, 250, 190);
        float step = shift ? 30.0f : 60.0f;
        float x = m->transform.node.position[0];
        EXPECT_FLOAT_EQ(fmodf(x, step), 0.0f) << x;
        EXPECT_GT(x, 200.0f);
        EXPECT_FLOAT_EQ(m->transform.node.position[1], 110.0f) << "y untouched";
    }
    Hold(17, false);
    Hold(16, false);
    AtWorld(VQ_EVENT_POINTER_UP, 510, 250, 190);
    EXPECT_EQ(Mode(), StageEditorEditState::IDLE);
    EXPECT_NE(StageText(), before);
    Hold(17, true);
    Key(90);  // Control+Z
    Hold(17, false);
    EXPECT_EQ(StageText(), before) << "bit-identical after undo";
}

// Every keyboard mode changes the selected object only, and one undo gives the stage back.
TEST_F(StageEditorEditingTest, KeyboardModesChangeTheSelectedObjectAndUndoToTheSameStage) {
    Actor* crate = LoadCrate();
    ASSERT_NE(crate, nullptr);
    StageObject* other = Marker(400, 400);
    struct Case {
        int key;
        int mode;
        bool control;
    } cases[] = {{82, StageEditorEditState::ROTATE_Z, true},
                 {83, StageEditorEditState::SCALE, false},
                 {68, StageEditorEditState::HEIGHT, false}};
    for (const Case& c : cases) {
        // The state as the undo stack gives it back (a restore numbers the objects afresh).
        editor->PushUndo();
        editor->RevertToTopUndoState();
        std::string before = StageText();
        crate = static_cast<Actor*>(stage->GetObjectOfKind(STAGE_OBJECT_ACTOR, 0));
        other = stage->GetObjectOfKind(STAGE_OBJECT_MARKER, stage->GetNumberOfObjectsOfKind(STAGE_OBJECT_MARKER) - 1);
        ASSERT_NE(crate, nullptr);
        float other_before[3];
        memcpy(other_before, other->transform.node.position, sizeof other_before);
        editor->EditState().SelectOnly(crate);
        // The cursor a little right of the crate, then moved up and round it.
        AtWorld(VQ_EVENT_POINTER_MOVED, 0, 300, 240);
        Key(c.key);
        ASSERT_EQ(Mode(), c.mode) << c.key;
        Hold(17, c.control);
        AtWorld(VQ_EVENT_POINTER_MOVED, 0, 240, 330);
        Frame();
        Hold(17, false);
        if (c.mode == StageEditorEditState::ROTATE_Z) {
            float angle = crate->transform.node.rotation[2];
            EXPECT_GE(angle, 0.0f);
            EXPECT_LT(angle, 2 * kPi);
            float steps = angle / (kPi / 4);
            EXPECT_NEAR(steps, roundf(steps), 1e-4) << "45 degree steps: " << angle;
            EXPECT_NEAR(angle, kPi / 2, 1e-4);
            EXPECT_FLOAT_EQ(crate->targetAngle, angle) << "the facing follows";
        } else if (c.mode == StageEditorEditState::SCALE) {
            EXPECT_GT(crate->transform.node.scale, 1.0f);
        } else {
            EXPECT_NE(crate->transform.node.position[2], 0.0f);
        }
        EXPECT_EQ(memcmp(other_before, other->transform.node.position, sizeof other_before), 0);
        Key(27);  // Escape ends the mode, it does not leave the editor
        EXPECT_EQ(Mode(), StageEditorEditState::IDLE);
        EXPECT_FALSE(editor->leaving);
        editor->PushUndo();
        editor->Undo();
        EXPECT_EQ(StageText(), before) << c.key;
    }
}

TEST_F(StageEditorEditingTest, ScaleWithTheCursorOnTheCentreIsATenthAndSpaceEndsAtOne) {
    Actor* crate = LoadCrate();
    ASSERT_NE(crate, nullptr);
    editor->EditState().SelectOnly(crate);
    AtWorld(VQ_EVENT_POINTER_MOVED, 0, 300, 240);
    Key(83);
    AtWorld(VQ_EVENT_POINTER_MOVED, 0, 240, 240);
    Frame();
    EXPECT_NEAR(crate->transform.node.scale, 0.1f, 1e-3) << "never 0 or negative";
    Hold(32, true);
    Frame();
    Hold(32, false);
    EXPECT_FLOAT_EQ(crate->transform.node.scale, 1.0f);
    EXPECT_EQ(Mode(), StageEditorEditState::IDLE);
}

TEST_F(StageEditorEditingTest, HeightModePutsEverySelectedObjectAtOneHeight) {
    StageObject* objects[3] = {Marker(100, 100, 0), Marker(200, 100, -60), Marker(300, 100, -120)};
    for (StageObject* o : objects) editor->EditState().Add(o);
    AtWorld(VQ_EVENT_POINTER_MOVED, 0, 200, 200);
    Key(68);
    ASSERT_EQ(Mode(), StageEditorEditState::HEIGHT);
    AtWorld(VQ_EVENT_POINTER_MOVED, 0, 200, 160);
    Frame();
    float z = objects[0]->transform.node.position[2];
    EXPECT_NEAR(z, -200.0f, 6.0f) << "5 x the cursor's way in y";
    for (StageObject* o : objects) EXPECT_FLOAT_EQ(o->transform.node.position[2], z);
}

TEST_F(StageEditorEditingTest, CopyOfAnActorIsAnActorOfItsTypeAndDeleteUndoes) {
    Actor* crate = LoadCrate();
    ASSERT_NE(crate, nullptr);
    ActorType* type = crate->type;
    std::string before = StageText();
    editor->EditState().SelectOnly(crate);
    AtWorld(VQ_EVENT_POINTER_MOVED, 0, 360, 120);
    int undo_before = editor->UndoStack().Size();
    Key(67);  // C
    ASSERT_EQ(stage->GetNumberOfObjectsOfKind(STAGE_OBJECT_ACTOR), 2);
    Actor* copy = static_cast<Actor*>(editor->EditState().First());
    ASSERT_NE(copy, nullptr);
    EXPECT_NE(copy, crate);
    EXPECT_EQ(copy->type, type);
    EXPECT_NEAR(copy->transform.node.position[0], 360.0f, 1.0f);
    EXPECT_NEAR(copy->transform.node.position[1], 120.0f, 1.0f);
    EXPECT_EQ(editor->UndoStack().Size(), undo_before + 1) << "the push after the copy (the one before is equal)";
    // Delete the copy: the stage is the one before the copy again.
    int relights = editor->GetRelightCount();
    Key(46);
    EXPECT_EQ(editor->GetRelightCount(), relights + 1) << "lighting recalculated once";
    EXPECT_EQ(stage->GetNumberOfObjectsOfKind(STAGE_OBJECT_ACTOR), 1);
    EXPECT_EQ(editor->EditState().Count(), 0);
    Hold(17, true);
    Key(90);
    Hold(17, false);
    EXPECT_EQ(stage->GetNumberOfObjectsOfKind(STAGE_OBJECT_ACTOR), 2) << "undo brings the copy back";
    Hold(17, true);
    Key(90);
    Hold(17, false);
    EXPECT_EQ(StageText(), before);
}

TEST_F(StageEditorEditingTest, CopyOfAParentWithItsChildCopiesTheChildOnceUnderTheCopy) {
    StageObject* parent = Marker(120, 120);
    StageObject* child = Marker(60, 0);  // in its parent's space: (180, 120) in the world
    child->SetParent(parent);
    stage->RefreshObjectTransform(child);
    editor->EditState().Add(parent);
    editor->EditState().Add(child);
    AtWorld(VQ_EVENT_POINTER_MOVED, 0, 300, 300);
    Key(67);
    EXPECT_EQ(stage->GetNumberOfObjectsOfKind(STAGE_OBJECT_MARKER), 4);
    StageObject* copy = editor->EditState().First();
    ASSERT_NE(copy, nullptr);
    ASSERT_EQ(copy->GetNumberOfChildren(), 1);
    float p[3];
    copy->GetChild(0)->GetWorldPosition(p);
    EXPECT_NEAR(p[0], 360.0f, 1.0f);
    EXPECT_NEAR(p[1], 300.0f, 1.0f);
}

TEST_F(StageEditorEditingTest, ReparentingKeepsTheWorldPlaceAndALoopIsRefused) {
    StageObject* parent = Marker(300, 300);
    StageObject* child = Marker(120, 180);
    editor->EditState().SelectOnly(child);
    Message("SelectStageObjectParent", std::to_string(parent->reference_number).c_str());
    EXPECT_EQ(child->GetParent(), parent);
    float p[3];
    child->GetWorldPosition(p);
    EXPECT_NEAR(p[0], 120.0f, 1e-3);
    EXPECT_NEAR(p[1], 180.0f, 1e-3);
    // The parent under its own child: the stage refuses, nothing moves.
    editor->EditState().SelectOnly(parent);
    Message("SelectStageObjectParent", std::to_string(child->reference_number).c_str());
    EXPECT_EQ(parent->GetParent(), nullptr);
    parent->GetWorldPosition(p);
    EXPECT_NEAR(p[0], 300.0f, 1e-3);
    for (float v : p) EXPECT_TRUE(isfinite(v));
}

TEST_F(StageEditorEditingTest, CameraWheelSpaceArrowsAndDrag) {
    // Wheel 1 at z -1600 moves 160, at -50 the minimum 10.
    struct Case {
        float z, moved;
    } cases[] = {{-1600, 160}, {-50, 10}};
    for (const Case& c : cases) {
        float at[3] = {240, 240, c.z};
        stage->view_camera.SetPosition(at);
        vq_event_t wheel;
        VQ_InitEvent(&wheel, VQ_EVENT_WHEEL);
        float value = 1;
        memcpy((uint8_t*)&wheel + 28, &value, sizeof value);
        editor->OnInput(&wheel);
        EXPECT_NEAR(stage->view_camera.eye[2] - c.z, c.moved, 0.01f) << c.z;
    }
    // Space: the centre at -1600, whatever else is held.
    Hold(39, true);
    Hold(32, true);
    Frame(1.0f);
    Hold(32, false);
    EXPECT_FLOAT_EQ(stage->view_camera.eye[0], 240.0f);
    EXPECT_FLOAT_EQ(stage->view_camera.eye[2], -1600.0f);
    // Right arrow for one second at -1600: 800 to the right.
    Frame(1.0f);
    Hold(39, false);
    EXPECT_NEAR(stage->view_camera.eye[0], 1040.0f, 0.01f);
    // A middle drag moves the camera; with Shift held it starts no drag.
    editor->CenterStage();
    Hold(16, true);
    Pointer(VQ_EVENT_POINTER_DOWN, 512, 400, 300);
    Pointer(VQ_EVENT_POINTER_MOVED, 512, 500, 300);
    Frame(0);
    EXPECT_FLOAT_EQ(stage->view_camera.eye[0], 240.0f);
    Pointer(VQ_EVENT_POINTER_UP, 512, 500, 300);
    Hold(16, false);
    Pointer(VQ_EVENT_POINTER_DOWN, 512, 400, 300);
    Pointer(VQ_EVENT_POINTER_MOVED, 512, 500, 300);
    EXPECT_LT(stage->view_camera.eye[0], 240.0f) << "the stage follows the pointer";
    Pointer(VQ_EVENT_POINTER_UP, 512, 500, 300);
}

TEST_F(StageEditorEditingTest, PaintingClearsTheCellAndTheShippedBrushesPaintTheirCells) {
    StageCell* cell = stage->GetCellAtPosition(150, 150);
    ASSERT_NE(cell, nullptr);
    cell->tile.scale = 3;
    cell->tile.colour[0] = 0.25f;
    float s[2];
    ScreenOf(150, 150, 0, s);
    editor->PaintGroundTile(nullptr, s[0], s[1]);
    EXPECT_EQ(cell->tile.tile, nullptr);
    EXPECT_FLOAT_EQ(cell->tile.scale, 1.0f);
    EXPECT_FLOAT_EQ(cell->tile.colour[0], 1.0f);
    // The shipped brushes, in script machines with the stage's functions as the game makes them:
    // one cell, then the two by two square from the pointer's cell on.
    const char* tile = "ground-tiles/ground-grass.png";
    GroundTileType::Add(tile, nullptr, nullptr);
    RegisterStageScriptFunctions();
    editor->SetBrushScript("scripts/ground-tile-brushes/brush-1x1.nut");
    editor->PaintGroundTile(tile, s[0], s[1]);
    ASSERT_NE(cell->tile.tile, nullptr);
    EXPECT_EQ(cell->tile.tile, GroundTileType::Get(tile));
    StageCell* right = stage->GetCellUnchecked(cell->x + 1, cell->y);
    StageCell* below = stage->GetCellUnchecked(cell->x + 1, cell->y + 1);
    EXPECT_EQ(right->tile.tile, nullptr) << "one cell only";
    editor->SetBrushScript("scripts/ground-tile-brushes/brush-2x2.nut");
    editor->PaintGroundTile(tile, s[0], s[1]);
    EXPECT_EQ(right->tile.tile, GroundTileType::Get(tile));
    EXPECT_EQ(below->tile.tile, GroundTileType::Get(tile));
    EXPECT_EQ(LogCount("has no function SetGroundTile"), 0);
    // A brush without the function paints nothing and says so once for all moves.
    editor->SetBrushScript("scripts/ground-tile-brushes/none.nut");
    for (int i = 0; i < 5; ++i) editor->PaintGroundTile(tile, s[0], s[1]);
    EXPECT_EQ(LogCount("has no function SetGroundTile"), 1);
    // "ClearAllStageGroundTiles": every cell and the stage's base tile lose their tiles.
    static vq_bitmap_t base = {};
    stage->background_base_tile = &base;
    stage->background_base_tile_name = tile;
    right->tile.colour[1] = 0.5f;
    UIComp button;
    button.name.Set("ClearAllStageGroundTiles");
    editor->OnClick(&button, 0);
    for (int32_t i = 0; i < stage->width * stage->height; ++i)
        ASSERT_EQ(stage->cells[i].tile.tile, nullptr) << "cell " << i;
    EXPECT_FLOAT_EQ(right->tile.colour[1], 1.0f);
    EXPECT_EQ(stage->background_base_tile, nullptr);
    EXPECT_STREQ(stage->background_base_tile_name.Get(), "");
    // The cells let go of the test's type before it is freed.
    for (int32_t i = 0; i < stage->width * stage->height; ++i) stage->cells[i].tile.tile = nullptr;
    GroundTileType::FreeAll();
    // A point whose ray misses the ground leaves the cells alone.
    cell->tile.scale = 2;
    editor->PaintGroundTile(nullptr, NAN, NAN);
    EXPECT_FLOAT_EQ(cell->tile.scale, 2.0f);
}

TEST_F(StageEditorEditingTest, ControlDOverTheViewBeginsHeightOverThePanelClears) {
    StageObject* m = Marker(120, 120);
    editor->EditState().SelectOnly(m);
    Hold(17, true);
    Pointer(VQ_EVENT_POINTER_MOVED, 0, 300, 300);
    Key(68);
    EXPECT_EQ(Mode(), StageEditorEditState::HEIGHT);
    Key(27);
    Pointer(VQ_EVENT_POINTER_MOVED, 0, 1200, 400);  // over the side panel "Editor"
    Key(68);
    Hold(17, false);
    EXPECT_EQ(Mode(), StageEditorEditState::IDLE);
    EXPECT_EQ(editor->EditState().Count(), 0);
}

TEST_F(StageEditorEditingTest, ClicksOnThePanelButtonLeaveTheSelectionAlone) {
    StageObject* m = Marker(120, 120);
    editor->EditState().SelectOnly(m);
    // Closed, the button stands at x 1147 (left of the panel's strip); open, at x 860.
    for (float x : {1147.0f, 860.0f}) {
        EXPECT_TRUE(editor->IsOverEditorPanels(x, 360)) << x;
        Pointer(VQ_EVENT_POINTER_DOWN, 510, x, 360);
        Pointer(VQ_EVENT_POINTER_UP, 510, x, 360);
        EXPECT_TRUE(editor->EditState().IsSelected(m)) << x;
        Click("TogglePanel");
        editor->UpdatePanelSlide(1);
    }
    // Beside the button the stage takes the click.
    Pointer(VQ_EVENT_POINTER_DOWN, 510, 1100, 360);
    Pointer(VQ_EVENT_POINTER_UP, 510, 1100, 360);
    EXPECT_EQ(editor->EditState().Count(), 0);
}

TEST_F(StageEditorEditingTest, PointerEventsFarOffOrNotANumberMoveNothing) {
    StageObject* m = Marker(120, 120);
    AtWorld(VQ_EVENT_POINTER_DOWN, 510, 120, 120);
    ASSERT_EQ(Mode(), StageEditorEditState::GRAB);
    for (float v : {1e9f, -1e9f, NAN}) {
        for (int i = 0; i < 1000; ++i) Pointer(VQ_EVENT_POINTER_MOVED, 510, v, v);
        for (float p : m->transform.node.position) EXPECT_TRUE(isfinite(p));
    }
    Pointer(VQ_EVENT_POINTER_UP, 510, 0, 0);
}

TEST_F(StageEditorEditingTest, ObjectListFilterKindNamesInLowerCaseOnly) {
    Actor* crate = LoadCrate();
    ASSERT_NE(crate, nullptr);
    StageObject* marker = stage->GetObjectOfKind(STAGE_OBJECT_MARKER, 0);
    EXPECT_TRUE(ScreenStageEditor::MatchesObjectListFilter(crate, "actor"));
    EXPECT_FALSE(ScreenStageEditor::MatchesObjectListFilter(marker, "actor"));
    EXPECT_FALSE(ScreenStageEditor::MatchesObjectListFilter(crate, "ACTOR"));
    EXPECT_TRUE(ScreenStageEditor::MatchesObjectListFilter(crate, "crate"));
    EXPECT_TRUE(ScreenStageEditor::MatchesObjectListFilter(crate, ""));
}

}  // namespace

// ---- The overlays, recorded at the graphics table ----

namespace {

struct DrawnLine {
    float a[3], b[3];
    uint32_t colour;
};
std::vector<DrawnLine> g_lines;
int g_icons = 0;
std::vector<float> g_icon_depths;
std::vector<std::string> g_texts;

float RecordText(vq_font_t*, float*, float*, const char* fmt, ...) {
    va_list args;
    va_start(args, fmt);
    char text[256];
    vsnprintf(text, sizeof text, fmt, args);
    va_end(args);
    g_texts.push_back(text);
    return 0.0f;
}

}  // namespace

class StageEditorOverlayTest : public StageEditorEditingTest {
protected:
    void SetUp() override {
        StageEditorEditingTest::SetUp();
        g_lines.clear();
        g_icons = 0;
        g_texts.clear();
        vq->graphics->DrawLineVertices = [](const vq_vertex_t* v) {
            g_lines.push_back({{v[0].x, v[0].y, v[0].z}, {v[1].x, v[1].y, v[1].z}, v[0].color});
        };
        vq->graphics->DrawBitmapRS = [](vq_bitmap_t*, const float*, const float*, const float*, const float*) {
            ++g_icons;
            g_icon_depths.push_back(VQ_Graphics_GetDepth());
        };
        vq->graphics->DrawText = RecordText;
    }
    int LinesOf(uint32_t colour) {
        int n = 0;
        for (const DrawnLine& line : g_lines) n += line.colour == colour;
        return n;
    }
    void Redraw() {
        g_lines.clear();
        g_icons = 0;
        g_icon_depths.clear();
        g_texts.clear();
        editor->DrawStageView();
    }
    void CursorAtWorld(float x, float y) {
        float s[2];
        ScreenOf(x, y, 0, s);
        VQ_SetKeyStateFloat(VQ_KEY_POINTER_X, s[0]);
        VQ_SetKeyStateFloat(VQ_KEY_POINTER_Y, s[1]);
    }
};

TEST_F(StageEditorOverlayTest, GridHasOneLinePerRowAndColumnAndNoneAtTheFarEdges) {
    editor->DrawGrid();
    ASSERT_EQ(g_lines.size(), 16u) << "8 rows and 8 columns of the 8 x 8 stage";
    for (const DrawnLine& line : g_lines) {
        EXPECT_EQ(line.colour, 0x3FFFFFFFu);
        bool row = line.a[1] == line.b[1];
        EXPECT_LT(row ? line.a[1] : line.a[0], 480.0f) << "the border draws the far edges";
    }
}

TEST_F(StageEditorOverlayTest, CircleSegmentsGrowWithTheRadiusWithinTenTo512) {
    const struct {
        float radius;
        int segments;
    } cases[] = {{100, 60}, {2000, 512}, {NAN, 10}, {-5, 10}, {0, 10}, {1e30f, 512}, {INFINITY, 512}, {-INFINITY, 10}};
    for (const auto& c : cases) EXPECT_EQ(ScreenStageEditor::CircleSegments(c.radius), c.segments) << c.radius;
    // A sound source selected alone: its square (4) and its radius circle, in its colour.
    StageSoundSource* source = stage->CreateSoundSource(120, 120, 0, 100);
    ASSERT_NE(source, nullptr);
    const uint32_t blue = 0xFF0099FFu;
    Redraw();
    EXPECT_EQ(LinesOf(blue), 4) << "not selected: no circle";
    editor->EditState().SelectOnly(source);
    Redraw();
    EXPECT_EQ(LinesOf(blue), 4 + 60);
    source->radius = NAN;
    Redraw();
    EXPECT_EQ(LinesOf(blue), 4 + 10);
    for (const DrawnLine& line : g_lines)
        for (int i = 0; i < 3; ++i) EXPECT_TRUE(isfinite(line.a[i]) && isfinite(line.b[i]));
}

TEST_F(StageEditorOverlayTest, NothingSelectedDrawsNoGuideAxesOrKeyValueLines) {
    StageObject* marker = Marker(120, 120);
    KeyValue* target = marker->key_values->Add("goal", KEY_VALUE_POSITION, "300,300,0");
    ASSERT_NE(target, nullptr);
    marker->id.Set("gate%n%s");
    const uint32_t axis_x = 0xF2FF0000u, key_value = 0x7FFF00FFu, guide = 0x8000FF00u;
    CursorAtWorld(400, 400);
    Redraw();
    EXPECT_EQ(LinesOf(axis_x), 0);
    EXPECT_EQ(LinesOf(key_value), 0);
    EXPECT_EQ(LinesOf(guide), 0);
    EXPECT_TRUE(g_texts.empty());
    // Selected alone: its axes, the line and square to its position value, the names as text.
    editor->EditState().SelectOnly(marker);
    Redraw();
    EXPECT_EQ(LinesOf(axis_x), 1);
    EXPECT_EQ(LinesOf(key_value), 1 + 4);
    EXPECT_NE(std::find(g_texts.begin(), g_texts.end(), "gate%n%s"), g_texts.end()) << "the id as it is";
    EXPECT_NE(std::find(g_texts.begin(), g_texts.end(), "goal"), g_texts.end());
    // Height mode: the guide from the centre to the cursor and the vertical line.
    editor->BeginTransform(StageEditorEditState::HEIGHT);
    ASSERT_EQ(Mode(), StageEditorEditState::HEIGHT);
    Redraw();
    EXPECT_EQ(LinesOf(guide), 1);
    bool vertical = false;
    for (const DrawnLine& line : g_lines)
        vertical |= line.colour == 0xFFFFFFFFu && line.a[2] == -1500.0f && line.b[2] == 1500.0f;
    EXPECT_TRUE(vertical);
    // The selected object deleted by a script: nothing of it is drawn.
    Key(27);
    stage->DeleteStageObject(marker);
    Redraw();
    EXPECT_EQ(LinesOf(axis_x), 0);
    EXPECT_EQ(LinesOf(key_value), 0);
}

TEST_F(StageEditorOverlayTest, AKindFilteredOutShowsNoIconAndIsNeverHovered) {
    StageObject* marker = Marker(240, 240);
    float s[2];
    ScreenOf(240, 240, 0, s);
    CursorAtWorld(240, 240);
    Redraw();
    EXPECT_EQ(g_icons, 1);
    EXPECT_EQ(editor->EditState().hovered.Get(), marker);
    EXPECT_GT(LinesOf(0xFFFF9000u), 0) << "the hovered highlight";
    editor->EditState().filter.kinds[STAGE_OBJECT_MARKER] = false;
    Redraw();
    EXPECT_EQ(g_icons, 0);
    EXPECT_EQ(editor->EditState().hovered.Get(), nullptr);
    EXPECT_EQ(editor->PickObjectAt(s[0], s[1]), nullptr);
}

// An icon is drawn at its object's height through the world transform: a 2D depth of the
// height put lights' icons across the whole view (and cost a software device 150 ms a frame).
TEST_F(StageEditorOverlayTest, IconsOfRaisedObjectsAreDrawnAtDepthZero) {
    const float white[4] = {1, 1, 1, 1};
    ASSERT_NE(stage->CreateLight(StageLight::kPoint, white, 120, 120, -150), nullptr);
    StageObject* marker = Marker(300, 300, -60);
    editor->EditState().SelectOnly(marker);
    Redraw();
    ASSERT_EQ(g_icons, 2);
    for (float depth : g_icon_depths) EXPECT_EQ(depth, 0.0f);
}

TEST_F(StageEditorOverlayTest, WallsTabDrawsTheSquareOnTheNearestCornerAndNoSelection) {
    StageObject* marker = Marker(100, 100);
    editor->SelectTab("Walls");
    editor->EditState().SelectOnly(marker);
    CursorAtWorld(250, 100);
    Redraw();
    // The corner (240, 120): a cell-sized square around it.
    int found = 0;
    for (const DrawnLine& line : g_lines)
        if (line.colour == 0xFFFFFFFFu && line.a[0] == 210.0f && line.a[1] == 90.0f && line.b[0] == 270.0f &&
            line.b[1] == 90.0f)
            ++found;
    EXPECT_EQ(found, 1);
    EXPECT_EQ(LinesOf(0xF2FF0000u), 0) << "no selection drawing on the walls tab";
    // Over the side panel no cursor square.
    VQ_SetKeyStateFloat(VQ_KEY_POINTER_X, 1200);
    VQ_SetKeyStateFloat(VQ_KEY_POINTER_Y, 400);
    Redraw();
    for (const DrawnLine& line : g_lines)
        EXPECT_FALSE(line.colour == 0xFFFFFFFFu && fabsf(line.b[0] - line.a[0]) == 60.0f) << "no cursor square";
}

// ---- The property panel's actor section and the actor tools ----

namespace {
const char* g_dialog_answer = nullptr;
int g_dialog_calls = 0;
std::string g_dialog_filter;
}  // namespace

class StageEditorActorPanelTest : public StageEditorEditingTest {
protected:
    void SetUp() override {
        StageEditorEditingTest::SetUp();
        saved_extension_ = vq->CallExtension;
        g_dialog_answer = nullptr;
        g_dialog_calls = 0;
        vq->CallExtension = [](const char* name, const char* parameter) -> const char* {
            if (strcmp(name, "OpenFileDialog") != 0) return nullptr;
            ++g_dialog_calls;
            g_dialog_filter = parameter ? parameter : "";
            return g_dialog_answer;
        };
    }
    void TearDown() override {
        vq->CallExtension = saved_extension_;
        StageEditorEditingTest::TearDown();
        // The weapon types the chosen files cached, after the actors holding them went.
        WeaponType::DeleteAll();
    }
    std::string CompText(const char* name) {
        UIComp* component = editor->GetComp(name);
        EXPECT_NE(component, nullptr) << name;
        return component ? std::string(ScreenManager::GetCompText(component).Get()) : std::string();
    }
    const char* (*saved_extension_)(const char*, const char*) = nullptr;
};

TEST_F(StageEditorActorPanelTest, HitPointsAndPropNamesAsThePanelShowsThem) {
    Actor* crate = LoadCrate();
    ASSERT_NE(crate, nullptr);
    const struct {
        float hit_points, maximum;
        const char* text;
    } cases[] = {{37.5f, 100.0f, "Hit Points: 37.5/100"}, {40, 40.9f, "Hit Points: 40/40"}, {0, 0, "Hit Points: 0/0"}};
    for (const auto& c : cases) {
        crate->hitPoints = c.hit_points;
        crate->parameters.hit_points = c.maximum;
        editor->SetInspected(crate);
        EXPECT_EQ(CompText("Actor_hit_points"), c.text);
    }
    EXPECT_EQ(CompText("Actor_props"), "Props (0):\n");
    // Props as a skinned model's bones would hold them (the crate has no bones to attach to).
    for (const char* id : {"lamp", "flag%s"}) {
        ActorProp* prop = new ActorProp();
        prop->id = id;
        prop->owner = crate;
        crate->props.Add(prop);
    }
    editor->SetInspected(crate);
    EXPECT_EQ(CompText("Actor_props"), "Props (2):\n-lamp -flag%s");
    EXPECT_EQ(CompText("Actor_weapon"), "<NONE>");
}

TEST_F(StageEditorActorPanelTest, TheWeaponButtonTakesTheChosenWeaponFileAndRefusesOthersOnce) {
    Actor* crate = LoadCrate();
    ASSERT_NE(crate, nullptr);
    editor->EditState().SelectOnly(crate);
    editor->SetInspected(crate);
    // No answer (a host without dialogs): nothing changes.
    Click("Actor_weapon");
    EXPECT_EQ(g_dialog_calls, 1);
    EXPECT_EQ(crate->weapon, nullptr);
    // A file in the game's data, as the host names it.
    g_dialog_answer = "res://data/weapons/rifle.xml";
    int undo_before = editor->UndoStack().Size();
    Click("Actor_weapon");
    ASSERT_NE(crate->weapon, nullptr);
    ASSERT_NE(crate->weapon->weaponType, nullptr);
    EXPECT_STREQ(crate->weapon->weaponType->fileName.Get(), "weapons/rifle.xml");
    EXPECT_EQ(CompText("Actor_weapon"), "weapons/rifle.xml");
    // Undo gives the actor without a weapon back (the push came before the change).
    EXPECT_GE(editor->UndoStack().Size(), undo_before);
    // A file that is no weapon: one report, the weapon kept.
    WeaponType* kept = crate->weapon->weaponType;
    for (const char* bad : {"stages/ci/one-crate.xml", "weapons/none-such.xml", "https://example.org/w.xml"}) {
        luatest::LogMark();
        g_dialog_answer = bad;
        Click("Actor_weapon");
        EXPECT_EQ(LogCount("is no weapon definition"), 1) << bad;
        ASSERT_NE(crate->weapon, nullptr);
        EXPECT_EQ(crate->weapon->weaponType, kept) << bad;
    }
    // Not an actor: the dialog's answer changes nothing.
    StageObject* marker = Marker(60, 60);
    editor->SetInspected(marker);
    g_dialog_answer = "weapons/rifle.xml";
    Click("Actor_weapon");
    EXPECT_EQ(crate->weapon->weaponType, kept);
}

TEST_F(StageEditorActorPanelTest, ReloadSelectedActorsReadsTheirModelAgain) {
    Actor* crate = LoadCrate();
    ASSERT_NE(crate, nullptr);
    Model* model = crate->modelInstance.model;
    ASSERT_NE(model, nullptr) << "the crate draws a model";
    ASSERT_FALSE(model->surfaces.empty());
    const float radius = model->sphere_radius;
    // What only a new read of the file puts back.
    model->sphere_radius = 12345.0f;
    Click("ToolReloadSelectedActors");
    EXPECT_EQ(model->sphere_radius, 12345.0f) << "nothing selected: nothing reloaded";
    editor->EditState().SelectOnly(crate);
    Click("ToolReloadSelectedActors");
    EXPECT_FLOAT_EQ(model->sphere_radius, radius);
    EXPECT_EQ(crate->modelInstance.model, model);
    // An actor a script deleted is skipped.
    stage->DeleteStageObject(crate);
    Click("ToolReloadSelectedActors");
}

// With Shift held the host's dialog chooses the file instead of the picker and its answer acts at
// once, without the data folders' prefixes (sounds also without their extension).
TEST_F(StageEditorActorPanelTest, ShiftHeldPickersAskTheHostAndActOnItsAnswer) {
    StageSoundSource* source = stage->CreateSoundSource(60, 60, 0, 100);
    ASSERT_NE(source, nullptr);
    editor->SetInspected(source);
    const struct {
        const char* button;
        const char* answer;
        const char* filter;
    } cases[] = {
        {"SetSoundSourceSound", "res://data-src/sfx/door.v2/open.wav", "*.wav,*.ogg,*.mp3"},
        {"SetStageMusic", "res://data-src/music/theme.ogg", "*.wav,*.ogg,*.mp3"},
        {"SetGroundTileBrushScript", "res://data/scripts/ground-tile-brushes/brush-2x2.nut", "*.nut"},
        {"Load", "res://data/stages/ci/one-crate.xml", "Stage definitions (*.xml, *.nut)"},
    };
    Hold(16, true);
    for (const auto& c : cases) {
        // No answer (a host without dialogs): nothing happens, and no picker opens either.
        g_dialog_answer = nullptr;
        luatest::LogMark();
        int calls = g_dialog_calls;
        Click(c.button);
        EXPECT_EQ(g_dialog_calls, calls + 1) << c.button;
        EXPECT_EQ(g_dialog_filter, c.filter) << c.button;
        EXPECT_EQ(LogCount("FilePicker"), 0) << c.button;
        g_dialog_answer = c.answer;
        Click(c.button);
        if (strcmp(c.button, "SetSoundSourceSound") == 0) {
            EXPECT_STREQ(source->sound.Get(), "sfx/door.v2/open");
        }
        if (strcmp(c.button, "SetStageMusic") == 0) {
            EXPECT_STREQ(stage->music_track.Get(), "music/theme");
        }
    }
    Hold(16, false);
    EXPECT_EQ(stage->GetNumberOfObjectsOfKind(STAGE_OBJECT_ACTOR), 1) << "the stage file was loaded";
    EXPECT_STREQ(editor->GetBrushPath(), "scripts/ground-tile-brushes/brush-2x2.nut");
    // Without Shift the picker is asked and the host is not.
    int calls = g_dialog_calls;
    Click("SetGroundTileBrushScript");
    EXPECT_EQ(g_dialog_calls, calls);
}

TEST_F(StageEditorActorPanelTest, TheHostsSoundAnswerLosesPrefixAndExtension) {
    const struct {
        const char* answer;
        bool sound;
        const char* file;
    } cases[] = {{"res://data-src/sfx/door.v2/open.wav", true, "sfx/door.v2/open"},
                 {"res://data/sfx/door.v2/open", true, "sfx/door.v2/open"},
                 {"res://data/scripts/a.nut", false, "scripts/a.nut"},
                 {"res://data-src/scripts/a.nut", false, "res://data-src/scripts/a.nut"},
                 {"", false, nullptr}};
    for (const auto& c : cases) {
        g_dialog_answer = c.answer;
        std::string file;
        bool answered = ScreenStageEditor::AskHostForFile("*.*", c.sound, &file);
        EXPECT_EQ(answered, c.file != nullptr) << c.answer;
        if (c.file) {
            EXPECT_EQ(file, c.file) << c.answer;
        }
    }
}

// ---- Script tools and the three crates ----

class StageEditorScriptToolTest : public StageEditorEditingTest {
protected:
    void SetUp() override {
        StageEditorEditingTest::SetUp();
        RegisterStageScriptFunctions();
        ASSERT_TRUE(stage->Load("stages/ci/three-crates.xml"));
        editor->PushUndo();
        for (const char* id : {"crate_low", "crate_mid", "crate_high"}) {
            StageObject* found = nullptr;
            for (int i = 0; i < stage->GetNumberOfObjectsOfKind(STAGE_OBJECT_ACTOR); ++i)
                if (strcmp(stage->GetObjectOfKind(STAGE_OBJECT_ACTOR, i)->id.Get(), id) == 0)
                    found = stage->GetObjectOfKind(STAGE_OBJECT_ACTOR, i);
            crates.push_back(found);
        }
    }
    float WorldZ(StageObject* object) {
        float p[3];
        object->GetWorldPosition(p);
        return p[2];
    }
    std::vector<StageObject*> crates;
};

TEST_F(StageEditorScriptToolTest, TheFixtureHoldsThreeCratesAtThreeHeightsOneParented) {
    ASSERT_EQ(crates.size(), 3u);
    for (StageObject* crate : crates) ASSERT_NE(crate, nullptr);
    EXPECT_FLOAT_EQ(WorldZ(crates[0]), 0.0f);
    EXPECT_FLOAT_EQ(WorldZ(crates[1]), -60.0f);
    EXPECT_FLOAT_EQ(WorldZ(crates[2]), -120.0f);
    EXPECT_EQ(crates[2]->GetParent(), crates[1]);
}

TEST_F(StageEditorScriptToolTest, LiftRaisesTheOneSelectedObjectAndIsNotCalledForTwo) {
    ASSERT_NE(crates[0], nullptr);
    editor->EditState().SelectOnly(crates[0]);
    editor->RunScript("scripts/tools/lift-60.nut");
    EXPECT_FLOAT_EQ(WorldZ(crates[0]), -60.0f);
    EXPECT_STREQ(editor->GetLastScript(), "scripts/tools/lift-60.nut");
    // Two selected: the function is not called.
    editor->EditState().Add(crates[1]);
    editor->RunScript("scripts/tools/lift-60.nut");
    EXPECT_FLOAT_EQ(WorldZ(crates[0]), -60.0f);
    EXPECT_FLOAT_EQ(WorldZ(crates[1]), -60.0f);
    // The one selected object deleted by a script before: nothing is called, nothing breaks.
    editor->EditState().SelectOnly(crates[1]);
    stage->DeleteStageObject(crates[1]);
    editor->RunScript("scripts/tools/lift-60.nut");
    // A network path is refused with one report.
    luatest::LogMark();
    editor->EditState().SelectOnly(crates[0]);
    editor->RunScript("http://example.org/lift.nut");
    EXPECT_EQ(LogCount("Script path 'http://example.org/lift.nut' refused."), 1);
    EXPECT_FLOAT_EQ(WorldZ(crates[0]), -60.0f);
}

TEST_F(StageEditorScriptToolTest, RingGenerationReplacesTheStageAndClearsTheSelection) {
    editor->EditState().SelectOnly(crates[0]);
    editor->RunScript("scripts/level-generation/ring-8x8.nut");
    EXPECT_EQ(editor->EditState().Count(), 0);
    EXPECT_STREQ(stage->name.Get(), "Ringed yard");
    EXPECT_EQ(stage->width, 8);
    EXPECT_EQ(stage->height, 8);
    int crates_left = 0, walls = 0;
    for (int i = 0; i < stage->GetNumberOfObjectsOfKind(STAGE_OBJECT_ACTOR); ++i) {
        Actor* actor = static_cast<Actor*>(stage->GetObjectOfKind(STAGE_OBJECT_ACTOR, i));
        if (actor->type && strstr(actor->type->name.Get(), "crate")) ++crates_left;
        if (actor->type && strstr(actor->type->name.Get(), "wall-concrete")) ++walls;
    }
    EXPECT_EQ(crates_left, 0);
    EXPECT_EQ(walls, 28) << "the ring of an 8 x 8 stage";
    EXPECT_EQ(stage->GetNumberOfObjectsOfKind(STAGE_OBJECT_MARKER), 1);
}

TEST_F(StageEditorScriptToolTest, HeightModePutsAllThreeCratesAtOneHeight) {
    for (StageObject* crate : crates) editor->EditState().Add(crate);
    AtWorld(VQ_EVENT_POINTER_MOVED, 0, 240, 300);
    Key(68);
    ASSERT_EQ(Mode(), StageEditorEditState::HEIGHT);
    AtWorld(VQ_EVENT_POINTER_MOVED, 0, 240, 260);
    Frame();
    const float z = WorldZ(crates[0]);
    EXPECT_NE(z, 0.0f);
    for (StageObject* crate : crates) EXPECT_NEAR(WorldZ(crate), z, 0.01f);
}

// ---- Chosen cases of the input fuzzer (fuzz_editor_input) on the three crates ----

namespace {

void PutFloat(std::string* out, float v) {
    char bytes[4];
    memcpy(bytes, &v, sizeof v);
    out->append(bytes, 4);
}
// Pointer move (0), press (1) or release (2) of the left button at (x, y).
void PutPointer(std::string* out, int op, float x, float y) {
    out->push_back((char)op);
    if (op != 0) out->push_back(0);
    PutFloat(out, x);
    PutFloat(out, y);
}
// Key (index into the case's key list) with the modifiers held (bits: Shift, Control, Alt).
void PutKey(std::string* out, int index, int held) {
    out->push_back(3);
    out->push_back((char)index);
    out->push_back((char)held);
}

}  // namespace

TEST_F(StageEditorScriptToolTest, FuzzCasesLeaveFiniteTransformsAndAtMostThirtyUndoStates) {
    const std::string text = StageText();
    float centre[2];
    ScreenOf(240, 240, -60, centre);
    std::vector<std::string> cases;
    // Grab the middle crate and drag it through far-off and not-a-number points.
    std::string grab;
    PutPointer(&grab, 1, centre[0], centre[1]);
    for (float v : {1e9f, -1e9f, NAN, INFINITY, 3.0f})
        for (int i = 0; i < 50; ++i) PutPointer(&grab, 0, v, v * 0.5f);
    PutPointer(&grab, 2, 0, 0);
    cases.push_back(grab);
    // Select all, then rotate (R, index 12), scale (S, 13) and height (D, 8) under wild pointers,
    // with frames between; then 1,000 copies (C, 7) and deletions (Delete, 5) of what is selected.
    std::string modes;
    PutKey(&modes, 6, 2);  // Control+A
    for (int key : {12, 13, 8}) {
        PutKey(&modes, key, 0);
        for (float v : {NAN, 1e30f, -1e9f}) {
            PutPointer(&modes, 0, v, 100);
            modes.push_back(6);
        }
        PutPointer(&modes, 1, 10, 10);
        PutPointer(&modes, 2, 10, 10);
    }
    for (int i = 0; i < 1000; ++i) PutKey(&modes, i % 2 ? 7 : 5, i % 4 == 0 ? 2 : 0);
    cases.push_back(modes);
    // Typed fields on a selected crate that a script then deletes; wheel steps not a number.
    std::string fields;
    PutPointer(&fields, 1, centre[0], centre[1]);
    PutPointer(&fields, 2, centre[0], centre[1]);
    for (const char* typed : {"abc", "1e40", "nan", "-inf", "999999999999"}) {
        fields.push_back(5);
        fields.push_back(0);
        fields.push_back((char)strlen(typed));
        fields += typed;
    }
    fields.push_back(7);
    fields.push_back(2);
    for (float w : {NAN, INFINITY, -1e30f}) {
        fields.push_back(4);
        PutFloat(&fields, w);
    }
    PutKey(&fields, 10, 0);  // G on a selection whose object is gone
    fields.push_back(6);
    cases.push_back(fields);
    for (size_t i = 0; i < cases.size(); ++i) {
        EditorInputCaseResult result =
            RunEditorInputCase(editor, stage, text, (const uint8_t*)cases[i].data(), cases[i].size());
        EXPECT_TRUE(result.finite) << "case " << i;
        EXPECT_LE(result.undo_states, 30) << "case " << i;
        EXPECT_GT(result.events, 3) << "case " << i;
        for (float v : stage->view_camera.eye) EXPECT_TRUE(isfinite(v)) << "case " << i;
    }
}
