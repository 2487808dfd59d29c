// The editor's sub-screens on the stage editor's test set-up: every sub-screen made and loaded, the
// editor and a recording screen on the stack below them, pointer and key events as the host posts
// them, and the screen manager's own push and pop.
#pragma once

#include <math.h>
#include <stdint.h>
#include <string.h>

#include <string>
#include <utility>
#include <vector>

#include "../script/LuaTestSupport.h"
#include "EditorTestSupport.h"
#include "actors/ActorAI.h"
#include "actors/ActorRenderer.h"
#include "actors/ActorType.h"
#include "ai/BehaviourAIs.h"
#include "core/Events.h"
#include "core/InputState.h"
#include "core/ProgramDescription.h"
#include "editor/screens/ScreenEditorPopup.h"
#include "editor/screens/ScreenEditorStageObjectSelectionFilters.h"
#include "editor/screens/ScreenEditorValueSelector.h"
#include "editor/screens/ScreenFilePicker.h"
#include "editor/screens/ScreenStageEditorEditKeyValues.h"
#include "editor/screens/ScreenStageEditorEditPath.h"
#include "editor/screens/ScreenStageEditorNewStage.h"
#include "editor/screens/ScreenStageEditorResizeStage.h"
#include "editor/screens/ScreenStageEditorSelectStageObject.h"
#include "editor/screens/ScreenStageEditorSetPosition.h"
#include "ui/ScreenManager.h"
#include "ui/UISet.h"
#include "ui/components/UIComp.h"

// A screen that keeps every message it receives ("key=value").
class RecordingScreen : public Screen {
public:
    explicit RecordingScreen(const char* name) {
        SetName(name);
        preloaded = true;
    }
    bool OnScreenMessage(Screen*, const char* key, const char* value) override {
        messages.push_back(std::string(key ? key : "") + "=" + (value ? value : ""));
        return true;
    }
    std::vector<std::string> messages;
};

