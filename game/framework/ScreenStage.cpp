/*
 * Hosts the running game as one screen in the screen stack. Each update scales the frame time,
 * refits the stage camera to the window and then advances GameStage, but only while the stack
 * leaves the game visible and no stage editor is stacked. Drawing goes through the screen's UI
 * components, with the one named "Stage" standing for the game world. OnEnter must have looked up
 * the two result screens before the update can recognise them.
 */
#include "framework/ScreenStage.h"

#include <cstring>

#include "actors/MissionRules.h"
#include "actors/CombatServices.h"
#include "core/ProgramDescription.h"
#include "core/vq_api.h"
#include "framework/GameStage.h"
#include "graphics/GraphicsTypes.h"
#include "stage/Stage.h"
#include "stage/WorldServices.h"
#include "ui/ControlSettings.h"
#include "ui/ScreenManager.h"
#include "ui/UIGameHooks.h"
#include "ui/UIMetrics.h"

namespace {

// Null counts as not stacked, so a result screen that was not found is harmless here.
bool Stacked(const Screen* screen) { return screen && ScreenManager::IsScreenPtrInStack(screen); }

}  // namespace

ScreenStage* ScreenStage::Get() {
    static ScreenStage s_instance;
    return &s_instance;
}

ScreenStage::ScreenStage() { SetName("Stage"); }

bool ScreenStage::OnLoad() {
    LoadUI("ui/Stage.lua");
    // The game takes the pointer itself; the screen is fully shown from its first frame.
    gamepad_navigation_off = true;
    trans = 1.0f;
    return true;
}

// The game keeps running beneath result screens, the engine settings and a top screen whose name
// contains "Transition"; anything else on top halts it.
bool ScreenStage::ShouldRun() const {
    Screen* top = ScreenManager::PeekScreen(0);
    bool results = Stacked(mission_over) || Stacked(secret_levels);
    const char* topName = top ? top->GetName() : nullptr;
    return top == this || results || ScreenManager::IsScreenInStack("EngineSettings") ||
           (topName && strstr(topName, "Transition"));
}

void ScreenStage::OnUpdate(float dt) {
    float t = EngineSettings::GetBool("slow_time") ? dt * 0.01f : dt;
    bool run = ShouldRun();
    Stage* stage = Stage::Get();
    // Once the result screen is fully shown, its timer brakes the game: full speed up to 2, half
    // speed at 3 (2 - 0.5 * 3 = 0.5), standstill at 4, where the stage is paused once.
    if (Stacked(mission_over) && mission_over->trans >= 1.0f) {
        float s = (float)mission_over->timer;
        float f = 2.0f - 0.5f * s;
        f = f < 0.0f ? 0.0f : (f > 1.0f ? 1.0f : f);
        t *= f;
        if (f < 0.001f && stage && !stage->paused) stage->SetPaused(true);
    }
    if (stage) {
        const UIMetrics& metrics = VQI_GetUIMetrics();
        vq_program_t* program = VQI_GetCurrentProgram();
        float w = program && program->width > 0 ? (float)program->width : metrics.display_width;
        float h = program && program->height > 0 ? (float)program->height : metrics.display_height;
        StageCamera& camera = stage->view_camera;
        // Done even when the game is halted, so the aspect ratio follows the window; a zero height
        // falls back to 1.
        camera.SetPerspective(camera.near_distance, camera.far_distance, camera.field_of_view, h > 0 ? w / h : 1.0f);
    }
    if (run && !ScreenManager::IsScreenInStack("StageEditor")) GameStage::Get()->Update(t);
}

void ScreenStage::OnDraw(float) {
    GameStage* game = GameStage::Get();
    if (ScreenManager::IsScreenInStack("StageEditor")) {
        game->Draw();
        return;
    }
    game->PreDraw();
    // With the UI on, the world is drawn from OnDrawComp, in its place among the components.
    if (EngineSettings::GetBool("draw_ui"))
        DrawComps();
    else
        game->Draw();
    game->PostDraw();
    MissionRules::Draw();
    // Resets to opaque white and normal blending so later drawing inherits no tint.
    if (vq_graphics_api_t* g = vq ? vq->graphics : nullptr) {
        float one = 1.0f;
        g->SetAlpha(&one);
        g->SetColor(&one, &one, &one);
        g->SetBlend(VQ_BLEND_NORMAL);
    }
}

void ScreenStage::OnDrawComp(UIComp* component) {
    if (!component) return;
    if (strcmp(component->name.Get(), "Stage") == 0)
        GameStage::Get()->Draw();
    else if (g_mirefallow_listener)
        g_mirefallow_listener->OnUIComponentDraw(component);
}

void ScreenStage::OnEnter() {
    ScreenManager::SetScreenLeaving("Loading");
    mission_over = Screen::FindScreen("KvornMissionOver");
    secret_levels = Screen::FindScreen("KvornSecretLevels");
}

// A zero time step refits the camera without advancing game time.
void ScreenStage::OnResize(int, int) { OnUpdate(0.0f); }

void ScreenStage::OnBecameTop() {
    if (!ScreenManager::Data().has_focus || VQI_UIAutomaticPlayerEnabled()) return;
    if (!ControlSettings::Get().GetLockCursorToWindow()) return;
    if (vq && vq->CallExtension) vq->CallExtension("ClipCursor", "1");
}

bool ScreenStage::OnClick(UIComp* component, int) {
    GameStage::Get()->OnClick(component);
    return true;
}

bool ScreenStage::OnInput(const vq_event_t* event) {
    // Input is reported as handled while another screen is on top, and the game never sees it.
    if (ScreenManager::PeekScreen(0) != this) return true;
    return GameStage::Get()->OnInputEvent(event);
}
