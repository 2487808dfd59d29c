// Formatting, markup items, line breaking, measuring, coverage and the text settings.
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include <memory>

#include "core/Log.h"
#include "graphics/Text.h"

vq_bitmap_t* VQ_Graphics_GetBitmap(const char* name);

FormattedText::FormattedText(const char* fmt, va_list args) {
    stack_[0] = 0;
    if (!fmt) return;
    if (fmt[0] == '%' && fmt[1] == 's' && fmt[2] == 0) {  // the common "%s": no copy
        va_list copy;
        va_copy(copy, args);
        const char* text = va_arg(copy, const char*);
        va_end(copy);
        if (text) text_ = text;
        return;
    }
    va_list copy;
    va_copy(copy, args);
    int n = vsnprintf(stack_, sizeof stack_, fmt, args);
    if (n < 0) {
        stack_[0] = 0;
    } else if ((size_t)n >= sizeof stack_) {
        heap_ = (char*)malloc((size_t)n + 1);
        if (heap_ && vsnprintf(heap_, (size_t)n + 1, fmt, copy) == n) {
            text_ = heap_;
        } else {
            stack_[0] = 0;
        }
    }
    va_end(copy);
}

FormattedText::~FormattedText() { free(heap_); }

vq_text_state_t* VQG_TextState(void) { return &VQI_GetThreadContext()->text; }

void VQG_ResetTextState(void) {
    vq_text_state_t* s = VQG_TextState();
    uint8_t shrink = s->shrink_to_fit;
    *s = vq_text_state_t();
    s->textbox_width = VQ_TEXTBOX_NO_WRAP;
    s->shrink_to_fit = shrink;
}

int VQG_DecodeCharacter(const char* text, bool utf8, uint32_t* code) {
    const unsigned char* p = (const unsigned char*)text;
    if (!p[0]) {
        *code = 0;
        return 0;
    }
    *code = p[0];
    if (!utf8 || p[0] < 0x80) return 1;
    int extra = p[0] >= 0xF0 && p[0] < 0xF5 ? 3 : p[0] >= 0xE0 ? 2 : p[0] >= 0xC2 && p[0] < 0xE0 ? 1 : 0;
    if (p[0] >= 0xF5) extra = 0;
    if (!extra) return 1;
    uint32_t value = p[0] & (0x3F >> extra);
    for (int i = 1; i <= extra; i++) {
        if ((p[i] & 0xC0) != 0x80) return 1;  // also stops at the terminator
        value = value << 6 | (p[i] & 0x3F);
    }
    *code = value;
    return extra + 1;
}

