/*
 * Holds one line of text with a caret and an all-or-nothing selection, and turns characters, keys,
 * clicks and number drags into changes of it. Typing and pasting filter each character through
 * IsCharacterAllowed, while SetText replaces the text as given and puts the caret at its end.
 * RefreshLayout derives the box size from the draw mode, and GetShownPart uses that width to pick
 * the stretch of text that Draw shows. WriteScript saves differences from a comparison component
 * as properties that SetProperty reads back.
 */
#include "ui/components/UICompEditbox.h"

#include <math.h>
#include <stdint.h>
#include <stdarg.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include "core/CoreServices.h"
#include "core/Events.h"
#include "core/InputState.h"
#include "core/vq_api.h"
#include "graphics/Bitmaps.h"
#include "graphics/Fonts.h"
#include "graphics/GraphicsService.h"
#include "graphics/Text.h"
#include "ui/components/NinePatch.h"
#include "ui/components/UILayoutWriter.h"
#include "ui/components/UIValue.h"
#include "ui/components/UIWidget.h"

using namespace uilayout;

namespace {

// The platform keyboard is opened and closed through the service table's extension calls.
void CallExtension(const char* name) {
    // Without a service table, or with no such entry in it, the request is dropped and editing
    // goes on.
    if (vq && vq->CallExtension) vq->CallExtension(name, nullptr);
}

// These are key numbers, not characters: 46 is Delete in OnKeyPressHeld but '.' in OnCharacter.
// Only kEnter is compared in both.
enum { kBackspace = 8, kEnter = 13, kShift = 16, kControl = 17, kEnd = 35, kHome = 36, kLeft = 37, kRight = 39 };
enum { kDelete = 46 };

}  // namespace

UICompEditbox::UICompEditbox() {
    has_bitmap = true;
    // The names stand in the order of the UI_EDITBOX values, FIXED_SIZE for 0 and NINEPATCH for 1,
    // and must follow any change there.
    AddProperty(new UIValueEnumeration("editbox.draw_mode", &edit_draw_mode, "FIXED_SIZE,NINEPATCH"));
    AddProperty(new UIValueInteger("editbox.ninepatch_width", &ninepatch_width));
    AddProperty(new UIValueInteger("editbox.ninepatch_height", &ninepatch_height));
    AddProperty(new UIValueInteger("editbox.ninepatch_margin", &ninepatch_margin));
    AddProperty(new UIValueBoolean("editbox.accepts_numbers_only", &numbers_only));
    AddProperty(new UIValueBoolean("editbox.enable_adjusting_number_by_dragging", &adjust_by_dragging));
}

// The text comes from strdup or realloc, so it is released with free, which accepts null.
UICompEditbox::~UICompEditbox() { free(text); }

UIComp* UICompEditbox::Clone(const char* new_name) { return UIWidget_Clone(this, new_name); }

int UICompEditbox::TextLength() const { return text ? (int)strlen(text) : 0; }

// strtof reads the leading number and ignores the rest, so "12abc" gives 12 and "abc" gives 0.
float UICompEditbox::TextValue() const { return text ? strtof(text, nullptr) : 0; }

// Formats into a fixed buffer, so at most 4095 characters are kept. The old text is freed before
// the arguments are read: never pass this component's own text as an argument.
void UICompEditbox::SetText(const char* format, ...) {
    free(text);
    text = nullptr;
    caret = 0;
    overflowed = false;
    if (!format || !format[0]) return;
    char buffer[4096];
    va_list args;
    va_start(args, format);
    vsnprintf(buffer, sizeof buffer, format, args);
    va_end(args);
    text = strdup(buffer);
    caret = TextLength();
}

// Decides on the low byte only. A character needs a glyph with a visible bitmap, except the space,
// which may be blank; without a font everything is refused.
bool UICompEditbox::IsCharacterAllowed(int character) {
    int c = character & 0xff;
    if (!font || c < 10 || (c == ' ' && !spaces_allowed)) return false;
    const vq_glyph_t* glyph = VQ_Graphics_GetFontGlyph(font, (uint32_t)c);
    if (!glyph || (c != ' ' && glyph->bitmap.width < 1)) return false;
    bool digit = c >= '0' && c <= '9';
    // Only the kind of character is checked, not its place, so "1-2." can be entered; TextValue
    // then reads just the leading 1.
    if (numbers_only) return digit || c == '-' || c == '.';
    if (c == '\\' || c == '|' || c == '<' || c == '>') return false;
    // From 64 upwards all that is left passes, as the markup characters were refused above. Below
    // 64 only digits, the space and the listed punctuation do.
    if (digit || c == ' ' || c >= 64) return true;
    return strchr("!',-./:;?_", c) != nullptr;
}

