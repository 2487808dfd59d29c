// Input state: the current state of every key, button and analogue input, 2048 entries each
// (index 0 unused). Written on the main thread; any thread may read single values.
#pragma once

#include <stdint.h>

#include "core/vq_types.h"

#define VQ_INPUT_STATE_COUNT 2048

// Key state bits: held down, and pressed since last read (keyboard keys only clear it on read).
#define VQ_KEY_STATE_DOWN 1u
#define VQ_KEY_STATE_PRESSED 2u

// Pointer p (0..9) codes are these plus 20 * p.
#define VQ_KEY_POINTER_X 503
#define VQ_KEY_POINTER_Y 504
#define VQ_KEY_POINTER_Z 505
#define VQ_KEY_POINTER_WHEEL_X 506
#define VQ_KEY_POINTER_WHEEL_Y 507
#define VQ_KEY_POINTER_BUTTON_0 510
#define VQ_KEY_POINTER_STRIDE 20

// 0 outside 1..2047; codes up to 255 clear the "pressed" bit in the stored state on read
// (the returned value still carries it).
uint32_t VQ_GetKeyState(int code);
void VQ_SetKeyState(int code, uint32_t value);
float VQ_GetKeyStateFloat(int code);
void VQ_SetKeyStateFloat(int code, float value);
// (0, 0) when ignore is nonzero, else the first pointer's position.
vq_float2_t VQ_GetPointerPosition(int ignore);
// The stored state without the read side effect (for the engine's own bookkeeping).
uint32_t VQI_PeekKeyState(int code);
// The lowest code from first to last (inclusive) whose state is above 0, or 0 when none.
int VQI_FirstKeyDown(int first, int last);
// Zeroes both arrays.
void VQI_ResetInputState(void);
