#include "ui/components/UICompListbox.h"

#include <math.h>
#include <stdint.h>
#include <stdarg.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include "core/Events.h"
#include "core/MathUtil.h"
#include "core/InputState.h"
#include "graphics/Bitmaps.h"
#include "graphics/Fonts.h"
#include "graphics/GraphicsService.h"
#include "graphics/Text.h"
#include "ui/Screen.h"
#include "ui/components/NinePatch.h"
#include "ui/components/UILayoutWriter.h"
#include "ui/components/UIValue.h"
#include "ui/components/UIWidget.h"

using namespace uilayout;

namespace {

// Indexes and sizes come from scripts: sums are taken in 64 bits and saturated to 32.
int32_t Saturate(int64_t v) { return v > INT32_MAX ? INT32_MAX : (v < INT32_MIN ? INT32_MIN : (int32_t)v); }

char* Copy(const char* text) { return strdup(text ? text : ""); }

// Formatted texts are cut at 4095 characters.
char* Format(const char* format, va_list args) {
    char buffer[4096];
    buffer[0] = '\0';
    if (format) vsnprintf(buffer, sizeof buffer, format, args);
    return strdup(buffer);
}

}  // namespace

UICompListbox::UICompListbox() {
    has_bitmap = true;
    AddProperty(new UIValueFont("listbox.font", &font));
    AddProperty(new UIValueBitmap("listbox.bm_frame", &bm_frame));
    AddProperty(new UIValueBitmap("listbox.bm_frame_top", &bm_frame_top));
    AddProperty(new UIValueBitmap("listbox.bm_selection", &bm_selection));
    AddProperty(new UIValueInteger("listbox.content_width", &content_width));
    AddProperty(new UIValueInteger("listbox.content_height", &content_height));
    AddProperty(new UIValueInteger("listbox.ninepatch_margin", &ninepatch_margin));
}

UICompListbox::~UICompListbox() { Clear(); }

UIComp* UICompListbox::Clone(const char* new_name) { return UIWidget_Clone(this, new_name); }

void UICompListbox::FreeLine(ListboxLine* line) {
    free(line->id);
    free(line->text);
    free(line->text_right);
    if (line->bitmap) VQ_Graphics_ReleaseBitmap(line->bitmap);
    *line = ListboxLine();
}

void UICompListbox::Clear() {
    for (int i = 0; i < lines.Count(); ++i) FreeLine(&lines[i]);
    lines.Clear();
}

int UICompListbox::AddLine(vq_bitmap_t* bitmap, const char* format, ...) {
    va_list args;
    va_start(args, format);
    ListboxLine line;
    line.text = Format(format, args);
    va_end(args);
    line.id = Copy(line.text);
    line.bitmap = bitmap;
    if (bitmap && bitmap->height > 0) {
        float s = ClampFloat((float)(line_height - 2) / (float)bitmap->height, 0, 1);
        bitmap_column_width = (int32_t)fmaxf((float)bitmap_column_width, (float)(int)(s * (float)bitmap->width + 2));
    }
    lines.Add(line);
    return lines.Count() - 1;
}

ListboxLine* UICompListbox::GetLine(int index) { return index >= 0 && index < lines.Count() ? &lines[index] : nullptr; }

ListboxLine* UICompListbox::GetSelectedLine() { return GetLine(selected); }

bool UICompListbox::SetLineBitmap(int index, vq_bitmap_t* bitmap) {
    ListboxLine* line = GetLine(index);
    if (!line) return false;
    if (line->bitmap && line->bitmap != bitmap) VQ_Graphics_ReleaseBitmap(line->bitmap);
    line->bitmap = bitmap;
    return true;
}

bool UICompListbox::SetLineText(int index, const char* text) {
    ListboxLine* line = GetLine(index);
    if (!line) return false;
    free(line->id);
    line->id = Copy(text);
    return true;
}