class SubScreenTest : public EditorTest {
protected:
    void SetUp() override {
        EditorTest::SetUp();
        VQI_ResetInputState();
        popup = Make<ScreenEditorPopup>();
        selector = Make<ScreenEditorValueSelector>();
        chooser = Make<ScreenStageEditorSelectStageObject>();
        new_stage = Make<ScreenStageEditorNewStage>();
        resize = Make<ScreenStageEditorResizeStage>();
        picker = Make<ScreenFilePicker>();
        key_values = Make<ScreenStageEditorEditKeyValues>();
        key_values_sub = Make<ScreenKeyValueStoreEditorSub>();
        path = Make<ScreenStageEditorEditPath>();
        set_position = Make<ScreenStageEditorSetPosition>();
        filters = Make<ScreenEditorStageObjectSelectionFilters>();
        recorder = new RecordingScreen("StageEditorRecorder");
        stage->Init(16, 16, 60);
        ScreenManager::Data().stack.Add(editor);
        editor->leaving = false;
        editor->in_stack = true;
        ScreenManager::Data().stack.Add(recorder);
        recorder->leaving = false;
        recorder->in_stack = true;
        luatest::LogMark();
    }
    void TearDown() override {
        VQI_ResetInputState();
        EditorTest::TearDown();
    }
    template <class T>
    T* Make() {
        T* screen = new T();
        EXPECT_TRUE(Screen::Preload(screen)) << screen->GetName();
        return screen;
    }
    // The game's actor AIs and renderers, for the shipped crate.
    void RegisterActors() {
        ActorAI::RegisterBuiltIns();
        RegisterSceneryAIs();
        ActorRenderer::RegisterBuiltIns();
        ActorRenderer::RegisterGameRenderers();
        ActorPropRenderer::RegisterBuiltIns();
        ActorType::InstallResourceHooks();
    }
    // Pushed as the manager does, with its components placed as a frame's update places them.
    void Push(Screen* screen) {
        ScreenManager::PushScreen(screen, 0);
        Place(screen);
    }
    static void Place(Screen* screen) {
        // A frame of no time: the manager publishes the UI's geometry that hit tests use.
        for (int i = 0; i < 2; ++i) {
            ScreenManager::Update(0.0f);
            ScreenManager::Draw(0.0f);
        }
        if (!screen->ui_set) return;
        screen->ui_set->RefreshLayouts();
        for (int i = 0; i < screen->ui_set->components.Count(); ++i)
            screen->ui_set->components[i]->UpdateCachedTransform();
    }
    // What the manager does when a leaving screen's fade ends: it leaves and comes off the stack.
    void Finish(Screen* screen) {
        ScreenManager::PopScreen(screen, false);
        ScreenManager::Data().stack.Remove(screen);
    }
    bool OnStack(Screen* screen) { return ScreenManager::IsScreenPtrInStack(screen) && !screen->leaving; }
    static UIComp* Comp(Screen* screen, const char* name) {
        UIComp* component = screen->GetComp(name);
        EXPECT_NE(component, nullptr) << name;
        return component;
    }
    static void Click(Screen* screen, const char* name) {
        if (UIComp* component = Comp(screen, name)) screen->OnClick(component, 0);
    }
    static std::string Text(Screen* screen, const char* name) {
        UIComp* component = screen->GetComp(name);
        return component ? ScreenManager::GetCompText(component).Get() : "<none>";
    }
    static void SetText(Screen* screen, const char* name, const char* text) {
        if (UIComp* component = Comp(screen, name)) ScreenManager::SetCompText(component, "%s", text);
    }
    static void Key(Screen* screen, int code) {
        vq_event_t event;
        VQ_InitEvent(&event, VQ_EVENT_KEY_DOWN);
        event.small.i = code;
        screen->OnInput(&event);
    }
    static void Pointer(Screen* screen, int type, int button, float x, float y) {
        vq_event_t event;
        VQ_InitEvent(&event, type);
        auto pixel = [](float v) {
            return !(v == v) ? 0 : v >= 2e9f ? INT32_MAX : v <= -2e9f ? INT32_MIN : (int32_t)lroundf(v);
        };
        VQ_EventSetInt32(&event, 8, pixel(x));
        VQ_EventSetInt32(&event, 12, pixel(y));
        int16_t code = (int16_t)button;
        memcpy((uint8_t*)&event + 32, &code, sizeof code);
        VQ_SetKeyStateFloat(VQ_KEY_POINTER_X, x);
        VQ_SetKeyStateFloat(VQ_KEY_POINTER_Y, y);
        if (type == VQ_EVENT_POINTER_DOWN) VQ_SetKeyState(button, VQ_KEY_STATE_DOWN);
        if (type == VQ_EVENT_POINTER_UP) VQ_SetKeyState(button, 0);
        // The pointer's cursor follows as the manager moves it: over what the point hits.
        UICursor& cursor = ScreenManager::Data().cursors[0];
        cursor.active = true;
        cursor.position[0] = x, cursor.position[1] = y;
        cursor.over = x == x && y == y ? ScreenManager::GetCompAtPosition(screen, x, y) : nullptr;
        screen->OnInput(&event);
    }
    static void Hold(int code, bool down) { VQ_SetKeyState(code, down ? VQ_KEY_STATE_DOWN : 0); }
    // The screen point of a world point.
    void ScreenOf(float x, float y, float z, float out[2]) {
        float world[3] = {x, y, z}, screen[3];
        stage->view_camera.WorldToScreen(world, screen);
        out[0] = screen[0], out[1] = screen[1];
    }
    // A camera looking down at the stage as the editor's does.
    void CenterCamera() {
        editor->CenterStage();
        stage->view_camera.SetPerspective(900.0f, 176600.0f, 0.5235988f, 1280.0f / 720.0f);
    }

    ScreenEditorPopup* popup = nullptr;
    ScreenEditorValueSelector* selector = nullptr;
    ScreenStageEditorSelectStageObject* chooser = nullptr;
    ScreenStageEditorNewStage* new_stage = nullptr;
    ScreenStageEditorResizeStage* resize = nullptr;
    ScreenFilePicker* picker = nullptr;
    ScreenStageEditorEditKeyValues* key_values = nullptr;
    ScreenKeyValueStoreEditorSub* key_values_sub = nullptr;
    ScreenStageEditorEditPath* path = nullptr;
    ScreenStageEditorSetPosition* set_position = nullptr;
    ScreenEditorStageObjectSelectionFilters* filters = nullptr;
    RecordingScreen* recorder = nullptr;
};