void UICompEditbox::DeleteAt(int index) {
    int n = TextLength();
    if (!text || index < 0 || index >= n) return;
    // Moves the tail together with its terminator: deleting index 1 of "abc" moves 2 bytes, 'c'
    // and the zero, and leaves "ac".
    memmove(text + index, text + index + 1, (size_t)(n - index));
    // The caret follows only if it stood behind the removed character: Backspace moves it back by
    // one, Delete leaves it in place.
    if (caret > index) --caret;
}

bool UICompEditbox::OnCharacter(int character) {
    // Restarts the blink, so the caret is visible right after input.
    selector_phase = 0;
    if (character == kEnter) {
        select_all = false;
        caret = TextLength();
        UIWidget_FocusAndClick(this, nullptr);
        CallExtension("IPHONE_EndKeyboardInput");
        return true;
    }
    if (caret >= max_chars) {
        overflowed = true;
        return false;
    }
    int c = character & 0xff;
    // Conversion comes before the check, so a lowercase letter or a decimal comma is judged, and
    // stored, as the character it becomes.
    if (caps_only && c >= 'a' && c <= 'z') c = c - 'a' + 'A';
    if (numbers_only && c == ',') c = '.';
    if (!IsCharacterAllowed(c)) return false;
    // A refused character has already returned, so it leaves the selected text alone; an accepted
    // one replaces it all.
    if (select_all) {
        select_all = false;
        SetText(nullptr);
    }
    int n = TextLength();
    if (caret < 0 || caret > n) return true;
    // Two more bytes cover the new character and the terminator. If realloc fails the old text
    // stays valid and unchanged, because the result is held in a separate pointer until it is
    // checked.
    char* grown = static_cast<char*>(realloc(text, (size_t)n + 2));
    if (!grown) return false;
    // Absent text has no terminator yet, and the memmove below moves one.
    if (!text) grown[0] = '\0';
    text = grown;
    // The count includes the terminator. Typing 'b' into "ac" at caret 1 moves 'c' and the zero up
    // by one, stores 'b' at 1 and leaves the caret at 2.
    memmove(text + caret + 1, text + caret, (size_t)(n - caret + 1));
    text[caret++] = (char)c;
    return true;
}

void UICompEditbox::EndWithEnter(bool) {
    caret = TextLength();
    UIWidget_FocusAndClick(this, nullptr);
    CallExtension("EndKeyboardInput");
}

// Reads the modifiers at the time of the call; a caller that stored them with the key uses
// OnKeyPressHeld directly.
bool UICompEditbox::OnKeyPress(int key) {
    bool control = VQ_GetKeyState(kControl) != 0;
    bool shift = VQ_GetKeyState(kShift) != 0;
    return OnKeyPressHeld(key, shift, control);
}

