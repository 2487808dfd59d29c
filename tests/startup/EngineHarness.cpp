#include "EngineHarness.h"

#include "audio/SoundSystem.h"
#include "core/EngineFlags.h"
#include "core/Events.h"
#include "core/Log.h"
#include "core/Threading.h"
#include "core/runtime/FrameDriver.h"
#include "core/runtime/FrameGraphics.h"
#include "core/runtime/ServiceTable.h"
#include "renderer_vulkan/RendererImplementationNull.h"

#include <string.h>

int64_t EngineHarness::now_ns = 0;
std::vector<int64_t> EngineHarness::sleeps;

ProgramCalls& Calls() {
    static ProgramCalls calls;
    return calls;
}

static int ProgramInit() { return Calls().init++, Calls().init_result; }
static void ProgramShutdown() { Calls().shutdown++; }
static void ProgramUpdate(float t) {
    Calls().update++;
    Calls().update_steps.push_back(t);
    if (Calls().on_update) Calls().on_update(t);
}
static void ProgramDraw(float t) {
    Calls().draw++;
    Calls().draw_steps.push_back(t);
    if (Calls().on_draw) Calls().on_draw(t);
}
static int ProgramOnEvent(const vq_event_t* event) {
    Calls().event_types.push_back(event->type);
    return 0;
}

static int64_t FakeNow() { return EngineHarness::now_ns; }
static void FakeSleep(int64_t ns) {
    EngineHarness::sleeps.push_back(ns);
    EngineHarness::now_ns += ns;
}

EngineHarness::EngineHarness() {
    Calls() = ProgramCalls();
    now_ns = 1000000000;
    sleeps.clear();
    VQI_InitMainThread();
    VQI_InitServiceTable(nullptr);
    VQI_ResetEngineState();
    VQI_CreateEngineMutexes();
    VQI_SetVerbosity(0);
    VQI_SetConsoleEnabled(true);
    VQI_SetLoggingEnabled(false);
    VQI_GetConsole()->Start(nullptr);

    memset(&program, 0, sizeof(program));
    program.interface_version = VQ_INTERFACE_VERSION;
    strcpy(program.title, "Harness");
    strcpy(program.version, "1.2.3");
    program.width = 1280;
    program.height = 720;
    program.reference_width = 1280;
    program.reference_height = 720;
    program.windowed = 1;
    program.Init = ProgramInit;
    program.Shutdown = ProgramShutdown;
    program.Update = ProgramUpdate;
    program.Draw = ProgramDraw;
    program.OnEvent = ProgramOnEvent;
    VQI_SetCurrentProgram(&program);

    state = VQI_GetEngineState();
    state->display_width = 1280;
    state->display_height = 720;
    state->selected_width = 1280;
    state->selected_height = 720;
    state->renderer = new RendererImplementationNull();
    vq_display_parameters_t display = {1280, 720, 1};
    state->renderer->Init(nullptr, nullptr, &display);
    state->renderer_ready = true;
    VQI_SetFrameClock(FakeNow, FakeSleep);
    VQI_SetEngineRunning(true);
}

EngineHarness::~EngineHarness() {
    VQI_SetEngineRunning(false);
    VQI_SetFrameClock(nullptr, nullptr);
    VQI_SetFrameGraphics(nullptr);
    VQI_SetDeveloperMode(false);
    if (state->renderer) {
        state->renderer->Shutdown();
        delete state->renderer;
        state->renderer = nullptr;
    }
    VQI_SetCurrentProgram(nullptr);
    VQI_ClearEventQueues();
    VQI_GetConsole()->Stop();
}

void EngineHarness::RunFrameAt(int64_t ns) {
    now_ns = ns;
    VQI_RunFrame();
}

std::vector<std::string> EngineHarness::Lines(const std::string& text) const {
    std::vector<std::string> found;
    VQConsole* console = VQI_GetConsole();
    console->Lock();
    for (int i = 0; i < console->HistoryCount(); i++) {
        const ConsoleLine* line = console->HistoryLine(i);
        if (line && line->text && std::string(line->text).find(text) != std::string::npos) found.push_back(line->text);
    }
    console->Unlock();
    return found;
}
