/*
 * Draws a button from state bitmaps, an icon and a text, and sizes itself from them. Setters and
 * scripts change fields, and RefreshLayout turns these into the unscaled and scaled size and into
 * text_fit_scale, which Draw relies on. Draw blends the idle or disabled look towards over and
 * pressed with two time cursors, then paints bitmaps and content in the chosen order. The source
 * string lives in text, while display_text points at what is shown and has to be refreshed before
 * the layout is measured. WriteScript saves the differences from a comparison button under names
 * that SetProperty reads back.
 */
#include "ui/components/UICompButton.h"

#include <math.h>
#include <stdarg.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include "core/EngineFlags.h"
#include "graphics/Bitmaps.h"
#include "graphics/Fonts.h"
#include "graphics/GraphicsService.h"
#include "graphics/Text.h"
#include "ui/Localization.h"
#include "ui/UIMetrics.h"
#include "ui/components/NinePatch.h"
#include "ui/components/UILayoutWriter.h"
#include "ui/components/UIValue.h"
#include "ui/components/UIWidget.h"

using namespace uilayout;

namespace {

// The order is the index order of scales, text_scales, text_colors and bitmap_colors. SetProperty
// and WriteScript build property names from it, so reordering it would send script values to the
// wrong state.
const char* const kStateNames[4] = {"idle", "over", "pressed", "disabled"};

float Lerp(float a, float b, float t) { return a + (b - a) * t; }

}  // namespace

UICompButton::UICompButton() {
    // Each property object gets the address of a member, so the fields need no separate copy of
    // their values. Of textbox_size only the width is registered, and it is also the only part
    // that RefreshLayout uses.
    has_bitmap = true;
    AddProperty(new UIValueFont("button.font", &font));
    AddProperty(new UIValueString("button.text", &text));
    AddProperty(new UIValueFloat("button.textbox_width", &textbox_size[0], 0));
    AddProperty(new UIValueColor("button.icon_color", icon_color));
    static const char* const text_color_names[4] = {"button.text_color_idle", "button.text_color_over",
                                                    "button.text_color_pressed", "button.text_color_disabled"};
    static const char* const bitmap_color_names[4] = {"button.bitmap_color_idle", "button.bitmap_color_over",
                                                      "button.bitmap_color_pressed", "button.bitmap_color_disabled"};
    for (int i = 0; i < 4; ++i) AddProperty(new UIValueColor(text_color_names[i], text_colors[i]));
    for (int i = 0; i < 4; ++i) AddProperty(new UIValueColor(bitmap_color_names[i], bitmap_colors[i]));
    AddProperty(new UIValueFloat("button.max_text_width_percentage", &max_text_width_percentage, 95));
    AddProperty(new UIValueEnumeration("button.draw_mode", &draw_mode_button, "FIXED_SIZE,NINEPATCH"));
    AddProperty(new UIValueInteger("button.ninepatch_width", &ninepatch_width));
    AddProperty(new UIValueInteger("button.ninepatch_height", &ninepatch_height));
    AddProperty(new UIValueInteger("button.ninepatch_margin", &ninepatch_margin));
    AddProperty(new UIValueBoolean("button.adjust_ninepatch_width_based_on_text_length", &adjust_ninepatch_width));
    AddProperty(new UIValueInteger("button.ninepatch_text_padding", &ninepatch_text_padding));
}

UICompButton::~UICompButton() = default;

UIComp* UICompButton::Clone(const char* new_name) { return UIWidget_Clone(this, new_name); }

// ---- Text ----------------------------------------------------------------------------------------

void UICompButton::SetDisplayText() {
    // display_text is a bare pointer. Without localization it is whatever text.Get() returned, so
    // this has to run again after each change of text or the pointer may refer to the previous
    // string.
    display_text = localize ? LocalizationManager::Localize(text.Get()) : text.Get();
}

