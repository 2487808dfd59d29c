#include "ios/Alerts.h"

#include "core/CsvRow.h"
#include "core/EngineFlags.h"
#include "core/InputState.h"
#include "core/Log.h"
#include "core/StringUtil.h"
#include "core/Threading.h"
#include "filesystem/FileSystemSetup.h"
#include "ios/DeviceInfo.h"
#include "ios/GameControllerManager.h"
#include "ios/KeyboardTextEntry.h"
#include "platform/HostPlatform.h"

#include <stdlib.h>
#include <string.h>

#include <string>
#include <vector>

const char* VQI_AlertTitle(int level) {
    switch (level) {
        case 0:
        case 3:
            return "Info";
        case 1:
            return "Warning";
        case 2:
            return "Error";
        default:
            return "";
    }
}

int VQI_ShowNativeAlert_Host(int level, int ignored, const char* text) {
    (void)ignored;
    if (!text || VQI_PopupsSuppressed()) return 4;
    // One "OK" button and no answer expected: never a modal box, so nothing can block a run.
    HP_WriteAlert(VQI_AlertTitle(level), text);
    return 4;
}

int VQI_OpenURL(const char* url) {
    if (!url) return 0;
    // A native path (what "GetNativeOSPath" answers) opens in the desktop's file browser or viewer.
    switch (url[0] == '/' ? HP_OpenHostPath(url) : HP_OpenURL(url)) {
        case HP_URL_OPENED:
            VQ_Log(0, "Opened URL '%s'.", url);
            return 1;
        case HP_URL_LOGGED:
            VQ_Log(0, "Unattended run: not opening URL '%s'.", url);
            return 1;
        case HP_URL_REFUSED:
            // Only web and mail links are handed on; anything else could start a program.
            VQ_Popup(1, "Unable to open URL '%s'", url);
            return 0;
        default:
            VQ_Popup(1, "Unable to open URL '%s'", url);
            return 0;
    }
}

void VQI_ComposeMail(const char* mailto) {
    if (mailto) VQI_OpenURL(mailto);
}

char* VQI_ExtractBetween(const char* text, const char* start, const char* end) {
    char* copy = strdup(text ? text : "");
    const char* found = start ? strstr(copy, start) : nullptr;
    if (!found) {
        free(copy);
        return strdup("");
    }
    char* stop = end && end[0] ? strstr(copy, end) : nullptr;
    if (stop) *stop = 0;
    // When the first end marker stands before the start, the value runs to the end of the text.
    char* result = (stop && stop < found) ? strdup(found + strlen(start)) : nullptr;
    if (!result) {
        size_t offset = (size_t)(found - copy) + strlen(start);
        result = strdup(offset <= strlen(copy) ? copy + offset : "");
    }
    free(copy);
    return result;
}

int VQI_PostToSocialService(const char* service, const char* message, const char* url, const char* imagePath,
                            void* image) {
    (void)service, (void)message, (void)url, (void)imagePath, (void)image;
    return 0;
}

int VQI_ParseAnalyticsEvent(const char* text) {
    // The row the analytics log writes (core/CsvRow.h): the event name, then key and value pairs.
    std::vector<std::string> fields;
    const bool valid = text && text[0] && VQ_CsvSplitRow(text, &fields) && fields.size() % 2 == 1 &&
                       !fields[0].empty() && fields[0].size() <= 1022;
    if (!valid) VQ_Print("AnalyticsLogEvent input '%s' not valid.\n", text ? text : "");
    return 0;
}

static void (*g_present_interval)(int32_t);
static void (*g_motion)(int rate);

void VQI_SetMotionHandler(void (*handler)(int rate)) { g_motion = handler; }

void VQI_SetPresentIntervalHandler(void (*handler)(int32_t interval)) { g_present_interval = handler; }