// Handles paste and copy first, then the keys for a selected text, then plain caret movement and
// deletion. It reports every key as handled, even those that change nothing.
bool UICompEditbox::OnKeyPressHeld(int key, bool shift, bool control) {
    selector_phase = 0;
    if (control && key == 86) {
        // A paste passes the character rule like typing (a '|' would open markup) and keeps
        // below the limit.
        const char* pasted = VQ_GetClipboardText();
        char kept[4096];
        // The limit keeps a paste one below max_chars, so 8 allows 7 characters. Without a
        // positive max_chars only the buffer bounds it.
        int n = 0, limit = max_chars > 0 ? max_chars - 1 : (int)sizeof kept - 1;
        for (const char* p = pasted ? pasted : ""; *p && n < limit && n < (int)sizeof kept - 1; ++p) {
            int c = (unsigned char)*p;
            if (caps_only && c >= 'a' && c <= 'z') c = c - 'a' + 'A';
            if (numbers_only && c == ',') c = '.';
            if (IsCharacterAllowed(c)) kept[n++] = (char)c;
        }
        kept[n] = '\0';
        // Characters dropped by the rule alone do not count as a cut; the limit must also have
        // been reached.
        bool cut = pasted && strlen(pasted) > (size_t)n && n >= limit;
        SetText("%s", kept);
        // Set after SetText, which clears the flag.
        overflowed = cut;
    } else if (control && key == 67) {
        VQ_SetClipboardText(text ? text : "");
    }
    // Measured after the paste, which may have replaced the text.
    int n = TextLength();
    // With everything selected, deleting removes the whole text and a movement key drops the
    // selection and puts the caret at the matching end. Other keys leave the selection as it is.
    if (select_all) {
        if (key == kBackspace || key == kDelete) {
            select_all = false;
            SetText(nullptr);
        } else if (key == kEnd || key == kRight) {
            caret = n, select_all = false;
        } else if (key == kHome || key == kLeft) {
            caret = 0, select_all = false;
        } else if (key == kEnter) {
            EndWithEnter(false);
        }
        return true;
    }
    switch (key) {
        case kBackspace:
            if (caret > 0) DeleteAt(caret - 1);
            break;
        case kDelete:
            DeleteAt(caret);
            break;
        case kEnter:
            EndWithEnter(false);
            break;
        case kEnd:
        case kHome:
        case kLeft:
        case kRight:
            // There is no partial selection: Shift with any movement key selects the whole text,
            // provided there is some, and does not move the caret.
            if (shift) {
                if (n > 0) select_all = true;
                break;
            }
            if (key == kEnd) caret = n;
            if (key == kHome) caret = 0;
            if (key == kLeft) caret = caret - 1 > 0 ? caret - 1 : 0;
            if (key == kRight) caret = caret + 1 < n ? caret + 1 : n;
            select_all = false;
            break;
        default:
            break;
    }
    return true;
}

// Clicks alternate between selecting all and selecting nothing; an empty text is never selected.
bool UICompEditbox::OnClick() {
    select_all = TextLength() == 0 ? false : !select_all;
    return true;
}

// The font call wants a terminated string, so the first count bytes are copied out and closed with
// a zero. The caller must make sure that part has that many bytes; a null part is fine only with a
// count of 0.
float UICompEditbox::Width(const char* part, int count) {
    if (!font || count <= 0) return 0;
    char buffer[4096];
    int n = count < (int)sizeof buffer - 1 ? count : (int)sizeof buffer - 1;
    memcpy(buffer, part, (size_t)n);
    buffer[n] = '\0';
    return VQ_Graphics_GetTextWidth(font, "%s", buffer);
}

// Places the caret at the gap between characters nearest the pressed point, comparing in screen
// units, which is why padding and text widths are multiplied by dynamic_scale.
bool UICompEditbox::OnCursorHeld(UICursor* cursor, const float* position) {
    if (!UIWidget_CursorPressed(cursor) || !position) return true;
    int n = TextLength();
    if (n == 0) {
        caret = 0;
        return true;
    }
    float l = 0, t = 0, k = dynamic_scale, px = position[0];
    GetTopLeft(&l, &t);
    float left = l + padding * k;
    if (px >= left + Width(text, n) * k) {
        caret = n;
        return true;
    }
    for (int i = 0; i < n; ++i) {
        float p = Width(text, i) * k, w = Width(text + i, 1) * k;
        // The caret goes before the first character whose middle, less one scaled unit, lies right
        // of the pointer. With left 100, scale 1 and characters 10 wide, 103 gives caret 0 (bound
        // 104) and 105 gives caret 1 (bound 114).
        if (px < left + p + (w - 2 * k) * 0.5f) {
            caret = i;
            return true;
        }
    }
    caret = n;
    return true;
}