namespace {

bool IsColorStart(char c) { return c && strchr("#0123456789ABCDEFabcdef", c) != nullptr; }

// The first occurrence of key within [from, to), or null.
const char* FindIn(const char* from, const char* to, const char* key) {
    size_t k = strlen(key);
    for (const char* p = from; p + k <= to; p++)
        if (memcmp(p, key, k) == 0) return p + k;
    return nullptr;
}

// A quoted value after key within the block, copied (at most 511 characters).
bool QuotedValue(const char* from, const char* to, const char* key, char* out, size_t size) {
    const char* v = FindIn(from, to, key);
    if (!v) return false;
    const char* q = (const char*)memchr(v, '\'', (size_t)(to - v));
    if (!q) q = to;
    size_t n = (size_t)(q - v);
    if (n > size - 1) n = size - 1;
    memcpy(out, v, n);
    out[n] = 0;
    return true;
}

bool BreaksBefore(uint32_t c) { return c == '\t' || c == '\n' || c == '\r' || c == ' '; }

// Printable ASCII other than '|' and '-': no markup, and the only break opportunity is a space.
bool PlainByte(unsigned char c) { return c >= ' ' && c < 0x7F && c != '|' && c != '-'; }

// A run of plain bytes measured in whole pixels. Advances and kerning are integers, so while the
// running sum stays below 2^24 the float sum of the general loop gives exactly the same value;
// a run is at most kPlainRunMax glyphs, so it adds less than 2^23.
const int kPlainRunMax = 255;
const float kPlainWidthMax = 8388608.0f;  // 2^23: the line width a run may start from

struct PlainRun {
    const char* end;
    int32_t width;
    const vq_glyph_t* previous;
    const char* last_space;  // null when the run has none
    int32_t width_before_space;
};

// A run read from the glyphs themselves (short texts, where copying the metrics would cost more).
// Kept out of line so that its few values stay in registers.
__attribute__((noinline)) PlainRun MeasurePlainRun(const vq_glyph_table_t* table, const char* p,
                                                   const vq_glyph_t* previous) {
    static const int8_t kNoKerning = 0;
    const int8_t* kerning = table->kerning ? table->kerning : &kNoKerning;
    const uint32_t size = table->kerning ? table->kerning_size : 0;
    uint32_t before = previous ? previous->kerning_index : 0;  // 0: no kerning with the next glyph
    int32_t sum = 0, width_before_space = 0;
    const char* last_space = nullptr;
    const char* q = p;
    for (int n = 0; n < kPlainRunMax; n++, q++) {
        unsigned char ch = (unsigned char)*q;
        if (!PlainByte(ch)) break;
        const vq_glyph_t* glyph = table->direct[ch];
        if (ch == ' ') last_space = q, width_before_space = sum;
        if (!glyph) {
            before = 0;
            continue;
        }
        uint32_t current = glyph->kerning_index;
        bool kerned = before - 1 < size && current - 1 < size;
        size_t at = kerned ? (size_t)(current - 1) * size + (before - 1) : 0;
        int32_t room = (int32_t)glyph->advance + (kerned ? (int32_t)kerning[at] : 0);
        sum += room > 0 ? room : 0;
        before = current;
    }
    PlainRun run;
    run.end = q;
    run.width = sum;
    run.last_space = last_space;
    run.width_before_space = width_before_space;
    // The glyph before the run's end, as the general loop keeps it.
    run.previous = q > p ? table->direct[(unsigned char)q[-1]] : previous;
    return run;
}

// Long texts copy the plain codes' metrics once into a compact form: per code its advance and
// kerning index in one word, and a kerning matrix padded with a zero row and column, so that a
// glyph costs two small loads and no branch. Index 0 stands for "not kerned" (missing glyph, no
// index, or one past the matrix), as the general loop treats them. Only for matrices up to
// kCopiedKerningMax a side.
const uint32_t kCopiedKerningMax = 127;
const uint32_t kNotPlain = 0xFFFFFFFFu;

struct CopiedMetrics {
    uint32_t entry[256];  // advance (low 16 bits, signed) | index << 16; kNotPlain ends a run
    uint32_t side;        // kerning size + 1
    bool rooms_positive;  // no glyph pair can advance by zero or less
    int8_t kerning[(kCopiedKerningMax + 1) * (kCopiedKerningMax + 1)];
    // The matrix the padded copy was made from: a thread measuring with the same matrix again
    // (compared byte for byte) keeps its copy.
    int8_t source[kCopiedKerningMax * kCopiedKerningMax];
    uint32_t source_size;
    int32_t least_kerning;
};

bool CopyMetrics(const vq_glyph_table_t* table, CopiedMetrics* m) {
    uint32_t size = table->kerning ? table->kerning_size : 0;
    if (size > kCopiedKerningMax) return false;
    size_t bytes = (size_t)size * size;
    if (m->source_size != size || (bytes && memcmp(m->source, table->kerning, bytes) != 0)) {
        m->side = size + 1;
        if (bytes) memcpy(m->source, table->kerning, bytes);
        m->source_size = size;
        memset(m->kerning, 0, (size_t)m->side * m->side);
        int8_t least = 0;
        for (size_t i = 0; i < bytes; i++) least = m->source[i] < least ? m->source[i] : least;
        m->least_kerning = least;
        for (uint32_t row = 1; row <= size; row++)
            memcpy(m->kerning + (size_t)row * m->side + 1, m->source + (size_t)(row - 1) * size, size);
    }
    m->rooms_positive = true;
    for (int c = 0; c < 256; c++) {
        if (!PlainByte((unsigned char)c)) {
            m->entry[c] = kNotPlain;
            continue;
        }
        const vq_glyph_t* glyph = table->direct[c];
        int32_t advance = glyph ? glyph->advance : 0;
        uint32_t index = glyph ? glyph->kerning_index : 0;
        if (index > size) index = 0;
        if (glyph && advance + (index ? m->least_kerning : 0) <= 0) m->rooms_positive = false;
        m->entry[c] = (uint32_t)(uint16_t)advance | index << 16;
    }
    return true;
}

// The calling thread's copy (loader threads measure too).
CopiedMetrics* ThreadCopiedMetrics() {
    static thread_local std::unique_ptr<CopiedMetrics> metrics;
    if (!metrics) {
        metrics.reset(new CopiedMetrics);
        metrics->source_size = UINT32_MAX;  // nothing copied yet
    }
    return metrics.get();
}

template <bool kRoomsPositive>
__attribute__((noinline)) PlainRun MeasureCopiedRun(const vq_glyph_table_t* table, const CopiedMetrics& m,
                                                    const char* p, const vq_glyph_t* previous) {
    uint32_t before = previous ? previous->kerning_index : 0;
    if (before > m.side - 1) before = 0;
    const uint32_t first_before = before, side = m.side;
    int32_t sum = 0;
    const char* q = p;
    for (int n = 0; n < kPlainRunMax; n++, q++) {
        uint32_t entry = m.entry[(unsigned char)*q];
        if (entry == kNotPlain) break;
        uint32_t current = entry >> 16;
        int32_t room = (int32_t)(int16_t)(entry & 0xFFFF) + (int32_t)m.kerning[current * side + before];
        sum += kRoomsPositive || room > 0 ? room : 0;
        before = current;
    }
    PlainRun run;
    run.end = q;
    run.width = sum;
    run.last_space = nullptr;
    run.width_before_space = 0;
    // The last space and the width before it: the run's tail from there is summed again (a word).
    for (const char* s = q; s > p; s--) {
        if (s[-1] != ' ') continue;
        run.last_space = s - 1;
        const char* from = s - 1;
        uint32_t back = from > p ? m.entry[(unsigned char)from[-1]] >> 16 : first_before;
        int32_t tail = 0;
        for (const char* t = from; t < q; t++) {
            uint32_t entry = m.entry[(unsigned char)*t];
            uint32_t current = entry >> 16;
            int32_t room = (int32_t)(int16_t)(entry & 0xFFFF) + (int32_t)m.kerning[current * side + back];
            tail += room > 0 ? room : 0;
            back = current;
        }
        run.width_before_space = sum - tail;
        break;
    }
    run.previous = q > p ? table->direct[(unsigned char)q[-1]] : previous;
    return run;
}

}  // namespace

