/*
 * Draws a box with over and pressed overlays, a marker while the value is nonzero and a label on
 * the right. A new label, font or idle bitmap leads to RefreshLayout, which derives the size from
 * the idle bitmap and the label. Draw repeats the same sums to place the label, so the two must
 * change together. The label is held twice: text owns the characters and shown_text is the
 * borrowed pointer that is measured and drawn, so a change of text must renew it.
 */
#include "ui/components/UICompCheckbox.h"

#include <math.h>
#include <stdarg.h>
#include <stdio.h>
#include <string.h>

#include "core/EngineFlags.h"
#include "graphics/Bitmaps.h"
#include "graphics/Fonts.h"
#include "graphics/GraphicsService.h"
#include "graphics/Text.h"
#include "ui/Localization.h"
#include "ui/components/UILayoutWriter.h"
#include "ui/components/UIValue.h"
#include "ui/components/UIWidget.h"

using namespace uilayout;

UICompCheckbox::UICompCheckbox() {
    has_bitmap = true;
    AddProperty(new UIValueInteger("checkbox.value", &value));
    AddProperty(new UIValueString("checkbox.text", &text));
    AddProperty(new UIValueBoolean("checkbox.toggle_value_on_click", &toggle_value_on_click));
    AddProperty(new UIValueFloat("checkbox.padding_before_text", &padding_before_text, 12));
}

UIComp* UICompCheckbox::Clone(const char* new_name) { return UIWidget_Clone(this, new_name); }

// Formats into a local buffer first, so an argument may point into the current text; output past
// 4095 bytes is cut off. shown_text is fetched after text.Set because without localization it
// points at the text's own storage, and RefreshLayout follows because it measures shown_text.
void UICompCheckbox::SetText(const char* format, ...) {
    char buffer[4096] = "";
    if (format) {
        va_list args;
        va_start(args, format);
        vsnprintf(buffer, sizeof buffer, format, args);
        va_end(args);
    }
    if (!buffer[0]) {
        text.Clear();
        shown_text = nullptr;
        return;
    }
    text.Set(buffer);
    shown_text = localize ? LocalizationManager::Localize(text.Get()) : text.Get();
    RefreshLayout();
    if (VQ_IsDeveloperModeEnabled() && localize && from_ui_file)
        VQ_Popup(1, "Setting dynamic text '%s' for localizable component '%s/%s'", buffer, UIWidget_ScreenName(this),
                 name.Get());
}

void UICompCheckbox::SetFont(vq_font_t* new_font) {
    font = new_font;
    RefreshLayout();
}

void UICompCheckbox::UpdateLocalizations() { shown_text = LocalizationManager::Localize(text.Get()); }

bool UICompCheckbox::OnClick() {
    // Any nonzero value counts as on, so a 5 set by script becomes 0 on the first click and 1 on
    // the second.
    if (toggle_value_on_click) value = value == 0 ? 1 : 0;
    return toggle_value_on_click;
}

// The width is the box plus, for a label, the padding and the text width; the height is the larger
// of the two. A 32x32 idle bitmap, padding 12 and a label of 100x20 give 144x32 before scaling.
// Without an idle bitmap the box counts as 1x1.
void UICompCheckbox::RefreshLayout() {
    float w = bm_idle ? (float)bm_idle->width : 1, h = bm_idle ? (float)bm_idle->height : 1;
    if (!text.IsEmpty() && shown_text) {
        float one = 1, zero = 0, tw = 0, th = 0;
        VQ_Graphics_SetTextTransform(&one, &one, &zero);
        VQ_Graphics_GetTextSize(font, &tw, &th, "%s", shown_text);
        w += padding_before_text + tw;
        h = fmaxf(h, th);
    }
    width = unscaled_width = w;
    height = unscaled_height = h;
    UpdateScaleFactor();
    width = unscaled_width * dynamic_scale;
    height = unscaled_height * dynamic_scale;
}