bool UICompEditbox::OnPointerEvent(const vq_event_t* e) {
    if (!e || !adjust_by_dragging) return false;
    float x = (float)VQ_EventGetInt32(e, 8), y = (float)VQ_EventGetInt32(e, 12);
    if (e->type == VQ_EVENT_POINTER_DOWN) {
        // The step is fixed at the press, at one percent of the value but at least 0.01, so the
        // drag keeps its pace while the value changes: 500 gives steps of 5, and 0 gives 0.01.
        if (HitTest(x, y)) drag_step = fmaxf(fabsf(TextValue() * 0.01f), 0.01f);
        return false;
    }
    if (e->type == VQ_EVENT_POINTER_MOVED && UIWidget_CursorLockedTo(this)) {
        select_all = false;
        float dx = x - (float)VQ_EventGetInt32(e, 16), dy = y - (float)VQ_EventGetInt32(e, 20);
        // Vertical movement counts a tenth of horizontal, and the result is cut towards zero to
        // two decimals. From 50 with a step of 0.5, moving 4 to the right gives 52.
        float value = truncf((TextValue() + (dx + 0.1f * dy) * drag_step) * 100) * 0.01f;
        SetText("%g", (double)value);
        // Reports each change as a click, so the screen can follow the value during the drag.
        UIWidget_Click(this);
        return true;
    }
    return false;
}

// Finds the longest tail that fits, moves the start back if the caret lies before it, then trims
// the end. With characters 10 wide, 8 of them and room for 50, a caret at 8 shows 5 from index 3;
// a caret at 1 shows 5 from index 1 and skips a width of 10.
void UICompEditbox::GetShownPart(int* start, int* count, float* skipped_width) {
    int n = TextLength();
    float available = fmaxf(truncf(unscaled_width - 2 * padding), 0);
    int s = 0;
    while (s < n && truncf(Width(text + s, n - s)) > available) ++s;
    // Keeps the caret in view at the left edge when it stands before the fitting tail.
    if (caret < s) s = caret < 0 ? 0 : caret;
    int c = n - s;
    while (c > 0 && Width(text + s, c) > available) --c;
    *start = s, *count = c;
    *skipped_width = n > 0 ? Width(text, s) : 0;
}

void UICompEditbox::SetSize(float w, float h) {
    if (edit_draw_mode != UI_EDITBOX_NINEPATCH) return;
    // A width or height that is not positive leaves that side unchanged.
    if (w > 0) ninepatch_width = UIWidget_ToInt(w);
    if (h > 0) ninepatch_height = UIWidget_ToInt(h);
    RefreshLayout();
}

void UICompEditbox::RefreshLayout() {
    // A fixed-size box without a panel bitmap falls back to 16 by 16.
    float w = 16, h = 16;
    if (edit_draw_mode == UI_EDITBOX_NINEPATCH) {
        // Values from scripts may be anything: twice the margin is taken in 64 bits and saturated.
        int64_t twice = 2 * (int64_t)ninepatch_margin;
        int32_t least = twice > INT32_MAX ? INT32_MAX : (int32_t)twice;
        // Both borders must fit side by side: a margin of 12 raises a width of 10 to 24. The
        // raised size is stored, so a smaller margin later does not shrink the box again.
        if (ninepatch_width < least) ninepatch_width = least;
        if (ninepatch_height < least) ninepatch_height = least;
        w = (float)ninepatch_width, h = (float)ninepatch_height;
    } else if (edit_draw_mode == UI_EDITBOX_FIXED_SIZE && bm_panel) {
        w = (float)bm_panel->width, h = (float)bm_panel->height;
    }
    unscaled_width = w, unscaled_height = h;
    UpdateScaleFactor();
    width = unscaled_width * dynamic_scale;
    height = unscaled_height * dynamic_scale;
}