float VQG_ImageBlockNumber(const char* from, const char* to, const char* key, float fallback) {
    const char* v = FindIn(from, to, key);
    if (!v) return fallback;
    char buffer[64];
    size_t n = 0;
    while (v + n < to && n < sizeof buffer - 1 && v[n] != ' ') n++;
    memcpy(buffer, v, n);
    buffer[n] = 0;
    return (float)atof(buffer);
}

vq_text_item_t VQG_NextTextItem(const vq_font_t* font, const char* p, bool ignore_markup, bool report) {
    vq_text_item_t item = {};
    item.kind = VQ_TEXT_CHARACTER;
    item.image_scale = 1.0f;
    if (*p == '|' && !ignore_markup) {
        if (p[1] == '|') {
            item.code = '|';
            item.length = 2;
            return item;
        }
        const char* close = strchr(p + 1, '|');
        if (!close) {
            if (report) VQ_Log(2, "Encountered a text block without ending '%c': '%s'.", '|', p);
            item.kind = VQ_TEXT_BLOCK_UNKNOWN;  // the opening bar is skipped, the rest is text
            item.length = 1;
            item.start = p;
            item.close = p;
            return item;
        }
        item.start = p;
        item.close = close;
        item.length = (int)(close - p) + 1;
        const char* body = p + 1;
        if (strncmp(body, "img ", 4) == 0 && body + 4 <= close) {
            item.kind = VQ_TEXT_BLOCK_IMAGE;
            char name[512];
            if (QuotedValue(body + 4, close, "src='", name, sizeof name)) item.image = VQ_Graphics_GetBitmap(name);
            item.image_scale = VQG_ImageBlockNumber(body + 4, close, "scale=", 1.0f);
        } else if (strncmp(body, "shader=", 7) == 0 && body + 7 <= close) {
            item.kind = VQ_TEXT_BLOCK_SHADER;
        } else if (IsColorStart(*body)) {
            item.kind = VQ_TEXT_BLOCK_COLOR;
        } else {
            item.kind = VQ_TEXT_BLOCK_UNKNOWN;
            if (report) VQ_Log(2, "Encountered unknown text block '%.*s'.", (int)(close - p + 1), p);
        }
        return item;
    }
    item.length = VQG_DecodeCharacter(p, font->utf8 != 0, &item.code);
    return item;
}