// Takes a printf-style format, so text from outside has to be passed as the argument of "%s" or
// its percent signs would be read as conversions. A null format clears both the text and the
// pointer to it. Formatted text longer than 4095 characters is cut off by the buffer.
void UICompButton::SetText(const char* format, ...) {
    if (!format) {
        text.Clear();
        display_text = nullptr;
        return;
    }
    char buffer[4096];
    va_list args;
    va_start(args, format);
    vsnprintf(buffer, sizeof buffer, format, args);
    va_end(args);
    // The unescaped copy is on the heap and belongs to this method, which frees it once text has
    // taken the characters. A null result is stored as an empty string.
    char* unescaped = UIWidget_Unescape(buffer);
    text.Set(unescaped ? unescaped : "");
    free(unescaped);
    // The order matters, because RefreshLayout measures display_text and not text.
    SetDisplayText();
    RefreshLayout();
    // Tells a developer that code is replacing a text which came from a layout file and is meant
    // to be looked up for translation.
    if (VQ_IsDeveloperModeEnabled() && from_ui_file && localize)
        VQ_Popup(1, "Setting dynamic text '%s' for localizable component '%s/%s'", buffer, UIWidget_ScreenName(this),
                 name.Get());
}

void UICompButton::UpdateLocalizations() { display_text = LocalizationManager::Localize(text.Get()); }

void UICompButton::SetFont(vq_font_t* new_font) {
    font = new_font;
    // Without a text the font has no influence on the size, so there is nothing to measure again.
    if (display_text) RefreshLayout();
}

void UICompButton::SetIcon(vq_bitmap_t* bitmap) {
    if (bitmap == bm_icon) return;
    if (bitmap) {
        // The icon is loaded by name into the button's own slot instead of storing the caller's
        // pointer. The other branch releases that slot and sets it to null, so it never keeps a
        // released bitmap.
        LoadBitmap(&bm_icon, bitmap->name);
    } else {
        ReleaseBitmap(bm_icon);
        bm_icon = nullptr;
    }
    RefreshLayout();
}

// ---- Layout ----------------------------------------------------------------------------------------

void UICompButton::RefreshLayout() {
    float tw = 0, th = 0;
    bool has_text = display_text != nullptr;
    if (has_text) {
        float zero = 0, one = 1;
        // The text is measured at the idle text scale, so hovering does not change the layout. The
        // transform is shared graphics state, and it is put back to 1 so that later text is not
        // drawn or measured with this scale.
        VQ_Graphics_SetTextTransform(&text_scales[0], &text_scales[0], &zero);
        VQ_Graphics_GetTextSize(font, &tw, &th, "%s", display_text);
        VQ_Graphics_SetTextTransform(&one, &one, &zero);
    }
    bool real_idle = UIWidget_IsRealBitmap(bm_idle);
    float w = 0, h = 0;
    if (draw_mode_button == UI_BUTTON_FIXED_SIZE) {
        // In fixed mode the idle bitmap sets the size and a larger icon widens or heightens it. An
        // idle bitmap of 200 by 50 with an icon of 64 by 64 gives 200 by 64. The bitmaps of the
        // other states play no part.
        if (real_idle) w = (float)bm_idle->width, h = (float)bm_idle->height;
        if (UIWidget_IsRealBitmap(bm_icon)) w = fmaxf(w, (float)bm_icon->width), h = fmaxf(h, (float)bm_icon->height);
    } else if (draw_mode_button == UI_BUTTON_NINEPATCH) {
        // This overwrites the stored width, so a width set by hand lasts only while the adjustment
        // is off. A text 120 wide with a padding of 40 gives 200.
        if (adjust_ninepatch_width && font && has_text)
            ninepatch_width = UIWidget_ToInt(tw + 2.0f * (float)ninepatch_text_padding);
        // Two margins of a script's margin may not fit an int.
        int32_t two_margins = UIWidget_ToInt(2.0f * (float)ninepatch_margin);
        // A nine-patch is kept at least as large as its two opposite margins: a margin of 30
        // raises a width of 50 to 60. This runs after the text adjustment, so it also holds for
        // short texts.
        if (ninepatch_width < two_margins) ninepatch_width = two_margins;
        if (ninepatch_height < two_margins) ninepatch_height = two_margins;
        w = ninepatch_width > 0 ? (float)ninepatch_width : 0;
        h = ninepatch_height > 0 ? (float)ninepatch_height : 0;
    }
    if (has_text) {
        // Text enlarges the button only when there is no real idle bitmap. Otherwise the bitmap or
        // nine-patch size stands and the text has to fit into it.
        if (!real_idle) w = fmaxf(w, tw), h = fmaxf(h, th);
        float box = textbox_size[0];
        // A textbox width of 2 or more turns fitting on. The ratio of box to text is held within
        // text_scale_limits: a box of 100 and a text of 200 ask for 0.5, which a lower limit of
        // 0.6 raises to 0.6. A text without width takes the upper limit, which avoids dividing by
        // zero.
        if (box >= 2) {
            float r = tw > 0 ? box / tw : text_scale_limits[1];
            text_fit_scale = r < text_scale_limits[0] ? text_scale_limits[0] : fminf(r, text_scale_limits[1]);
        } else {
            text_fit_scale = 1;
        }
    }
    // Both sizes start out unscaled. UpdateScaleFactor runs before the multiplication, so the
    // final size uses the scale that holds after it.
    width = unscaled_width = w;
    height = unscaled_height = h;
    UpdateScaleFactor();
    width *= dynamic_scale;
    height *= dynamic_scale;
}