void UICompEditbox::Draw() {
    float a = UIWidget_BeginDraw(this);
    // At zero opacity nothing is drawn, and UIWidget_EndDraw is not reached.
    if (a <= 0) return;
    bool focused = UIWidget_IsFocused(this);
    // Losing the focus drops the selection here, at the next visible draw.
    if (!focused) select_all = false;
    float zero = 0, one = 1;
    auto panel = [this, &zero, &one](vq_bitmap_t* bitmap) {
        if (edit_draw_mode == UI_EDITBOX_NINEPATCH) {
            float m = (float)ninepatch_margin;
            DrawNinePatchBitmap(bitmap, 0, 0, (float)ninepatch_width, (float)ninepatch_height, m, m, m, m);
        } else {
            // Half the size, brought to a whole number: a width of 32 gives 16 and a width of 33
            // gives 17.
            float x = (float)bitmap->width * 0.5f + (bitmap->width % 2 ? 0.5f : 0);
            float y = (float)bitmap->height * 0.5f + (bitmap->height % 2 ? 0.5f : 0);
            VQ_Graphics_DrawBitmapRS(bitmap, &x, &y, &zero, &one);
        }
    };
    if (bm_panel) panel(bm_panel);
    if (bm_panel_over && time_cursor_over > 0) {
        // The over panel is laid on top of the normal one and fades with time_cursor_over; the
        // alpha is put back for what follows.
        float over = a * time_cursor_over;
        VQ_Graphics_SetAlpha(&over);
        panel(bm_panel_over);
        VQ_Graphics_SetAlpha(&a);
    }
    if (font) {
        int32_t left = 0;
        VQ_Graphics_SetTextAlign(&left);
        VQ_Graphics_SetTextboxWidth(&zero);
        float rgb[3];
        for (int i = 0; i < 3; ++i) rgb[i] = text_color[i] * color[i];
        VQ_Graphics_SetColor(&rgb[0], &rgb[1], &rgb[2]);
        float x = padding + text_offset[0], y = truncf(unscaled_height * 0.5f) + text_offset[1];
        int start = 0, count = 0;
        float skipped = 0;
        GetShownPart(&start, &count, &skipped);
        char shown[4096];
        int m = count < (int)sizeof shown - 1 ? count : (int)sizeof shown - 1;
        if (text && m > 0) memcpy(shown, text + start, (size_t)m);
        shown[m > 0 ? m : 0] = '\0';
        // The caret is placed relative to the shown part: with characters 10 wide, caret 5 and
        // start 3, it lies 50 - 30 = 20 from the text's left edge.
        float caret_x = TextLength() > 0 ? Width(text, caret) - skipped : 0;
        VQ_Graphics_SetTextTransform(&text_scale, &text_scale, &zero);
        if (select_all) {
            // The highlight covers only the shown part, at 0.4 of the box's opacity, and is drawn
            // before the text so that it lies beneath.
            float faint = a * 0.4f, tw = 0, th = 0;
            if (shown[0]) VQ_Graphics_GetTextSize(font, &tw, &th, "%s", shown);
            float rx = x - 1, ry = y - th * 0.5f, rw = tw + 1;
            VQ_Graphics_SetAlpha(&faint);
            VQ_Graphics_DrawRect(&rx, &ry, &rw, &th);
            VQ_Graphics_SetAlpha(&a);
        }
        if (shown[0]) {
            float ty = y - (float)font->height * text_scale * 0.5f;
            VQ_Graphics_DrawText(font, &x, &ty, "%s", shown);
        }
        // The caret shows while the phase is below 0.6, and input resets the phase to 0. A
        // selected text shows the highlight instead.
        if (focused && selector_phase < 0.6f && !select_all && bm_cursor) {
            float cx = x + caret_x;
            VQ_Graphics_DrawBitmapRS(bm_cursor, &cx, &y, &zero, &one);
        }
        // The text scale and tint are graphics state, so they are put back before leaving.
        VQ_Graphics_SetTextTransform(&one, &one, &zero);
        VQ_Graphics_SetColor(&color[0], &color[1], &color[2]);
    }
    UIWidget_EndDraw();
}

void UICompEditbox::OnScreenEnterLeave(int kind) {
    vq_bitmap_t** const slots[3] = {&bm_panel, &bm_panel_over, &bm_cursor};
    // A fixed-size box takes its size from bm_panel, so the layout is redone once the bitmaps have
    // been entered.
    if (UIWidget_EnterLeaveBitmaps(this, kind, slots, 3) && kind == UI_SCREEN_ENTER) RefreshLayout();
}

// The source must be a UICompEditbox, as the cast does not check it. Bitmaps and font are shared
// pointers, while the text is duplicated because each box frees its own. The selection and the
// overflow mark are not taken over.
bool UICompEditbox::CopyFrom(UIComp* source_comp) {
    if (!UIComp::CopyFrom(source_comp)) return false;
    UICompEditbox* s = static_cast<UICompEditbox*>(source_comp);
    bm_panel = s->bm_panel, bm_panel_over = s->bm_panel_over, bm_cursor = s->bm_cursor;
    padding = s->padding;
    font = s->font;
    max_chars = s->max_chars;
    free(text);
    text = s->text ? strdup(s->text) : nullptr;
    caret = s->caret;
    text_offset[0] = s->text_offset[0], text_offset[1] = s->text_offset[1];
    caps_only = s->caps_only;
    text_scale = s->text_scale;
    memcpy(text_color, s->text_color, sizeof text_color);
    spaces_allowed = s->spaces_allowed;
    ninepatch_width = s->ninepatch_width, ninepatch_height = s->ninepatch_height;
    edit_draw_mode = s->edit_draw_mode, ninepatch_margin = s->ninepatch_margin;
    numbers_only = s->numbers_only, adjust_by_dragging = s->adjust_by_dragging;
    RefreshLayout();
    return true;
}

