// Engine shutdown, in its fixed order.
#include "core/runtime/Startup.h"

#include "audio/SoundSystem.h"
#include "core/CoreServices.h"
#include "core/Log.h"
#include "core/ProgramConfig.h"
#include "core/Threading.h"
#include "core/Console.h"
#include "core/runtime/DeveloperOverlays.h"
#include "core/runtime/EngineState.h"
#include "core/runtime/ExtensionModule.h"
#include "core/runtime/ProgramLoader.h"
#include "core/runtime/ServiceTable.h"
#include "core/runtime/FrameTimes.h"
#include "filesystem/FileSystemService.h"
#include "filesystem/FileSystemSetup.h"
#include "filesystem/SearchPaths.h"
#include "renderer_vulkan/RendererImplementation.h"

static int g_wait_checks = 60;

void VQI_SetShutdownThreadWaitChecks(int checks) { g_wait_checks = checks > 0 ? checks : 0; }

void VQI_Shutdown(void) {
    if (!vq) return;
    vq_engine_state_t* state = VQI_GetEngineState();
    vq_program_t* program = VQI_GetCurrentProgram();

    VQ_Log(3, "VELQO Shutdown.");
    VQ_SignalShutdown();
    // Threads still running after the bounded wait may be inside the file systems or hold engine
    // mutexes: those are then left to the end of the process instead of deleted under them.
    bool threads_stopped = VQI_WaitForThreads(g_wait_checks);

    if (state->program_initialized && program && program->Shutdown) program->Shutdown();
    state->program_initialized = false;

    VQI_FreeMemoryOverlayHistory();

    VQ_Log(0, "Performance optimization: skipping releasing resources at exit.");
    VQI_GetSoundSystem()->Shutdown(false);

    ShutdownRenderer();
    delete state->renderer;
    state->renderer = nullptr;

    VQI_ShutdownServiceImplementations();
    VQI_ShutdownExtensionModules();
    VQI_ClearInputImplementations();

    if (!VQI_IsFallbackProgramInstalled()) VQI_SetCurrentProgram(nullptr);
    VQI_SetEngineRunning(false);

    VQ_Log(0, "Shutdown successful. Closing console and logging.");
    // Said before the summary, so that the summary stays last and counts it.
    if (!threads_stopped)
        VQ_Log(1, "Engine threads are still running: file systems and mutexes are left to the end of the process.");
    VQI_LogFrameTimeSummary();
    VQI_ResetFrameTimes();
    VQI_GetConsole()->PrintSummary();
    if (VQI_GetConsole()->enabled) VQFileSystem::PrintOpenFilesSummary();
    VQI_FreeConsoleAutocompletions();

    if (threads_stopped) {
        VQFileSystem::Shutdown();
        VQI_DestroyEngineMutexes();
    }
    VQFileSystem::ClearSearchPaths();
    VQI_ResetProgramConfig();
    VQI_SetStartArguments(nullptr);
}
