/*
 * Draws a slider from up to four bitmaps and turns keys and cursor positions into a value from 0
 * to 1. GetKnobPosition, the fill in Draw and the inverse in OnCursorHeld share one rule: the
 * value runs over the length of bm_full less its two paddings, so a change to one must be made in
 * the others. Keys and cursor both end in SetValueAndClick, which clamps the value, stores it and
 * then clicks.
 */
#include "ui/components/UICompSlider.h"

#include <math.h>
#include <string.h>

#include "graphics/Bitmaps.h"
#include "graphics/GraphicsService.h"
#include "ui/components/UILayoutWriter.h"
#include "ui/components/UIWidget.h"

using namespace uilayout;

UIComp* UICompSlider::Clone(const char* new_name) { return UIWidget_Clone(this, new_name); }

// A slider without a panel, or with a square one, counts as vertical.
bool UICompSlider::IsHorizontal() const { return bm_panel && bm_panel->height < bm_panel->width; }

// Takes the size of the first bitmap present, or 16 by 16, and grows it to hold the marker: a 200
// by 20 panel with a 30 by 40 marker gives 200 by 40.
void UICompSlider::RefreshLayout() {
    vq_bitmap_t* first = bm_panel ? bm_panel : bm_panel_over ? bm_panel_over : bm_full;
    float w = first ? (float)first->width : 16, h = first ? (float)first->height : 16;
    if (bm_marker) {
        w = fmaxf(w, (float)(int)bm_marker->width);
        h = fmaxf(h, (float)(int)bm_marker->height);
    }
    width = unscaled_width = w;
    height = unscaled_height = h;
    UpdateScaleFactor();
    width = unscaled_width * dynamic_scale;
    height = unscaled_height * dynamic_scale;
}

void UICompSlider::GetKnobPosition(float* x, float* y) {
    *x = 0, *y = 0;
    if (!bm_full || bm_full->width <= 0 || bm_full->height <= 0) return;
    float fw = (float)bm_full->width, fh = (float)bm_full->height;
    float x0 = (unscaled_width - fw) * 0.5f, y0 = (unscaled_height - fh) * 0.5f;
    if (IsHorizontal()) {
        *x = x0 + padding[0] + value * (fw - padding[0] - padding[1]);
        *y = y0 + floorf(fh / 2);
    } else {
        float pw = bm_panel ? (float)bm_panel->width : 0;
        *x = x0 + floorf(pw / 2);
        *y = y0 + padding[1] + (1 - value) * (fh - padding[0] - padding[1]);
    }
}

void UICompSlider::Draw() {
    float a = UIWidget_BeginDraw(this);
    if (a <= 0) return;
    auto track = [this, a](vq_bitmap_t* bitmap, float alpha) {
        float w = (float)bitmap->width, h = (float)bitmap->height;
        float x = unscaled_width * 0.5f - floorf(w / 2), y = unscaled_height * 0.5f - floorf(h / 2);
        UIWidget_DrawQuad(bitmap, x, y, w, h, alpha);
        (void)a;
    };
    if (bm_panel && bm_panel->width >= 1) track(bm_panel, a);
    if (bm_panel_over && bm_panel_over->width >= 1 && time_cursor_over > 0) track(bm_panel_over, time_cursor_over * a);
    if (bm_full && bm_full->width > 0 && bm_full->height > 0) {
        float fw = (float)bm_full->width, fh = (float)bm_full->height;
        float x0 = (unscaled_width - fw) * 0.5f, y0 = (unscaled_height - fh) * 0.5f;
        float left = 0, top = 0, right = fw, bottom = fh;
        float x = x0, y = y0;
        // The bar is cut at the knob. A vertical one fills from below, so its top edge is cut and
        // y must move down by the same amount; cut at 145 of 200, the lowest 55 stay in place.
        if (IsHorizontal()) {
            right = padding[0] + value * (fw - padding[0] - padding[1]);
        } else {
            top = padding[1] + (1 - value) * (fh - padding[0] - padding[1]);
            y = y0 + top;
        }
        VQ_Graphics_DrawSubBitmap(bm_full, &x, &y, &left, &top, &right, &bottom);
    }
    if (bm_marker) {
        float x, y, angle = 0, one = 1;
        GetKnobPosition(&x, &y);
        VQ_Graphics_DrawBitmapRS(bm_marker, &x, &y, &angle, &one);
    }
    UIWidget_EndDraw();
}

