// Small wrappers over the graphics service for the engine's own overlays (console, debug
// overlays): values by value instead of the table's pointers, text always as a "%s" argument.
// Every call does nothing when the table or the slot is missing.
#pragma once

#include "core/vq_api.h"

inline const vq_graphics_api_t* VQI_OverlayGraphics(void) { return vq ? vq->graphics : nullptr; }

inline void VQI_OverlayColor(float r, float g, float b) {
    const vq_graphics_api_t* g_ = VQI_OverlayGraphics();
    if (g_ && g_->SetColor) g_->SetColor(&r, &g, &b);
}

inline void VQI_OverlayAlpha(float a) {
    const vq_graphics_api_t* g = VQI_OverlayGraphics();
    if (g && g->SetAlpha) g->SetAlpha(&a);
}

inline void VQI_OverlayRect(float x, float y, float w, float h) {
    const vq_graphics_api_t* g = VQI_OverlayGraphics();
    if (g && g->DrawRect) g->DrawRect(&x, &y, &w, &h);
}

inline void VQI_OverlayLine(float x0, float y0, float x1, float y1) {
    const vq_graphics_api_t* g = VQI_OverlayGraphics();
    if (g && g->DrawLine) g->DrawLine(&x0, &y0, &x1, &y1);
}

inline void VQI_OverlayText(vq_font_t* font, float x, float y, const char* text) {
    const vq_graphics_api_t* g = VQI_OverlayGraphics();
    if (g && g->DrawText && font && text) g->DrawText(font, &x, &y, "%s", text);
}

inline float VQI_OverlayTextWidth(vq_font_t* font, const char* text) {
    const vq_graphics_api_t* g = VQI_OverlayGraphics();
    return g && g->GetTextWidth && font && text ? g->GetTextWidth(font, "%s", text) : 0.0f;
}

inline float VQI_OverlayTextHeight(vq_font_t* font, const char* text) {
    const vq_graphics_api_t* g = VQI_OverlayGraphics();
    return g && g->GetTextHeight && font && text ? g->GetTextHeight(font, "%s", text) : 0.0f;
}

inline void VQI_OverlayTextScale(float scale) {
    const vq_graphics_api_t* g = VQI_OverlayGraphics();
    float rotation = 0.0f;
    if (g && g->SetTextTransform) g->SetTextTransform(&scale, &scale, &rotation);
}

inline void VQI_OverlayTextAlign(int32_t align) {
    const vq_graphics_api_t* g = VQI_OverlayGraphics();
    if (g && g->SetTextAlign) g->SetTextAlign(&align);
}

inline void VQI_OverlayTextboxWidth(float width) {
    const vq_graphics_api_t* g = VQI_OverlayGraphics();
    if (g && g->SetTextboxWidth) g->SetTextboxWidth(&width);
}

inline void VQI_OverlayBlend(int32_t mode) {
    const vq_graphics_api_t* g = VQI_OverlayGraphics();
    if (g && g->SetBlend) g->SetBlend(mode);
}
