/*
 * Turns a formatted string into the pair text and display_text, measures it and draws it. SetText
 * is the centre: property changes, resizing and copying pass through it, and it picks the
 * translation, the folded copy or the text itself for display. RefreshLayout then derives the size
 * from display_text, and Draw reads the same pointer. Since display_text may point into text or
 * converted_, whoever frees one of these must set the display again before the next measurement or
 * drawing. Text alignment, transform and box width are shared graphics state, which Draw puts back
 * to neutral when it is done.
 */
#include "ui/components/UICompTextbox.h"

#include <math.h>
#include <stdarg.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include "core/EngineFlags.h"
#include "core/Events.h"
#include "core/StringUtil.h"
#include "graphics/Fonts.h"
#include "graphics/GraphicsService.h"
#include "graphics/Text.h"
#include "ui/Localization.h"
#include "ui/components/UILayoutWriter.h"
#include "ui/components/UIValue.h"
#include "ui/components/UIWidget.h"

using namespace uilayout;

namespace {

// A font whose name begins with an exclamation mark does not count as usable; a font without a
// name does.
bool IsUsableFont(const vq_font_t* font) { return font && !(font->name && font->name[0] == '!'); }

// The Latin-1 letters folded to plain ASCII.
char* FoldLatin1(const char* text) {
    char* out = DuplicateString(text);
    // The bytes are read as unsigned because a signed char would make 0xE4 negative and match no
    // case. Each letter is replaced by a single byte, so the length stays the same, and bytes
    // outside the list pass through unchanged.
    for (unsigned char* c = (unsigned char*)out; *c; ++c) {
        switch (*c) {
            case 0xE4:
            case 0xE5:
                *c = 'a';
                break;
            case 0xF6:
                *c = 'o';
                break;
            case 0xC4:
            case 0xC5:
                *c = 'A';
                break;
            case 0xD6:
                *c = 'O';
                break;
            default:
                break;
        }
    }
    return out;
}

}  // namespace

UICompTextbox::UICompTextbox() {
    interactive = false;
    AddProperty(new UIValueFont("textbox.font", &font));
    AddProperty(new UIValueBoolean("textbox.fit_inside_textbox", &fit_inside));
    AddProperty(new UIValueInteger("textbox.textbox_width", &textbox_width));
    AddProperty(new UIValueBoolean("textbox.convert_from_latin1_to_utf8", &convert_from_latin1));
}

UICompTextbox::~UICompTextbox() {
    free(text);
    free(mapped_id);
    free(converted_);
}

UIComp* UICompTextbox::Clone(const char* new_name) { return UIWidget_Clone(this, new_name); }

// Passing the current converted copy keeps it; any other pointer, null included, frees it. Other
// display strings are borrowed and never freed here.
void UICompTextbox::SetDisplay(const char* display) {
    // The converted copy is not read once replaced.
    if (converted_ && display != converted_) {
        free(converted_);
        converted_ = nullptr;
    }
    display_text = display;
}

void UICompTextbox::SetText(const char* format, ...) {
    if (!format) return;
    char buffer[2048];
    va_list args;
    va_start(args, format);
    // The arguments are formatted before the old text is freed, so they may point into it. Longer
    // results are cut to 2047 characters and the terminator.
    vsnprintf(buffer, sizeof buffer, format, args);
    va_end(args);
    free(text);
    // While mapped_id is set, the buffer is taken as the id of a mapped text and not as the words
    // to show.
    if (mapped_id) {
        text = UIWidget_Unescape(LocalizationManager::LocalizeMapped(buffer, false));
        SetDisplay(localize ? LocalizationManager::LocalizeMapped(buffer, true) : text);
    } else {
        text = UIWidget_Unescape(buffer);
        if (localize) {
            SetDisplay(LocalizationManager::Localize(text));
        } else if (convert_from_latin1 && LocalizationManager::IsEnabled()) {
            char* folded = FoldLatin1(text);
            // The old copy is freed through SetDisplay before the new one is stored; assigning
            // converted_ first would lose the old pointer.
            SetDisplay(nullptr);
            converted_ = folded;
            display_text = folded;
        } else {
            SetDisplay(text);
        }
    }
    // Without a usable font the text is stored but not measured, so the size stays as it was until
    // a later RefreshLayout.
    if (!IsUsableFont(font)) return;
    RefreshLayout();
    if (from_ui_file && VQ_IsDeveloperModeEnabled() && localize)
        VQ_Popup(1, "Setting dynamic text '%s' for localizable component '%s/%s'", buffer, UIWidget_ScreenName(this),
                 name.Get());
}

