// Alerts, links, mail and social posting of the Linux host, and its answers to extension calls.
#pragma once

#include <stdint.h>

// The engine's native alert: never blocks; the text goes to stderr (the popup dispatcher has
// logged it). Returns 4. Nothing for a null text or while NO_POPUPS is set.
int VQI_ShowNativeAlert_Host(int level, int ignored, const char* text);
// Title of an alert level: 0 and 3 "Info", 1 "Warning", 2 "Error", else "".
const char* VQI_AlertTitle(int level);

// Opens a link (only http, https and mailto) or an existing absolute host path, without a shell;
// an unattended run logs it.
// 1 when the link was handed on (or logged), 0 when refused ("Unable to open URL '%s'").
int VQI_OpenURL(const char* url);
// No mail composer on this host: the mailto text goes to VQI_OpenURL.
void VQI_ComposeMail(const char* mailto);
// A heap copy (free()) of the text after start up to the first end in the whole text.
char* VQI_ExtractBetween(const char* text, const char* start, const char* end);
// No social composer on this host: 0, nothing shown, no event.
int VQI_PostToSocialService(const char* service, const char* message, const char* url, const char* imagePath,
                            void* image);
// Checks an analytics event text ("name[,key,value]..."); logs invalid ones; always 0.
int VQI_ParseAnalyticsEvent(const char* text);

// The host's extension-call handler: its answer, or null to pass the name on. Answers are
// constant texts or per-thread buffers.
const char* VQI_ExtensionHost(const char* name, const char* parameter);
// Asks a person at the display to answer a popup with the buttons of a set (1 "OK" .. 4
// "CANCEL_TRY_CONTINUE"): the result 1..4, or 0 on an unattended run (the engine's
// VQI_SetPopupQuestionHandler).
int VQI_AskPopupQuestion_Host(int buttons, const char* text);
// Where "IOS_StartAccelerometer" goes (the application delegate), with a rate of 1..400.
void VQI_SetMotionHandler(void (*handler)(int rate));
// Where "SetRenderFrameInterval" goes (the frame timer's owner).
void VQI_SetPresentIntervalHandler(void (*handler)(int32_t interval));