// An unchanged value ends here, so holding the cursor still or pressing on at an end does not
// click again. The value is stored first, so code run by the click sees the new one.
void UICompSlider::SetValueAndClick(float new_value, UICursor* cursor) {
    new_value = fminf(fmaxf(new_value, 0.0f), 1.0f);
    if (new_value == value) return;
    value = new_value;
    UIWidget_FocusAndClick(this, cursor);
}

// A step is a tenth of the range. Keys 37 to 40 return true even when they belong to the other
// axis, such as 38 on a horizontal slider, which changes nothing; other keys return false.
bool UICompSlider::OnNavigate(UICursor* cursor, int key, float) {
    if (!bm_panel) return false;
    float step = 0;
    if (IsHorizontal()) {
        if (key == 37) step = -0.1f;
        if (key == 39) step = 0.1f;
    } else {
        if (key == 38) step = 0.1f;
        if (key == 40) step = -0.1f;
    }
    if (key < 37 || key > 40) return false;
    if (step != 0) SetValueAndClick(value + step, cursor);
    return true;
}

bool UICompSlider::OnCursorHeld(UICursor* cursor, const float* position) {
    if (!UIWidget_CursorPressed(cursor)) return true;
    if (!bm_panel) return false;
    if (!bm_full || !position) return true;
    float px = position[0], py = position[1], l = 0, t = 0;
    GetTopLeft(&l, &t);
    float ws = width, hs = height, k = dynamic_scale, theta = GetAbsoluteAngleZ();
    float pa = padding[0], pb = padding[1];
    float fw = (float)bm_full->width, fh = (float)bm_full->height;
    bool horizontal = IsHorizontal();
    float v;
    // The cursor's offset from the centre is turned back by the slider's angle, so the distance is
    // measured along the bar and not along the screen.
    if (fabsf(theta) >= 1e-6f) {
        float dx = px - (l + ws * 0.5f), dy = py - (t + hs * 0.5f), c = cosf(theta), s = sinf(theta);
        v = horizontal ? (ws * 0.5f + dx * c + dy * s - k * pa) / ((fw - pa - pb) * k)
                       : (dx * s + k * pb - (hs * 0.5f + dy * c)) / ((fh - pa - pb) * k) + 1;
    } else {
        // The inverse of GetKnobPosition in screen units: with l at 100, scale 1, a bar 200 long
        // and paddings of 10, a cursor at 155 gives (155 - 110) / 180 = 0.25. A bar side under one
        // pixel is replaced by the panel's.
        float lw = fw < 1 ? (float)bm_panel->width : fw, lh = fh < 1 ? (float)bm_panel->height : fh;
        v = horizontal ? (px - (ws - lw * k) * 0.5f - (l + k * pa)) / ((lw - pa - pb) * k)
                       : (t + k * pb - (k * lh - hs) * 0.5f - py) / ((lh - pa - pb) * k) + 1;
    }
    // Paddings that use up the whole bar make the divisor zero. Infinity would be clamped to an
    // end and NaN would become 0 through fmaxf, so neither is passed on.
    if (isfinite(v)) SetValueAndClick(v, cursor);
    return true;
}

void UICompSlider::OnScreenEnterLeave(int kind) {
    vq_bitmap_t** const slots[4] = {&bm_panel, &bm_panel_over, &bm_full, &bm_marker};
    // The size depends on the bitmaps, so it is measured again on an enter for which the helper
    // returns true.
    if (UIWidget_EnterLeaveBitmaps(this, kind, slots, 4) && kind == UI_SCREEN_ENTER) RefreshLayout();
}