int UICompEditbox::SetProperty(const char* property, lua_State* L) {
    int base = UIComp::SetProperty(property, L);
    // A negative result means the base class did not take the property, so the names below are
    // tried.
    if (base >= 0) return base;
    const Args a{L, this, property};
    if (strcmp(property, "editbox.bm_panel") == 0) {
        LoadBitmap(&bm_panel, a.Text(2)), RefreshLayout();
    } else if (strcmp(property, "editbox.bm_panel_over") == 0) {
        LoadBitmap(&bm_panel_over, a.Text(2));
    } else if (strcmp(property, "editbox.bm_cursor") == 0) {
        LoadBitmap(&bm_cursor, a.Text(2));
    } else if (strcmp(property, "editbox.font") == 0) {
        const char* value = a.Text(2);
        // Goes through the virtual SetFont so a derived class sees the change. Without a value the
        // font becomes null, which hides the text and refuses typing.
        SetFont(value ? VQ_Graphics_GetFont(value) : nullptr);
    } else if (strcmp(property, "editbox.ninepatch_margin") == 0) {
        ninepatch_margin = a.Integer(2, 0), RefreshLayout();
    } else if (strcmp(property, "editbox.ninepatch_width") == 0) {
        // Giving a nine-patch width or height also switches the draw mode; WriteScript relies on
        // this and writes no mode of its own.
        ninepatch_width = a.Integer(2, 0), edit_draw_mode = UI_EDITBOX_NINEPATCH, RefreshLayout();
    } else if (strcmp(property, "editbox.ninepatch_height") == 0) {
        ninepatch_height = a.Integer(2, 0), edit_draw_mode = UI_EDITBOX_NINEPATCH, RefreshLayout();
    } else if (strcmp(property, "editbox.padding") == 0) {
        padding = a.Number(2, padding);
    } else if (strcmp(property, "editbox.text_offset") == 0) {
        text_offset[0] = a.Number(2, 0), text_offset[1] = a.Number(3, 0);
    } else if (strcmp(property, "editbox.text_offset.x") == 0) {
        text_offset[0] = a.Number(2, 0);
    } else if (strcmp(property, "editbox.text_offset.y") == 0) {
        text_offset[1] = a.Number(2, 0);
    } else if (strcmp(property, "editbox.text_scale") == 0) {
        text_scale = a.Number(2, 1);
    } else if (strcmp(property, "editbox.text_color") == 0) {
        // A component left out keeps its present value; the fourth one is not set from scripts.
        for (int i = 0; i < 3; ++i) text_color[i] = a.Number(2 + i, text_color[i]);
    } else if (strcmp(property, "editbox.max_chars") == 0) {
        max_chars = a.Integer(2, max_chars);
    } else if (strcmp(property, "editbox.accepts_numbers_only") == 0) {
        numbers_only = a.Truth(2);
    } else if (strcmp(property, "editbox.enable_adjusting_number_by_dragging") == 0) {
        adjust_by_dragging = a.Truth(2);
    } else if (strcmp(property, "editbox.text") == 0) {
        const char* value = a.Text(2);
        // A text that does not fit is ignored and the old one stays, so a script must raise
        // max_chars first: the default 8 takes 7 characters. The signed comparison makes a
        // negative limit refuse every text.
        if (value && (int64_t)strlen(value) < (int64_t)max_chars) SetText("%s", value);
    } else if (strcmp(property, "editbox.caps_only") == 0) {
        caps_only = a.Integer(2, 0) != 0;
    } else {
        VQ_Popup(1, "UICompEditbox::SetProperty: Unknown Property '%s'", property ? property : "");
    }
    return 0;
}

