// Text layout, measuring and drawing with bitmap fonts: per-thread settings (ThreadContext),
// line breaking (spaces, hyphens, CJK), kerning, justification, shrink to fit, and the inline
// markup: "||" a bar, "|#RRGGBB[AA]|" colour, "|shader='name'|", "|img src='name' ...|".
#pragma once

#include <stdarg.h>
#include <stdint.h>

#include "core/Threading.h"
#include "graphics/Fonts.h"

enum {
    VQ_ALIGN_LEFT = 0,
    VQ_ALIGN_TOP = 0,
    VQ_ALIGN_RIGHT = 1,
    VQ_ALIGN_BOTTOM = 2,
    VQ_ALIGN_VCENTER = 4,
    VQ_ALIGN_HCENTER = 8,
    VQ_ALIGN_CENTER = 12,
};

#define VQ_TEXTBOX_NO_WRAP 64000.0f

// Graphics service slots.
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
int VQ_Graphics_FontSupportsText(vq_font_t* font, const char* text);

// The calling thread's settings.
vq_text_state_t* VQG_TextState(void);
// Frame-start values on the calling thread (shrink_to_fit is kept).
void VQG_ResetTextState(void);

// A text formatted whole: a 4096-byte buffer, or the heap for longer results (va_copy for the
// second pass). The empty text on a formatting error.
class FormattedText {
public:
    FormattedText(const char* fmt, va_list args);
    ~FormattedText();
    const char* text() const { return text_; }

private:
    char stack_[4096];
    char* heap_ = nullptr;
    const char* text_ = stack_;
};

// Character decoding: UTF-8 sequences of 1 to 4 bytes when utf8, else one byte. A broken
// sequence is one character, its first byte. Returns the bytes taken (0 at the end).
int VQG_DecodeCharacter(const char* p, bool utf8, uint32_t* code);

// Markup blocks as the layout sees them.
enum vq_text_block_kind_t {
    VQ_TEXT_CHARACTER = 0,  // a plain character (also "||" as 124 and an unterminated bar)
    VQ_TEXT_BLOCK_IMAGE,
    VQ_TEXT_BLOCK_SHADER,
    VQ_TEXT_BLOCK_COLOR,
    VQ_TEXT_BLOCK_UNKNOWN,
};

struct vq_text_item_t {
    int kind;
    uint32_t code;       // characters
    int length;          // bytes taken
    const char* start;   // blocks: the opening bar
    const char* close;   // blocks: the closing bar
    vq_bitmap_t* image;  // image blocks
    float image_scale;   // image blocks
};

// The next item at p (p not at the end). `report` gives the measuring pass's reports.
vq_text_item_t VQG_NextTextItem(const vq_font_t* font, const char* p, bool ignore_markup, bool report);

// Lays the text out into the thread's line list; the largest line width in glyph pixels.
float VQG_LayoutTextLines(vq_font_t* font, const char* text, const vq_text_state_t& state,
                          nArray<vq_text_line_t>* lines);
// Width and height in drawn pixels, as measuring reports them.
void VQG_MeasureText(vq_font_t* font, const char* text, float* width, float* height);
// The frame driver's overlay text: "core/console.mft", markup ignored, the text as a "%s"
// argument. Nothing when the font has no glyphs.
void VQG_FrameDrawText(float x, float y, const char* text);
// Draws a formatted text; the drawn width.
float VQG_DrawTextBody(vq_font_t* font, float x, float y, const char* text);