void UICompButton::SetSize(float w, float h) {
    // In fixed mode the size follows from the bitmaps and text, so a requested size is ignored.
    // For a nine-patch, zero or less keeps that dimension, and RefreshLayout may still raise it to
    // two margins.
    if (draw_mode_button != UI_BUTTON_NINEPATCH) return;
    if (w > 0) ninepatch_width = UIWidget_ToInt(w);
    if (h > 0) ninepatch_height = UIWidget_ToInt(h);
    RefreshLayout();
}

void UICompButton::EditorResize() {
    if (draw_mode_button != UI_BUTTON_NINEPATCH) return;
    float w, h;
    if (!UIWidget_EditorDrag(this, true, &w, &h)) return;
    // The drag is measured at the scaled size, while the nine-patch fields are unscaled.
    w /= dynamic_scale, h /= dynamic_scale;
    ninepatch_width = UIWidget_ToInt(w);
    ninepatch_height = UIWidget_ToInt(h);
    RefreshLayout();
}

// ---- State values ------------------------------------------------------------------------------------

float UICompButton::BlendStateValue(const float* values, float start) {
    // Two blends in a row: from start towards the over value, then from that result towards the
    // pressed value. Pressed counts only while the over cursor is above 0. With values 1, 1.1 and
    // 0.9, over at 1 and pressed at 0.5, the result goes from 1 to 1.1 and then back to 1.0.
    float o = time_cursor_over, l = time_cursor_locked;
    float s = start;
    if (o > 0) {
        s = Lerp(s, values[1], o);
        if (l > 0) s = Lerp(s, values[2], l);
    }
    return s;
}

float UICompButton::GetStateScale() { return BlendStateValue(scales, active ? scales[0] : scales[3]); }

// Follows the same two steps as BlendStateValue for the four colour components. The caller decides
// through enabled whether the blend starts from the idle or the disabled colour.
void UICompButton::BlendStateColors(const float (*colors)[4], bool enabled, float out[4]) {
    memcpy(out, enabled ? colors[0] : colors[3], sizeof(float) * 4);
    float o = time_cursor_over, l = time_cursor_locked;
    if (o <= 0) return;
    for (int i = 0; i < 4; ++i) out[i] = Lerp(out[i], colors[1][i], o);
    if (l <= 0) return;
    for (int i = 0; i < 4; ++i) out[i] = Lerp(out[i], colors[2][i], l);
}

// ---- Drawing --------------------------------------------------------------------------------------------

void UICompButton::DrawBitmap(vq_bitmap_t* bitmap, float factor) {
    // Coordinates are unscaled and relative to the button. A nine-patch is scaled about its
    // centre: at s = 0.8 a width of 200 starts at 20 and is 160 wide. Its margins are passed on
    // unscaled, so the borders keep their thickness while the middle shrinks or grows.
    float s = GetStateScale() * factor;
    if (draw_mode_button == UI_BUTTON_FIXED_SIZE) {
        float x = unscaled_width / 2, y = unscaled_height / 2, angle = 0;
        VQ_Graphics_DrawBitmapRS(bitmap, &x, &y, &angle, &s);
    } else if (draw_mode_button == UI_BUTTON_NINEPATCH) {
        float w = (float)ninepatch_width, h = (float)ninepatch_height, m = (float)ninepatch_margin;
        DrawNinePatchBitmap(bitmap, (0.5f - s / 2) * w, (0.5f - s / 2) * h, s * w, s * h, m, m, m, m);
    }
}