void UICompCheckbox::Draw() {
    float a = UIWidget_BeginDraw(this);
    if (a <= 0) return;
    float origin = 0;
    vq_bitmap_t* box = IsActiveInChain() ? bm_idle : bm_disabled;
    if (box) VQ_Graphics_DrawBitmap(box, &origin, &origin);
    // The label is placed by the idle bitmap's width even when the disabled one is drawn, to agree
    // with the width from RefreshLayout.
    float box_width = bm_idle ? (float)bm_idle->width : 1;
    // The overlays fade by scaling the widget's alpha: at alpha 0.8 and time_cursor_over 0.5 the
    // over bitmap is drawn at 0.4. The pressed one also needs time_cursor_over above 0, so it is
    // not drawn for a press alone.
    if (bm_over && time_cursor_over > 0) {
        float over = a * time_cursor_over;
        VQ_Graphics_SetAlpha(&over);
        VQ_Graphics_DrawBitmap(bm_over, &origin, &origin);
    }
    if (bm_pressed && time_cursor_over > 0 && time_cursor_locked > 0) {
        float pressed = a * time_cursor_locked;
        VQ_Graphics_SetAlpha(&pressed);
        VQ_Graphics_DrawBitmap(bm_pressed, &origin, &origin);
    }
    if (bm_marker && value != 0) {
        // An overlay may have left its own lower alpha set, so the widget's alpha is restored
        // before the marker.
        VQ_Graphics_SetAlpha(&a);
        VQ_Graphics_DrawBitmap(bm_marker, &origin, &origin);
    }
    if (font && shown_text) {
        float label_alpha = text_color[3] * a, one = 1, zero = 0;
        int32_t left = 0;
        VQ_Graphics_SetAlpha(&label_alpha);
        VQ_Graphics_SetTextAlign(&left);
        VQ_Graphics_SetTextTransform(&one, &one, &zero);
        VQ_Graphics_SetColor(&text_color[0], &text_color[1], &text_color[2]);
        float x = padding_before_text + box_width;
        // Centres the label on the unscaled height; the floor keeps half of an odd font height
        // whole. With height 32, font height 21 and no offset, y is 16 - 10 = 6.
        float y = text_y_offset + unscaled_height * 0.5f - floorf((float)font->height / 2);
        VQ_Graphics_DrawText(font, &x, &y, "%s", shown_text);
    }
    UIWidget_EndDraw();
}

void UICompCheckbox::OnScreenEnterLeave(int kind) {
    vq_bitmap_t** const slots[5] = {&bm_idle, &bm_over, &bm_pressed, &bm_disabled, &bm_marker};
    if (UIWidget_EnterLeaveBitmaps(this, kind, slots, 5) && kind == UI_SCREEN_ENTER) RefreshLayout();
}

bool UICompCheckbox::CopyFrom(UIComp* source_comp) {
    if (!UIComp::CopyFrom(source_comp)) return false;
    UICompCheckbox* source = static_cast<UICompCheckbox*>(source_comp);
    bm_idle = source->bm_idle;
    bm_over = source->bm_over;
    bm_pressed = source->bm_pressed;
    bm_disabled = source->bm_disabled;
    bm_marker = source->bm_marker;
    font = source->font;
    // Goes through SetText so that shown_text is derived from this component's own text; the
    // source's pointer may aim at storage the source owns. The "%s" keeps percent signs in the
    // label from being read as format directives.
    if (source->text.IsEmpty())
        SetText(nullptr);
    else
        SetText("%s", source->text.Get());
    memcpy(text_color, source->text_color, sizeof text_color);
    value = source->value;
    toggle_value_on_click = source->toggle_value_on_click;
    padding_before_text = source->padding_before_text;
    text_y_offset = source->text_y_offset;
    RefreshLayout();
    return true;
}

