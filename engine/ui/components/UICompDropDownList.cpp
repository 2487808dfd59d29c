/*
 * Shows a box with the chosen line and, when opened, a panel of lines below it. Two indices carry
 * the choice: selected follows the cursor and keys while the panel is open, and shown is the line
 * in the box, which takes over selected on a click. Moves to another line are reported to the
 * screen as they happen, not at the final click. Update moves open_amount towards open or closed,
 * and Draw derives the panel's growth and the fades from it. Draw and OnCursorOver compute row
 * positions from the same line height and padding, so they must change together.
 */
#include "ui/components/UICompDropDownList.h"

#include <math.h>
#include <stdint.h>
#include <stdio.h>
#include <string.h>

#include "core/Events.h"
#include "core/MathUtil.h"
#include "graphics/Bitmaps.h"
#include "graphics/Fonts.h"
#include "graphics/GraphicsService.h"
#include "graphics/Text.h"
#include "ui/Screen.h"
#include "ui/components/NinePatch.h"
#include "ui/components/UILayoutWriter.h"
#include "ui/components/UIWidget.h"

using namespace uilayout;

namespace {}  // namespace

UICompDropDownList::~UICompDropDownList() { Clear(); }

UIComp* UICompDropDownList::Clone(const char* new_name) { return UIWidget_Clone(this, new_name); }

void UICompDropDownList::Clear() {
    for (int i = 0; i < lines.Count(); ++i) delete lines[i];
    lines.Clear();
}

void UICompDropDownList::AddLine(const char* id, const char* text) {
    DropDownListLine* line = new DropDownListLine();
    line->id.Set(id ? id : "");
    line->text.Set(text ? text : "");
    lines.Add(line);
}

DropDownListLine* UICompDropDownList::GetSelectedLine() { return IsLine(selected) ? lines[selected] : nullptr; }

// Called after selected has changed, so the screen can already read the new index; previous is -1
// when no line was selected.
void UICompDropDownList::Report(int previous) {
    if (screen) screen->OnDropDownSelection(this, previous);
}

// Clamps instead of rejecting: with 4 lines, 9 becomes 3 and -1 becomes 0. shown follows only
// while the list is closed, and it takes selected rather than index, so a change the screen makes
// during Report is kept.
void UICompDropDownList::SetSelectedIndex(int index) {
    if (lines.IsEmpty()) return;
    index = index < 0 ? 0 : (index > lines.Count() - 1 ? lines.Count() - 1 : index);
    if (index == selected) return;
    int previous = selected;
    selected = index;
    Report(previous);
    if (!open) shown = selected;
}

// Matches the line's id, not its visible text, and the first of equal ids wins. With null or no
// match, -1 is passed on, which SetSelectedIndex clamps to the first line.
void UICompDropDownList::SelectLineByText(const char* text) {
    int found = -1;
    for (int i = 0; text && i < lines.Count(); ++i) {
        if (strcmp(lines[i]->id.Get(), text) == 0) {
            found = i;
            break;
        }
    }
    SetSelectedIndex(found);
}

// The panel grows a little faster than the open amount; the lines fade in one after another.
float UICompDropDownList::PanelOpenFraction() const { return ClampFloat(open_amount * 1.2f, 0, 1); }

float UICompDropDownList::LineAlpha(int i) const {
    return ClampFloat(open_amount * (float)(lines.Count() + 2) - (float)i - 2, 0, 1);
}

// At a rate of 5, a full opening or closing takes 0.2 units of dt; a reversal midway continues
// from the current amount.
void UICompDropDownList::Update(float dt) { open_amount = ClampFloat(open_amount + (open ? 5 : -5) * dt, 0, 1); }

