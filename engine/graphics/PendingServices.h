// The font and text operations of the graphics service. Until their services are built each
// logs once when called and gives its failure or empty answer.
#pragma once

#include <stdint.h>

#include "core/vq_api.h"
#include "graphics/Bitmaps.h"

vq_font_t* VQ_Graphics_GetFont(const char* name);
vq_font_t* VQ_Graphics_LoadFont(const char* name);
void VQ_Graphics_ReleaseFont(vq_font_t* font);
int VQ_Graphics_RefreshFont(vq_font_t* font);
int VQ_Graphics_SaveFont(vq_font_t* font, const char* path);
const vq_glyph_t* VQ_Graphics_GetFontGlyph(vq_font_t* font, uint32_t code);
int VQ_Graphics_FontSupportsText(vq_font_t* font, const char* text);

float VQ_Graphics_DrawText(vq_font_t* font, float* x, float* y, const char* fmt, ...);
float VQ_Graphics_GetTextWidth(vq_font_t* font, const char* fmt, ...);
float VQ_Graphics_GetTextHeight(vq_font_t* font, const char* fmt, ...);
void VQ_Graphics_GetTextSize(vq_font_t* font, float* width, float* height, const char* fmt, ...);
int32_t VQ_Graphics_GetTextAlign(void);
void VQ_Graphics_SetTextAlign(const int32_t* align);
void VQ_Graphics_SetTextCharacterSpacing(const float* spacing);
void VQ_Graphics_SetTextboxWidth(const float* width);
void VQ_Graphics_SetTextShrinkToFit(int enable);
void VQ_Graphics_SetTextJustify(int enable);
void VQ_Graphics_SetTextTransform(const float* scale_x, const float* scale_y, const float* rotation);
void VQ_Graphics_SetTextLineSpacing(const float* spacing);
void VQ_Graphics_SetTextIgnoreMarkup(int enable);
