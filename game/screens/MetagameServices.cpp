/*
 * Passes the metagame's popups, extension calls and analytics to an installed sink or to the
 * engine, and prepares the draw state for custom component drawing. OpenLink filters a link before
 * it reaches CallExtension, so an installed sink sees only accepted links from it. BeginCompDraw
 * and EndCompDraw must be used as a pair, because the first pushes a transform that the second
 * pops.
 */
#include "screens/MetagameServices.h"

#include <stdio.h>
#include <string.h>
#include <strings.h>

#include "core/Log.h"
#include "core/PlatformServices.h"
#include "core/vq_api.h"
#include "graphics/Fonts.h"
#include "graphics/GraphicsService.h"
#include "graphics/Text.h"
#include "missions/ResearchManager.h"
#include "screens/TutorialManager.h"
#include "ui/Screen.h"
#include "ui/ScreenManager.h"

namespace Metagame {

namespace {
Sinks g_sinks = {};
}  // namespace

// The struct is copied, so the caller's may go away afterwards. A null member leaves just that one
// service real.
void SetSinks(const Sinks* sinks) { g_sinks = sinks ? *sinks : Sinks{}; }

void ShowPopupOk(const char* title, const char* text) {
    if (g_sinks.popup) {
        g_sinks.popup(title ? title : "", text ? text : "");
        return;
    }
    ScreenManager::ShowPopupOk(title ? title : "", text ? text : "");
}

const char* CallExtension(const char* name, const char* parameter) {
    if (g_sinks.extension) return g_sinks.extension(name, parameter ? parameter : "");
    if (!vq || !vq->CallExtension) return nullptr;
    return vq->CallExtension(name, parameter ? parameter : "");
}

void SendAnalytics(const char* event, float value) {
    if (!event) return;
    if (g_sinks.analytics) {
        g_sinks.analytics(event, value);
        return;
    }
    VQ_Log(0, "Analytics: %s %g", event, (double)value);
    char values[32];
    snprintf(values, sizeof values, "%g", (double)value);
    VQ_Statistic_SendEvent(event, values);
}

vq_font_t* UIFont() {
    static vq_font_t* font = nullptr;
    // A failed load leaves the pointer null, so the next call tries again.
    if (!font) font = VQ_Graphics_LoadFont("fonts/medium.mft");
    return font;
}

bool IsOpenableLink(const char* url) {
    if (!url) return false;
    const size_t length = strlen(url);
    if (length > 4096) return false;
    bool allowed = false;
    for (const char* scheme : {"http://", "https://", "mailto:"}) {
        const size_t n = strlen(scheme);
        if (length > n && strncasecmp(url, scheme, n) == 0) allowed = true;
    }
    if (!allowed) return false;
    for (size_t i = 0; i < length; ++i) {
        // The unsigned cast keeps UTF-8 bytes from 0x80 up from turning negative and being refused
        // as control characters.
        const unsigned char c = (unsigned char)url[i];
        if (c <= 0x20 || c == 0x7f) return false;
    }
    return true;
}

bool OpenLink(const char* url) {
    if (!IsOpenableLink(url)) {
        VQ_Log(2, "Link '%.200s' refused: only http, https and mailto links are opened.", url ? url : "");
        return false;
    }
    CallExtension("OpenURL", url);
    return true;
}

void InstallResearchHooks() {
    // Static, so the pointer handed to SetHooks stays valid after this function returns.
    static const ResearchManager::Hooks hooks = {
        ShowPopupOk,
        [](const char* step) { TutorialManager::Get().SetTutorial(step, Screen::FindScreen("KvornMetagame")); }};
    ResearchManager::SetHooks(&hooks);
}

void BeginCompDraw(UIComp* component) {
    float transform[16];
    component->GetWorldTransform(transform);
    VQ_Graphics_PushWorldTransform(transform);
    const float zero = 0.0f, one = 1.0f;
    VQ_Graphics_SetDepth(&zero);
    VQ_Graphics_SetTextTransform(&one, &one, &zero);
    const int32_t left = VQ_ALIGN_LEFT;
    VQ_Graphics_SetTextAlign(&left);
    VQ_Graphics_SetAlpha(&one);
    VQ_Graphics_SetColor(&one, &one, &one);
    VQ_Graphics_SetBlend(1);
}

void ResetDrawState() {
    const float one = 1.0f;
    VQ_Graphics_SetAlpha(&one);
    VQ_Graphics_SetColor(&one, &one, &one);
    VQ_Graphics_SetBlend(VQ_BLEND_NORMAL);
}

// Alpha, colour and blending are left as the drawing set them; ResetDrawState puts those back.
void EndCompDraw() {
    const float zero = 0.0f, one = 1.0f;
    VQ_Graphics_PopWorldTransform();
    VQ_Graphics_SetTextTransform(&one, &one, &zero);
    ScreenManager::ResetDrawDepth();
}

}  // namespace Metagame
