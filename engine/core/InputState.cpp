#include "core/InputState.h"

#include <atomic>
#include <string.h>

// Single 32-bit values so that other threads may read them without a lock.
static std::atomic<uint32_t> g_keyStates[VQ_INPUT_STATE_COUNT];
static std::atomic<float> g_keyValues[VQ_INPUT_STATE_COUNT];

static bool IsValidCode(int code) { return code >= 1 && code < VQ_INPUT_STATE_COUNT; }

uint32_t VQ_GetKeyState(int code) {
    if (!IsValidCode(code)) return 0;
    if (code <= 255) return g_keyStates[code].fetch_and(~VQ_KEY_STATE_PRESSED, std::memory_order_relaxed);
    return g_keyStates[code].load(std::memory_order_relaxed);
}

uint32_t VQI_PeekKeyState(int code) {
    if (!IsValidCode(code)) return 0;
    return g_keyStates[code].load(std::memory_order_relaxed);
}

void VQ_SetKeyState(int code, uint32_t value) {
    if (IsValidCode(code)) g_keyStates[code].store(value, std::memory_order_relaxed);
}

float VQ_GetKeyStateFloat(int code) {
    if (!IsValidCode(code)) return 0.0f;
    return g_keyValues[code].load(std::memory_order_relaxed);
}

void VQ_SetKeyStateFloat(int code, float value) {
    if (IsValidCode(code)) g_keyValues[code].store(value, std::memory_order_relaxed);
}

vq_float2_t VQ_GetPointerPosition(int ignore) {
    if (ignore) return vq_float2_t{0.0f, 0.0f};
    return vq_float2_t{VQ_GetKeyStateFloat(VQ_KEY_POINTER_X), VQ_GetKeyStateFloat(VQ_KEY_POINTER_Y)};
}

int VQI_FirstKeyDown(int first, int last) {
    if (first < 1) first = 1;
    if (last >= VQ_INPUT_STATE_COUNT) last = VQ_INPUT_STATE_COUNT - 1;
    for (int code = first; code <= last; ++code) {
        if (g_keyStates[code].load(std::memory_order_relaxed) > 0) return code;
    }
    return 0;
}

void VQI_ResetInputState(void) {
    for (int i = 0; i < VQ_INPUT_STATE_COUNT; ++i) {
        g_keyStates[i].store(0, std::memory_order_relaxed);
        g_keyValues[i].store(0.0f, std::memory_order_relaxed);
    }
}
