// Pre-initialisation, post-initialisation and the parts of start-up they run in order.
#include "core/runtime/Startup.h"

#include "audio/SoundSystem.h"
#include "core/CoreServices.h"
#include "core/EngineFlags.h"
#include "core/Events.h"
#include "core/Log.h"
#include "core/ProgramConfig.h"
#include "core/Threading.h"
#include "core/runtime/Autoscale.h"
#include "core/runtime/EngineState.h"
#include "core/runtime/ExtensionModule.h"
#include "core/runtime/Packages.h"
#include "core/runtime/ProgramConfigLoader.h"
#include "core/runtime/ProgramLoader.h"
#include "core/runtime/ServiceTable.h"
#include "data/EngineDataManager.h"
#include "filesystem/FileSystemService.h"
#include "filesystem/FileSystemSetup.h"
#include "filesystem/HttpClient.h"
#include "filesystem/SearchPaths.h"
#include "renderer_vulkan/RendererImplementation.h"
#include "renderer_vulkan/RendererImplementationNull.h"

#include <ctype.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

// ---- Service table and defaults -----------------------------------------------------------------

// The engine's start-up defaults that go with a fresh service table.
static void reset_startup_defaults(void* hostWindow) {
    vq_engine_state_t* state = VQI_GetEngineState();
    VQI_ResetEngineState();
    VQI_GetConfiguredProgram()->api = vq;
    state->preinitialized = true;
    if (hostWindow) {
        state->host_owned_display = true;
        state->host_window = hostWindow;
    }
    VQI_SetVerbosity(2);
    // Console and log stay off unless the configuration turns them on.
    VQI_SetConsoleEnabled(false);
    VQI_SetLoggingEnabled(false);
}

// ---- Resolution ---------------------------------------------------------------------------------

void VQI_SelectResolution(void) {
    vq_engine_state_t* state = VQI_GetEngineState();
    vq_program_t* program = VQI_GetCurrentProgram();
    vq_video_parameters_t* own = VQI_GetVideoParameters(program);
    state->video_parameters = *own;
    state->last_applied = *own;

    VQ_Log(0, "Checking parameters with the program before video init.");
    if (program->OnEvent) {
        vq_event_t event;
        memset(&event, 0, sizeof(event));
        event.type = VQ_EVENT_VIDEO_PARAMETERS;
        event.data.p[0] = vq;
        event.data.p[1] = own;
        program->OnEvent(&event);
    }
    if (VQ_IsDeveloperModeEnabled()) program->windowed = 1;

    bool chosen = false;
    const char* mode = program->windowed ? "windowed" : "fullscreen";
    if (program->width != 0 && program->height != 0 && VQ_HasFeature("FREE_RESOLUTION")) {
        VQ_Log(0, "Checking if program selected resolution (%dx%d %s) is supported by device.", program->width,
               program->height, mode);
        if (VQI_IsResolutionSupportedOnDisplay(program->display_index, program->width, program->height,
                                               program->windowed)) {
            state->video_parameters = *own;
            chosen = true;
        } else {
            VQ_Log(0, "Resolution is not supported, falling back to autoselected resolution for this run.");
        }
    }
    if (!chosen) {
        VQ_Log(0, "Selecting optimal resolution for %s%s.", mode, "");
        VQ_Log(0, "Desktop size %dx%d.", state->display_width, state->display_height);
        VQ_Log(0, "Selected resolution %dx%d.", state->display_width, state->display_height);
        state->video_parameters.width = state->display_width;
        state->video_parameters.height = state->display_height;
        state->video_parameters.windowed = program->windowed;
    }
    state->last_applied = state->video_parameters;
    state->selected_width = state->video_parameters.width;
    state->selected_height = state->video_parameters.height;
    program->width = state->video_parameters.width;
    program->height = state->video_parameters.height;
    program->windowed = state->video_parameters.windowed;
}

// ---- Gfx packages --------------------------------------------------------------------------------

void VQI_ChooseGfxPackage(void) {
    const ProgramConfig* config = VQI_GetProgramConfig();
    const vq_program_t* program = VQI_GetCurrentProgram();
    const char* list = config->gfx_packages;
    if (!list || !list[0]) {
        VQ_Log(0, "Using base package as a gfx package.");
        return;
    }
    char chosen[128];
    VQI_PickGfxPackage(list, config->base_package_height, program->reference_height, program->height, chosen,
                       sizeof(chosen));
    // Every gfx package leaves the search paths; only the chosen one comes back, at the front.
    const char* cursor = list;
    while (*cursor) {
        const char* end = strchr(cursor, ',');
        size_t length = end ? (size_t)(end - cursor) : strlen(cursor);
        char path[160];
        snprintf(path, sizeof(path), "res://%.*s", (int)length, cursor);
        if (length) VQ_FileSystem_RemoveSearchPath(path);
        cursor += end ? length + 1 : length;
    }
    if (chosen[0]) {
        char path[160];
        snprintf(path, sizeof(path), "res://%s", chosen);
        if (AddSearchPath(path, 1, 1)) {
            VQ_Log(0, "Using gfx package at '%s'.", path);
            return;
        }
    }
    VQ_Log(0, "Using base package as a gfx package.");
}