int UICompEditbox::GetProperty(const char* property, lua_State* L) {
    int base = UIComp::GetProperty(property, L);
    // A positive base result is the number of values already pushed for Lua.
    if (base > 0 || !property) return base;
    if (strcmp(property, "editbox.bm_panel") == 0) return lua_pushstring(L, UIWidget_BitmapName(bm_panel)), 1;
    if (strcmp(property, "editbox.bm_panel_over") == 0) return lua_pushstring(L, UIWidget_BitmapName(bm_panel_over)), 1;
    if (strcmp(property, "editbox.bm_cursor") == 0) return lua_pushstring(L, UIWidget_BitmapName(bm_cursor)), 1;
    if (strcmp(property, "editbox.font") == 0) return lua_pushstring(L, UIWidget_FontName(font)), 1;
    if (strcmp(property, "editbox.padding") == 0) return lua_pushnumber(L, padding), 1;
    if (strcmp(property, "editbox.max_chars") == 0) return lua_pushnumber(L, max_chars), 1;
    if (strcmp(property, "editbox.text") == 0) {
        // Absent text is reported as nil, still counted as one result.
        if (text)
            lua_pushstring(L, text);
        else
            lua_pushnil(L);
        return 1;
    }
    VQ_Popup(1, "UICompEditbox::GetProperty: Unknown Property '%s'", property);
    return 0;
}

// Gathers only what differs from the comparison component and writes it under this component's
// name at the end. The current text is not saved.
void UICompEditbox::WriteScript(vq_file_t* file) {
    WriteBaseScript(file);
    UICompEditbox* t = UIWidget_Comparison(this);
    WidgetBlock w;
    char value[96];
    auto integer = [&w, &value](const char* property, int32_t own, int32_t theirs) {
        if (own == theirs) return;
        snprintf(value, sizeof value, "%d", own);
        w.Value(property, value);
    };
    w.Bitmap("editbox.bm_panel", bm_panel, t->bm_panel);
    w.Bitmap("editbox.bm_panel_over", bm_panel_over, t->bm_panel_over);
    if (edit_draw_mode == UI_EDITBOX_NINEPATCH) {
        // If the comparison box is not a nine-patch, -1 takes the place of its sizes so that ours
        // differ and get written; reading them back is what restores the mode.
        integer("editbox.ninepatch_width", ninepatch_width,
                t->edit_draw_mode == UI_EDITBOX_NINEPATCH ? t->ninepatch_width : -1);
        integer("editbox.ninepatch_height", ninepatch_height,
                t->edit_draw_mode == UI_EDITBOX_NINEPATCH ? t->ninepatch_height : -1);
        integer("editbox.ninepatch_margin", ninepatch_margin, t->ninepatch_margin);
    }
    w.Bitmap("editbox.bm_cursor", bm_cursor, t->bm_cursor);
    if (font && font != t->font) w.Quoted("editbox.font", Escaped(UIWidget_FontName(font))());
    integer("editbox.padding", UIWidget_ToInt(padding), UIWidget_ToInt(t->padding));
    integer("editbox.max_chars", max_chars, t->max_chars);
    if (Differs(text_offset[0], t->text_offset[0]) || Differs(text_offset[1], t->text_offset[1])) {
        snprintf(value, sizeof value, "%s, ", FloatText(text_offset[0])());
        // The bound leaves room for the terminator after what is already in the buffer.
        strncat(value, FloatText(text_offset[1])(), sizeof value - strlen(value) - 1);
        w.Value("editbox.text_offset", value);
    }
    if (Differs(text_color[0], t->text_color[0]) || Differs(text_color[1], t->text_color[1]) ||
        Differs(text_color[2], t->text_color[2])) {
        w.Begin("editbox.text_color");
        w.Put(FloatText(text_color[0])());
        w.Lit(", ");
        w.Put(FloatText(text_color[1])());
        w.Lit(", ");
        w.Put(FloatText(text_color[2])());
        w.Lit(");\n");
    }
    if (Differs(text_scale, t->text_scale)) w.Number("editbox.text_scale", text_scale);
    integer("editbox.caps_only", caps_only, t->caps_only);
    if (numbers_only != t->numbers_only) w.Value("editbox.accepts_numbers_only", numbers_only ? "true" : "false");
    if (adjust_by_dragging != t->adjust_by_dragging)
        w.Value("editbox.enable_adjusting_number_by_dragging", adjust_by_dragging ? "true" : "false");
    w.Flush(file, name.Get());
}