namespace {

bool Is(const char* name, const char* value) { return strcmp(name, value) == 0; }

// The name itself or its "IPHONE_" second name.
bool IsCall(const char* name, const char* value) {
    return Is(name, value) || (strncmp(name, "IPHONE_", 7) == 0 && Is(name + 7, value));
}

// A decimal parameter clamped to low..high; fallback without a parameter.
int ClampedParameter(const char* parameter, int fallback, int low, int high) {
    if (!parameter) return fallback;
    long value = strtol(parameter, nullptr, 10);
    return value < low ? low : value > high ? high : (int)value;
}

// "message;url;image" (fields up to 127 characters); url and image count from 4 characters.
const char* PostToSocialService(const char* service, const char* parameter) {
    char message[128], url[128], image[128];
    char* fields[3] = {message, url, image};
    for (int i = 0; i < 3; i++) {
        if (!CopyStringToken(fields[i], 128, parameter, ";", i)) fields[i][0] = 0;
    }
    VQI_PostToSocialService(service, message, strlen(url) >= 4 ? url : nullptr, strlen(image) >= 4 ? image : nullptr,
                            nullptr);
    return "OK";
}

// Social availability asks the compose view of the service named before the first '_'.
bool IsSocialAvailabilityCall(const char* name) {
    const char* underscore = strchr(name, '_');
    if (!underscore || !Is(underscore, "_IsAvailable")) return false;
    size_t length = (size_t)(underscore - name);
    return (length == 8 && strncmp(name, "Facebook", 8) == 0) || (length == 7 && strncmp(name, "Twitter", 7) == 0) ||
           (length == 9 && strncmp(name, "SinaWeibo", 9) == 0);
}

// The clipboard belongs to the window system's thread, the main thread.
const char* Clipboard(const char* name, const char* parameter) {
    if (!VQ_Threading_IsMainThread()) return nullptr;
    if (Is(name, "Clipboard_SetText")) return HP_SetClipboardText(parameter) ? "OK" : nullptr;
    static thread_local std::string text;
    char* copy = HP_GetClipboardText();
    if (!copy) return nullptr;
    text = copy;
    free(copy);
    return text.c_str();
}

}  // namespace

