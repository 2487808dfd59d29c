// Extension calls: the string-keyed requests of the game and the engine that have no service slot
// of their own ("GetLanguage", "ShowPopup", "GameCenter", "ListResourceUsage", ...).
//
// VQ_CallExtension(name, parameter) offers the name, in this order, to Game Center, to the local
// notifications and the extension modules, to the host's table (vq_host_interface_t::CallExtension),
// to the test answers (TEST_EXTENSIONS or developer mode) and to the engine's own names. The first
// answer wins; null means nobody answered (or no). Unknown names answer null and log nothing.
//
// Any thread may call. Answers are constant texts or per-thread buffers that the same thread's
// next call of that name overwrites; the caller never frees them.
#pragma once

#include "core/nString.h"

const char* VQ_CallExtension(const char* name, const char* parameter);

// Field n (from 0) of text split at the separator string; empty for a null text or separator,
// a missing field, or a field of 2048 characters or more.
nString VQI_GetParameterField(const char* text, const char* separator, int n);
// True when text has a field n (an empty field counts; a missing one does not).
bool VQI_HasParameterField(const char* text, const char* separator, int n);
// "%g".
nString VQI_FormatFloat(float x);

// The handlers, each answering or passing (null).
const char* VQI_ExtensionGameCenter(const char* name, const char* parameter);
// "SetLocalNotification", "RemoveAllLocalNotifications", then every extension module.
const char* VQI_ExtensionLocalNotifications(const char* name, const char* parameter);

// A host that can ask a person: shows text with the buttons of a set (1 "OK" .. 4
// "CANCEL_TRY_CONTINUE") and answers the result (1..4), or 0 when nobody can answer (an
// unattended run), which leaves the popup to the log as usual. "ShowPopup" uses it on the main
// thread in developer mode. Null removes it.
typedef int (*vq_popup_question_fn)(int buttons, const char* text);
void VQI_SetPopupQuestionHandler(vq_popup_question_fn ask);

// The last factor "SetOverlayZoom" asked for (1 until asked), kept while the zoom is locked.
float VQI_GetRequestedOverlayZoom(void);
// Back to the state before the first call: the custom-dialog counter and the zoom request (tests).
void VQI_ResetExtensionCalls(void);