// With a nine-patch the width starts from ninepatch_width at each call and can shrink again;
// without one it starts from the last box_width and can only grow. Given a font, it is then
// widened to fit the widest line.
void UICompDropDownList::RefreshLayout() {
    int32_t w = box_width, h = box_height;
    if (bm_ninepatch && bm_ninepatch->width >= 1) {
        w = ninepatch_width;
        h = UIWidget_ToInt(truncf(line_height + (float)padding_top + (float)padding_bottom));
    }
    if (font) {
        float zero = 0;
        VQ_Graphics_SetTextTransform(&text_scale, &text_scale, &zero);
        VQ_Graphics_SetTextboxWidth(&zero);
        for (int i = 0; i < lines.Count(); ++i) {
            float tw = VQ_Graphics_GetTextWidth(font, "%s", lines[i]->text.Get());
            int64_t need = (int64_t)UIWidget_ToInt(truncf(tw)) + 2 * ((int64_t)padding_left + padding_right);
            if (need > w) w = need > INT32_MAX ? INT32_MAX : (int32_t)need;
        }
        float one = 1;
        VQ_Graphics_SetTextTransform(&one, &one, &zero);
    }
    box_width = w, box_height = h;
    unscaled_width = w != 0 ? (float)w : 16;
    unscaled_height = h != 0 ? (float)h : 16;
    UpdateScaleFactor();
    width = unscaled_width * dynamic_scale;
    height = unscaled_height * dynamic_scale;
}

void UICompDropDownList::Draw() {
    float a = UIWidget_BeginDraw(this);
    if (a <= 0) return;
    // Drawing has begun at this point, so this exit calls UIWidget_EndDraw, unlike the one above.
    if (!bm_ninepatch || !font) {
        UIWidget_EndDraw();
        return;
    }
    float zero = 0, one = 1, m = (float)ninepatch_margin, L = line_height;
    float pl = (float)padding_left, pr = (float)padding_right, pt = (float)padding_top, pb = (float)padding_bottom;
    float W = unscaled_width, o = open_amount;
    int n = lines.Count();
    int32_t left = 0;
    VQ_Graphics_SetTextAlign(&left);
    VQ_Graphics_SetTextTransform(&text_scale, &text_scale, &zero);
    VQ_Graphics_SetColor(&text_color[0], &text_color[1], &text_color[2]);
    if (n > 0 && o > 0) {
        float panel_alpha = a * o;
        VQ_Graphics_SetAlpha(&panel_alpha);
        // With a line height of 20 and top and bottom paddings of 4, a panel of 4 lines starts at
        // y 24 and is 88 high when fully open.
        DrawNinePatchBitmap(bm_ninepatch, pl, L + pt, W - pl - pr, (L * (float)n + pt + pb) * PanelOpenFraction(), m, m,
                            m, m);
        for (int i = 0; i < n; ++i) {
            float g = LineAlpha(i);
            if (g <= 0) continue;
            // Rows start one padding below the panel's top: with the numbers above, row 0 is at 28
            // and row 2 at 68.
            float y = L * (float)(i + 1) + 2 * pt, x = 2 * pl;
            VQ_Graphics_SetAlpha(&g);
            if (i == selected) {
                float faint = g * 0.2f, rw = W - 2 * (pl + pr);
                VQ_Graphics_SetAlpha(&faint);
                VQ_Graphics_DrawRect(&x, &y, &rw, &L);
                VQ_Graphics_SetAlpha(&g);
            }
            VQ_Graphics_DrawText(font, &x, &y, "%s", lines[i]->text.Get());
        }
    }
    VQ_Graphics_SetAlpha(&a);
    DrawNinePatchBitmap(bm_ninepatch, 0, 0, W, unscaled_height, m, m, m, m);
    if (IsLine(shown)) VQ_Graphics_DrawText(font, &pl, &pt, "%s", lines[shown]->text.Get());
    VQ_Graphics_SetTextTransform(&one, &one, &zero);
    UIWidget_EndDraw();
}

// While the list is open this returns true even off the rows, where selected becomes -1 without a
// report.
bool UICompDropDownList::OnCursorOver(UICursor*, const float* position) {
    if (!open) return false;
    if (!position || dynamic_scale == 0 || !font) {
        selected = -1;
        return true;
    }
    float l = 0, t = 0, k = dynamic_scale;
    GetTopLeft(&l, &t);
    float pl = (float)padding_left, pr = (float)padding_right;
    float x = (position[0] - l) / k, y = (position[1] - t) / k - (line_height + 2 * (float)padding_top);
    // A line height below 1 counts as 1: it divides.
    float row = y / fmaxf(line_height, 1);
    if (pl <= x && x <= pl + truncf(unscaled_width - (pl + pr)) && y >= 0 && row < (float)lines.Count()) {
        int i = (int)truncf(row);
        i = i < 0 ? 0 : (i > lines.Count() - 1 ? lines.Count() - 1 : i);
        if (i != selected) {
            int previous = selected;
            selected = i;
            Report(previous);
        }
    } else {
        selected = -1;
    }
    return true;
}

