#include "ios/Alerts.h"

#include "core/EngineFlags.h"
#include "core/Log.h"
#include "ios/DeviceInfo.h"
#include "platform/HostPlatform.h"

#include <stdlib.h>
#include <string.h>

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
    switch (HP_OpenURL(url)) {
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
    bool valid = text && text[0];
    if (valid) {
        int commas = 0;
        for (const char* c = text; *c; c++) commas += *c == ',';
        size_t name = strcspn(text, ",");
        valid = commas % 2 == 0 && name > 0 && name <= 1022;
    }
    if (!valid) VQ_Print("FlurryLogEvent input '%s' not valid.\n", text ? text : "");
    return 0;
}

static void (*g_present_interval)(int32_t);
static void (*g_motion)(int rate);

void VQI_SetMotionHandler(void (*handler)(int rate)) { g_motion = handler; }

void VQI_SetPresentIntervalHandler(void (*handler)(int32_t interval)) { g_present_interval = handler; }

const char* VQI_ExtensionHost(const char* name, const char* parameter) {
    if (!name) return nullptr;
    static char language[32], locale[32], region[32], model[64];
    if (strcmp(name, "GetLanguage") == 0) {
        VQI_CopyPreferredLanguage(language, 31);
        return language;
    }
    if (strcmp(name, "GetLocale") == 0 || strcmp(name, "IPHONE_GetLocale") == 0) {
        VQI_GetAppleLocale(locale, 31);
        return locale;
    }
    if (strcmp(name, "GetRegion") == 0 || strcmp(name, "IPHONE_GetRegion") == 0) {
        VQI_GetCountryCode(region, 31);
        return region;
    }
    if (strcmp(name, "GetDeviceModel") == 0) {
        VQI_GetMachineName(model);
        return model;
    }
    if (strcmp(name, "OpenURL") == 0 || strcmp(name, "IPHONE_OpenURL") == 0) {
        if (!parameter) return nullptr;
        if (strncmp(parameter, "mailto:", 7) == 0)
            VQI_ComposeMail(parameter);
        else
            VQI_OpenURL(parameter);
        return "OK";
    }
    if (strcmp(name, "ComposeMail") == 0 || strcmp(name, "IPHONE_ComposeMail") == 0) {
        VQI_ComposeMail(parameter);
        return nullptr;
    }
    if (strcmp(name, "Facebook_Post") == 0 || strcmp(name, "Twitter_Post") == 0 ||
        strcmp(name, "SinaWeibo_Post") == 0) {
        // No composer for any service: nothing is shown and no result event follows.
        return "OK";
    }
    if (strcmp(name, "LogEvent") == 0 || strcmp(name, "LogImportantEvent") == 0) {
        VQI_ParseAnalyticsEvent(parameter);
        return nullptr;
    }
    if (strcmp(name, "FACEBOOK_GetStatus") == 0) return "FB_STATE_DISABLED";
    if (strncmp(name, "FB_", 3) == 0) {
        VQ_Popup(1,
                 "Old facebook extension '%s' is deprecated. Use extension 'Facebook_Post' with parms "
                 "'<message>;<url>;<image>' instead.",
                 name);
        return nullptr;
    }
    if (strcmp(name, "SetRenderFrameInterval") == 0) {
        if (g_present_interval) g_present_interval(parameter ? atoi(parameter) : 1);
        return nullptr;
    }
    if (strcmp(name, "IOS_StartAccelerometer") == 0 || strcmp(name, "IPHONE_StartAccelerometer") == 0) {
        int rate = parameter ? atoi(parameter) : 100;
        if (rate < 1) rate = 1;
        if (rate > 400) rate = 400;
        if (g_motion) g_motion(rate);
        return nullptr;
    }
    // The platform's idle timer is the desktop's screensaver here.
    if (strcmp(name, "EnableIdleTimer") == 0 || strcmp(name, "DisableIdleTimer") == 0) {
        HP_SetScreenSaverEnabled(name[0] == 'E');
        return nullptr;
    }
    // Mail composer and social availability: not on this host, so no answer ("YES" never comes).
    return nullptr;
}