float VQG_LayoutTextLines(vq_font_t* font, const char* text, const vq_text_state_t& state,
                          nArray<vq_text_line_t>* lines) {
    lines->Clear();
    const vq_glyph_table_t* table = font->glyphs;
    float scale = font->scale > 0 ? font->scale : 1.0f;
    float limit = state.textbox_width / (scale * state.text_scale_x);
    float spacing = state.character_spacing;
    bool markup = !state.ignore_markup;
    float w = 0, widest = 0;
    const vq_glyph_t* previous = nullptr;
    const char* break_end = nullptr;  // the last break opportunity on the line
    const char* break_resume = nullptr;
    float break_width = 0;
    const char* p = text;
    auto end_line = [&](const char* end, float width) {
        lines->Add({end, width});
        if (width > widest) widest = width;
    };
    // Whole-pixel runs apply when no spacing is added; a run that would pass the box width is
    // measured again glyph by glyph below, up to its end.
    bool runs = spacing == 0 && table;
    const char* no_run_before = text;
    const CopiedMetrics* copied = nullptr;
    bool copy_tried = false;
    while (*p) {
        unsigned char ch = (unsigned char)*p;
        if (runs && p >= no_run_before && PlainByte(ch) && w < kPlainWidthMax && w == (float)(int32_t)w) {
            PlainRun run = !copied                  ? MeasurePlainRun(table, p, previous)
                           : copied->rooms_positive ? MeasureCopiedRun<true>(table, *copied, p, previous)
                                                    : MeasureCopiedRun<false>(table, *copied, p, previous);
            if (!copied && !copy_tried && run.end - p == kPlainRunMax) {  // a long text
                copy_tried = true;
                CopiedMetrics* metrics = ThreadCopiedMetrics();
                if (CopyMetrics(table, metrics)) copied = metrics;
            }
            float after = w + (float)run.width;
            // Widths only grow along a run, so no glyph in it passed the box when its end does not.
            if (after <= limit) {
                if (run.last_space) {
                    break_end = run.last_space;
                    break_resume = run.last_space + 1;
                    break_width = w + (float)run.width_before_space;
                }
                w = after;
                previous = run.previous;
                p = run.end;
                continue;
            }
            no_run_before = run.end;
        }
        // Plain printable ASCII other than '|' and '-': no markup, no break opportunity.
        if (ch > ' ' && ch < 0x7F && ch != '|' && ch != '-' && table) {
            const vq_glyph_t* glyph = table->direct[ch];
            float room = glyph ? (float)glyph->advance + (float)VQG_Kerning(table, previous, glyph) : 0.0f;
            if (w + room > limit && break_end) {
                end_line(break_end, break_width);
                p = break_resume;
                w = 0;
                previous = nullptr;
                break_end = break_resume = nullptr;
                continue;
            }
            if (room > 0) w += room + spacing;
            previous = glyph;
            p++;
            continue;
        }
        vq_text_item_t item = VQG_NextTextItem(font, p, !markup, true);
        float room = 0;
        const vq_glyph_t* glyph = nullptr;
        bool character = item.kind == VQ_TEXT_CHARACTER;
        if (character) {
            glyph = table ? VQG_FindGlyph(table, item.code) : nullptr;
            if (glyph) room = (float)glyph->advance + (float)VQG_Kerning(table, previous, glyph);
            if (BreaksBefore(item.code) && item.length == 1) {
                break_end = p;
                break_resume = p + 1;
                break_width = w - spacing;
            }
        } else if (item.kind == VQ_TEXT_BLOCK_IMAGE) {
            if (item.image) room = item.image_scale * (float)item.image->width / scale;
            if (w > 0) {
                break_end = p;
                break_resume = p;
                break_width = w - spacing;
            }
        }
        bool line_feed = character && item.code == '\n';
        if ((w + room > limit || line_feed) && break_end) {
            end_line(break_end, break_width);
            p = break_resume;
            w = 0;
            previous = nullptr;
            break_end = break_resume = nullptr;
            continue;
        }
        if (room > 0) w += room + spacing;
        previous = character ? glyph : nullptr;  // a block ends kerning
        p += item.length;
        if (character && (item.code == '-' || item.code > 1535)) {
            uint32_t next = 0;
            VQG_DecodeCharacter(p, font->utf8 != 0, &next);
            if (item.code == '-' || !(next == '-' || next == 0x3001 || next == 0x3002 || next == 0xFF0C)) {
                break_end = p;
                break_resume = p;
                break_width = w - spacing;
            }
        }
    }
    end_line(p, w - spacing);
    return widest;
}

