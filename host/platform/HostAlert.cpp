// Alerts: stderr always; a message box only when a person can answer it.
#include "platform/HostPlatform.h"

#include <SDL.h>

#include <stdio.h>
#include <stdlib.h>
#include <string.h>

// An alert's text goes to stderr first; a question then goes on to an SDL message box if
// HP_IsAttended finds no sign of an unattended run. That test is made afresh for each question,
// from the flag below, the environment and SDL's current video driver. Where no box can be shown
// or no button is chosen, the caller's default_index comes back as the answer.
static int g_forced_unattended;

void HP_SetUnattended(int unattended) { g_forced_unattended = unattended ? 1 : 0; }

static int env_set(const char* name) {
    const char* value = getenv(name);
    return value && value[0];
}

int HP_IsAttended(void) {
    if (g_forced_unattended) return 0;
    if (env_set("CI") || env_set("VQ_UNATTENDED")) return 0;
    // Either display variable is enough: with DISPLAY empty and WAYLAND_DISPLAY=wayland-0 the
    // check goes on.
    if (!env_set("DISPLAY") && !env_set("WAYLAND_DISPLAY")) return 0;
    // xvfb-run keeps the virtual server's authority file in a folder of its own name.
    const char* authority = getenv("XAUTHORITY");
    if (authority && strstr(authority, "xvfb-run")) return 0;
    const char* driver = SDL_GetCurrentVideoDriver();
    if (driver && (strcmp(driver, "dummy") == 0 || strcmp(driver, "offscreen") == 0)) return 0;
    return 1;
}

void HP_WriteAlert(const char* title, const char* text) {
    if (!text) text = "";
    if (title && title[0])
        fprintf(stderr, "%s: %s\n", title, text);
    else
        fprintf(stderr, "%s\n", text);
    fflush(stderr);
}

int HP_AskMessageBox(int level, const char* title, const char* text, const char* const* buttons, int button_count,
                     int default_index) {
    HP_WriteAlert(title, text);
    if (!HP_IsAttended() || button_count <= 0 || !buttons || !SDL_WasInit(SDL_INIT_VIDEO)) return default_index;

    enum { kMaxButtons = 8 };
    // Buttons past the eighth are dropped. A default_index of 8 or more then marks no button, but
    // is still what a failed box returns.
    if (button_count > kMaxButtons) button_count = kMaxButtons;
    SDL_MessageBoxButtonData data[kMaxButtons];
    for (int i = 0; i < button_count; i++) {
        data[i].flags = i == default_index ? SDL_MESSAGEBOX_BUTTON_RETURNKEY_DEFAULT : 0;
        // The id is the index into buttons, so SDL's answer can be returned unchanged.
        data[i].buttonid = i;
        data[i].text = buttons[i] ? buttons[i] : "";
    }
    SDL_MessageBoxData box;
    memset(&box, 0, sizeof(box));
    box.flags = level >= 2 ? SDL_MESSAGEBOX_ERROR : level == 1 ? SDL_MESSAGEBOX_WARNING : SDL_MESSAGEBOX_INFORMATION;
    box.title = title ? title : "";
    box.message = text ? text : "";
    box.numbuttons = button_count;
    box.buttons = data;
    int chosen = -1;
    // SDL reports -1 when the box is closed without a button.
    if (SDL_ShowMessageBox(&box, &chosen) != 0 || chosen < 0) return default_index;
    return chosen;
}
