/*
 * Keeps the account flow in one static State that events write, Update advances and Draw reads.
 * Init has to come first, since it sets the feature flag and makes the two panels that the Show
 * functions only fill in. HandleEvent notes sign-ins, sign-outs and the button that ends the
 * reconnect prompt; Update detects the lost pad and passes a sign-out on once the screens are at
 * rest. PairGamepad raises the loading indicator count and a later user event lowers it.
 */
#include "ui/AccountManager.h"

#include <string>

#include <math.h>
#include <stdio.h>
#include <string.h>

#include "core/CoreServices.h"
#include "core/Events.h"
#include "core/InputState.h"
#include "core/Log.h"
#include "core/vq_api.h"
#include "graphics/GraphicsService.h"
#include "graphics/Text.h"
#include "script/LuaManager.h"
#include "ui/Localization.h"
#include "ui/Screen.h"
#include "ui/ScreenManager.h"
#include "ui/UIGameHooks.h"

#include <lua5.1/lua.hpp>

namespace {

// A pad's key code is 800 + 64 * pad + button, so button 26 of pad 1 is 890.
const int PAD_BASE = 800, PAD_STRIDE = 64, PAD_BUTTON_A = 26;

// Null when the platform offers no extension call, so a caller that uses the result has to test
// it.
const char* Extension(const char* name, const char* parameter) {
    return vq && vq->CallExtension ? vq->CallExtension(name, parameter) : nullptr;
}

const char* Localized(const char* text) {
    const char* translated = LocalizationManager::Localize(text);
    return translated ? translated : text;
}

// A translated text with its "%s" filled: translations are data, never a printf format.
nString Filled(const char* text, const char* value) {
    // Only the first "%s" is replaced, and a translation without one is copied whole, which drops
    // the value. "Welcome %s" with "Ann" gives "Welcome Ann".
    nString out;
    const char* at = strstr(text, "%s");
    if (!at) {
        out.Set(text);
        return out;
    }
    std::string joined(text, (size_t)(at - text));
    joined += value;
    joined += at + 2;
    out.Set(joined.c_str());
    return out;
}

int L_LogOutPrimaryUser(lua_State*) {
    AccountManager::LogOutPrimaryUser();
    return 0;
}

void ShowBanner(const char* text) {
    AccountManager::State& s = AccountManager::Data();
    if (s.welcome_prompt) s.welcome_prompt->text.Set(text);
    // Restarting the clock gives a banner that replaces a visible one its full duration, slide-in
    // included.
    s.prompt_time = 0;
    s.prompt_showing = true;
}

void ShowWelcome(int pad) {
    if (pad == -1) {
        ShowBanner(Localized("You have signed out"));
        return;
    }
    char number[16];
    snprintf(number, sizeof number, "%i", pad);
    const char* name = Extension("GetPlayerOnlineName", number);
    ShowBanner(Filled(Localized("Welcome %s"), name && name[0] ? name : "Player").Get());
}

// The event carries the pad in its small value, the kind as an integer stored in the pointer at
// byte 8 (1 signed in, 0 signed out) and the primary flag in byte 16. Other kinds only lower the
// loading count.
void HandleUserEvent(const vq_event_t* event) {
    AccountManager::State& s = AccountManager::Data();
    int pad = event->small.i;
    intptr_t kind = (intptr_t)VQ_EventGetPointer(event, 8);
    bool primary = ((const uint8_t*)event)[16] != 0;
    if (kind == 1) {
        if (primary) {
            s.primary_gamepad = pad;
            // Stored together with the call, so that a later UpdateRichPresence("Default") is
            // skipped as unchanged.
            s.rich_presence.Set("Default");
            Extension("UpdateRichPresence", "0,Default");
        }
        ShowWelcome(pad);
    } else if (kind == 0) {
        if (primary) {
            s.primary_gamepad = -1;
            // Only noted here: Update calls the game's hook when no screen is in transition and
            // nothing is loading.
            s.sign_out_pending = true;
        }
        ShowBanner(Localized("You have signed out"));
    }
    int& requests = ScreenManager::Data().loading_indicator_requests;
    // Balances the increment in PairGamepad. The test keeps the count from going negative when a
    // user event comes without a pairing request.
    if (requests > 0) requests -= 1;
}

bool TopScreenSettled() {
    Screen* top = ScreenManager::PeekScreen(0);
    if (!top) return true;
    // An entering screen is at rest when trans has reached 1, a leaving one when it has reached 0.
    return top->leaving ? fabsf(top->trans) < 0.000001f : fabsf(1 - top->trans) < 0.000001f;
}

// Draws opaque: the fourth text colour value is not used. The colour is set back to white at the
// end so that the panel's tint does not carry over to later drawing.
void DrawPanelText(const PromptPanel* panel, float x, float y) {
    if (!panel->font) return;
    const float* c = panel->text_colour;
    float one = 1;
    VQ_Graphics_SetColor(&c[0], &c[1], &c[2]);
    VQ_Graphics_SetAlpha(&one);
    int32_t align = 12;
    VQ_Graphics_SetTextAlign(&align);
    float scale = panel->text_scale * ScreenManager::Data().height_scale, rotation = 0;
    VQ_Graphics_SetTextTransform(&scale, &scale, &rotation);
    VQ_Graphics_DrawText(panel->font, &x, &y, "%s", panel->text.Get());
    VQ_Graphics_SetColor(&one, &one, &one);
}

void DrawPanelRect(const PromptPanel* panel, float x, float y, float w, float h) {
    const float* c = panel->panel_colour;
    VQ_Graphics_SetColor(&c[0], &c[1], &c[2]);
    VQ_Graphics_SetAlpha(&c[3]);
    VQ_Graphics_DrawRect(&x, &y, &w, &h);
}

}  // namespace

