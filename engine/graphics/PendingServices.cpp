// Graphics operations of the font and text services, which are not built yet. Each one
// logs once that it was called and gives its failure or empty answer.
#include <stdarg.h>

#include "core/vq_api.h"
#include "graphics/GraphicsContext.h"
#include "graphics/PendingServices.h"

// The functions below report through this macro, with their own name as the text.
#define VQ_PENDING(name) VQG_ReportPending(name)

// This and VQ_Graphics_LoadFont answer null whatever the name, so callers must cope with having no
// font. The functions below accept a null font, as none of them reads through the pointer.
vq_font_t* VQ_Graphics_GetFont(const char*) {
    VQ_PENDING("VQ_Graphics_GetFont");
    return nullptr;
}
vq_font_t* VQ_Graphics_LoadFont(const char*) {
    VQ_PENDING("VQ_Graphics_LoadFont");
    return nullptr;
}
void VQ_Graphics_ReleaseFont(vq_font_t*) { VQ_PENDING("VQ_Graphics_ReleaseFont"); }
int VQ_Graphics_RefreshFont(vq_font_t*) {
    VQ_PENDING("VQ_Graphics_RefreshFont");
    return 0;
}
// The 0 tells the caller that nothing was saved; no file is touched.
int VQ_Graphics_SaveFont(vq_font_t*, const char*) {
    VQ_PENDING("VQ_Graphics_SaveFont");
    return 0;
}
const vq_glyph_t* VQ_Graphics_GetFontGlyph(vq_font_t*, uint32_t) {
    VQ_PENDING("VQ_Graphics_GetFontGlyph");
    return nullptr;
}
int VQ_Graphics_FontSupportsText(vq_font_t* font, const char* text) {
    VQ_PENDING("VQ_Graphics_FontSupportsText");
    // A font with a null text gives 1, every other combination 0.
    return font && !text ? 1 : 0;
}

// The variable arguments are not read, and the values behind the two float pointers stay as they
// were.
float VQ_Graphics_DrawText(vq_font_t*, float*, float*, const char*, ...) {
    VQ_PENDING("VQ_Graphics_DrawText");
    return 0.0f;
}
float VQ_Graphics_GetTextWidth(vq_font_t*, const char*, ...) {
    VQ_PENDING("VQ_Graphics_GetTextWidth");
    return 0.0f;
}
float VQ_Graphics_GetTextHeight(vq_font_t*, const char*, ...) {
    VQ_PENDING("VQ_Graphics_GetTextHeight");
    return 0.0f;
}
void VQ_Graphics_GetTextSize(vq_font_t*, float* width, float* height, const char*, ...) {
    VQ_PENDING("VQ_Graphics_GetTextSize");
    // Each output is optional. Those given are zeroed, so a caller never lays out text with
    // uninitialised sizes.
    if (width) *width = 0.0f;
    if (height) *height = 0.0f;
}
int32_t VQ_Graphics_GetTextAlign(void) {
    VQ_PENDING("VQ_Graphics_GetTextAlign");
    return 0;
}
// The setters from here on drop their value: after a call to this one, VQ_Graphics_GetTextAlign
// still answers 0.
void VQ_Graphics_SetTextAlign(const int32_t*) { VQ_PENDING("VQ_Graphics_SetTextAlign"); }
void VQ_Graphics_SetTextCharacterSpacing(const float*) { VQ_PENDING("VQ_Graphics_SetTextCharacterSpacing"); }
void VQ_Graphics_SetTextboxWidth(const float*) { VQ_PENDING("VQ_Graphics_SetTextboxWidth"); }
void VQ_Graphics_SetTextShrinkToFit(int) { VQ_PENDING("VQ_Graphics_SetTextShrinkToFit"); }
void VQ_Graphics_SetTextJustify(int) { VQ_PENDING("VQ_Graphics_SetTextJustify"); }
void VQ_Graphics_SetTextTransform(const float*, const float*, const float*) {
    VQ_PENDING("VQ_Graphics_SetTextTransform");
}
void VQ_Graphics_SetTextLineSpacing(const float*) { VQ_PENDING("VQ_Graphics_SetTextLineSpacing"); }
void VQ_Graphics_SetTextIgnoreMarkup(int) { VQ_PENDING("VQ_Graphics_SetTextIgnoreMarkup"); }