void UICompButton::DrawContent(float s, float a, float ts, const float* tc) {
    // The disabled icon is optional, and an inactive button without one keeps showing the normal
    // icon.
    vq_bitmap_t* icon = !active && bm_icon_disabled ? bm_icon_disabled : bm_icon;
    float cx = unscaled_width / 2, cy = unscaled_height / 2;
    if (icon) {
        float alpha_value = color[3] * a * icon_color[3], angle = 0;
        VQ_Graphics_SetAlpha(&alpha_value);
        VQ_Graphics_SetColor(&icon_color[0], &icon_color[1], &icon_color[2]);
        // Offsets are multiplied by the state scale, so icon and text move together with the
        // bitmap when it grows or shrinks. The size of the text itself follows ts instead.
        float x = icon_offset[0] * s + cx, y = icon_offset[1] * s + cy;
        VQ_Graphics_DrawBitmapRS(icon, &x, &y, &angle, &s);
    }
    if (font && display_text) {
        float alpha_value = color[3] * a * tc[3], zero = 0, one = 1;
        VQ_Graphics_SetAlpha(&alpha_value);
        VQ_Graphics_SetColor(&tc[0], &tc[1], &tc[2]);
        VQ_Graphics_SetTextAlign(&text_align);
        VQ_Graphics_SetTextTransform(&ts, &ts, &zero);
        float x = text_offset[0] * s + cx, y = text_offset[1] * s + cy;
        // Passing the string through "%s" keeps percent signs in it literal.
        VQ_Graphics_DrawText(font, &x, &y, "%s", display_text);
        VQ_Graphics_SetTextTransform(&one, &one, &zero);
    }
}

void UICompButton::Draw() {
    float a = GetAbsoluteAlpha();
    VQ_Graphics_SetBlend(blend_mode);
    VQ_Graphics_SetPixelFilter(pixel_filter);
    bool enabled = IsActiveInChain();
    float s = GetStateScale();
    float ts = BlendStateValue(text_scales, text_scales[0]);
    float tc[4], bc[4];
    BlendStateColors(text_colors, enabled, tc);
    BlendStateColors(bitmap_colors, enabled, bc);

    // Limits the text to a percentage of the button width. At 95 percent a width of 200 allows
    // 190, so a text measuring 250 is shrunk by 0.76. It is measured at the idle text scale and
    // not at the blended one, so the factor stays the same while the state animates.
    float shrink = 1;
    if (font && display_text) {
        float fit = text_fit_scale * text_scales[0], zero = 0;
        VQ_Graphics_SetTextTransform(&fit, &fit, &zero);
        float g = VQ_Graphics_GetTextWidth(font, "%s", display_text);
        float m = unscaled_width * 0.01f * max_text_width_percentage;
        if (g > m && g > 0) shrink = m / g;
    }
    float text_scale = shrink * ts * text_fit_scale;

    // Content painted here ends up beneath the bitmaps, while the later call puts it on top.
    if (draw_content_first) DrawContent(s, a, text_scale, tc);
    float d = a * bc[3] * color[3];
    if (d > 0) {
        // For multiply blends the opacity is worked into the colour as well, and for other modes k
        // is 1 and the colour stays as it is.
        float k = UIWidget_IsMultiplyBlend(blend_mode) ? d : 1.0f;
        float r = color[0] * bc[0] * k, g = color[1] * bc[1] * k, b = color[2] * bc[2] * k;
        VQ_Graphics_SetColor(&r, &g, &b);
        VQ_Graphics_SetAlpha(&d);
        vq_bitmap_t* state_bitmap = enabled ? bm_idle : bm_disabled;
        if (state_bitmap && state_bitmap->width > 0) DrawBitmap(state_bitmap, 1);
        float o = time_cursor_over, l = time_cursor_locked;
        // The over bitmap is laid on top of the base bitmap with the cursor as its opacity, and
        // the pressed one on top of that. The base is not faded out meanwhile, so the change shows
        // as a cross-fade. The nesting matches BlendStateValue, where pressed has no effect
        // without over.
        if (o > 0) {
            float over_alpha = o * a * color[3] * bitmap_colors[1][3];
            VQ_Graphics_SetAlpha(&over_alpha);
            if (bm_over) DrawBitmap(bm_over, 1);
            if (l > 0) {
                float pressed_alpha = l * a * color[3] * bitmap_colors[1][3];
                VQ_Graphics_SetAlpha(&pressed_alpha);
                if (bm_pressed) DrawBitmap(bm_pressed, 1);
            }
        }
        if (!draw_content_first) DrawContent(s, a, text_scale, tc);
    }
    UIWidget_EndDraw();
}