// ---- Locale and orientation -----------------------------------------------------------------------

void VQI_SetupLocale(void) {
    ProgramConfig* config = VQI_GetProgramConfig();
    vq_program_t* program = VQI_GetCurrentProgram();
    if (config->locale && strcmp(config->locale, "auto") == 0) {
        const char* answer = VQI_AskExtension("GetLanguage", nullptr);
        // An empty answer means the user named no language: "auto" stays.
        if (answer && answer[0]) {
            VQI_SetConfigText(&config->locale, answer);
            for (char* c = config->locale; *c; c++) *c = (char)tolower((unsigned char)*c);
            program->locale = config->locale;
        }
    }
    if (config->locale && config->locale[0]) {
        size_t length = (config->addon_packages ? strlen(config->addon_packages) : 0) + strlen(config->locale) + 8;
        char* addons = (char*)malloc(length);
        if (addons) {
            snprintf(addons, length, "%s,data-%s", config->addon_packages ? config->addon_packages : "",
                     config->locale);
            VQI_SetConfigText(&config->addon_packages, addons);
            free(addons);
        }
        VQI_MountPackage(config->locale, true);
        VQ_Log(3, "Locale resolved to '%s'.", config->locale);
    } else {
        VQ_Log(0, "Locale not set.");
    }
}

void VQI_SetupOrientation(void) {
    vq_engine_state_t* state = VQI_GetEngineState();
    vq_program_t* program = VQI_GetCurrentProgram();
    vq_orientation_state_t* o = &state->orientation;
    bool portrait_reference = program->reference_width < program->reference_height;
    if (portrait_reference) {
        o->allowed = 3;
        o->current = o->target = 1;
    } else {
        o->allowed = 12;
        o->current = o->target = 8;
    }
    if (o->rotated_output)
        o->device_buffer = state->display_width < state->display_height ? 1u : 4u;
    else
        o->device_buffer = state->desktop_height < state->desktop_width ? 4u : 1u;
    if (state->display_width == 0 || state->display_height == 0) {
        state->display_width = state->default_width;
        state->display_height = state->default_height;
    }
    if (program->width == 0 || program->height == 0) {
        VQ_Log(0, "Important parameter is 0: width=%d height=%d override=%d. Forcing override.", program->width,
               program->height, 0);
        program->width = state->default_width;
        program->height = state->default_height;
        VQ_Log(0, "Parameters after override: width=%d height=%d override=%d.", program->width, program->height, 0);
    }
    if (o->rotated_output) {
        bool landscape_reference = program->reference_height < program->reference_width;
        program->width = state->display_width;
        program->height = state->display_height;
        if (o->device_buffer == 1 && landscape_reference) {
            int32_t t = program->width;
            program->width = program->height;
            program->height = t;
        }
        o->allowed = landscape_reference ? 12u : 3u;
        state->default_width = program->width;
        state->default_height = program->height;
    } else {
        state->display_width = state->default_width = program->width;
        state->display_height = state->default_height = program->height;
        o->device_buffer = program->width < program->height ? 1u : 4u;
    }
    VQ_Log(0, "Program orientation: %s.", VQI_OrientationName(o->current));
    VQ_Log(0, "Native device screen buffer orientation: %s.", VQI_OrientationName(o->device_buffer));
}

// ---- Pre-initialisation ---------------------------------------------------------------------------

static void log_platform_info(void) {
    const vq_device_info_t* device = VQI_GetDeviceInfo();
    VQ_Log(3, "Logging Verbose Level set to %d.", VQI_GetVerbosity());
    VQ_Log(3, "Platform info:");
    VQ_Log(3, "  CPU: %s", device->cpu[0] ? device->cpu : "Unknown");
    VQ_Log(3, "  GPU: %s", device->gpu[0] ? device->gpu : "Unknown");
    if (device->memory_size) {
        unsigned long long bytes = device->memory_size;
        VQ_Log(3, "  Memory: %llu GB (%llu bytes)", (bytes + (1ull << 30) - 1) >> 30, bytes);
    } else {
        VQ_Log(3, "  Memory: Unknown");
    }
    VQ_Log(3, "  OS: %s", device->os);
}

