// Device, language and region answers of the Linux host.
#pragma once

#include <stddef.h>
#include <stdint.h>

#include "core/nString.h"

struct hp_window_t;

// The window whose drawable is the device's display (null: the desktop).
void VQI_SetDeviceWindow(const hp_window_t* window);
// Fills the engine's device information and display sizes once in pre-initialisation.
void VQI_HostGetDeviceInfo(void);
// Device rating from a model text: "iPhone"/"iPad" N x 400 / 11, "iPod" N x 350 / 9, else 0.
int32_t VQI_RateDeviceModel(const char* model);
// "UNKNOWN" preset; "Model" the machine, "SystemName"/"SystemVersion" from uname, "Name" the host name.
uint32_t VQI_GetDeviceName(char* buffer, uint32_t size, const char* key);
// The preferred language by the platform's rule ("pt-BR" kept, "zh-*" -> "zh-CN", else the
// language part); empty when the user named none.
nString VQI_GetPreferredLanguage(void);
// The rule alone, on a preferred-language entry such as "en-GB".
nString VQI_LanguageFromEntry(const char* entry);
uint32_t VQI_CopyPreferredLanguage(char* buffer, uint32_t size);
// The locale identifier ("fi_FI"), "??_??" when there is none.
uint32_t VQI_GetAppleLocale(char* buffer, uint32_t size);
// The region ("FI"), "??" when there is none.
uint32_t VQI_GetCountryCode(char* buffer, uint32_t size);
// The machine ("x86_64"), "Unknown" when empty; buffer holds 64 bytes.
uint32_t VQI_GetMachineName(char* buffer);