bool UICompSlider::CopyFrom(UIComp* source_comp) {
    if (!UIComp::CopyFrom(source_comp)) return false;
    UICompSlider* source = static_cast<UICompSlider*>(source_comp);
    bm_panel = source->bm_panel;
    bm_panel_over = source->bm_panel_over;
    bm_full = source->bm_full;
    bm_marker = source->bm_marker;
    padding[0] = source->padding[0];
    padding[1] = source->padding[1];
    // Has to follow the pointer copies, because it measures those bitmaps.
    RefreshLayout();
    return true;
}

int UICompSlider::SetProperty(const char* property, lua_State* L) {
    int base = UIComp::SetProperty(property, L);
    if (base >= 0) return base;
    const Args a{L, this, property};
    if (strcmp(property, "slider.value") == 0) {
        // Stored directly, so setting the value from Lua causes no click.
        value = a.Number(2, value);
    } else if (strcmp(property, "slider.padding") == 0) {
        padding[0] = a.Number(2, 0), padding[1] = a.Number(3, 0);
    } else if (strcmp(property, "slider.bm_panel") == 0) {
        LoadBitmap(&bm_panel, a.Text(2)), RefreshLayout();
    } else if (strcmp(property, "slider.bm_panel_over") == 0) {
        LoadBitmap(&bm_panel_over, a.Text(2)), RefreshLayout();
    } else if (strcmp(property, "slider.bm_full") == 0) {
        LoadBitmap(&bm_full, a.Text(2)), RefreshLayout();
    } else if (strcmp(property, "slider.bm_marker") == 0) {
        LoadBitmap(&bm_marker, a.Text(2));
    } else {
        UIWidget_ReportUnknownSet("UICompSlider", property);
    }
    return 0;
}

int UICompSlider::GetProperty(const char* property, lua_State* L) {
    int base = UIComp::GetProperty(property, L);
    if (base > 0 || !property) return base;
    if (strcmp(property, "slider.value") == 0) return lua_pushnumber(L, value), 1;
    if (strcmp(property, "slider.bm_panel") == 0) return lua_pushstring(L, UIWidget_BitmapName(bm_panel)), 1;
    if (strcmp(property, "slider.bm_panel_over") == 0) return lua_pushstring(L, UIWidget_BitmapName(bm_panel_over)), 1;
    if (strcmp(property, "slider.bm_full") == 0) return lua_pushstring(L, UIWidget_BitmapName(bm_full)), 1;
    if (strcmp(property, "slider.bm_marker") == 0) return lua_pushstring(L, UIWidget_BitmapName(bm_marker)), 1;
    UIWidget_ReportUnknownGet("UICompSlider", property);
    return 0;
}

void UICompSlider::WriteScript(vq_file_t* file) {
    WriteBaseScript(file);
    UICompSlider* t = UIWidget_Comparison(this);
    WidgetBlock w;
    w.Bitmap("slider.bm_panel", bm_panel, t->bm_panel);
    w.Bitmap("slider.bm_panel_over", bm_panel_over, t->bm_panel_over);
    w.Bitmap("slider.bm_full", bm_full, t->bm_full);
    w.Bitmap("slider.bm_marker", bm_marker, t->bm_marker);
    // slider.padding takes both numbers in one call, so a difference in either writes the pair,
    // each number in its own quotes.
    if (Differs(padding[0], t->padding[0]) || Differs(padding[1], t->padding[1])) {
        w.Begin("slider.padding");
        w.Lit("\"");
        w.Put(FloatText(padding[0])());
        w.Lit("\", \"");
        w.Put(FloatText(padding[1])());
        w.Lit("\");\n");
    }
    w.Flush(file, name.Get());
}
