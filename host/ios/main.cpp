// kvorn: the game on the Linux host. Opens the window, starts the engine, runs frames from the
// host's 60 Hz timer, and shuts down on the close button, SIGINT, SIGTERM or after --frames N.
#include "core/CoreServices.h"
#include "core/EngineFlags.h"
#include "core/Events.h"
#include "core/Log.h"
#include "core/ProgramDescription.h"
#include "core/Threading.h"
#include "core/runtime/ExtensionCalls.h"
#include "core/runtime/HostDisplay.h"
#include "core/runtime/ExtensionModule.h"
#include "core/runtime/DeveloperOverlays.h"
#include "core/runtime/ProgramLoader.h"
#include "core/runtime/Startup.h"
#include "ios/Alerts.h"
#include "ios/AppDelegate.h"
#include "ios/AppViewController.h"
#include "ios/DeviceInfo.h"
#include "ios/GameControllerManager.h"
#include "ios/ExtensionModuleLinux.h"
#include "ios/HostOptions.h"
#include "ios/HostWindowAdapter.h"
#include "ios/ProbeScript.h"
#include "platform/HostPlatform.h"
#include "renderer_vulkan/RendererImplementationVulkan.h"
#include "wiring/GameWiring.h"

#include <limits.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <string>
#include <vector>
#include <unistd.h>

namespace {

AppViewController* g_controller;
hp_window_t* g_window;
const vq_host_window_t* g_host_window;

bool g_frame_report;
double g_frame_report_period;

RendererImplementation* MakeVulkanRenderer() {
    RendererImplementationVulkan* renderer = new RendererImplementationVulkan(g_host_window, "kvorn");
    if (g_frame_report) renderer->SetFrameReport(g_frame_report_period);
    return renderer;
}
AppDelegate* g_delegate;
bool g_quit;

void OnPresentInterval(int32_t interval) {
    if (g_controller) g_controller->SetPresentInterval(interval);
}

hp_app_delegate_t MakeLifecycle() {
    hp_app_delegate_t lifecycle = {};
    lifecycle.focus_lost = [](void*) { g_delegate->windowDidLoseFocus(); };
    lifecycle.focus_gained = [](void*) { g_delegate->windowDidGainFocus(); };
    lifecycle.entered_background = [](void*) {
        g_delegate->applicationWillResignActive();
        g_delegate->applicationDidEnterBackground();
    };
    lifecycle.entered_foreground = [](void*) {
        g_delegate->applicationWillEnterForeground();
        g_delegate->applicationDidBecomeActive();
    };
    lifecycle.low_memory = [](void*) { g_delegate->applicationDidReceiveMemoryWarning(); };
    lifecycle.quit_requested = [](void*) { g_quit = true; };
    lifecycle.close_requested = [](void*) {
        vq_event_t ask;
        memset(&ask, 0, sizeof ask);
        ask.type = VQ_EVENT_QUIT_REQUESTED;
        return VQI_AskProgram(&ask) == 2 ? 1 : 0;
    };
    // The window manager may resize the window: the back buffer follows, and autoscaling with it.
    lifecycle.drawable_resized = [](void*, int width, int height) { VQI_SetDisplaySize(width, height); };
    return lifecycle;
}

// The display options' mode requests: the window takes the size, then goes full screen or back
// into a window.
bool ApplyDisplayMode(int32_t width, int32_t height, bool windowed) {
    if (!g_window) return false;
    if (windowed && !HP_SetWindowFullScreen(g_window, 0)) return false;
    HP_SetWindowSize(g_window, width, height);
    return windowed || HP_SetWindowFullScreen(g_window, 1);
}

// Folders given on the command line may be relative to where kvorn was started.
std::string AbsoluteFolder(const std::string& folder) {
    if (folder.empty() || folder[0] == '/') return folder;
    char cwd[PATH_MAX];
    if (!getcwd(cwd, sizeof(cwd))) return folder;
    return std::string(cwd) + "/" + folder;
}

std::string ExecutableFolder() {
    char path[PATH_MAX];
    ssize_t n = readlink("/proc/self/exe", path, sizeof(path) - 1);
    if (n <= 0) return std::string();
    path[n] = 0;
    char* slash = strrchr(path, '/');
    if (slash) *slash = 0;
    return path;
}

}  // namespace

