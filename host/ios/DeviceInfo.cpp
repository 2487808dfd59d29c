/*
 * Answers questions about the device, its language and its region from uname, the platform layer's
 * display facts and the preferred locale. VQI_HostGetDeviceInfo gathers the device part into the
 * engine's record: the model text comes from VQI_GetDeviceName and is then rated by
 * VQI_RateDeviceModel. The text getters fill the caller's buffer and return the length stored
 * there. The only state kept between calls is the window pointer, which must be set before the
 * gathering if that window is to be measured.
 */
#include "ios/DeviceInfo.h"

#include "core/CoreServices.h"
#include "core/ProgramConfig.h"
#include "core/runtime/HostDisplay.h"
#include "platform/HostPlatform.h"

#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/utsname.h>
#include <unistd.h>

// Borrowed, not owned: the window has to stay alive for as long as VQI_HostGetDeviceInfo may be
// called.
static const hp_window_t* g_window;

void VQI_SetDeviceWindow(const hp_window_t* window) { g_window = window; }

// Stores at most size - 1 bytes plus the terminator and returns the length stored, not the length
// of the source: "UNKNOWN" into 4 bytes leaves "UNK" and returns 3.
static uint32_t copy_cut(char* buffer, uint32_t size, const char* text) {
    if (!buffer || !size) return 0;
    size_t length = strlen(text);
    if (length > size - 1) length = size - 1;
    memcpy(buffer, text, length);
    buffer[length] = 0;
    return (uint32_t)length;
}

int32_t VQI_RateDeviceModel(const char* model) {
    if (!model) return 0;
    struct Family {
        const char* prefix;
        int32_t missing;
        int32_t times;
        int32_t over;
    } families[] = {{"iPhone", 12, 400, 11}, {"iPad", 11, 400, 11}, {"iPod", 11, 350, 9}};
    for (const Family& f : families) {
        size_t n = strlen(f.prefix);
        if (strncmp(model, f.prefix, n) != 0) continue;
        const char* rest = model + n;
        size_t part = strcspn(rest, ",");
        int32_t generation = f.missing;
        // atoi stops at the comma, so "iPhone14,5" gives generation 14 and 14 * 400 / 11 = 509 in
        // integer division. With no text before the comma the family's missing value is used:
        // plain "iPhone" rates 12 * 400 / 11 = 436.
        if (part > 0 && part <= 1022) generation = atoi(rest);
        return generation * f.times / f.over;
    }
    return 0;
}

uint32_t VQI_GetDeviceName(char* buffer, uint32_t size, const char* key) {
    copy_cut(buffer, size, "UNKNOWN");
    if (!key) return (uint32_t)strlen(buffer);
    struct utsname names;
    bool have_names = uname(&names) == 0;
    if (strcasecmp(key, "Model") == 0) {
        // Answered before the have_names check, so a failed uname gives "Unknown" for the model,
        // while the other keys keep the "UNKNOWN" preset. Keys match in any letter case.
        return copy_cut(buffer, size, have_names && names.machine[0] ? names.machine : "Unknown");
    }
    if (!have_names) return (uint32_t)strlen(buffer);
    if (strcasecmp(key, "Name") == 0) return copy_cut(buffer, size, names.nodename);
    if (strcasecmp(key, "SystemName") == 0) return copy_cut(buffer, size, names.sysname);
    if (strcasecmp(key, "SystemVersion") == 0) return copy_cut(buffer, size, names.release);
    return (uint32_t)strlen(buffer);
}

