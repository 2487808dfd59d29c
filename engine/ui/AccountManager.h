// AccountManager: connects the game to a platform's user accounts where the platform has them: it
// pairs the starting gamepad with the signed-in user, shows a banner when users sign in or out,
// restarts the game flow when the primary user signs out, blocks input with a centred prompt while
// the primary user's controller is gone, and sends rich-presence texts. Everything goes through
// string-keyed extension calls and the platform's user events (type 43). Inert without the product
// feature "ACCOUNT_MANAGEMENT". Main thread only.
#pragma once

#include "core/nString.h"

struct vq_event_t;
struct vq_font_t;

struct PromptPanel {
    nString text;
    vq_font_t* font = nullptr;
    float panel_colour[4] = {0, 0, 0, 0};
    float text_colour[4] = {0, 0, 0, 0};
    float text_scale = 1;
};

class AccountManager {
public:
    static void Init();
    static void ShowSignInPrompt(vq_font_t* font, const float* text_colour, const float* panel_colour, float text_scale,
                                 float duration);
    static void ShowReconnectPrompt(vq_font_t* font, const float* text_colour, const float* panel_colour,
                                    const char* image_markup, float text_scale);
    // True when the event is consumed (the screens then never see it).
    static bool HandleEvent(const vq_event_t* event);
    static void Update(float seconds);
    static void Draw();
    static void PairGamepad(int pad);
    static void UpdateRichPresence(const char* text);
    // Lua LogOutPrimaryUser.
    static void LogOutPrimaryUser();
    static void Shutdown();

    struct State {
        nString rich_presence;
        PromptPanel* welcome_prompt = nullptr;
        PromptPanel* reconnect_prompt = nullptr;
        float prompt_duration = 4;
        int primary_gamepad = -1;
        float prompt_time = 0;
        bool prompt_showing = false;
        bool enabled = false;
        bool gamepad_is_primary = false;
        bool controller_ok = true;
        bool interaction_allowed = false;
        bool sign_out_pending = false;
    };
    static State& Data();
};
