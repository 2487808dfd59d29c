// The stage editor's hands under arbitrary input: the bytes are event records (pointer moves,
// presses and releases at any float point, keys with held modifiers, wheel steps, typed property
// fields, frames, objects deleted behind the editor's back; EditorInputCase.cpp reads them) run
// through the editor's dispatcher and editing update on the three-crates stage. Nothing may
// crash, no transform may become infinite or not a number, and the undo stack holds at most 30
// states.
#include <stddef.h>
#include <stdint.h>
#include <stdlib.h>

#include <fstream>
#include <sstream>
#include <string>

#include "../../framework/FrameworkTestSupport.h"
#include "../EditorInputCase.h"
#include "RecordingRenderer.h"
#include "actors/ActorAI.h"
#include "actors/ActorRenderer.h"
#include "actors/ActorType.h"
#include "ai/BehaviourAIs.h"
#include "core/EngineFlags.h"
#include "core/Log.h"
#include "core/ProgramDescription.h"
#include "core/Threading.h"
#include "editor/ScreenStageEditor.h"
#include "filesystem/FileSystemService.h"
#include "filesystem/FileSystemSetup.h"
#include "graphics/GraphicsService.h"
#include "graphics/GraphicsStartup.h"
#include "renderer_vulkan/BuiltinShaderHook.h"
#include "stage/Stage.h"
#include "stage/StageObjectPools.h"
#include "stage/StageScriptFunctions.h"
#include "ui/Screen.h"
#include "ui/ScreenManager.h"

namespace {

ScreenStageEditor* g_editor = nullptr;
std::string g_stage_text;

void Display(vq_graphics_display_t* display) {
    display->back_buffer_width = 1280;
    display->back_buffer_height = 720;
}

void Start() {
    static bool started = false;
    if (started) return;
    started = true;
    VQI_InitMainThread();
    VQI_CreateEngineMutexes();
    VQI_SetConsoleEnabled(false);
    std::string user = fwtest::StartFresh();
    VQFileSystem::Initialize(VQ_FIXTURE_DATA_DIR);
    VQ_FileSystem_AddSearchPath("res://base/", 0);
    fwtest::StartIn(user);
    fwtest::StartManagers("STAGE_EDITOR");
    VQI_SetVerbosity(3);
    vqtest::RecordingCaps caps;
    caps.default_shader = [] { return VQR_CreateBuiltinDefaultShader(64, 32); };
    caps.distance_field_shader = [] { return VQR_CreateBuiltinDistanceFieldShader(64, 32); };
    vqtest::RecordingRenderer* renderer = new vqtest::RecordingRenderer(caps);
    VQG_SetDisplaySource(Display);
    VQG_SetRenderer(renderer);
    VQG_StartShaderTranslator(renderer, false);
    VQG_CreateBufferManager(renderer);
    VQG_RestoreGraphics(renderer);
    renderer->BeginFrame(0);
    VQG_BeginFrameDrawing();
    static vq_graphics_api_t graphics;
    VQ_Graphics_FillTable(&graphics, false);
    vq->graphics = &graphics;
    VQI_GetCurrentProgram()->width = 1280;
    VQI_GetCurrentProgram()->height = 720;
    ScreenManager::Init(1280, 720);
    StageObjectPools::Init();
    Stage::Construct();
    ActorAI::RegisterBuiltIns();
    RegisterSceneryAIs();
    ActorRenderer::RegisterBuiltIns();
    ActorRenderer::RegisterGameRenderers();
    ActorPropRenderer::RegisterBuiltIns();
    ActorType::InstallResourceHooks();
    RegisterStageScriptFunctions();
    g_editor = new ScreenStageEditor();
    if (!Screen::Preload(g_editor)) abort();
    ScreenManager::Data().stack.Add(g_editor);
    g_editor->OnScreenMessage(nullptr, "EnterMode", "RESTART_STAGE");
    g_editor->OnEnter();
    std::ifstream in(VQ_SOURCE_DIR "/tests/fixtures/editor/three-crates.xml", std::ios::binary);
    std::stringstream bytes;
    bytes << in.rdbuf();
    g_stage_text = bytes.str();
    if (g_stage_text.empty()) abort();
    Stage* stage = Stage::Get();
    if (!stage->LoadFromXmlText(g_stage_text.data(), g_stage_text.size())) abort();
    g_editor->CenterStage();
    stage->view_camera.SetPerspective(900.0f, 176600.0f, 0.5235988f, 1280.0f / 720.0f);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    Start();
    EditorInputCaseResult result = RunEditorInputCase(g_editor, Stage::Get(), g_stage_text, data, size);
    if (!result.finite || result.undo_states > 30) abort();
    for (float v : Stage::Get()->view_camera.eye)
        if (!(v == v) || v > 3e38f || v < -3e38f) abort();
    return 0;
}