// ---- Screen enter and leave ----------------------------------------------------------------------------

void UICompButton::OnScreenEnterLeave(int kind) {
    vq_bitmap_t** const slots[6] = {&bm_idle, &bm_over, &bm_pressed, &bm_disabled, &bm_icon, &bm_icon_disabled};
    // The size depends on bitmap dimensions, so it is computed again on entering, after the helper
    // has handled the slots. Leaving needs no new layout.
    if (UIWidget_EnterLeaveBitmaps(this, kind, slots, 6) && kind == UI_SCREEN_ENTER) RefreshLayout();
}

// ---- Copy ------------------------------------------------------------------------------------------------

bool UICompButton::CopyFrom(UIComp* source_comp) {
    if (!UIComp::CopyFrom(source_comp)) return false;
    // The cast relies on the source being a button, since the fields read below exist only there.
    UICompButton* source = static_cast<UICompButton*>(source_comp);
    bm_idle = source->bm_idle;
    bm_over = source->bm_over;
    bm_pressed = source->bm_pressed;
    bm_disabled = source->bm_disabled;
    bm_icon = source->bm_icon;
    bm_icon_disabled = source->bm_icon_disabled;
    font = source->font;
    memcpy(icon_color, source->icon_color, sizeof icon_color);
    memcpy(text_colors, source->text_colors, sizeof text_colors);
    memcpy(bitmap_colors, source->bitmap_colors, sizeof bitmap_colors);
    memcpy(scales, source->scales, sizeof scales);
    memcpy(text_scales, source->text_scales, sizeof text_scales);
    memcpy(text_scale_limits, source->text_scale_limits, sizeof text_scale_limits);
    // An empty source text leaves this button's own text in place. After a copy display_text is
    // set again so that it follows this button's string and not the source's.
    if (!source->text.IsEmpty()) {
        text = source->text;
        SetDisplayText();
    }
    memcpy(textbox_size, source->textbox_size, sizeof textbox_size);
    text_align = source->text_align;
    memcpy(text_offset, source->text_offset, sizeof text_offset);
    memcpy(icon_offset, source->icon_offset, sizeof icon_offset);
    max_text_width_percentage = source->max_text_width_percentage;
    dynamic_icon = source->dynamic_icon;
    draw_content_first = source->draw_content_first;
    control_mask = source->control_mask;
    draw_mode_button = source->draw_mode_button;
    adjust_ninepatch_width = source->adjust_ninepatch_width;
    ninepatch_margin = source->ninepatch_margin;
    ninepatch_width = source->ninepatch_width;
    ninepatch_height = source->ninepatch_height;
    // Comes last because it reads the copied bitmaps, font, text, limits and nine-patch fields
    // together. Run earlier, it would mix old and new values.
    RefreshLayout();
    return true;
}

// ---- Properties ------------------------------------------------------------------------------------------