bool UICompListbox::SetLineTextRight(int index, const char* format, ...) {
    ListboxLine* line = GetLine(index);
    if (!line) return false;
    free(line->text_right);
    line->text_right = nullptr;
    if (!format) return true;
    va_list args;
    va_start(args, format);
    line->text_right = Format(format, args);
    va_end(args);
    return true;
}

void UICompListbox::SelectLineByText(const char* text) {
    selected = -1;
    for (int i = 0; text && i < lines.Count(); ++i) {
        if (strcmp(lines[i].id, text) == 0) {
            selected = i;
            return;
        }
    }
}

int UICompListbox::VisibleLineCount() const {
    int64_t area = (int64_t)content_height - padding_top - padding_bottom;
    return line_height != 0 ? Saturate(area / line_height) : 0;
}

void UICompListbox::SetFont(vq_font_t* new_font) {
    font = new_font;
    if (font) line_height = font->line_height;
}

void UICompListbox::BoundTarget() {
    float t = scroll_line + scroll_offset, n = (float)lines.Count(), l = (float)line_height;
    if (t < -l) scroll_offset = -scroll_line;
    if (t > n + l) scroll_offset = n - scroll_line;
}

bool UICompListbox::Scroll(bool down) {
    float half = truncf((float)VisibleLineCount() * 0.5f);
    scroll_offset += down ? half : -half;
    BoundTarget();
    return true;
}

void UICompListbox::ScrollToSelected() {
    // A line height below 1 counts as 1: it divides.
    int l = line_height < 1 ? 1 : line_height;
    int64_t v = UIWidget_ToInt(unscaled_height - (float)padding_top - (float)padding_bottom) / l, h = v / 2;
    int64_t top = (int64_t)selected - h;
    if (top > lines.Count() - v) top = lines.Count() - v;
    scroll_line = top > 0 ? (float)top : 0;
    scroll_offset = 0;
}

int UICompListbox::GetLineAtPosition(const float* point) {
    if (!font || lines.IsEmpty() || !point || dynamic_scale == 0) return -1;
    float l = 0, t = 0;
    GetTopLeft(&l, &t);
    float y = (point[1] - t) / dynamic_scale, p = scroll_line, h = (float)line_height;
    int64_t first = UIWidget_ToInt(fmaxf(truncf(p), 0));
    int64_t end =
        (int64_t)lines.Count() < first + VisibleLineCount() + 1 ? lines.Count() : first + VisibleLineCount() + 1;
    for (int i = (int)first; i < end; ++i) {
        float top = (float)padding_top + ((float)i - p) * h;
        if (y >= top && y < top + h) return i;
    }
    return -1;
}

void UICompListbox::SetSize(float w, float h) {
    if (w > 0) content_width = UIWidget_ToInt(w);
    if (h > 0) content_height = UIWidget_ToInt(h);
    RefreshLayout();
}

void UICompListbox::EditorResize() {
    float dx, dy;
    if (!UIWidget_EditorDrag(this, true, &dx, &dy) || dynamic_scale == 0) return;
    content_width = UIWidget_ToInt(dx / dynamic_scale);
    content_height = UIWidget_ToInt(dy / dynamic_scale);
    RefreshLayout();
}

void UICompListbox::RefreshLayout() {
    if (bm_frame && ninepatch_margin <= 0) {
        if (content_width == 0) content_width = bm_frame->width;
        if (content_height == 0) content_height = bm_frame->height;
    } else {
        if (content_width == 0) content_width = 200;
        if (content_height == 0) content_height = 400;
    }
    unscaled_width = content_width != 0 ? (float)content_width : 16;
    unscaled_height = content_height != 0 ? (float)content_height : 16;
    UpdateScaleFactor();
    width = unscaled_width * dynamic_scale;
    height = unscaled_height * dynamic_scale;
}