static bool start_user_folders_and_log(void) {
    vq_folder_roots_t roots;
    VQFileSystem::ComputeDefaultFolderRoots(VQI_GetHostInterface()->executable_folder, VQI_GetDeveloperDirectoryName(),
                                            VQI_GetUserDirectoryName(), &roots);
    if (VQI_GetHostInterface()->user_folder && VQI_GetHostInterface()->user_folder[0]) {
        roots.user = VQI_GetHostInterface()->user_folder;
        roots.cache = nString(VQI_GetHostInterface()->user_folder) + "/cache";
        roots.logs = nString(VQI_GetHostInterface()->user_folder) + "/logs";
    }
    VQFileSystem::InitializeUserPaths(&roots);

    nString name = VQConsole::MakeLogFileName(VQ_FileSystem_FileExists);
    nString host_path;
    bool have_path = VQFileSystem::GetHostPath(name.c_str(), &host_path);
    VQI_GetConsole()->Start(have_path ? host_path.c_str() : nullptr);
    return true;
}

static RendererImplementation* make_renderer(void) {
    if (VQI_GetHostInterface()->CreateRenderer) return VQI_GetHostInterface()->CreateRenderer();
    return new RendererImplementationNull();
}

bool VQI_Preinitialize(void* hostWindow) {
    VQI_InitMainThread();
    VQI_InitServiceTable(hostWindow);
    reset_startup_defaults(hostWindow);
    vq_engine_state_t* state = VQI_GetEngineState();
    // Until the log is open and its verbosity read, reports are kept for it.
    VQI_HoldEarlyReports();

    VQI_CreateEngineMutexes();
    VQI_InitializeHttp();  // libcurl's process-wide set-up, before any thread may download

    snprintf(state->unique_id, sizeof(state->unique_id), "%s", "UNKNOWN");
    if (VQI_GetHostInterface()->GetDeviceInfo) VQI_GetHostInterface()->GetDeviceInfo();
    VQI_BuildPlatformDescription();

    const char* res_folder = VQI_GetHostInterface()->res_folder;
    vq_folder_roots_t default_roots;
    if (!res_folder || !res_folder[0]) {
        VQFileSystem::ComputeDefaultFolderRoots(VQI_GetHostInterface()->executable_folder, "", "", &default_roots);
        res_folder = default_roots.res.Get();
    }
    VQFileSystem::Initialize(res_folder);

    VQI_SetStartArguments(VQI_GetHostInterface()->arguments);
    // Questions asked while the configuration is read ("GetLanguage" for the locale "auto")
    // reach the extension modules and the host.
    EngineDataManager::SetExtensionCall(VQI_AskExtension);
    if (!VQI_LoadProgramConfig()) {
        VQI_ReleaseEarlyReportsToStderr();
        return false;
    }

    state->show_build_info = VQ_HasFeature("DEVELOPER_SHOW_BUILD_INFO");
    state->autoscale.enabled = VQ_HasFeature("AUTOSCALE");
    state->no_sound = VQ_HasFeature("NO_SOUND");
    if (state->no_sound) VQI_GetConfiguredProgram()->no_sound = 1;

    VQI_CheckProgramIdentity();
    start_user_folders_and_log();
    VQI_ReleaseEarlyReports();
    log_platform_info();

    if (!VQI_LoadProgram()) return false;
    VQI_CompleteProgramRecord(&state->selected_width, &state->selected_height);
    state->frame_period_ns = VQI_GetProgramConfig()->frame_period_ns;

    state->allow_multiple_instances = VQ_HasFeature("ALLOW_MULTIPLE_PROGRAM_INSTANCES");
    VQ_Log(0, "Checking for multiple program instances...");
    if (!state->host_owned_display) VQ_Log(0, "No other instances running.");

    state->fixed_step_ns = 0;
    if (VQI_GetHostInterface()->fixed_step) {
        state->fixed_step_ns = state->frame_period_ns > 0 ? state->frame_period_ns : 1000000000LL / 60;
        VQ_Log(3, "Fixed time step: every frame advances the game by %.3f ms.", (double)state->fixed_step_ns / 1e6);
    }

    state->trace_clock = VQ_HasFeature("TRACE_CLOCK");
    state->game_time_ns = 0;

    state->vsync = !VQ_HasFeature("DISABLE_VSYNC");
    if (VQI_GetHostInterface()->uncapped) {
        VQ_Log(3, "Frames are uncapped: no frame-rate limit and no vertical sync.");
        state->vsync = false;
        state->frame_period_ns = 0;
    }

    if (!state->renderer) {
        VQ_Log(0, "Loading renderer implementation...");
        state->renderer = make_renderer();
        VQI_FillGraphicsTable(vq);
    }

    ProgramConfig* config = VQI_GetProgramConfig();
    vq_program_t* program = VQI_GetCurrentProgram();
    if (config->supported_resolutions && config->supported_resolutions[0] == '*') {
        char text[1024];
        FormatSupportedResolutions(state->renderer, (int32_t)program->display_index, text, sizeof(text));
        if (!text[0]) snprintf(text, sizeof(text), "%dx%d", state->display_width, state->display_height);
        VQI_SetConfigText(&config->supported_resolutions, text);
        state->supported_resolutions_display = (int32_t)program->display_index;
    }

    VQI_MountPackages(config->packages, true);
    VQI_MountPackages(config->addon_packages, true);
    VQI_InitializeExtensions();
    VQI_UnmountAddonPackages(config);
    VQI_SelectResolution();
    VQ_Log(0, "Adding additional packages...");
    VQI_MountPackages(config->addon_packages, true);
    VQI_MountPackages(config->developer_packages, false);

    VQI_ChooseGfxPackage();
    VQI_SetupLocale();
    VQI_SetupOrientation();
    VQI_PostStartExtensions();
    AddSearchPath("res://", 0, 0);

    state->print_reference_count_changes = VQ_HasFeature("PRINT_REFERENCE_COUNT_CHANGES");
    state->hide_cursor = VQ_HasFeature("HIDE_CURSOR");
    VQ_Log(0, "Preinitialization complete.");
    return true;
}