int main(int argc, char** argv) {
    // Before any thread: the software device allocates and frees its draws' state every frame.
    HP_KeepFreedMemory();
    HostOptions options;
    if (!ParseHostOptions(argc, argv, &options)) {
        fprintf(stderr, "kvorn: %s\n%s", options.error.c_str(), HostUsage());
        return 2;
    }
    if (options.help) {
        fputs(HostUsage(), stdout);
        return 0;
    }
    // The game's layers, connected in one place; a slot left empty is a fault of this program.
    const EngineInstallCalls engine = {VQI_SetProgramDescriptionProvider, VQ_SetProgramDrawsFps};
    GameWiring::Install(engine);
    const std::vector<std::string> missing = GameWiring::FindMissing();
    if (!missing.empty()) {
        for (const std::string& slot : missing)
            fprintf(stderr, "kvorn: the game's wiring is missing %s\n", slot.c_str());
        return 1;
    }
    if (!options.probe_file.empty()) {
        const char* error = nullptr;
        if (!Probe_LoadScript(options.probe_file.c_str(), &error)) {
            fprintf(stderr, "kvorn: %s\n", error);
            return 1;
        }
        // The probe program takes the game's place; without --probe the game's own runs.
        VQI_SetProgramDescriptionProvider(ProbeProgramDescription);
    }
    // The one gameplay generator: a fixed seed repeats a run. Unseeded, glibc starts as srand(1).
    if (options.seeded) srand(options.seed);
    options.data_folder = AbsoluteFolder(options.data_folder);
    options.user_folder = AbsoluteFolder(options.user_folder);
    HP_InstallQuitSignalHandlers();
    // A script running long in a frame looks for the close button and quit signals through this.
    VQI_SetShutdownPoll(HP_PeekQuitRequest);
    if (options.unattended) HP_SetUnattended(1);
    HP_SetTouchFromMouse(options.touch_from_mouse);
    HP_SetControllersEnabled(!options.no_controllers);
    GameControllerManager::SetControllersSupported(!options.no_controllers);

    if (!HP_InitVideo()) {
        fprintf(stderr, "kvorn: %s\n", HP_GetLastError());
        return 1;
    }
    hp_window_desc_t desc = {"Kvorn", options.width, options.height, 0, 0};
    hp_window_t* window = HP_CreateWindow(&desc);
    if (!window) {
        fprintf(stderr, "kvorn: %s\n", HP_GetLastError());
        HP_ShutdownVideo();
        return 1;
    }

    hp_frame_timer_t timer;
    HP_FrameTimer_Init(&timer, nullptr, nullptr, nullptr);
    int display_rate = HP_GetDisplayRefreshRate();
    if (display_rate > 0) timer.fallback_rate = display_rate;

    AppViewController controller(window, &timer);
    AppDelegate delegate(&controller);
    g_controller = &controller;
    g_delegate = &delegate;
    g_window = window;
    VQI_SetDisplayModeHook(ApplyDisplayMode);

    vq_host_window_t host_window;
    VQI_MakeHostWindow(&host_window, window, OnPresentInterval);
    VQI_SetDeviceWindow(window);
    VQI_SetPresentIntervalHandler(OnPresentInterval);
    VQI_SetMotionHandler([](int rate) {
        if (g_delegate) g_delegate->StartMotionManager(rate);
    });
    VQI_SetNativeAlertHandler(VQI_ShowNativeAlert_Host);
    VQI_SetPopupQuestionHandler(VQI_AskPopupQuestion_Host);
    VQI_SetPlatformExtensionModuleFactory(VQI_CreateLinuxExtensionModule);

    std::string exe_folder = ExecutableFolder();
    vq_host_interface_t host = {};
    host.GetDeviceInfo = VQI_HostGetDeviceInfo;
    host.window = &host_window;
    g_host_window = &host_window;
    if (options.renderer == "vulkan") host.CreateRenderer = MakeVulkanRenderer;
    // SDL falls back to drawing nowhere when no display server answers.
    std::string video_driver = HP_GetVideoDriverName();
    if (video_driver == "offscreen" || video_driver == "dummy")
        host.missing_display = "neither DISPLAY nor WAYLAND_DISPLAY names a display server";
    host.uncapped = options.uncapped;
    host.fixed_step = options.fixed_step;
    g_frame_report = options.frame_report;
    g_frame_report_period =
        options.frame_report_period_given ? options.frame_report_period : VQ_VK_FRAME_REPORT_DEFAULT_PERIOD;
    host.CallExtension = VQI_ExtensionHost;
    host.res_folder = options.data_folder.empty() ? nullptr : options.data_folder.c_str();
    host.user_folder = options.user_folder.empty() ? nullptr : options.user_folder.c_str();
    host.executable_folder = exe_folder.c_str();
    host.arguments = options.arguments.empty() ? nullptr : options.arguments.c_str();
    VQI_SetHostInterface(&host);

    delegate.didFinishLaunching();
    if (!controller.viewDidLoad()) {
        // The log says more; where it is, as a normal run tells.
        if (VQI_GetConsole()->log_path[0]) fprintf(stderr, "kvorn: log file %s\n", VQI_GetConsole()->log_path);
        VQI_Shutdown();
        HP_DestroyWindow(window);
        HP_ShutdownVideo();
        return 1;
    }
    const vq_program_t* program = VQI_GetCurrentProgram();
    if (program && program->title[0]) HP_SetWindowTitle(window, program->title);
    // With FREE_RESOLUTION the program answers the display size the player kept: the window takes
    // it unless --size named one.
    const vq_video_parameters_t* wanted = VQI_GetVideoParameters();
    if (program && !options.size_given && VQ_HasFeature("FREE_RESOLUTION") &&
        (wanted->width != options.width || wanted->height != options.height))
        VQI_ApplyDisplayMode(wanted);
    if (VQI_IsCursorHidden()) HP_SetCursorVisible(0);
    // An unattended run of missions names its seed, so that a failure can be played again.
    if (options.seeded && options.arguments.find("--autotest-missions") != std::string::npos)
        VQ_Log(0, "AUTOTEST seed %u", options.seed);
    const char* log_path = VQI_GetConsole()->log_path;
    if (log_path[0]) fprintf(stderr, "kvorn: log file %s\n", log_path);

    // The game answers a start request during its loading by going on to play when loading ends.
    if (options.play) {
        vq_event_t start;
        VQ_PostEvent(VQ_InitEvent(&start, VQ_EVENT_START_REQUEST));
    }
    hp_app_delegate_t lifecycle = MakeLifecycle();
    hp_input_delegate_t input = controller.MakeInputDelegate();
    HP_SetInputDelegate(&input);
    while (!g_quit) {
        HP_PumpEvents(&lifecycle);
        VQI_NoteEventsPumped();
        if (g_quit) break;
        if (!options.uncapped) HP_FrameTimer_WaitForTick(&timer);
        controller.RunFrame();
        if (options.frames > 0 && (long)controller.frames_run >= options.frames) break;
        if (VQ_IsShutdownRequested()) break;
    }

    delegate.applicationWillTerminate();
    HP_SetInputDelegate(nullptr);
    g_controller = nullptr;
    g_delegate = nullptr;
    VQI_SetDisplayModeHook(nullptr);
    g_window = nullptr;
    HP_DestroyWindow(window);
    HP_ShutdownVideo();
    return VQ_GetExitStatus();
}