void UICompTextbox::UpdateLocalizations() { SetDisplay(LocalizationManager::Localize(text)); }

// Measures display_text at scale 1 and stores the result as the unscaled size, then multiplies by
// dynamic_scale. A missing font or text, or a side measured as 0, gives 16, so the component keeps
// a size.
void UICompTextbox::RefreshLayout() {
    float w = 16, h = 16;
    if (font && display_text) {
        float one = 1, zero = 0, tw = 0, th = 0;
        if (fit_inside) {
            VQ_Graphics_SetTextboxWidth(&zero);
            VQ_Graphics_SetTextTransform(&one, &one, &zero);
            VQ_Graphics_GetTextSize(font, &tw, &th, "%s", display_text);
            // A fitted line takes the box as its width however long the text is; GetFitScale does
            // the shrinking at draw time.
            w = (float)textbox_width;
        } else {
            float box = (float)textbox_width;
            VQ_Graphics_SetTextboxWidth(&box);
            VQ_Graphics_SetTextTransform(&one, &one, &angle[2]);
            VQ_Graphics_GetTextSize(font, &tw, &th, "%s", display_text);
            VQ_Graphics_SetTextTransform(&one, &one, &zero);
            VQ_Graphics_SetTextboxWidth(&zero);
            // A box width of 0 means no box, and the component becomes as wide as its text.
            w = textbox_width > 0 ? (float)textbox_width : tw;
        }
        h = th;
        if (w == 0) w = 16;
        if (h == 0) h = 16;
    }
    width = unscaled_width = w;
    height = unscaled_height = h;
    UpdateScaleFactor();
    width = unscaled_width * dynamic_scale;
    height = unscaled_height * dynamic_scale;
}

void UICompTextbox::Update(float) {
    if (inherit_angle) UpdateScaleFactor();
}

// Measures the line without wrapping and compares it with the box: a box of 100 and a text of 160
// give 0.625, while a text of 80 stays at 1 because lines are never enlarged. Leaves the box width
// at 0, which the fitted path in Draw relies on.
float UICompTextbox::GetFitScale() {
    if (!fit_inside || !font || !display_text) return 1;
    float zero = 0, one = 1;
    VQ_Graphics_SetTextboxWidth(&zero);
    VQ_Graphics_SetTextTransform(&one, &one, &zero);
    float w = VQ_Graphics_GetTextWidth(font, "%s", display_text);
    return w > 0 ? fminf(unscaled_width / w, 1.0f) : 1.0f;
}

