// Drawing laid-out text: one quad per glyph in the HighLevelRenderer's quad batch, colour and
// shader blocks, images inside the text, the distance-field constant, shrink to fit.
#include <math.h>
#include <stdlib.h>
#include <string.h>

#include <string>

#include "core/Log.h"
#include "graphics/GraphicsContext.h"
#include "graphics/GraphicsService.h"
#include "graphics/HighLevelRenderer.h"
#include "graphics/Shaders.h"
#include "graphics/Text.h"

// Draws a string in two passes: the layout fills the calling thread's line list, then the same
// text is walked again, item by item, with a pen kept in glyph pixels. VQG_DrawTextBody chooses
// the shader, applies shrink to fit and puts the earlier shader back; DrawTextLines does the walk
// and hands glyphs, colour, shader and image blocks to the helpers. Both passes read the thread's
// text settings and must agree on kerning, spacing and the room of each item, or lines would no
// longer end where the layout measured them.
float VQG_ImageBlockNumber(const char* from, const char* to, const char* key, float fallback);

namespace {

// Glyph-pixel offsets stay unrotated and unscaled until Px and Py apply them. With x = 10, a scale
// of 2 and no rotation, ax is 2 and bx is 0, so u = 3 lands at 16.
struct Mapping {
    float x, y;    // text origin in target pixels
    float ax, ay;  // screen step of one glyph pixel along the line
    float bx, by;  // screen step of one glyph pixel down
    float Px(float u, float v) const { return x + u * ax + v * bx; }
    float Py(float u, float v) const { return y + u * ay + v * by; }
};

// Multiplies a row-major matrix by a column vector. The output must be a different array from the
// input, because the input is still read while the output is written.
void Transform(const float* m, const float in[4], float out[4]) {
    for (int i = 0; i < 4; i++)
        out[i] = m[i * 4] * in[0] + m[i * 4 + 1] * in[1] + m[i * 4 + 2] * in[2] + m[i * 4 + 3] * in[3];
}

// Runs a point through the world, view and projection matrices in that order, divides by w and
// maps the -1..1 range to the viewport with y turned downwards. In an 800x600 viewport, (0, 0)
// after the divide becomes (400, 300).
void ProjectToScreen(HighLevelRenderer& h, float x, float y, int32_t vw, int32_t vh, float* sx, float* sy) {
    float p[4] = {x, y, h.depth, 1}, a[4], b[4], c[4];
    Transform(h.WorldTop(), p, a);
    Transform(h.ViewTop(), a, b);
    Transform(h.ProjectionTop(), b, c);
    // A zero w is replaced by 1 to avoid dividing by zero.
    float w = c[3] != 0 ? c[3] : 1.0f;
    *sx = (c[0] / w * 0.5f + 0.5f) * (float)vw;
    *sy = (0.5f - c[1] / w * 0.5f) * (float)vh;
}

// Fits the edge smoothing to the size at which glyphs appear on screen: it projects two points one
// unit apart in x and y and measures their distance. Larger text gives a larger m and so a smaller
// constant.
void SetDistanceFieldConstants(vq_font_t* font, vq_shader_t* shader, float x, float y) {
    if (!shader) return;
    HighLevelRenderer& h = *VQG_GetHighLevelRenderer();
    const vq_text_state_t& s = *VQG_TextState();
    int32_t vw = 0, vh = 0;
    VQ_Graphics_GetViewportSize(&vw, &vh);
    float x0, y0, x1, y1;
    ProjectToScreen(h, x, y, vw, vh, &x0, &y0);
    ProjectToScreen(h, x + 1, y + 1, vw, vh, &x1, &y1);
    float l = sqrtf((x1 - x0) * (x1 - x0) + (y1 - y0) * (y1 - y0));
    // Without any transform scaling l is the diagonal 1.414, and 0.714 brings it back to about 1
    // pixel per unit.
    float m =
        l * font->scale * 0.714f * (s.text_scale_x > s.text_scale_y ? s.text_scale_x : s.text_scale_y) * font->spread;
    // Written as !(m > 0) so that NaN is rejected along with zero and negative values; the shader
    // then keeps its present constant.
    if (!(m > 0) || !isfinite(m)) return;
    float value = font->smoothing / m;
    // The constant is a FLOAT4: its other components are kept.
    const float* current = (const float*)VQ_Graphics_GetShaderPixelConstant(shader, 0);
    // An unchanged value is not written again.
    if (!current || current[0] == value) return;
    float vector[4] = {value, current[1], current[2], current[3]};
    VQ_Graphics_SetShaderPixelConstant(shader, 0, 0, vector);
}

// The -1 for any other character, the terminator included, is what ends the digit loop in
// ParseColor.
int HexValue(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// Colour text from `from` to `to` (exclusive), "#RRGGBB" or "#RRGGBBAA"; false leaves it as is.
bool ParseColor(const char* from, const char* to, float rgba[4], bool report) {
    // The span is not null-terminated, so the log messages need a copy.
    std::string block(from, (size_t)(to - from));
    const char* p = from;
    // A missing '#' is reported at most; the digits are still read.
    if (p < to && *p == '#') {
        p++;
    } else if (report) {
        VQ_Log(1, "Encountered a color block without '#': '%s'.", block.c_str());
    }
    int digits[8], n = 0;
    while (p < to && n < 8 && HexValue(*p) >= 0) digits[n++] = HexValue(*p++);
    if (n != 6 && n != 8) {
        if (report) VQ_Log(1, "Encountered a color block with invalid number of components: '%s'.", block.c_str());
        return false;
    }
    // Six digits fill three components and leave the caller's alpha alone. "#FF8000" gives 1, 128
    // / 255 = 0.502 and 0.
    for (int i = 0; i < n / 2; i++) rgba[i] = (float)(digits[2 * i] * 16 + digits[2 * i + 1]) / 255.0f;
    return true;
}

void SetColor(const float rgba[4]) {
    VQG_GetHighLevelRenderer()->SetColor(rgba[0], rgba[1], rgba[2], rgba[3], VQG_UsesRgbaVertexColors());
}

struct DrawContext {
    vq_font_t* font;
    HighLevelRenderer* h;
    Mapping map;
    vq_shader_t* font_shader;  // the shader the text started with
    vq_shader_t* before;       // current before the text
    float scale;
};

// Each corner goes through the mapping separately, so rotated text gets rotated quads. The order
// is top left, top right, bottom left, bottom right, and the texture coordinates must follow it.
void EmitGlyph(DrawContext& c, const vq_glyph_t* g, float pen, float top) {
    const vq_bitmap_t* b = &g->bitmap;
    float u0 = pen + (float)g->x_offset, v0 = top + g->y_offset;
    float u1 = u0 + (float)b->width, v1 = v0 + (float)b->height;
    vq_vertex_t q[4];
    const float z = c.h->depth;
    // Read for each glyph, so a colour block affects just the glyphs after it.
    const uint32_t color = c.h->packed_color;
    q[0] = {c.map.Px(u0, v0), c.map.Py(u0, v0), z, color, b->u_min, b->v_min};
    q[1] = {c.map.Px(u1, v0), c.map.Py(u1, v0), z, color, b->u_max, b->v_min};
    q[2] = {c.map.Px(u0, v1), c.map.Py(u0, v1), z, color, b->u_min, b->v_max};
    q[3] = {c.map.Px(u1, v1), c.map.Py(u1, v1), z, color, b->u_max, b->v_max};
    c.h->AppendQuad(q, const_cast<vq_bitmap_t*>(b));
}

// Takes the name between the first two quotes, or up to the closing bar when the second is absent.
// 'NULL' returns to the shader the text started with; an empty name or a failed lookup gives the
// default shader.
void ApplyShaderBlock(DrawContext& c, const vq_text_item_t& item, float pen, float top) {
    const char* q = (const char*)memchr(item.start, '\'', (size_t)(item.close - item.start));
    char name[512] = {};
    if (q) {
        const char* e = (const char*)memchr(q + 1, '\'', (size_t)(item.close - q - 1));
        if (!e) e = item.close;
        size_t n = (size_t)(e - q - 1);
        // Leaves the last byte of the zeroed buffer as the terminator.
        if (n > 511) n = 511;
        memcpy(name, q + 1, n);
    }
    vq_shader_t* shader = nullptr;
    if (strcmp(name, "NULL") == 0) {
        shader = c.font_shader;
    } else if (name[0]) {
        shader = VQ_Graphics_GetShader(name);
        if (shader && VQ_Graphics_ShaderHasTag(shader, "DISTANCE_FIELD"))
            SetDistanceFieldConstants(c.font, shader, c.map.Px(pen, top), c.map.Py(pen, top));
    }
    c.h->SetShader(shader ? shader : c.h->default_shader);
}

// Draws an image block; returns its room in glyph pixels.
float DrawImageBlock(DrawContext& c, const vq_text_item_t& item, float pen, float top) {
    vq_bitmap_t* image = item.image;
    if (!image) return 0;
    // Skips the five characters of "|img ".
    const char *from = item.start + 5, *to = item.close;
    // Dividing by the font scale cancels the scale in the mapping: a 32 pixel wide image at font
    // scale 2 takes 16 glyph pixels, which is 32 target pixels at text scale 1.
    float room = item.image_scale / c.scale * (float)image->width;
    // Without a texture nothing is drawn, but the room is kept so that the following text stays
    // where the layout put it.
    if (!image->texture) return room;
    float saved[4] = {c.h->color[0], c.h->color[1], c.h->color[2], c.h->color[3]};
    vq_shader_t* saved_shader = c.h->current_shader;
    const char* color = nullptr;
    for (const char* p = from; p + 6 <= to; p++)
        if (memcmp(p, "color=", 6) == 0) {
            color = p + 6;
            break;
        }
    if (color) {
        const char* e = color;
        while (e < to && *e != ' ') e++;
        // Starting from the current colour keeps its alpha when the block gives six digits.
        float rgba[4] = {saved[0], saved[1], saved[2], saved[3]};
        if (ParseColor(color, e, rgba, true)) SetColor(rgba);
    }
    vq_shader_t* shader = nullptr;
    for (const char* p = from; p + 8 <= to; p++)
        if (memcmp(p, "shader='", 8) == 0) {
            const char* e = (const char*)memchr(p + 8, '\'', (size_t)(to - p - 8));
            std::string name(p + 8, e ? (size_t)(e - p - 8) : (size_t)(to - p - 8));
            if (name.size() > 511) name.resize(511);
            if (name != "NULL") shader = VQ_Graphics_GetShader(name.c_str());
            break;
        }
    // An image without a shader of its own uses the one current before the text, not the font's.
    c.h->SetShader(shader ? shader : (c.before ? c.before : c.h->default_shader));
    const vq_text_state_t& s = *VQG_TextState();
    // The block's angle is in degrees and the text rotation in radians: 90 becomes about 1.571.
    float angle = s.text_rotation + VQG_ImageBlockNumber(from, to, "angle=", 0) * 0.017453294f;
    float offset = VQG_ImageBlockNumber(from, to, "offset=", 0);
    // One scale serves both axes, the smaller of the two, so the image keeps its proportions.
    float scale = (s.text_scale_x < s.text_scale_y ? s.text_scale_x : s.text_scale_y) * item.image_scale;
    const vq_glyph_t* a = c.font->glyphs ? VQG_FindGlyph(c.font->glyphs, 'a') : nullptr;
    // Centres the image on half the depth of the bottom of 'a' below the line top: offset 10 and
    // height 12 give 11. Without that glyph, half the font height is used.
    float middle = a ? (a->y_offset + (float)a->bitmap.height) / 2 : (float)c.font->height / c.scale / 2;
    float v = top + middle + offset + ((c.font->flags & VQ_FONT_FLAG_DISTANCE_FIELD) ? 0.0f : 3.0f / c.scale);
    float u = pen + room / 2;
    float x = c.map.Px(u, v), y = c.map.Py(u, v);
    VQ_Graphics_DrawBitmapRS(image, &x, &y, &angle, &scale);
    c.h->SetShader(saved_shader);
    SetColor(saved);
    return room;
}

float DrawTextLines(vq_font_t* font, float x, float y, const char* text, vq_shader_t* font_shader,
                    vq_shader_t* before) {
    ThreadContext* context = VQI_GetThreadContext();
    const vq_text_state_t& s = context->text;
    float widest = VQG_LayoutTextLines(font, text, s, &context->textLines);
    int n = context->textLines.Count();
    float scale = font->scale > 0 ? font->scale : 1.0f;
    // Must match the layout's own limit, since justification fills lines up to it.
    float limit = s.textbox_width / (scale * s.text_scale_x);
    bool justify = s.justify && n >= 2 && s.textbox_width < VQ_TEXTBOX_NO_WRAP;
    float line_step = (float)font->line_height / scale + s.line_spacing;

    DrawContext c;
    c.font = font;
    c.h = VQG_GetHighLevelRenderer();
    c.font_shader = font_shader;
    c.before = before;
    c.scale = scale;
    float cr = cosf(s.text_rotation), sr = sinf(s.text_rotation);
    c.map = {x,
             y,
             cr * scale * s.text_scale_x,
             sr * scale * s.text_scale_x,
             -sr * scale * s.text_scale_y,
             cr * scale * s.text_scale_y};

    float top = 0;
    // Moves the first line up by the whole block or half of it. Three lines of 20 with spacing 2
    // at scale 1 make 64, so top starts at -64 or -32. Justified text ignores both alignments.
    if (!justify && (s.text_align & (VQ_ALIGN_BOTTOM | VQ_ALIGN_VCENTER))) {
        float block = (float)n * (float)font->line_height / scale + (float)(n - 1) * s.line_spacing;
        top -= (s.text_align & VQ_ALIGN_BOTTOM) ? block : block / 2;
    }
    bool markup = !s.ignore_markup;
    const char* p = text;
    for (int line = 0; line < n; line++, top += line_step) {
        vq_text_line_t entry = context->textLines[line];
        float pen = 0;
        if (!justify) {
            if (s.text_align & VQ_ALIGN_RIGHT)
                pen -= entry.width;
            else if (s.text_align & VQ_ALIGN_HCENTER)
                pen -= entry.width / 2;
        }
        float extra = 0;
        // The last line and lines ended by a line feed are not stretched. Elsewhere a limit of
        // 200, a width of 180 and 4 spaces add 5 to each space.
        if (justify && *entry.end && *entry.end != '\n') {
            int spaces = 0;
            for (const char* q = p; q < entry.end; q++) spaces += *q == ' ';
            if (spaces) extra = (limit - entry.width) / (float)spaces;
        }
        // Kerning starts afresh on each line, as in the layout.
        const vq_glyph_t* previous = nullptr;
        while (p < entry.end && *p) {
            // Reports are off because the layout pass has already made them.
            vq_text_item_t item = VQG_NextTextItem(font, p, !markup, false);
            float room = 0;
            if (item.kind == VQ_TEXT_CHARACTER) {
                const vq_glyph_t* g = font->glyphs ? VQG_FindGlyph(font->glyphs, item.code) : nullptr;
                if (g) {
                    float kern = (float)VQG_Kerning(font->glyphs, previous, g);
                    // A glyph without pixels, such as a space, draws nothing but still advances
                    // the pen.
                    if (g->bitmap.pixels && g->bitmap.width > 0 && g->bitmap.height > 0)
                        EmitGlyph(c, g, pen + kern, top);
                    room = kern + (float)g->advance + (item.code == ' ' ? extra : 0.0f);
                }
                previous = g;
            } else {
                previous = nullptr;
                if (item.kind == VQ_TEXT_BLOCK_COLOR) {
                    float rgba[4] = {c.h->color[0], c.h->color[1], c.h->color[2], c.h->color[3]};
                    if (ParseColor(item.start + 1, item.close, rgba, true)) SetColor(rgba);
                } else if (item.kind == VQ_TEXT_BLOCK_SHADER) {
                    ApplyShaderBlock(c, item, pen, top);
                } else if (item.kind == VQ_TEXT_BLOCK_IMAGE) {
                    room = DrawImageBlock(c, item, pen, top);
                }
            }
            // The layout's rule: an item with no room gets no character spacing either.
            if (room > 0) pen += room + s.character_spacing;
            p += item.length;
        }
        p = entry.end;
        // Skips the one space, tab or line feed at which the line broke; after a hyphen or before
        // an image nothing is skipped. The unsigned cast keeps UTF-8 bytes from 0x80 up from
        // counting as below '!'.
        if (*p && (unsigned char)*p < '!') p++;
    }
    // The layout's width in target pixels along the line, without the stretch of justification.
    return widest * scale * s.text_scale_x;
}

}  // namespace

float VQG_DrawTextBody(vq_font_t* font, float x, float y, const char* text) {
    HighLevelRenderer& h = *VQG_GetHighLevelRenderer();
    vq_shader_t* before = h.current_shader;
    vq_shader_t* shader = h.text_shader ? h.text_shader : h.default_shader;
    // The distance-field shader replaces just the default one; a different text shader stays in
    // force.
    if ((font->flags & VQ_FONT_FLAG_DISTANCE_FIELD) && shader == h.default_shader && h.distance_field_shader)
        shader = h.distance_field_shader;
    if (font->flags & VQ_FONT_FLAG_DISTANCE_FIELD) SetDistanceFieldConstants(font, shader, x, y);
    h.SetShader(shader);
    float result = 0;
    vq_text_state_t* s = VQG_TextState();
    if (!s->shrink_to_fit) {
        result = DrawTextLines(font, x, y, text, shader, before);
    } else if (s->textbox_width >= 0.000001f) {
        // The box width and both scales change below, so the whole state is saved and put back.
        vq_text_state_t saved = *s;
        // Without wrapping, the measured width is the natural one, and the shrunk text is not
        // broken at the box either.
        s->textbox_width = VQ_TEXTBOX_NO_WRAP;
        float w, ht;
        VQG_MeasureText(font, text, &w, &ht);
        if (w > 0) {
            // A box of 150 and a width of 200 give 0.75 for both scales. The cap at 1 keeps short
            // text from being enlarged.
            float factor = saved.textbox_width / w;
            if (factor > 1) factor = 1;
            s->text_scale_x *= factor;
            s->text_scale_y *= factor;
            result = DrawTextLines(font, x, y, text, shader, before);
        }
        *s = saved;
    }
    h.SetShader(before ? before : h.default_shader);
    return result;
}

float VQ_Graphics_DrawText(vq_font_t* font, float* x, float* y, const char* fmt, ...) {
    if (!font || !fmt || font->height == 0 || !x || !y || !VQG_IsReady()) return 0.0f;
    va_list args;
    va_start(args, fmt);
    FormattedText text(fmt, args);
    va_end(args);
    return VQG_DrawTextBody(font, *x, *y, text.text());
}

void VQG_FrameDrawText(float x, float y, const char* text) {
    static const char kName[] = "core/console.mft";
    static vq_font_t* font = nullptr;  // main thread only, kept for the run
    if (!text) return;
    // Looks the font up again when the kept record no longer carries this name.
    if (!font || !font->name || strcmp(font->name, kName) != 0) font = VQ_Graphics_GetFont(kName);
    if (!font || !font->glyphs) return;
    vq_text_state_t* s = VQG_TextState();
    uint8_t markup = s->ignore_markup;
    s->ignore_markup = 1;
    // Passing the text as an argument keeps its percent signs literal.
    VQ_Graphics_DrawText(font, &x, &y, "%s", text);
    s->ignore_markup = markup;
}
