#pragma once
// The palettes draw through the engine's graphics table, as the editor's overlays do: a slot the
// table lacks (a partial table in tools and tests) draws nothing.
#include "core/vq_api.h"

namespace PaletteGfx {

inline vq_graphics_api_t* G() { return vq ? vq->graphics : nullptr; }

#define VQ_PALETTE_SLOT(name, params, args)      \
    inline void name params {                    \
        vq_graphics_api_t* api_ = G();           \
        if (api_ && api_->name) api_->name args; \
    }
VQ_PALETTE_SLOT(ClearDepth, (float depth), (depth))
VQ_PALETTE_SLOT(DrawBitmapRS, (vq_bitmap_t * b, const float* x, const float* y, const float* a, const float* s),
                (b, x, y, a, s))
VQ_PALETTE_SLOT(DrawLine, (const float* x0, const float* y0, const float* x1, const float* y1), (x0, y0, x1, y1))
VQ_PALETTE_SLOT(DrawRect, (const float* x, const float* y, const float* w, const float* h), (x, y, w, h))
VQ_PALETTE_SLOT(PushWorldTransform, (const float* matrix), (matrix))
VQ_PALETTE_SLOT(PopWorldTransform, (), ())
VQ_PALETTE_SLOT(SetAlpha, (const float* alpha), (alpha))
VQ_PALETTE_SLOT(SetBlend, (int32_t mode), (mode))
VQ_PALETTE_SLOT(SetColor, (const float* r, const float* g, const float* b), (r, g, b))
VQ_PALETTE_SLOT(SetDepth, (const float* depth), (depth))
VQ_PALETTE_SLOT(SetRenderStateBool, (int32_t index, int value), (index, value))
VQ_PALETTE_SLOT(SetRenderStateInt, (int32_t index, int32_t value), (index, value))
VQ_PALETTE_SLOT(SetTextAlign, (const int32_t* align), (align))
VQ_PALETTE_SLOT(SetTextTransform, (const float* sx, const float* sy, const float* r), (sx, sy, r))
VQ_PALETTE_SLOT(SetTextboxWidth, (const float* width), (width))
#undef VQ_PALETTE_SLOT

// Texts are drawn as "%s": text from data or file names is never a format.
inline void DrawText(vq_font_t* font, float* x, float* y, const char* text) {
    vq_graphics_api_t* g = G();
    if (g && g->DrawText && text) g->DrawText(font, x, y, "%s", text);
}
inline float GetTextWidth(vq_font_t* font, const char* text) {
    vq_graphics_api_t* g = G();
    return g && g->GetTextWidth && font && text ? g->GetTextWidth(font, "%s", text) : 0.0f;
}
inline vq_bitmap_t* GetBitmap(const char* name) {
    vq_graphics_api_t* g = G();
    return g && g->GetBitmap && name ? g->GetBitmap(name) : nullptr;
}
inline vq_font_t* GetFont(const char* name) {
    vq_graphics_api_t* g = G();
    return g && g->GetFont && name ? g->GetFont(name) : nullptr;
}

}  // namespace PaletteGfx