void UICompTextbox::Draw() {
    if (!font || !display_text) return;
    float a = UIWidget_BeginDraw(this);
    if (a <= 0) return;
    float x = 0, y = 0, one = 1, zero = 0;
    // The anchor point follows the alignment: in a box 200 wide, centred text is drawn from x =
    // 100 and right-aligned text from x = 200.
    if (text_align & UI_ALIGN_HCENTER) x = unscaled_width / 2;
    if (text_align & UI_ALIGN_RIGHT) x += unscaled_width;
    if (text_align & UI_ALIGN_VCENTER) y = unscaled_height / 2;
    if (text_align & UI_ALIGN_BOTTOM) y += unscaled_height;
    VQ_Graphics_SetTextAlign(&text_align);
    if (fit_inside) {
        float s = GetFitScale();
        VQ_Graphics_SetTextTransform(&s, &s, &zero);
    } else {
        float box = (float)textbox_width;
        VQ_Graphics_SetTextboxWidth(&box);
        VQ_Graphics_SetTextTransform(&one, &one, &zero);
    }
    // The shadow is drawn first so that the text covers it. Its alpha is multiplied by the
    // component's own, so 0.5 with a shadow_alpha of 0.8 gives 0.4; colour and alpha are then
    // restored for the text.
    if (shadow_offset > 0) {
        float black = 0, shadow = a * shadow_alpha;
        VQ_Graphics_SetColor(&black, &black, &black);
        VQ_Graphics_SetAlpha(&shadow);
        float sx = x + shadow_offset, sy = y + shadow_offset;
        VQ_Graphics_DrawText(font, &sx, &sy, "%s", display_text);
        VQ_Graphics_SetColor(&color[0], &color[1], &color[2]);
        VQ_Graphics_SetAlpha(&a);
    }
    VQ_Graphics_DrawText(font, &x, &y, "%s", display_text);
    // Puts the shared text state back, as the next text drawn would otherwise inherit this
    // alignment, scale and box.
    int32_t left = 0;
    VQ_Graphics_SetTextTransform(&one, &one, &zero);
    VQ_Graphics_SetTextAlign(&left);
    VQ_Graphics_SetTextboxWidth(&zero);
    UIWidget_EndDraw();
}

void UICompTextbox::SetSize(float w, float) {
    // A width of 0 or less keeps the present box; smaller positive widths are raised to 10. The
    // height is ignored because it follows from the text.
    if (w > 0) textbox_width = UIWidget_ToInt(w) < 10 ? 10 : UIWidget_ToInt(w);
    if (text) {
        char* again = DuplicateString(text);
        SetText("%s", again);
        free(again);
    }
    RefreshLayout();
}

void UICompTextbox::EditorResize() {
    float d, unused;
    if (!UIWidget_EditorDrag(this, false, &d, &unused) || !font || !text) return;
    // The text box's own align flags decide the doubling.
    if (text_align & UI_ALIGN_HCENTER) d *= 2;
    int32_t w = UIWidget_ToInt(d / dynamic_scale);
    // Dragging the box below 10 units switches it off: 8 becomes 0, where SetSize would give 10.
    textbox_width = w < 10 ? 0 : w;
    char* again = DuplicateString(text);
    SetText("%s", again);
    free(again);
}

// Claims every event of type 8, whether or not its value toggles the fitting.
bool UICompTextbox::HandleEvent(const vq_event_t* event) {
    if (!event || event->type != 8) return false;
    if (event->small.i == 77) fit_inside = !fit_inside;
    return true;
}

bool UICompTextbox::CopyFrom(UIComp* source_comp) {
    if (!UIComp::CopyFrom(source_comp)) return false;
    UICompTextbox* source = static_cast<UICompTextbox*>(source_comp);
    font = source->font;
    if (text) RefreshLayout();
    if (source->text) {
        char* again = DuplicateString(source->text);
        SetText("%s", again);
        free(again);
    }
    textbox_width = source->textbox_width;
    text_align = source->text_align;
    fit_inside = source->fit_inside;
    dynamic_text = source->dynamic_text;
    convert_from_latin1 = source->convert_from_latin1;
    shadow_offset = source->shadow_offset;
    shadow_alpha = source->shadow_alpha;
    // The box width and fit mode arrive after the text was set, so the size is worked out once
    // more.
    RefreshLayout();
    return true;
}