void UICompListbox::Update(float dt) {
    BoundTarget();
    if (scroll_offset != 0) {
        float step = copysignf(10 * dt * ClampFloat(fabsf(scroll_offset), 0.2f, 8), scroll_offset);
        if (fabsf(step) < fabsf(scroll_offset)) {
            scroll_line += step, scroll_offset -= step;
        } else {
            scroll_line += scroll_offset, scroll_offset = 0;
        }
    }
    if (dragging) return;
    int v = VisibleLineCount();
    float m = (float)((v > lines.Count() ? v : lines.Count()) - v);
    if (scroll_line < 0) scroll_line += 10 * dt * ClampFloat(fabsf(scroll_line), 0.2f, 8);
    if (scroll_line > m) scroll_line -= 10 * dt * ClampFloat(scroll_line - m, 0.2f, 8);
}

void UICompListbox::DrawFrame(vq_bitmap_t* bitmap) {
    if (!bitmap) return;
    if (ninepatch_margin > 0) {
        float m = (float)ninepatch_margin;
        DrawNinePatchBitmap(bitmap, 0, 0, (float)content_width, (float)content_height, m, m, m, m);
    } else {
        float zero = 0;
        VQ_Graphics_DrawBitmap(bitmap, &zero, &zero);
    }
}

void UICompListbox::Draw() {
    float a = UIWidget_BeginDraw(this);
    if (a <= 0) return;
    DrawFrame(bm_frame);
    float one = 1, zero = 0;
    if (font && !lines.IsEmpty()) {
        float l = 0, t = 0, k = dynamic_scale;
        GetTopLeft(&l, &t);
        VQ_Graphics_PushScissorRectangle(UIWidget_ToInt(l), UIWidget_ToInt(t + (float)padding_top * k),
                                         UIWidget_ToInt(width),
                                         UIWidget_ToInt(height - ((float)padding_top + (float)padding_bottom) * k));
        int32_t left = 0, right = 1;
        VQ_Graphics_SetTextAlign(&left);
        VQ_Graphics_SetTextTransform(&text_scale, &text_scale, &zero);
        VQ_Graphics_SetColor(&text_color[0], &text_color[1], &text_color[2]);
        float p = scroll_line, h = (float)line_height;
        int i0 = UIWidget_ToInt(truncf(p));
        float y = (float)padding_top + ((float)i0 - p) * h, x = (float)padding_left;
        float bottom = unscaled_height - (float)padding_bottom;
        // Lines above the first only move the start down (in one step: the list may be pulled far).
        if (i0 < 0) y += (float)-(int64_t)i0 * h, i0 = 0;
        for (int i = i0; i < lines.Count(); ++i) {
            const ListboxLine& line = lines[i];
            if (i == selected) {
                VQ_Graphics_SetColor(&color[0], &color[1], &color[2]);
                if (!bm_selection || bm_selection->width < 1) {
                    float half = a * 0.5f, m = (float)ninepatch_margin, rx = m / 2, rw = (float)content_width - m;
                    VQ_Graphics_SetAlpha(&half);
                    VQ_Graphics_DrawRect(&rx, &y, &rw, &h);
                } else {
                    float w = (float)bm_selection->width, bh = (float)bm_selection->height;
                    float cx = w * 0.5f + (bm_selection->width % 2 ? 0.5f : 0);
                    float cy = y + floorf(h / 2) - floorf(bh / 2) + bh * 0.5f + (bm_selection->height % 2 ? 0.5f : 0);
                    VQ_Graphics_DrawBitmapRS(bm_selection, &cx, &cy, &zero, &one);
                }
                VQ_Graphics_SetAlpha(&a);
                VQ_Graphics_SetColor(&text_color[0], &text_color[1], &text_color[2]);
            }
            float ty = y + h * (0.5f - text_scale * 0.5f);
            if (!line.bitmap) {
                VQ_Graphics_DrawText(font, &x, &ty, "%s", line.text);
            } else {
                float bh = (float)line.bitmap->height;
                float s = bh > 0 ? ClampFloat((h - 2) / bh, 0, 1) : 0;
                VQ_Graphics_SetColor(&color[0], &color[1], &color[2]);
                float bx = x + floorf((float)bitmap_column_width / 2), by = y + floorf(bh / 2) * s;
                VQ_Graphics_DrawBitmapRS(line.bitmap, &bx, &by, &zero, &s);
                VQ_Graphics_SetColor(&text_color[0], &text_color[1], &text_color[2]);
                float tx = x + (float)bitmap_column_width + 2;
                VQ_Graphics_DrawText(font, &tx, &ty, "%s", line.text);
            }
            if (line.text_right) {
                float rx = unscaled_width - (float)padding_right;
                VQ_Graphics_SetTextAlign(&right);
                VQ_Graphics_DrawText(font, &rx, &ty, "%s", line.text_right);
                VQ_Graphics_SetTextAlign(&left);
            }
            y += h;
            if (y >= bottom) break;
        }
        VQ_Graphics_PopScissorRectangle();
    }
    VQ_Graphics_SetTextTransform(&one, &one, &zero);
    if (bm_frame_top) {
        if (ninepatch_margin == 0) {
            VQ_Graphics_DrawBitmap(bm_frame_top, &zero, &zero);
        } else {
            float m = (float)ninepatch_margin;
            DrawNinePatchBitmap(bm_frame_top, 0, 0, (float)content_width, (float)content_height, m, m, m, m);
        }
    }
    UIWidget_EndDraw();
}