// Serves both opening and closing. A selected line is committed to shown; with the cursor off the
// lines, selected goes back to shown and the old choice stays. No report is made here, since the
// move to the line already made one.
bool UICompDropDownList::OnClick() {
    if (!IsLine(selected))
        selected = shown;
    else
        shown = selected;
    open = !open;
    return true;
}

bool UICompDropDownList::OnKeyPress(int key) {
    if (!open) return false;
    int n = lines.Count(), target;
    switch (key) {
        // Key 27 closes the list and goes back to the line in the box; if browsing had moved
        // selected, the way back is reported as well.
        case 27:
            open = false;
            target = shown;
            break;
        case 33:
            target = selected - 4;
            break;
        case 34:
            target = selected + 4;
            break;
        case 35:
            target = n - 1;
            break;
        case 36:
            target = n > 0 ? 0 : -1;
            break;
        case 38:
            target = selected - 1;
            break;
        case 40:
            target = selected + 1;
            break;
        default:
            return false;
    }
    target = target > n - 1 ? n - 1 : target;
    target = target < 0 ? 0 : target;
    if (n == 0 || target == selected) return true;
    int previous = selected;
    selected = target;
    Report(previous);
    if (!open) shown = selected;
    return true;
}

bool UICompDropDownList::OnNavigate(UICursor*, int key, float) { return open ? OnKeyPress(key) : false; }

bool UICompDropDownList::OnPointerEvent(const vq_event_t* e) {
    // OnKeyPress ignores the key while the list is closed, so open is not tested here.
    if (e && e->type == VQ_EVENT_KEY_DOWN && VQ_EventGetInt32(e, 4) == 27) OnKeyPress(27);
    return true;
}

// The open panel lies outside the component's own box, so while it is open every position counts
// as a hit.
bool UICompDropDownList::HitTest(float x, float y) { return open || UIComp::HitTest(x, y); }

bool UICompDropDownList::HitTestExpanded(float x, float y, float distance) {
    return open || UIComp::HitTestExpanded(x, y, distance);
}

void UICompDropDownList::OnScreenEnterLeave(int kind) {
    vq_bitmap_t** const slots[1] = {&bm_ninepatch};
    if (UIWidget_EnterLeaveBitmaps(this, kind, slots, 1) && kind == UI_SCREEN_ENTER) RefreshLayout();
}

bool UICompDropDownList::CopyFrom(UIComp* source_comp) {
    if (!UIComp::CopyFrom(source_comp)) return false;
    UICompDropDownList* s = static_cast<UICompDropDownList*>(source_comp);
    bm_ninepatch = s->bm_ninepatch;
    memcpy(text_color, s->text_color, sizeof text_color);
    font = s->font, line_height = s->line_height;
    ninepatch_margin = s->ninepatch_margin, ninepatch_width = s->ninepatch_width;
    padding_left = s->padding_left, padding_right = s->padding_right;
    padding_top = s->padding_top, padding_bottom = s->padding_bottom;
    // Without a nine-patch the box size is the starting point in RefreshLayout, so it has to be
    // copied before that call.
    box_width = s->box_width, box_height = s->box_height;
    RefreshLayout();
    return true;
}

