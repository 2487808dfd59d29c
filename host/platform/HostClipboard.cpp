// The clipboard, on SDL's: text only.
#include "platform/HostPlatform.h"
#include "platform/HostError.h"

#include <SDL.h>

#include <stdlib.h>
#include <string.h>

// Both calls need SDL's video started and set an error text when it is not; reading returns a
// strdup copy, which the caller releases with free, not SDL_free.
char* HP_GetClipboardText(void) {
    if (!SDL_WasInit(SDL_INIT_VIDEO)) {
        HPI_SetError("Cannot read the clipboard: video is not started");
        return nullptr;
    }
    char* text = SDL_GetClipboardText();  // "" when the clipboard holds no text
    char* copy = strdup(text ? text : "");
    SDL_free(text);
    return copy;
}

int HP_SetClipboardText(const char* text) {
    // Null is refused without an error text, unlike the failures below; an empty string goes on to
    // SDL.
    if (!text) return 0;
    if (!SDL_WasInit(SDL_INIT_VIDEO)) {
        HPI_SetError("Cannot write the clipboard: video is not started");
        return 0;
    }
    if (SDL_SetClipboardText(text) != 0) {
        HPI_SetError("Cannot write the clipboard: %s", SDL_GetError());
        return 0;
    }
    return 1;
}