void UICompListbox::ReportSelection(int previous) {
    if (screen) screen->OnListboxSelection(this, previous);
}

bool UICompListbox::OnKeyPress(int key) {
    int64_t n = lines.Count(), half = VisibleLineCount() / 2, v;
    switch (key) {
        case 33:
            v = (int64_t)selected - half;
            break;
        case 34:
            v = (int64_t)selected + half;
            break;
        case 35:
            v = n - 1;
            break;
        case 36:
            v = n > 0 ? 0 : -1;
            break;
        case 38:
            v = (int64_t)selected - 1;
            break;
        case 40:
            v = (int64_t)selected + 1;
            break;
        default:
            return false;
    }
    if (key != 36) v = v < 0 ? 0 : (v > n - 1 ? n - 1 : v);
    int previous = selected;
    selected = Saturate(v);
    ReportSelection(previous);
    float s = (float)selected, p = scroll_line, visible = (float)VisibleLineCount();
    if (p > s) scroll_offset += s - p;
    if (s >= p + visible - 1) scroll_offset += s + 2 - (p + visible);
    BoundTarget();
    return true;
}

bool UICompListbox::OnNavigate(UICursor*, int key, float) { return OnKeyPress(key); }

bool UICompListbox::OnCursorHeld(UICursor* cursor, const float* position) {
    if (!UIWidget_CursorPressed(cursor) || dragging) return true;
    int i = GetLineAtPosition(position);
    if (i >= 0) {
        int previous = selected;
        selected = i;
        ReportSelection(previous);
    }
    return true;
}

bool UICompListbox::OnMouseWheel(int amount) {
    scroll_offset -= (float)amount / 120;
    return true;
}