int UICompButton::SetProperty(const char* property, lua_State* L) {
    int base = UIComp::SetProperty(property, L);
    // A negative result means that the base class did not handle the name, and only then are the
    // button's own properties tried.
    if (base >= 0) return base;
    const Args a{L, this, property};
    auto is = [property](const char* candidate) { return strcmp(property, candidate) == 0; };
    auto color4 = [&a](float* out) {
        // Lua argument 2 is the first component, so a colour takes arguments 2 to 5 and a missing
        // one is asked for with 0 as its fallback.
        for (int i = 0; i < 4; ++i) out[i] = a.Number(2 + i, 0);
    };
    vq_bitmap_t** const bitmap_slots[6] = {&bm_idle, &bm_over, &bm_pressed, &bm_disabled, &bm_icon, &bm_icon_disabled};
    const char* const bitmap_names[6] = {"button.bm_idle",     "button.bm_over", "button.bm_pressed",
                                         "button.bm_disabled", "button.bm_icon", "button.bm_icon_disabled"};
    // Slots and names are parallel arrays, so a new bitmap needs an entry at the same index in
    // both.
    for (int i = 0; i < 6; ++i) {
        if (!is(bitmap_names[i])) continue;
        LoadBitmap(bitmap_slots[i], a.Text(2));
        if (i == 0) RefreshLayout();
        return 0;
    }
    // Handles the names for a single state, such as "button.scale_over". The names without a
    // suffix fall through to the chain below, where text scale and colours are set for all four
    // states at once.
    for (int i = 0; i < 4; ++i) {
        char state_name[64];
        snprintf(state_name, sizeof state_name, "button.text_scale_%s", kStateNames[i]);
        if (is(state_name)) return text_scales[i] = a.Number(2, 1), 0;
        snprintf(state_name, sizeof state_name, "button.scale_%s", kStateNames[i]);
        if (is(state_name)) return scales[i] = a.Number(2, 1), 0;
        snprintf(state_name, sizeof state_name, "button.text_color_%s", kStateNames[i]);
        if (is(state_name)) return color4(text_colors[i]), 0;
        snprintf(state_name, sizeof state_name, "button.bitmap_color_%s", kStateNames[i]);
        if (is(state_name)) return color4(bitmap_colors[i]), 0;
    }
    if (is("button.font")) {
        const char* font_name = a.Text(2);
        font = font_name ? VQ_Graphics_GetFont(font_name) : nullptr;
        if (display_text) RefreshLayout();
    } else if (is("button.text_offset")) {
        text_offset[0] = a.Number(2, 0), text_offset[1] = a.Number(3, 0);
    } else if (is("button.icon_offset")) {
        icon_offset[0] = a.Number(2, 0), icon_offset[1] = a.Number(3, 0);
    } else if (is("button.text_align")) {
        const char* align_text = a.Text(2);
        text_align = GetAlignFlagsFromString(align_text ? align_text : "");
    } else if (is("button.dynamic_icon")) {
        dynamic_icon = a.Flag(2);
    } else if (is("button.text")) {
        const char* value = a.Text(2);
        // A missing value becomes an empty text, not a null format, which would set display_text
        // to null.
        if (value)
            SetText("%s", value);
        else
            SetText("%s", "");
    } else if (is("button.text_scale")) {
        float value = a.Number(2, 1);
        for (float& s : text_scales) s = value;
    } else if (is("button.dynamic_text_scale_limits")) {
        text_scale_limits[0] = a.Number(2, 1), text_scale_limits[1] = a.Number(3, 1);
    } else if (is("button.textbox_size")) {
        textbox_size[0] = a.Number(2, 0), textbox_size[1] = a.Number(3, 0);
    } else if (is("button.text_color")) {
        for (auto& c : text_colors) color4(c);
    } else if (is("button.bitmap_color")) {
        for (auto& c : bitmap_colors) color4(c);
    } else if (is("button.icon_color")) {
        color4(icon_color);
    } else if (is("button.max_text_width_percentage")) {
        max_text_width_percentage = a.Number(2, 95);
    } else if (is("button.ninepatch_margin")) {
        ninepatch_margin = a.Integer(2, 0);
    } else if (is("button.ninepatch_text_padding")) {
        ninepatch_text_padding = a.Integer(2, 40);
    } else if (is("button.ninepatch_width")) {
        // Giving a nine-patch width or height also switches the draw mode, so a script needs no
        // separate line for it.
        ninepatch_width = a.Integer(2, 0);
        draw_mode_button = UI_BUTTON_NINEPATCH;
    } else if (is("button.ninepatch_height")) {
        ninepatch_height = a.Integer(2, 0);
        draw_mode_button = UI_BUTTON_NINEPATCH;
    } else if (is("button.draw_content_first")) {
        draw_content_first = a.Truth(2);
    } else if (is("button.adjust_ninepatch_width_based_on_text_length")) {
        adjust_ninepatch_width = a.Truth(2);
    } else {
        UIWidget_ReportUnknownSet("UICompButton", property);
    }
    return 0;
}

int UICompButton::GetProperty(const char* property, lua_State* L) {
    int base = UIComp::GetProperty(property, L);
    // A positive result is the number of values the base class pushed, and the matches below push
    // one and return 1.
    if (base > 0 || !property) return base;
    if (strcmp(property, "button.bm_idle") == 0) return lua_pushstring(L, UIWidget_BitmapName(bm_idle)), 1;
    if (strcmp(property, "button.bm_icon") == 0) return lua_pushstring(L, UIWidget_BitmapName(bm_icon)), 1;
    if (strcmp(property, "button.font") == 0) return lua_pushstring(L, UIWidget_FontName(font)), 1;
    if (strcmp(property, "button.text") == 0) return lua_pushstring(L, text.Get()), 1;
    UIWidget_ReportUnknownGet("UICompButton", property);
    return 0;
}