int UICompCheckbox::SetProperty(const char* property, lua_State* L) {
    int base = UIComp::SetProperty(property, L);
    // A result of 0 or more from the base ends the call and only a negative one goes on to the
    // names below. In GetProperty 0 goes on too, and a positive count of pushed values ends it.
    if (base >= 0) return base;
    const Args a{L, this, property};
    auto is = [property](const char* candidate) { return strcmp(property, candidate) == 0; };
    if (is("checkbox.value")) {
        value = lua_type(L, 2) == LUA_TBOOLEAN ? (lua_toboolean(L, 2) ? 1 : 0) : a.Integer(2, 0);
    } else if (is("checkbox.bm_idle")) {
        LoadBitmap(&bm_idle, a.Text(2));
        // The idle bitmap alone sets the box size, so the other bitmap branches need no new
        // layout.
        RefreshLayout();
    } else if (is("checkbox.bm_over")) {
        LoadBitmap(&bm_over, a.Text(2));
    } else if (is("checkbox.bm_pressed")) {
        LoadBitmap(&bm_pressed, a.Text(2));
    } else if (is("checkbox.bm_disabled")) {
        LoadBitmap(&bm_disabled, a.Text(2));
    } else if (is("checkbox.bm_marker")) {
        LoadBitmap(&bm_marker, a.Text(2));
    } else if (is("checkbox.font")) {
        const char* font_name = a.Text(2);
        font = font_name ? VQ_Graphics_GetFont(font_name) : nullptr;
        RefreshLayout();
    } else if (is("checkbox.text_color")) {
        for (int i = 0; i < 4; ++i) text_color[i] = a.Number(2 + i, 0);
    } else if (is("checkbox.padding_before_text")) {
        padding_before_text = a.Number(2, 12);
    } else if (is("checkbox.text_y_offset")) {
        text_y_offset = a.Number(2, 0);
    } else if (is("checkbox.text")) {
        const char* value_text = a.Text(2);
        if (value_text)
            SetText("%s", value_text);
        else
            SetText(nullptr);
    } else if (is("checkbox.toggle_value_on_click")) {
        toggle_value_on_click = a.Flag(2);
    } else {
        UIWidget_ReportUnknownSet("UICompCheckbox", property);
    }
    return 0;
}

int UICompCheckbox::GetProperty(const char* property, lua_State* L) {
    int base = UIComp::GetProperty(property, L);
    if (base > 0 || !property) return base;
    if (strcmp(property, "checkbox.value") == 0) return lua_pushnumber(L, value), 1;
    if (strcmp(property, "checkbox.bm_idle") == 0) return lua_pushstring(L, UIWidget_BitmapName(bm_idle)), 1;
    if (strcmp(property, "checkbox.font") == 0) return lua_pushstring(L, UIWidget_FontName(font)), 1;
    if (strcmp(property, "checkbox.text") == 0) return lua_pushstring(L, text.Get()), 1;
    UIWidget_ReportUnknownGet("UICompCheckbox", property);
    return 0;
}

void UICompCheckbox::WriteScript(vq_file_t* file) {
    WriteBaseScript(file);
    UICompCheckbox* t = UIWidget_Comparison(this);
    WidgetBlock w;
    w.Bitmap("checkbox.bm_idle", bm_idle, t->bm_idle);
    w.Bitmap("checkbox.bm_over", bm_over, t->bm_over);
    w.Bitmap("checkbox.bm_pressed", bm_pressed, t->bm_pressed);
    w.Bitmap("checkbox.bm_disabled", bm_disabled, t->bm_disabled);
    w.Bitmap("checkbox.bm_marker", bm_marker, t->bm_marker);
    if (font && font != t->font) w.Quoted("checkbox.font", Escaped(UIWidget_FontName(font))());
    if (!text.IsEmpty() && (t->text.IsEmpty() || !(text == t->text))) w.Quoted("checkbox.text", Escaped(text.Get())());
    char number[32];
    if (value != t->value) snprintf(number, sizeof number, "%d", value), w.Quoted("checkbox.value", number);
    if (toggle_value_on_click != t->toggle_value_on_click)
        w.Quoted("checkbox.toggle_value_on_click", toggle_value_on_click ? "1" : "0");
    // Compared and written as whole numbers, so a difference that UIWidget_ToInt removes is not
    // written. The comma joins the formatting and the write into the one statement the if governs.
    if (UIWidget_ToInt(padding_before_text) != UIWidget_ToInt(t->padding_before_text))
        snprintf(number, sizeof number, "%d", UIWidget_ToInt(padding_before_text)),
            w.Value("checkbox.padding_before_text", number);
    if (UIWidget_ToInt(text_y_offset) != UIWidget_ToInt(t->text_y_offset))
        snprintf(number, sizeof number, "%d", UIWidget_ToInt(text_y_offset)), w.Value("checkbox.text_y_offset", number);
    w.Flush(file, name.Get());
}
