#pragma once
// The UI's model component and shader filter draw through the game's models and shader effects:
// Render_ConnectUIHooks fills those slots of the UI game hooks (the game's Init calls it).
#include <cstdint>

void Render_ConnectUIHooks();
// The looping time (seconds) of an animation of `duration` seconds at the UI clock: the clock
// modulo the duration in whole milliseconds; an animation shorter than 1 ms shows its first frame.
float Render_UIAnimationTime(float duration, int64_t ui_clock_ms);