// ---- Layout script --------------------------------------------------------------------------------------

void UICompButton::WriteScript(vq_file_t* file) {
    WriteBaseScript(file);
    // Only values that differ from this comparison button are written, which keeps the script to
    // the actual changes.
    UICompButton* t = UIWidget_Comparison(this);
    WidgetBlock w;
    w.Bitmap("button.bm_idle", bm_idle, t->bm_idle);
    w.Bitmap("button.bm_over", bm_over, t->bm_over);
    w.Bitmap("button.bm_pressed", bm_pressed, t->bm_pressed);
    w.Bitmap("button.bm_disabled", bm_disabled, t->bm_disabled);
    if (dynamic_icon != t->dynamic_icon) w.Quoted("button.dynamic_icon", dynamic_icon ? "1" : "0");
    // While the icon is dynamic, the bitmap it happens to show is not saved.
    if (!dynamic_icon) w.Bitmap("button.bm_icon", bm_icon, t->bm_icon);
    // Both numbers are written when either differs, because the setter replaces the pair and fills
    // a missing second value with 0.
    auto pair_line = [&w](const char* property, const float* own, const float* theirs) {
        if (!Differs(own[0], theirs[0]) && !Differs(own[1], theirs[1])) return;
        w.Begin(property);
        w.Put(FloatText(own[0])());
        w.Lit(", ");
        w.Put(FloatText(own[1])());
        w.Lit(");\n");
    };
    pair_line("button.icon_offset", icon_offset, t->icon_offset);
    pair_line("button.text_offset", text_offset, t->text_offset);
    if (text_align != t->text_align) w.Quoted("button.text_align", AlignLayoutText(text_align).Get());
    // Compared as integers because they are written as integers, so a difference that vanishes in
    // the conversion adds no line.
    if (UIWidget_ToInt(textbox_size[0]) != UIWidget_ToInt(t->textbox_size[0]) ||
        UIWidget_ToInt(textbox_size[1]) != UIWidget_ToInt(t->textbox_size[1])) {
        char value[64];
        snprintf(value, sizeof value, "\"%d\", \"%d\"", UIWidget_ToInt(textbox_size[0]),
                 UIWidget_ToInt(textbox_size[1]));
        w.Value("button.textbox_size", value);
    }
    if (Differs(max_text_width_percentage, t->max_text_width_percentage))
        w.Quoted("button.max_text_width_percentage", FloatText(max_text_width_percentage)());
    const int scale_order[4] = {3, 0, 1, 2};
    for (int i : scale_order) {
        if (!Differs(text_scales[i], t->text_scales[i])) continue;
        char property[64];
        snprintf(property, sizeof property, "button.text_scale_%s", kStateNames[i]);
        w.Number(property, text_scales[i]);
    }
    if (font && font != t->font) w.Quoted("button.font", Escaped(UIWidget_FontName(font))());
    // An empty text is not written, even when the comparison button has one.
    if (!text.IsEmpty() && (t->text.IsEmpty() || !(text == t->text))) w.Quoted("button.text", Escaped(text.Get())());
    if (draw_content_first != t->draw_content_first)
        w.Value("button.draw_content_first", draw_content_first ? "true" : "false");
    w.Bitmap("button.bm_icon_disabled", bm_icon_disabled, t->bm_icon_disabled);
    // These lines are limited to nine-patch buttons because the width and height setters switch
    // the mode. Written for a fixed-size button, they would turn it into a nine-patch on loading.
    if (draw_mode_button == UI_BUTTON_NINEPATCH) {
        char value[32];
        auto integer_line = [&](const char* property, int32_t own, int32_t theirs) {
            if (own == theirs) return;
            snprintf(value, sizeof value, "%d", own);
            w.Value(property, value);
        };
        integer_line("button.ninepatch_width", ninepatch_width, t->ninepatch_width);
        integer_line("button.ninepatch_height", ninepatch_height, t->ninepatch_height);
        integer_line("button.ninepatch_margin", ninepatch_margin, t->ninepatch_margin);
        if (adjust_ninepatch_width != t->adjust_ninepatch_width)
            w.Value("button.adjust_ninepatch_width_based_on_text_length", adjust_ninepatch_width ? "true" : "false");
        integer_line("button.ninepatch_text_padding", ninepatch_text_padding, t->ninepatch_text_padding);
    }
    w.Flush(file, name.Get());
}