bool UICompListbox::OnPointerEvent(const vq_event_t* e) {
    if (!e) return false;
    if (!UIWidget_CursorLockedTo(this)) {
        dragging = false;
        return true;
    }
    float x = (float)VQ_EventGetInt32(e, 8), y = (float)VQ_EventGetInt32(e, 12);
    switch (e->type) {
        case VQ_EVENT_POINTER_DOWN:
            drag_reference[0] = x, drag_reference[1] = y;
            last_drag_y = y;
            dragging = false;
            return true;
        case VQ_EVENT_POINTER_MOVED:
            if (!VQ_GetKeyState(510)) return false;
            if (!dragging && fabsf(drag_reference[1] - y) > 3) {
                dragging = true;
                drag_reference[0] = x, drag_reference[1] = y;
                last_drag_y = y;
            }
            if (!dragging) return false;
            if (dynamic_scale != 0 && line_height != 0)
                scroll_offset += (last_drag_y - y) / (dynamic_scale * (float)line_height);
            last_drag_y = y;
            return true;
        case VQ_EVENT_POINTER_UP:
            if (dragging) {
                dragging = false;
                scroll_offset *= 4;  // a flick
            }
            return true;
        default:
            return true;
    }
}

void UICompListbox::OnScreenEnterLeave(int kind) {
    vq_bitmap_t** const slots[2] = {&bm_selection, &bm_frame};
    if (UIWidget_EnterLeaveBitmaps(this, kind, slots, 2) && kind == UI_SCREEN_ENTER) RefreshLayout();
}

bool UICompListbox::CopyFrom(UIComp* source_comp) {
    if (!UIComp::CopyFrom(source_comp)) return false;
    UICompListbox* s = static_cast<UICompListbox*>(source_comp);
    bm_frame = s->bm_frame, bm_frame_top = s->bm_frame_top, bm_selection = s->bm_selection;
    memcpy(text_color, s->text_color, sizeof text_color);
    font = s->font;
    padding_left = s->padding_left, padding_right = s->padding_right;
    padding_top = s->padding_top, padding_bottom = s->padding_bottom;
    ninepatch_margin = s->ninepatch_margin;
    line_height = s->line_height;
    content_width = s->content_width, content_height = s->content_height;
    RefreshLayout();
    return true;
}

int UICompListbox::SetProperty(const char* property, lua_State* L) {
    int base = UIComp::SetProperty(property, L);
    if (base >= 0) return base;
    const Args a{L, this, property};
    if (strcmp(property, "listbox.selected") == 0) {
        selected = a.Integer(2, selected);
    } else if (strcmp(property, "listbox.text_color") == 0) {
        for (int i = 0; i < 3; ++i) text_color[i] = a.Number(2 + i, text_color[i]);
    } else if (strcmp(property, "listbox.bm_frame") == 0) {
        LoadBitmap(&bm_frame, a.Text(2)), RefreshLayout();
    } else if (strcmp(property, "listbox.bm_frame_top") == 0) {
        LoadBitmap(&bm_frame_top, a.Text(2));
    } else if (strcmp(property, "listbox.bm_selection") == 0) {
        LoadBitmap(&bm_selection, a.Text(2));
    } else if (strcmp(property, "listbox.content_size") == 0) {
        content_width = a.Integer(2, 0), content_height = a.Integer(3, 0), RefreshLayout();
    } else if (strcmp(property, "listbox.content_width") == 0) {
        content_width = a.Integer(2, 0), RefreshLayout();
    } else if (strcmp(property, "listbox.content_height") == 0) {
        content_height = a.Integer(2, 0), RefreshLayout();
    } else if (strcmp(property, "listbox.font") == 0) {
        const char* value = a.Text(2);
        SetFont(value ? VQ_Graphics_GetFont(value) : nullptr);
    } else if (strcmp(property, "listbox.padding_left") == 0) {
        padding_left = a.Integer(2, 0);
    } else if (strcmp(property, "listbox.padding_right") == 0) {
        padding_right = a.Integer(2, 0);
    } else if (strcmp(property, "listbox.padding_top") == 0) {
        padding_top = a.Integer(2, 0);
    } else if (strcmp(property, "listbox.padding_bottom") == 0) {
        padding_bottom = a.Integer(2, 0);
    } else if (strcmp(property, "listbox.ninepatch_margin") == 0) {
        ninepatch_margin = a.Integer(2, 0);
    } else if (strcmp(property, "listbox.text_scale") == 0) {
        text_scale = a.Number(2, 1);
    } else {
        VQ_Popup(1, "UICompListbox::SetProperty: Unknown Property '%s'", property ? property : "");
    }
    return 0;
}

