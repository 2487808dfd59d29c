// Internal: the input half of the platform layer, called by the window and lifecycle files.
#pragma once

#include <SDL.h>

// After SDL's video has started: text input off, game pads on when enabled.
void HPI_StartInput(void);
// Before SDL stops: every open pad closed.
void HPI_StopInput(void);
// Hands an input event to the input delegate; false for events that are not input.
bool HPI_HandleInputEvent(const SDL_Event* event);
