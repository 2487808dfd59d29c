// The mouse cursor's shape, on SDL's system cursors (made once per shape, kept for the run).
#include "platform/HostPlatform.h"

#include <SDL.h>
#include <string.h>

namespace {

// A shape name is looked up in a fixed table, and its SDL cursor is created on first request and
// kept at the same index in g_cursors. g_current holds the name last set, so asking for the same
// shape again skips SDL_SetCursor. Confining the pointer is separate and shares none of this
// state.
struct Shape {
    const char* name;
    SDL_SystemCursor cursor;
};

const Shape kShapes[] = {
    {"ARROW", SDL_SYSTEM_CURSOR_ARROW},
    {"FINGER_POINT", SDL_SYSTEM_CURSOR_HAND},
    {"SIZE_HORIZONTAL", SDL_SYSTEM_CURSOR_SIZEWE},
    {"SIZE_VERTICAL", SDL_SYSTEM_CURSOR_SIZENS},
    {"SIZE_DIAGONAL_DOWN", SDL_SYSTEM_CURSOR_SIZENWSE},
    {"SIZE_DIAGONAL_UP", SDL_SYSTEM_CURSOR_SIZENESW},
};

SDL_Cursor* g_cursors[sizeof kShapes / sizeof kShapes[0]];
const char* g_current;

}  // namespace

void HP_ConfinePointer(int confined) {
    if (!SDL_WasInit(SDL_INIT_VIDEO)) return;
    // Releasing looks for the window that holds the grab, so it works even when no window has
    // mouse focus.
    SDL_Window* window = confined ? SDL_GetMouseFocus() : SDL_GetGrabbedWindow();
    if (window) SDL_SetWindowGrab(window, confined ? SDL_TRUE : SDL_FALSE);
}

int HP_SetCursorShape(const char* name) {
    if (!SDL_WasInit(SDL_INIT_VIDEO)) return 0;
    if (!name || !name[0]) {
        SDL_ShowCursor(SDL_DISABLE);
        g_current = nullptr;
        return 1;
    }
    for (size_t i = 0; i < sizeof kShapes / sizeof kShapes[0]; ++i) {
        if (strcmp(kShapes[i].name, name) != 0) continue;
        SDL_ShowCursor(SDL_ENABLE);
        // Comparing addresses is enough, because g_current is only ever null or a name from
        // kShapes.
        if (g_current == kShapes[i].name) return 1;
        if (!g_cursors[i]) g_cursors[i] = SDL_CreateSystemCursor(kShapes[i].cursor);
        // The slot stays null after a failure, so the next request tries again.
        if (!g_cursors[i]) return 0;
        SDL_SetCursor(g_cursors[i]);
        g_current = kShapes[i].name;
        return 1;
    }
    return 0;
}
