// VQ_CallExtension: the order of the handlers, the test answers and the engine's own names.
#include "core/runtime/ExtensionCalls.h"

#include "core/CoreServices.h"
#include "core/EngineFlags.h"
#include "core/Events.h"
#include "core/Log.h"
#include "core/ProgramConfig.h"
#include "core/ProgramDescription.h"
#include "core/StringUtil.h"
#include "core/Threading.h"
#include "core/vq_api.h"
#include "core/runtime/EngineState.h"
#include "core/runtime/FrameDriver.h"
#include "core/runtime/ProgramConfigLoader.h"
#include "core/runtime/ResourceUsage.h"
#include "core/runtime/Startup.h"
#include "filesystem/FileSystemService.h"
#include "renderer_vulkan/RendererImplementation.h"

#include <atomic>
#include <math.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <strings.h>

namespace {

const int kMaxField = 2048;        // VQI_GetParameterField: longer fields read as empty
const size_t kMaxButtonSet = 512;  // "ShowPopup": a longer set answers null
const int kDialogField = 1023;     // "GameCustomDialogSend": fields up to 1022 characters
const int64_t kMaxDialogImage = 162816;

std::atomic<vq_popup_question_fn> g_ask{nullptr};
std::atomic<int> g_dialogCounter{1};
std::atomic<float> g_requestedZoom{1.0f};

bool Is(const char* text, const char* value) { return text && strcmp(text, value) == 0; }

// The program's own record is installed (not only the configured description).
bool ProgramLoaded() {
    const vq_program_t* program = VQI_GetCurrentProgram();
    return program && program != VQI_GetConfiguredProgram();
}

// ---- Test answers ------------------------------------------------------------------------------

bool IsNetworkPath(const char* path) {
    return strncasecmp(path, "http://", 7) == 0 || strncasecmp(path, "https://", 8) == 0;
}

// Shows what a custom dialog would send, and answers the game as a sent dialog does.
void CustomDialogTest(const char* parameter) {
    char* fields = (char*)calloc(4, kDialogField);
    if (!fields) return;
    char* dataName = fields;
    char* detail = dataName + kDialogField;
    char* message = detail + kDialogField;
    char* image = message + kDialogField;
    char* parts[4] = {dataName, detail, message, image};
    for (int i = 0; i < 4; i++) {
        if (!CopyStringToken(parts[i], kDialogField, parameter, ";", i)) parts[i][0] = 0;
    }
    int number = ++g_dialogCounter;
    // The image is read by name only from the game's own folders, never fetched from a server.
    if (image[0] && !IsNetworkPath(image)) {
        if (vq_file_t* file = VQ_FileSystem_OpenFile(image, "r")) {
            if (file->size > kMaxDialogImage)
                VQ_Popup(0, "Game Alert #%d\n\nFile '%s' is too large! It can be max 160KB.", number, image);
            VQ_FileSystem_CloseFile(file);
        }
    }
    VQ_Popup(0, "Game Alert #%d\n\nUser message: '%s'\nData name: '%s'\nData detail: '%s'\nImage file name: '%s'",
             number, message, dataName, detail, image);
    free(fields);
    vq_event_t event;
    VQ_InitEvent(&event, VQ_EVENT_APP_MESSAGE);
    VQ_EventSetPointer(&event, 8, "SEND_OK");
    VQ_PostEvent(&event);
}

const char* TestAnswer(const char* name, const char* parameter) {
    if (!ProgramLoaded() || !(VQ_HasFeature("TEST_EXTENSIONS") || VQ_IsDeveloperModeEnabled())) return nullptr;
    if (Is(name, "GameCustomDialogSend")) {
        CustomDialogTest(parameter);
        return nullptr;
    }
    if (Is(name, "Facebook_IsAvailable") || Is(name, "Twitter_IsAvailable") || Is(name, "_SinaWeibo_IsAvailable"))
        return "YES";
    return nullptr;
}

// ---- The engine's names ------------------------------------------------------------------------

const char* ConsoleAddCommand(const char* parameter) {
    if (parameter && vq && vq->RegisterAutocompletion) vq->RegisterAutocompletion(parameter, nullptr);
    return nullptr;
}

int32_t DisplayIndex() {
    const vq_program_t* program = VQI_GetCurrentProgram();
    return program ? (int32_t)program->display_index : 0;
}

const char* RendererInfo(const char* parameter) {
    RendererImplementation* renderer = VQI_GetEngineState()->renderer;
    if (!renderer) return nullptr;
    if (Is(parameter, "SupportedResolutions")) {
        VQ_Popup(1,
                 "Extension 'Renderer' with parameter 'SupportedResolutions' is deprecated. Use "
                 "vq_graphics_api_t::GetSupportedResolutions() instead.");
        static thread_local char modes[4096];
        FormatSupportedResolutions(renderer, DisplayIndex(), modes, sizeof modes);
        return modes;
    }
    if (Is(parameter, "EyeMode")) return "Mono";  // the engine draws one eye only
    if (Is(parameter, "MaximumTextureSize")) {
        VQ_Popup(1,
                 "Extension 'Renderer' with parameter 'MaximumTextureSize' is deprecated. Use "
                 "vq_graphics_api_t::GetMaximumTextureSize() instead.");
        static thread_local char size[32];
        snprintf(size, sizeof size, "%d", (int)renderer->GetMaximumTextureSize());
        return size;
    }
    return nullptr;
}

const char* ProgramInfo(const char* parameter) {
    if (Is(parameter, "ProgramId")) return ProgramLoaded() ? VQI_GetCurrentProgram()->id : "null";
    if (Is(parameter, "Features")) {
        static thread_local nString features;
        features.Clear();
        const int order[3] = {VQ_FEATURES_PROGRAM, VQ_FEATURES_VARIANT, VQ_FEATURES_COMMAND_LINE};
        for (int which : order) {
            const char* text = VQI_GetFeatureText(which);
            if (!text || !text[0]) continue;
            if (!features.IsEmpty()) features.Append(",");
            features.Append(text);
        }
        return features.Get();
    }
    if (Is(parameter, "ControlInterfaces")) return VQI_GetProgramConfig()->control_interfaces;
    return nullptr;
}

const char* GetProductValue(const char* parameter) { return parameter ? VQI_GetProgramParameter(parameter) : nullptr; }

const char* PlatformInfo(const char* parameter) {
    if (!parameter) return nullptr;
    vq_device_info_t* device = VQI_GetDeviceInfo();
    if (Is(parameter, "DeviceModel")) return device->model;
    if (Is(parameter, "OS")) return device->os;
    if (Is(parameter, "UniqueId")) return VQI_GetEngineState()->unique_id;
    if (Is(parameter, "GPUDesc")) return device->gpu;
    if (Is(parameter, "CPUDesc")) return device->cpu;
    if (Is(parameter, "OSMajor") || Is(parameter, "OSMinor") || Is(parameter, "VelqoImp")) {
        VQ_Popup(1, "PlatformInfo.%s is removed.", parameter);
        return nullptr;
    }
    if (Is(parameter, "DesktopWidth") || Is(parameter, "DesktopHeight")) {
        VQ_Popup(1,
                 "Extension 'PlatformInfo' with parameter '%s' is deprecated. Use vq_graphics_api_t::GetDisplayInfo() "
                 "instead.",
                 parameter);
        const vq_engine_state_t* state = VQI_GetEngineState();
        static thread_local char size[16];
        snprintf(size, sizeof size, "%d", Is(parameter, "DesktopWidth") ? state->desktop_width : state->desktop_height);
        return size;
    }
    if (Is(parameter, "PlatformId")) return VQI_GetPlatformName(device->platform_kind);
    if (Is(parameter, "ScreenSizeId")) return VQI_SizeClassName(device->screen_size_class);
    return nullptr;
}

const char* GetDate(const char*) {
    vq_datetime_t now = VQI_GetLocalDateTime();
    static thread_local char date[32];
    snprintf(date, sizeof date, "%d-%.2d-%.2d", now.year, now.month, now.day);
    return date;
}

const char* GetTimeStamp(const char*) {
    vq_datetime_t now = VQI_GetLocalDateTime();
    static thread_local char stamp[32];
    snprintf(stamp, sizeof stamp, "%d-%.2d-%.2d:%.2d-%.2d", now.year, now.month, now.day, now.hour, now.minute);
    return stamp;
}

const char* Hacks(const char* parameter) {
    if (Is(parameter, "AllowAllResolutions")) VQI_GetEngineState()->allow_all_resolutions = true;
    return nullptr;
}

const char* UserInterface(const char* parameter) {
    if (Is(parameter, "BeginKeyboardInput") || Is(parameter, "EndKeyboardInput")) VQ_Popup(1, "Unimplemented.");
    return nullptr;
}

const char* RefreshMemUsageEstimates(const char*) {
    VQI_RefreshMemUsageEstimates();
    return nullptr;
}

const char* ListResourceUsage(const char*) {
    VQI_ListResourceUsage();
    return nullptr;
}

const char* Nothing(const char*) { return nullptr; }

const char* GetOverlayZoom(const char*) {
    static thread_local nString zoom;
    zoom = VQI_FormatFloat(VQI_GetEngineState()->autoscale.zoom);
    return zoom.Get();
}

const char* SetOverlayZoom(const char* parameter) {
    float factor = parameter ? (float)atof(parameter) : 1.0f;
    if (!isfinite(factor)) {
        VQ_Popup(1, "Overlay zoom '%.64s' is not a number; using 1.", parameter);
        factor = 1.0f;
    }
    g_requestedZoom = factor;
    VQI_SetOverlayZoom(VQI_GetEngineState()->autoscale.zoom_locked ? 1.0f : factor);
    return nullptr;
}

// "SET,message": the set's buttons, answered with the pressed button's name.
const char* ShowPopup(const char* parameter) {
    const char* comma = parameter ? strchr(parameter, ',') : nullptr;
    if (!comma) return nullptr;
    size_t length = (size_t)(comma - parameter);
    if (length >= kMaxButtonSet || length < 2) return nullptr;
    char set[kMaxButtonSet];
    memcpy(set, parameter, length);
    set[length] = 0;
    int buttons = VQI_PopupButtonsFromName(set);
    if (buttons < 0) buttons = VQ_POPUP_PLAIN;
    const char* message = comma + 1;
    vq_popup_question_fn ask = g_ask;
    // A developer at the display answers in a message box; anyone else gets the log's answer.
    // The message is logged once either way: here when answered, else by VQI_ShowPopup.
    if (ask && buttons != VQ_POPUP_PLAIN && VQ_Threading_IsMainThread() && VQ_IsDeveloperModeEnabled()) {
        int result = ask(buttons, message);
        if (result) {
            VQ_Log(0, "[POPUP] %s", message);
            return VQI_PopupResultName(result);
        }
    }
    return VQI_PopupResultName(VQI_ShowPopup(0, buttons, message, 0));
}

struct EngineName {
    const char* name;
    const char* (*answer)(const char* parameter);
};

const EngineName kEngineNames[] = {
    {"Console_AddCommand", ConsoleAddCommand},
    {"Renderer", RendererInfo},
    {"ProgramInfo", ProgramInfo},
    {"GetProductValue", GetProductValue},
    {"PlatformInfo", PlatformInfo},
    {"GetDate", GetDate},
    {"GetTimeStamp", GetTimeStamp},
    {"Hacks", Hacks},
    {"UI", UserInterface},
    {"RefreshMemUsageEstimates", RefreshMemUsageEstimates},
    {"ListResourceUsage", ListResourceUsage},
    {"SwitchProgramBasePath", Nothing},
    {"SwitchUserDataPath", Nothing},
    {"GetOverlayZoom", GetOverlayZoom},
    {"SetOverlayZoom", SetOverlayZoom},
    {"ShowPopup", ShowPopup},
};

const char* EngineAnswer(const char* name, const char* parameter) {
    for (const EngineName& entry : kEngineNames) {
        if (strcmp(name, entry.name) == 0) return entry.answer(parameter);
    }
    return nullptr;
}

}  // namespace