int UICompDropDownList::SetProperty(const char* property, lua_State* L) {
    int base = UIComp::SetProperty(property, L);
    if (base >= 0) return base;
    const Args a{L, this, property};
    // The name is matched only up to the bracket and the index is not read: lines are appended in
    // the order of the calls.
    static const char kLine[] = "drop_down_list.line[";
    if (strcmp(property, "drop_down_list.text_color") == 0) {
        for (int i = 0; i < 3; ++i) text_color[i] = a.Number(2 + i, text_color[i]);
    } else if (strcmp(property, "drop_down_list.bm_ninepatch") == 0) {
        LoadBitmap(&bm_ninepatch, a.Text(2)), RefreshLayout();
    } else if (strcmp(property, "drop_down_list.ninepatch_margin") == 0) {
        ninepatch_margin = a.Integer(2, 0);
    } else if (strcmp(property, "drop_down_list.ninepatch_width") == 0) {
        ninepatch_width = a.Integer(2, 0);
    } else if (strcmp(property, "drop_down_list.font") == 0) {
        const char* value = a.Text(2);
        font = value ? VQ_Graphics_GetFont(value) : nullptr;
        // Layout, drawing and row lookup all use line_height, so it must follow the font. No font
        // gives 0.
        line_height = font ? (float)font->line_height : 0;
    } else if (strcmp(property, "drop_down_list.padding_left") == 0) {
        padding_left = a.Integer(2, 0);
    } else if (strcmp(property, "drop_down_list.padding_right") == 0) {
        padding_right = a.Integer(2, 0);
    } else if (strcmp(property, "drop_down_list.padding_top") == 0) {
        padding_top = a.Integer(2, 0);
    } else if (strcmp(property, "drop_down_list.padding_bottom") == 0) {
        padding_bottom = a.Integer(2, 0);
    } else if (strcmp(property, "drop_down_list.text_scale") == 0) {
        text_scale = a.Number(2, 1);
    } else if (strncmp(property, kLine, sizeof kLine - 1) == 0) {
        // A line without values is an empty one.
        AddLine(a.Text(2), a.Text(3));
    } else {
        VQ_Popup(1, "UICompDropDownList::SetProperty: Unknown Property '%s'", property ? property : "");
    }
    return 0;
}

int UICompDropDownList::GetProperty(const char* property, lua_State* L) {
    int base = UIComp::GetProperty(property, L);
    if (base > 0 || !property) return base;
    // The index is -1 while the cursor is off the lines of an open list.
    if (strcmp(property, "drop_down_list.selected_line_index") == 0) return lua_pushnumber(L, selected), 1;
    VQ_Popup(1, "UICompDropDownList::GetProperty: Unknown Property '%s'", property);
    return 0;
}

void UICompDropDownList::WriteScript(vq_file_t* file) {
    WriteBaseScript(file);
    UICompDropDownList* t = UIWidget_Comparison(this);
    WidgetBlock w;
    w.Bitmap("drop_down_list.bm_ninepatch", bm_ninepatch, t->bm_ninepatch);
    if (font && font != t->font) w.Quoted("drop_down_list.font", Escaped(UIWidget_FontName(font))());
    struct Int {
        const char* name;
        int32_t own, theirs;
    };
    const Int ints[] = {{"drop_down_list.ninepatch_margin", ninepatch_margin, t->ninepatch_margin},
                        {"drop_down_list.ninepatch_width", ninepatch_width, t->ninepatch_width},
                        {"drop_down_list.padding_left", padding_left, t->padding_left},
                        {"drop_down_list.padding_right", padding_right, t->padding_right},
                        {"drop_down_list.padding_top", padding_top, t->padding_top},
                        {"drop_down_list.padding_bottom", padding_bottom, t->padding_bottom}};
    char text[64];
    for (const Int& i : ints) {
        if (i.own == i.theirs) continue;
        snprintf(text, sizeof text, "%d", i.own);
        w.Value(i.name, text);
    }
    if (Differs(text_scale, t->text_scale)) {
        snprintf(text, sizeof text, "%.2f", (double)text_scale);
        w.Value("drop_down_list.text_scale", text);
    }
    // Comparing the counts first keeps the loop from indexing past the shorter list. A single
    // difference writes the whole list, because setting a line property appends and cannot replace
    // one line.
    bool lines_differ = lines.Count() != t->lines.Count();
    for (int i = 0; !lines_differ && i < lines.Count(); ++i)
        lines_differ = !(lines[i]->id == t->lines[i]->id) || !(lines[i]->text == t->lines[i]->text);
    for (int i = 0; lines_differ && i < lines.Count(); ++i) {
        snprintf(text, sizeof text, "drop_down_list.line[%d]", i);
        w.Begin(text);
        w.Lit("\"");
        w.Put(Escaped(lines[i]->id.Get())());
        w.Lit("\", \"");
        w.Put(Escaped(lines[i]->text.Get())());
        w.Lit("\");\n");
    }
    w.Flush(file, name.Get());
}