const char* VQI_ExtensionHost(const char* name, const char* parameter) {
    if (!name) return nullptr;
    // Answers land in per-thread buffers: loader threads ask too.
    static thread_local char language[32], locale[32], region[64], model[64];
    if (Is(name, "GetEnterButton")) return "GAMEPAD_0_BUTTON_A";
    if (strncmp(name, "FB_", 3) == 0) {
        VQ_Popup(1,
                 "Old facebook extension '%s' is deprecated. Use extension 'Facebook_Post' with parms "
                 "'<message>;<url>;<image>' instead.",
                 name);
    }
    if (Is(name, "Facebook_Post")) return PostToSocialService("Facebook", parameter);
    if (Is(name, "Twitter_Post")) return PostToSocialService("Twitter", parameter);
    if (Is(name, "SinaWeibo_Post")) return PostToSocialService("SinaWeibo", parameter);
    if (IsSocialAvailabilityCall(name)) return nullptr;  // no compose view for any service here
    if (Is(name, "RequestRateApp")) {
        VQ_Log(0, "Rate request: this platform has no store review prompt.");
        return nullptr;
    }
    if (Is(name, "OpenStoreWithAppId")) {
        VQ_Popup(1, "Add VQ_IOS_STOREKIT flag and StoreKIT FW to open apps on top of apps.");
        return nullptr;
    }
    if (Is(name, "FACEBOOK_GetStatus")) return "FB_STATE_DISABLED";
    if (Is(name, "EVERYPLAY_IsAvailable")) return "NO";
    // The developer tools release the pointer ("0") before the window changes.
    if (Is(name, "ClipCursor")) {
        if (!VQ_Threading_IsMainThread()) return nullptr;
        HP_ConfinePointer(parameter && parameter[0] == '1');
        return "OK";
    }
    // The free look of the stage editor: the mouse's motion since the last call, into the inputs
    // 508 (x) and 509 (y).
    if (Is(name, "ReadMouseDelta")) {
        if (!VQ_Threading_IsMainThread()) return nullptr;
        int dx = 0, dy = 0;
        HP_ReadMouseDelta(&dx, &dy);
        VQ_SetKeyState(508, (uint32_t)(int32_t)dx);
        VQ_SetKeyState(509, (uint32_t)(int32_t)dy);
        return "OK";
    }
    // Text entry and the pads belong to the main thread, where the frame asks for them.
    if (IsCall(name, "BeginKeyboardInput")) {
        if (!VQ_Threading_IsMainThread()) return nullptr;
        VQI_ShowKeyboard();
        return "OK";
    }
    if (IsCall(name, "EndKeyboardInput")) {
        if (!VQ_Threading_IsMainThread()) return nullptr;
        VQI_DismissKeyboard();
        return "OK";
    }
    if (Is(name, "IPHONE_Vibration")) {
        if (!VQ_Threading_IsMainThread()) return nullptr;
        VQI_Vibrate();
        return "OK";
    }
    if (Is(name, "LogImportantEvent") || Is(name, "LogEvent")) {
        VQI_ParseAnalyticsEvent(parameter);
        return nullptr;
    }
    if (Is(name, "GetDeviceModel")) {
        VQI_GetMachineName(model);
        return model;
    }
    if (IsCall(name, "GetDeviceUID")) {
        VQ_Popup(1,
                 "Reading UDID has been removed as Apple deprecated the interface. Will need to figure out a new way "
                 "to generate this.");
        return "0000";
    }
    if (IsCall(name, "GetLocale")) {
        VQI_GetAppleLocale(locale, sizeof locale);
        return locale;
    }
    if (Is(name, "GetLanguage")) {
        VQI_CopyPreferredLanguage(language, sizeof language);
        return language;
    }
    if (IsCall(name, "GetRegion")) {
        VQI_GetCountryCode(region, sizeof region);
        return region;
    }
    // The host path of a virtual path of a folder scheme (docs://, user://, res://, ...).
    if (IsCall(name, "GetNativeOSPath")) {
        static thread_local std::string native;
        nString host;
        if (!parameter || !VQFileSystem::GetHostPath(parameter, &host)) return nullptr;
        native = host.Get();
        return native.c_str();
    }
    if (IsCall(name, "OpenURL")) {
        if (!parameter) return nullptr;
        // Mail links go to the mail composer, every other link to VQI_OpenURL (which refuses
        // anything but web and mail links and never runs a shell).
        if (strncmp(parameter, "mailto:", 7) == 0)
            VQI_ComposeMail(parameter);
        else
            VQI_OpenURL(parameter);
        return "OK";
    }
    if (IsCall(name, "ComposeMail")) {
        VQI_ComposeMail(parameter);
        return nullptr;
    }
    if (Is(name, "IPHONE_ComposeMailSupported")) return nullptr;  // no mail composer here
    if (Is(name, "IOS_StartAccelerometer") || Is(name, "IPHONE_StartAccelerometer")) {
        int rate = ClampedParameter(parameter, 100, 1, 400);
        if (g_motion) g_motion(rate);
        return nullptr;
    }
    // The platform's idle timer is the desktop's screensaver here.
    if (IsCall(name, "DisableIdleTimer")) {
        HP_SetScreenSaverEnabled(0);
        return nullptr;
    }
    if (IsCall(name, "EnableIdleTimer")) {
        HP_SetScreenSaverEnabled(1);
        return nullptr;
    }
    if (Is(name, "SetRenderFrameInterval")) {
        if (g_present_interval) g_present_interval(ClampedParameter(parameter, 1, -0x7FFFFFFF, 0x7FFFFFFF));
        return nullptr;
    }
    if (Is(name, "Clipboard_GetText") || Is(name, "Clipboard_SetText")) return Clipboard(name, parameter);
    if (Is(name, "SetCursorShape")) {
        if (VQ_Threading_IsMainThread()) HP_SetCursorShape(parameter);
        return nullptr;
    }
    return nullptr;
}

int VQI_AskPopupQuestion_Host(int buttons, const char* text) {
    if (!HP_IsAttended()) return 0;
    static const char* const ok[] = {"OK"};
    static const char* const okCancel[] = {"OK", "Cancel"};
    static const char* const yesNoCancel[] = {"Yes", "No", "Cancel"};
    static const char* const cancelTryContinue[] = {"Cancel", "Try Again", "Continue"};
    struct Set {
        const char* const* labels;
        int count;
        int results[3];
    };
    // Results: 1 OK, 2 CANCEL, 3 TRY_AGAIN, 4 CONTINUE; "Yes" answers OK and "No" CANCEL.
    static const Set sets[] = {
        {ok, 1, {1}}, {okCancel, 2, {1, 2}}, {yesNoCancel, 3, {1, 2, 2}}, {cancelTryContinue, 3, {2, 3, 4}}};
    if (buttons < 1 || buttons > 4) return 0;
    const Set& set = sets[buttons - 1];
    int index = HP_AskMessageBox(0, VQI_AlertTitle(0), text ? text : "", set.labels, set.count, 0);
    return index >= 0 && index < set.count ? set.results[index] : 0;
}