void VQG_MeasureText(vq_font_t* font, const char* text, float* width, float* height) {
    ThreadContext* context = VQI_GetThreadContext();
    const vq_text_state_t& s = context->text;
    float widest = VQG_LayoutTextLines(font, text, s, &context->textLines);
    int n = context->textLines.Count();
    *width = widest * font->scale * s.text_scale_x;
    *height = s.text_scale_y * ((float)n * (float)font->line_height + (float)(n - 1) * s.line_spacing * font->scale);
}

namespace {

bool Measurable(const vq_font_t* font, const char* fmt) { return font && fmt && font->height != 0; }

}  // namespace

float VQ_Graphics_GetTextWidth(vq_font_t* font, const char* fmt, ...) {
    if (!Measurable(font, fmt)) return 0.0f;
    va_list args;
    va_start(args, fmt);
    FormattedText text(fmt, args);
    va_end(args);
    float w, h;
    VQG_MeasureText(font, text.text(), &w, &h);
    return w;
}

float VQ_Graphics_GetTextHeight(vq_font_t* font, const char* fmt, ...) {
    if (!Measurable(font, fmt)) return 0.0f;
    va_list args;
    va_start(args, fmt);
    FormattedText text(fmt, args);
    va_end(args);
    float w, h;
    VQG_MeasureText(font, text.text(), &w, &h);
    return h;
}

void VQ_Graphics_GetTextSize(vq_font_t* font, float* width, float* height, const char* fmt, ...) {
    float w = 0, h = 0;
    if (Measurable(font, fmt)) {
        va_list args;
        va_start(args, fmt);
        FormattedText text(fmt, args);
        va_end(args);
        VQG_MeasureText(font, text.text(), &w, &h);
    }
    if (width) *width = w;
    if (height) *height = h;
}

int VQ_Graphics_FontSupportsText(vq_font_t* font, const char* text) {
    if (!font) return 0;
    if (!text) return 1;
    bool markup = !VQG_TextState()->ignore_markup;
    const char* p = text;
    while (*p) {
        if (markup && *p == '|') {
            if (p[1] == '|') {
                if (!font->glyphs || !VQG_FindGlyph(font->glyphs, '|')) return 0;
                p += 2;
                continue;
            }
            const char* close = strchr(p + 1, '|');
            if (!close) {
                VQ_Log(2, "Encountered a text block without ending '%c': '%s'.", '|', p);
                return 0;
            }
            p = close + 1;
            continue;
        }
        uint32_t code;
        int n = VQG_DecodeCharacter(p, font->utf8 != 0, &code);
        if ((unsigned char)*p > 32 && (!font->glyphs || !VQG_FindGlyph(font->glyphs, code))) return 0;
        p += n;
    }
    return 1;
}

int32_t VQ_Graphics_GetTextAlign(void) { return VQG_TextState()->text_align; }
void VQ_Graphics_SetTextAlign(const int32_t* align) {
    if (align) VQG_TextState()->text_align = *align;
}
void VQ_Graphics_SetTextCharacterSpacing(const float* spacing) {
    if (spacing) VQG_TextState()->character_spacing = *spacing;
}
void VQ_Graphics_SetTextLineSpacing(const float* spacing) {
    if (spacing) VQG_TextState()->line_spacing = *spacing;
}
void VQ_Graphics_SetTextboxWidth(const float* width) {
    if (width) VQG_TextState()->textbox_width = *width < 0.1f ? VQ_TEXTBOX_NO_WRAP : *width;
}
void VQ_Graphics_SetTextTransform(const float* scale_x, const float* scale_y, const float* rotation) {
    vq_text_state_t* s = VQG_TextState();
    if (scale_x) s->text_scale_x = *scale_x < 0.000001f ? 0.000001f : *scale_x;
    if (scale_y) s->text_scale_y = *scale_y < 0.000001f ? 0.000001f : *scale_y;
    if (rotation) s->text_rotation = *rotation;
}
void VQ_Graphics_SetTextJustify(int enable) { VQG_TextState()->justify = enable ? 1 : 0; }
void VQ_Graphics_SetTextShrinkToFit(int enable) { VQG_TextState()->shrink_to_fit = enable ? 1 : 0; }
void VQ_Graphics_SetTextIgnoreMarkup(int enable) { VQG_TextState()->ignore_markup = enable ? 1 : 0; }