int UICompListbox::GetProperty(const char* property, lua_State* L) {
    int base = UIComp::GetProperty(property, L);
    if (base > 0 || !property) return base;
    if (strcmp(property, "listbox.selected") == 0) return lua_pushnumber(L, selected), 1;
    if (strcmp(property, "listbox.bm_frame") == 0) return lua_pushstring(L, UIWidget_BitmapName(bm_frame)), 1;
    if (strcmp(property, "listbox.bm_frame_top") == 0) return lua_pushstring(L, UIWidget_BitmapName(bm_frame_top)), 1;
    if (strcmp(property, "listbox.font") == 0) return lua_pushstring(L, UIWidget_FontName(font)), 1;
    static const char kLine[] = "listbox.line[";
    if (strncmp(property, kLine, sizeof kLine - 1) == 0) {
        const char* rest = property + sizeof kLine - 1;
        char* end = nullptr;
        long n = strtol(rest, &end, 10);
        if (end == rest) n = -1;
        ListboxLine* line = GetLine(n >= 0 && n <= 0x7fffffff ? (int)n : -1);
        if (strstr(rest, ".text_right")) {
            if (line && line->text_right) return lua_pushstring(L, line->text_right), 1;
            if (line) return lua_pushnil(L), 1;
        } else if (strstr(rest, ".text")) {
            if (line) return lua_pushstring(L, line->text), 1;
        } else if (strstr(rest, ".id")) {
            if (line) return lua_pushstring(L, line->id), 1;
        } else if (line) {
            return lua_pushstring(L, line->text), 1;
        }
        return lua_pushstring(L, ""), 1;
    }
    VQ_Popup(1, "UICompListbox::GetProperty: Unknown Property '%s'", property);
    return 0;
}

void UICompListbox::WriteScript(vq_file_t* file) {
    WriteBaseScript(file);
    UICompListbox* t = UIWidget_Comparison(this);
    WidgetBlock w;
    w.Bitmap("listbox.bm_frame", bm_frame, t->bm_frame);
    // The size comes from the frame only when the frame is written under its own name (a frame
    // read over HTTP is written as "!NONE" and would not size the list when read back).
    bool own_size = !bm_frame || LayoutBitmapName(bm_frame->name)[0] == '!' || ninepatch_margin > 0;
    if (own_size && (content_width != t->content_width || content_height != t->content_height)) {
        char text[48];
        snprintf(text, sizeof text, "%d, %d", content_width, content_height);
        w.Value("listbox.content_size", text);
    }
    w.Bitmap("listbox.bm_frame_top", bm_frame_top, t->bm_frame_top);
    w.Bitmap("listbox.bm_selection", bm_selection, t->bm_selection);
    if (font && font != t->font) w.Quoted("listbox.font", Escaped(UIWidget_FontName(font))());
    struct Pad {
        const char* name;
        int32_t own, theirs;
    };
    const Pad pads[] = {{"listbox.padding_left", padding_left, t->padding_left},
                        {"listbox.padding_right", padding_right, t->padding_right},
                        {"listbox.padding_top", padding_top, t->padding_top},
                        {"listbox.padding_bottom", padding_bottom, t->padding_bottom},
                        {"listbox.ninepatch_margin", ninepatch_margin, t->ninepatch_margin}};
    for (const Pad& p : pads) {
        if (p.own == p.theirs) continue;
        char text[16];
        snprintf(text, sizeof text, "%d", p.own);
        w.Value(p.name, text);
    }
    if (text_scale != 1) {
        char text[48];
        snprintf(text, sizeof text, "%.2f", (double)text_scale);
        w.Value("listbox.text_scale", text);
    }
    w.Flush(file, name.Get());
}