int UICompTextbox::SetProperty(const char* property, lua_State* L) {
    int base = UIComp::SetProperty(property, L);
    if (base >= 0) return base;
    const Args a{L, this, property};
    auto is = [property](const char* candidate) { return strcmp(property, candidate) == 0; };
    // Runs the stored text through SetText again, so that a changed box or conversion setting
    // takes effect; does nothing while there is no text.
    auto set_again = [this]() {
        if (!text) return;
        char* again = DuplicateString(text);
        SetText("%s", again);
        free(again);
    };
    if (is("textbox.text")) {
        const char* value = a.Text(2);
        SetText("%s", value ? value : "");
    } else if (is("textbox.mapped_text")) {
        const char* value = a.Text(2);
        if (value) {
            char* id = DuplicateString(value);
            free(mapped_id);
            // The id must be in place before SetText runs, since SetText looks at mapped_id to
            // choose the lookup. Setting dynamic_text makes WriteScript save the id and not the
            // text.
            mapped_id = id;
            dynamic_text = true;
            SetText("%s", id);
        } else {
            SetText("%s", "");
        }
    } else if (is("textbox.textbox_width")) {
        textbox_width = a.Integer(2, 0);
        set_again();
    } else if (is("textbox.textbox_align") || is("textbox.text_align")) {
        const char* value = a.Text(2);
        text_align = GetAlignFlagsFromString(value ? value : "");
    } else if (is("textbox.font")) {
        const char* value = a.Text(2);
        font = value ? VQ_Graphics_GetFont(value) : nullptr;
        if (text) RefreshLayout();
    } else if (is("textbox.shadow_offset")) {
        shadow_offset = a.Number(2, 0);
    } else if (is("textbox.shadow_alpha")) {
        shadow_alpha = a.Number(2, 1);
    } else if (is("textbox.fit_inside_textbox")) {
        fit_inside = a.Truth(2);
        RefreshLayout();
    } else if (is("textbox.convert_from_latin1_to_utf8")) {
        convert_from_latin1 = a.Truth(2);
        set_again();
        RefreshLayout();
    } else if (is("textbox.dynamic_text")) {
        dynamic_text = a.Flag(2);
    } else {
        UIWidget_ReportUnknownSet("UICompTextbox", property);
    }
    return 0;
}

int UICompTextbox::GetProperty(const char* property, lua_State* L) {
    int base = UIComp::GetProperty(property, L);
    // The result is the number of values pushed for Lua, so a positive one from the base class
    // means that the property is already answered.
    if (base > 0 || !property) return base;
    if (strcmp(property, "textbox.text") == 0) return lua_pushstring(L, text ? text : ""), 1;
    if (strcmp(property, "textbox.mapped_text") == 0) return lua_pushstring(L, mapped_id ? mapped_id : ""), 1;
    if (strcmp(property, "textbox.font") == 0) return lua_pushstring(L, UIWidget_FontName(font)), 1;
    UIWidget_ReportUnknownGet("UICompTextbox", property);
    return 0;
}

void UICompTextbox::WriteScript(vq_file_t* file) {
    WriteBaseScript(file);
    UICompTextbox* t = UIWidget_Comparison(this);
    WidgetBlock w;
    char number[32];
    auto quoted_integer = [&](const char* property, int32_t own, int32_t theirs) {
        if (own == theirs) return;
        snprintf(number, sizeof number, "%d", own);
        w.Quoted(property, number);
    };
    if (font && font != t->font) w.Quoted("textbox.font", Escaped(UIWidget_FontName(font))());
    quoted_integer("textbox.textbox_width", textbox_width, t->textbox_width);
    if (text_align != t->text_align) w.Quoted("textbox.textbox_align", AlignLayoutText(text_align).Get());
    quoted_integer("textbox.fit_inside_textbox", fit_inside, t->fit_inside);
    quoted_integer("textbox.convert_from_latin1_to_utf8", convert_from_latin1, t->convert_from_latin1);
    quoted_integer("textbox.dynamic_text", dynamic_text, t->dynamic_text);
    // An empty or null string is never written, even where the comparison component has a text.
    auto differs_text = [](const char* own, const char* theirs) {
        return own && *own && (!theirs || strcmp(own, theirs) != 0);
    };
    // A dynamic text is saved by its mapped id alone; words set from code are not written to the
    // layout.
    if (dynamic_text) {
        if (differs_text(mapped_id, t->mapped_id)) w.Quoted("textbox.mapped_text", Escaped(mapped_id)());
    } else if (differs_text(text, t->text)) {
        w.Quoted("textbox.text", Escaped(text)());
    }
    if (Differs(shadow_offset, t->shadow_offset)) w.Number("textbox.shadow_offset", shadow_offset);
    if (Differs(shadow_alpha, t->shadow_alpha)) w.Number("textbox.shadow_alpha", shadow_alpha);
    w.Flush(file, name.Get());
}