void VQI_HostGetDeviceInfo(void) {
    hp_device_info_t facts;
    HP_GetDeviceInfo(&facts, g_window, nullptr);

    vq_device_info_t* info = VQI_GetDeviceInfo();
    info->platform_kind = VQ_PLATFORM_LINUX;
    // Keeps at most 31 characters of the model. The rating below reads this stored text, so the
    // model must be written first.
    VQI_GetDeviceName(info->model, sizeof(info->model) < 32 ? sizeof(info->model) : 32, "Model");
    info->performance = VQI_RateDeviceModel(info->model);
    copy_cut(info->cpu, sizeof(info->cpu), facts.cpu);
    copy_cut(info->os, sizeof(info->os), facts.os);  // a long kernel release is cut to the field
    info->memory_size = facts.memory_bytes;

    // When no desktop size is reported, the display size takes its place, each dimension on its
    // own.
    int32_t desktop_width = facts.desktop_width > 0 ? facts.desktop_width : facts.display_width;
    int32_t desktop_height = facts.desktop_height > 0 ? facts.desktop_height : facts.display_height;
    // The window's drawable chooses the layout variant: a 1280 x 720 window on a 1920 x 1080 desktop
    // is small, whatever the desktop around it.
    info->screen_size_class = VQI_SizeClassForDrawable(facts.display_width, facts.display_height);
    // The window's back buffer follows the window: the program's picture is never turned.
    VQI_SetDisplayFacts(facts.display_width, facts.display_height, desktop_width, desktop_height, "0000", false);
}

nString VQI_LanguageFromEntry(const char* entry) {
    if (!entry || !entry[0]) return nString();
    if (strcmp(entry, "pt-BR") == 0) return nString("pt-BR");
    size_t part = strcspn(entry, "-");
    if (part > 1022) return nString();
    char language[1024];
    memcpy(language, entry, part);
    language[part] = 0;
    // Chinese entries of every script and region end here: "zh-Hant-TW" is cut to "zh" and becomes
    // "zh-CN". Other entries keep the bare language, so "en-GB" gives "en" and "pt-PT" gives "pt".
    if (strcmp(language, "zh") == 0) return nString("zh-CN");
    return nString(language);
}

nString VQI_GetPreferredLanguage(void) {
    char language[64], country[64];
    if (!HP_GetPreferredLocale(language, sizeof(language), country, sizeof(country))) return nString();
    char entry[160];
    if (country[0])
        snprintf(entry, sizeof(entry), "%s-%s", language, country);
    else
        snprintf(entry, sizeof(entry), "%s", language);
    return VQI_LanguageFromEntry(entry);
}

uint32_t VQI_CopyPreferredLanguage(char* buffer, uint32_t size) {
    if (!buffer || !size) return 0;
    buffer[0] = 0;
    nString language = VQI_GetPreferredLanguage();
    // All or nothing: a language that does not fit with its terminator leaves the buffer empty
    // instead of cut, since a shortened code could name another language. "zh-CN" needs a size of
    // at least 6.
    if (!language.IsEmpty() && (uint32_t)language.Length() < size)
        memcpy(buffer, language.Get(), language.Length() + 1);
    return (uint32_t)strlen(buffer);
}

uint32_t VQI_GetAppleLocale(char* buffer, uint32_t size) {
    copy_cut(buffer, size, "??_??");
    char language[64], country[64];
    if (HP_GetPreferredLocale(language, sizeof(language), country, sizeof(country))) {
        char identifier[160];
        if (country[0])
            snprintf(identifier, sizeof(identifier), "%s_%s", language, country);
        else
            snprintf(identifier, sizeof(identifier), "%s", language);
        copy_cut(buffer, size, identifier);
    }
    return (uint32_t)strlen(buffer);
}

uint32_t VQI_GetCountryCode(char* buffer, uint32_t size) {
    copy_cut(buffer, size, "??");
    char language[64], country[64];
    if (HP_GetPreferredLocale(language, sizeof(language), country, sizeof(country)) && country[0]) {
        copy_cut(buffer, size, country);
    }
    return (uint32_t)strlen(buffer);
}

uint32_t VQI_GetMachineName(char* buffer) {
    struct utsname names;
    const char* machine = uname(&names) == 0 && names.machine[0] ? names.machine : "Unknown";
    // The size is fixed at 64 because the caller passes none, so at most 63 characters are stored.
    return copy_cut(buffer, 64, machine);
}