AccountManager::State& AccountManager::Data() {
    static State state;
    return state;
}

void AccountManager::Init() {
    State& s = Data();
    s.enabled = VQI_UICheckFeatureList("ACCOUNT_MANAGEMENT");
    if (s.enabled) {
        // Losing the pad blocks input only where the pad is the sole way to play, not where touch
        // or a mouse is supported.
        s.gamepad_is_primary = VQI_UISupportsControlInterface("GAMEPAD") && !VQI_UISupportsControlInterface("TOUCH") &&
                               !VQI_UISupportsControlInterface("MOUSE");
        s.interaction_allowed = !VQI_UICheckFeatureList("ACCOUNT_MANAGEMENT_NO_INTERACTION");
        // A second Init keeps the panels, and with them the fonts and colours already set.
        if (!s.welcome_prompt) s.welcome_prompt = new PromptPanel();
        if (!s.reconnect_prompt) s.reconnect_prompt = new PromptPanel();
    }
    // Registered even with the feature off, so scripts can call it anywhere; the method then
    // returns at once.
    LuaManager::AddLuaFunction("LogOutPrimaryUser", L_LogOutPrimaryUser);
}

void AccountManager::ShowSignInPrompt(vq_font_t* font, const float* text_colour, const float* panel_colour,
                                      float text_scale, float duration) {
    State& s = Data();
    if (!s.welcome_prompt) return;
    s.welcome_prompt->font = font;
    // Copies four floats, so both colour arguments must point to at least four.
    memcpy(s.welcome_prompt->text_colour, text_colour, sizeof s.welcome_prompt->text_colour);
    memcpy(s.welcome_prompt->panel_colour, panel_colour, sizeof s.welcome_prompt->panel_colour);
    s.welcome_prompt->text_scale = text_scale;
    s.prompt_duration = duration;
}

void AccountManager::ShowReconnectPrompt(vq_font_t* font, const float* text_colour, const float* panel_colour,
                                         const char* image_markup, float text_scale) {
    PromptPanel* panel = Data().reconnect_prompt;
    if (!panel) return;
    panel->font = font;
    memcpy(panel->text_colour, text_colour, sizeof panel->text_colour);
    memcpy(panel->panel_colour, panel_colour, sizeof panel->panel_colour);
    panel->text_scale = text_scale;
    // Localized and filled once, here: after a change of language the prompt keeps its old text
    // until this is called again.
    panel->text =
        Filled(Localized("Reconnect controller and press |img %s| to continue"), image_markup ? image_markup : "");
}