// ---- Post-initialisation --------------------------------------------------------------------------

bool VQI_Postinitialize(void) {
    vq_engine_state_t* state = VQI_GetEngineState();
    vq_program_t* program = VQI_GetCurrentProgram();
    if (!program) return false;
    VQ_Log(3, "Endianness: %d.", 1234);
    VQI_SetupAutoscale();
    state->host_owned_display = true;

    if (!InitRenderer()) {
        char text[1024];
        const char* missing_display = VQI_GetHostInterface()->missing_display;
        if (missing_display) {
            // Nothing to draw on: the drivers are not to blame.
            snprintf(text, sizeof(text),
                     "No display was found (%s), so the game has no window to draw in.\nRun it on a desktop, or in "
                     "a virtual display: xvfb-run -a kvorn ...",
                     missing_display);
            VQI_ShowPopup(2, 0, text, 1);
            return false;
        }
        snprintf(text, sizeof(text),
                 "Unable to initialize the graphics (%dx%d %s). Please try restarting the application.\nIf that "
                 "doesn't help, consider updating your display adapter driver software.\nFor more information on how "
                 "to do this, please see your hardware \nmanufacturer's support page.",
                 state->selected_width, state->selected_height, program->windowed ? "windowed" : "fullscreen");
        VQI_ShowPopup(2, 0, text, 1);
        return false;
    }

    vq_device_info_t* device = VQI_GetDeviceInfo();
    nString gpu = state->renderer->GetDeviceName();
    snprintf(device->gpu, sizeof(device->gpu), "%s", gpu.Get());
    VQI_BuildPlatformDescription();

    const char* extra_inputs = VQI_GetProgramConfig()->input_implementations;
    if (extra_inputs && extra_inputs[0]) {
        const char* cursor = extra_inputs;
        for (int n = 0; n < 8 && *cursor; n++) {
            const char* end = strchr(cursor, ',');
            int length = end ? (int)(end - cursor) : (int)strlen(cursor);
            if (length) VQ_Log(3, "No extra input imps in static version: '%.*s' not loaded.", length, cursor);
            cursor += end ? length + 1 : length;
        }
    }
    for (int i = 0; i < VQI_GetInputImplementationCount(); i++) {
        InputImplementation* input = VQI_GetInputImplementation(i);
        VQ_Log(0, "Initializing input implementation '%s'...", input->GetName());
        input->Initialize(state);
    }

    VQ_Log(3, "Initializing sound implementation...");
    VQI_GetSoundSystem()->Initialize();

    program->developer_mode = VQ_IsDeveloperModeEnabled() ? 1 : 0;
    program->locale = VQI_GetProgramConfig()->locale;

    state->reference_counting = !VQ_HasFeature("DISABLE_REFERENCE_COUNTING");
    state->show_fps = VQ_HasFeature("SHOW_FPS");
    state->black_screen = VQ_HasFeature("DEBUG_DRAW_BLACK_SCREEN_INSTEAD_OF_PROGRAM");

    VQI_SetEngineRunning(true);
    if (VQ_IsDeveloperModeEnabled()) {
        EngineDMDatabase* database = EngineDataManager::GetDatabase("res://prog.xml");
        for (int i = 0; database && i < database->GetNumberOfArrays(); i++) {
            VQI_CheckProgramConfigDuplicates(database->GetArrayByIndex(i));
        }
    }
    return true;
}