const char* VQ_CallExtension(const char* name, const char* parameter) {
    if (!name) return nullptr;
    // A developer tool that answers nothing: the name goes on through the handlers like any other.
    if (Is(name, "Cache") && Is(parameter, "ReloadResources")) VQI_ReloadResources();
    const char* answer = VQI_ExtensionGameCenter(name, parameter);
    if (!answer) answer = VQI_ExtensionLocalNotifications(name, parameter);
    if (!answer) {
        const vq_host_interface_t* host = VQI_GetHostInterface();
        if (host->CallExtension) answer = host->CallExtension(name, parameter);
    }
    if (!answer) answer = TestAnswer(name, parameter);
    if (!answer) answer = EngineAnswer(name, parameter);
    return answer;
}

nString VQI_GetParameterField(const char* text, const char* separator, int n) {
    char field[kMaxField];
    if (!CopyStringToken(field, sizeof field, text, separator, n)) return nString();
    return nString(field);
}

bool VQI_HasParameterField(const char* text, const char* separator, int n) {
    if (!text || !separator || !separator[0] || n < 0) return false;
    size_t length = strlen(separator);
    const char* p = text;
    for (int i = 0; i < n; i++) {
        p = strstr(p, separator);
        if (!p) return false;
        p += length;
    }
    return true;
}

nString VQI_FormatFloat(float x) { return nString::CreateFormatted("%g", x); }

void VQI_SetPopupQuestionHandler(vq_popup_question_fn ask) { g_ask = ask; }

float VQI_GetRequestedOverlayZoom(void) { return g_requestedZoom; }

void VQI_ResetExtensionCalls(void) {
    g_dialogCounter = 1;
    g_requestedZoom = 1.0f;
}