// Consumes just one event: the release of button A on the primary user's pad while the reconnect
// prompt is up. User events are acted on but still return false, so the screens see them as well.
bool AccountManager::HandleEvent(const vq_event_t* event) {
    State& s = Data();
    if (!s.enabled || !event) return false;
    if (event->type == VQ_EVENT_KEY_DOWN || event->type == VQ_EVENT_KEY_UP) {
        if (!s.gamepad_is_primary || s.controller_ok || s.primary_gamepad == -1 || event->type != VQ_EVENT_KEY_UP ||
            event->small.i != PAD_BASE + PAD_BUTTON_A + PAD_STRIDE * s.primary_gamepad)
            return false;
        ScreenManager::Data().input_blocked = false;
        s.controller_ok = true;
        return true;
    }
    if (event->type == VQ_EVENT_USER) HandleUserEvent(event);
    return false;
}

void AccountManager::Update(float dt) {
    State& s = Data();
    if (!s.enabled || !ScreenManager::Data().ui_ready) return;
    if (s.gamepad_is_primary) {
        if (s.primary_gamepad == -1) {
            s.controller_ok = true;
        } else if (s.controller_ok && !VQ_GetKeyState(PAD_BASE + PAD_STRIDE * s.primary_gamepad)) {
            ScreenManager::Data().input_blocked = true;
            s.controller_ok = false;
        }
    }
    if (s.sign_out_pending && TopScreenSettled() && ScreenManager::Data().loading_indicator_requests < 1) {
        VQI_UIOnUserSignedOut();
        s.sign_out_pending = false;
    }
    if (s.prompt_showing) {
        s.prompt_time += dt;
        if (s.prompt_time >= s.prompt_duration) s.prompt_showing = false;
    }
}

void AccountManager::Draw() {
    State& s = Data();
    if (!s.enabled) return;
    ScreenManagerData& m = ScreenManager::Data();
    float w = (float)m.ui_width, h = (float)m.ui_height;
    if (s.prompt_showing && s.welcome_prompt) {
        float d = s.prompt_duration, t = s.prompt_time;
        // The banner slides in during the first tenth of its duration and out during the last.
        // With d = 4, both t = 0.2 and t = 3.8 give q = 0.2 and f = 0.5, so y is about -0.029 * h;
        // f = 0 puts the panel just above the screen and f = 1 at its top edge.
        float q = t > 0.9f * d ? d - t : t;
        float f = d > 0 ? q / (0.1f * d) : 1;
        f = f < 0 ? 0 : (f > 1 ? 1 : f);
        float y = (sinf(f * (float)M_PI / 2) - 1) * 0.1f * h;
        DrawPanelRect(s.welcome_prompt, 0, y, w, 0.1f * h);
        DrawPanelText(s.welcome_prompt, w / 2, y + 0.05f * h);
    }
    if (!s.controller_ok && s.reconnect_prompt) {
        DrawPanelRect(s.reconnect_prompt, 0.2f * w, 0.45f * h, 0.6f * w, 0.1f * h);
        DrawPanelText(s.reconnect_prompt, w / 2, h / 2);
    }
}

void AccountManager::PairGamepad(int pad) {
    if (!Data().enabled) return;
    char parameter[32];
    snprintf(parameter, sizeof parameter, "PairGamepad,%i", pad);
    Extension("Accounts", parameter);
    ScreenManager::Data().loading_indicator_requests += 1;
}

void AccountManager::UpdateRichPresence(const char* text) {
    State& s = Data();
    if (!s.enabled || !text || strcmp(text, s.rich_presence.Get()) == 0) return;
    char parameter[1024];
    // At most 1021 characters of the text fit behind "0,"; the rest is cut from what is sent.
    snprintf(parameter, sizeof parameter, "0,%s", text);
    Extension("UpdateRichPresence", parameter);
    s.rich_presence.Set(text);
}

// Only asks the platform. primary_gamepad and the banner change when the sign-out event arrives in
// HandleUserEvent.
void AccountManager::LogOutPrimaryUser() {
    State& s = Data();
    if (!s.enabled || s.primary_gamepad == -1) return;
    char parameter[32];
    snprintf(parameter, sizeof parameter, "UnpairGamepad,%i", s.primary_gamepad);
    Extension("Accounts", parameter);
}

void AccountManager::Shutdown() {
    State& s = Data();
    delete s.welcome_prompt;
    delete s.reconnect_prompt;
    // A fresh State clears the deleted pointers and the enabled flag, so later calls do nothing
    // and Init can run again.
    s = State();
}
