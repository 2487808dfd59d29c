// The console's drawing: the panel sliding in from the top, the scroll bar, the input line with
// its cursor and suggestions, and the filtered history. The lines on screen are copied under the
// console mutex and drawn after it is released: a loader that logs while holding a font or bitmap
// lock must never wait for a draw that waits for that lock.
#include <math.h>
#include <stdio.h>
#include <string.h>
#include <strings.h>

#include <string>
#include <vector>

#include "core/Console.h"
#include "core/EngineFlags.h"
#include "core/OverlayDrawing.h"

namespace {

const char kConsoleFont[] = "core/console.mft";

struct ShownLine {
    uint8_t level;
    uint32_t number;
    int16_t hour, minute;
    std::string thread;
    std::string text;
};

// The filter text for highlighting, or null when the input does not select by occurrence.
const char* PositiveFilter(const char* input) {
    if (!input[0] || (input[0] == '!' && input[1])) return nullptr;
    return input;
}

// Escaped text with every occurrence of the filter (ASCII case ignored) marked; the plain escaped
// text when the marked one would not fit in 512 characters.
nString MarkFilter(const std::string& text, const char* filter) {
    nString plain = VQI_EscapeTextMarkup(text.c_str());
    if (!filter) return plain;
    const size_t n = strlen(filter);
    std::string out;
    bool marked = false;
    for (size_t i = 0; i < text.size();) {
        if (i + n <= text.size() && strncasecmp(text.c_str() + i, filter, n) == 0) {
            nString hit = VQI_EscapeTextMarkup(text.substr(i, n).c_str());
            out += "|#1199ff|";
            out += hit.Get();
            out += "|#ffffff|";
            i += n;
            marked = true;
        } else {
            out += text[i];
            if (text[i] == '|') out += '|';
            ++i;
        }
        if (out.size() > 511) return plain;
    }
    if (!marked) return plain;
    return nString(out.c_str());
}

void LevelColor(uint8_t level) {
    switch (level) {
        case 1:
            VQI_OverlayColor(1, 1, 0);
            break;
        case 2:
            VQI_OverlayColor(1, 0, 0);
            break;
        case 3:
            VQI_OverlayColor(0, 1, 0);
            break;
        default:
            VQI_OverlayColor(1, 1, 1);
            break;
    }
}

vq_font_t* ConsoleFont(VQConsole* c) {
    const vq_graphics_api_t* g = VQI_OverlayGraphics();
    if (!c->font && g && g->GetFont) c->font = g->GetFont(kConsoleFont);
    if (c->font && VQI_OverlayTextHeight(c->font, "A") > 0) return c->font;
    vq_font_t* fallback = VQI_GetDefaultFont();
    return fallback && VQI_OverlayTextHeight(fallback, "A") > 0 ? fallback : nullptr;
}

}  // namespace

bool VQConsole::PassesFilter(const ConsoleLine& line) const {
    if (!input[0]) return true;
    const char* thread = line.thread_name ? line.thread_name : "";
    if (input[0] == '!' && input[1])
        return !ContainsTextIgnoreCase(line.text, input + 1) && !ContainsTextIgnoreCase(thread, input + 1);
    return ContainsTextIgnoreCase(line.text, input) || ContainsTextIgnoreCase(thread, input);
}

const ConsoleLine* VQConsole::GetLineUnderPointer() {
    if (open_amount < 0.99f || line_height <= 0) return nullptr;
    // Bands from the bottom of the text area upwards, the newest shown line first.
    int32_t band = (int32_t)floorf((text_area_height - pointer_y) / line_height);
    if (!(pointer_y < text_area_height) || band < 0 || band >= visible_lines) return nullptr;
    int32_t skip = scroll_offset + band;
    for (int i = HistoryCount() - 1; i >= 0; --i) {
        const ConsoleLine* line = HistoryLine(i);
        if (!line || !PassesFilter(*line)) continue;
        if (skip-- == 0) return line;
    }
    return nullptr;
}

void VQConsole::Draw() {
    if (!enabled || !VQ_IsDeveloperModeEnabled() || !(open_amount > 0)) return;
    const vq_graphics_api_t* g = VQI_OverlayGraphics();
    if (!g) return;
    VQI_OverlayTextAlign(0);
    VQI_OverlayTextboxWidth(0);
    VQI_OverlayTextScale(1);
    VQI_OverlayColor(1, 1, 1);
    vq_font_t* f = ConsoleFont(this);
    if (!f) return;

    float ease = sinf(open_amount * 3.14159265f / 2);
    if (overlay_feature) ease *= 0.5f;
    int32_t width = 0, height = 0;
    if (g->GetViewportSize) g->GetViewportSize(&width, &height);
    screen_width = (float)width;
    line_height = VQI_OverlayTextHeight(f, "A");
    if (!(line_height > 0)) line_height = 16;
    panel_height = (float)(int32_t)(0.8f * (float)height);
    text_area_height = ease * (float)(int32_t)(0.8f * (float)height - line_height - 2);
    if (text_area_height < 0) text_area_height = 0;

    // Copy what is on screen under the console mutex only.
    std::vector<ShownLine> shown;
    Lock();
    int32_t filtered = 0;
    for (int i = 0; i < HistoryCount(); ++i) {
        const ConsoleLine* line = HistoryLine(i);
        if (line && PassesFilter(*line)) ++filtered;
    }
    int32_t visible = (int32_t)(text_area_height / line_height);
    if (visible > filtered) visible = filtered;
    if (scroll_offset > filtered - visible) scroll_offset = filtered - visible;
    if (scroll_offset < 0) scroll_offset = 0;
    filtered_lines = filtered;
    visible_lines = visible;
    int32_t skip = scroll_offset;
    for (int i = HistoryCount() - 1; i >= 0 && (int32_t)shown.size() < visible; --i) {
        const ConsoleLine* line = HistoryLine(i);
        if (!line || !PassesFilter(*line)) continue;
        if (skip > 0) {
            --skip;
            continue;
        }
        shown.push_back(ShownLine{line->level, line->line_number, line->time.hour, line->time.minute,
                                  line->thread_name ? line->thread_name : "", line->text ? line->text : ""});
    }
    const int32_t scroll = scroll_offset;
    Unlock();

    const float panelBottom = ease * panel_height;
    const bool suggesting = !suggestions.IsEmpty();
    VQI_OverlayBlend(1);
    VQI_OverlayColor(0.1f, 0.2f, 0.4f);
    VQI_OverlayAlpha(0.65f * ease);
    VQI_OverlayRect(0, 0, screen_width, panelBottom);
    if (suggesting) {
        VQI_OverlayColor(0, 0, 0);
        VQI_OverlayAlpha(0.6f * ease);
        VQI_OverlayRect(0, panelBottom, screen_width, (float)height - panelBottom);
    }
    VQI_OverlayColor(0.2f, 0.3f, 0.5f);
    VQI_OverlayAlpha(0.9f * ease);
    VQI_OverlayRect(screen_width - 8, 0, 8, text_area_height);
    float share = filtered > 0 ? (float)visible / (float)filtered : 1.0f;
    if (share > 1) share = 1;
    thumb_height = (float)(int32_t)(share * text_area_height) + 1;
    float thumbTop =
        text_area_height - thumb_height - (filtered > 0 ? (float)scroll * text_area_height / (float)filtered : 0.0f);
    VQI_OverlayColor(0.3f, 0.7f, 0.9f);
    VQI_OverlayRect(screen_width - scroll_bar_width, thumbTop, scroll_bar_width, thumb_height);
    VQI_OverlayColor(0.7f, 0.8f, 0.9f);
    VQI_OverlayRect(0, panelBottom, screen_width, 2);
    VQI_OverlayRect(screen_width - scroll_bar_width, 0, 1, text_area_height);

    // Input line, suggestions, cursor.
    input_y = text_area_height + 1;
    input_x = VQI_OverlayTextWidth(f, "> ") + 10;
    VQI_OverlayColor(1, 1, 1);
    VQI_OverlayAlpha(ease);
    VQI_OverlayText(f, 10, input_y, ">");
    nString typed = VQI_EscapeTextMarkup(input);
    VQI_OverlayText(f, input_x, input_y, typed.Get());
    if (suggesting) {
        VQI_OverlayAlpha(0.95f * ease);
        VQI_OverlayTextboxWidth(screen_width - 20);
        VQI_OverlayText(f, 10, panelBottom + 4, suggestions.Get());
        VQI_OverlayTextboxWidth(0);
    }
    int32_t at = cursor < 0 ? 0 : cursor;
    if ((size_t)at > strlen(input)) at = (int32_t)strlen(input);
    std::string before(input, (size_t)at);
    nString beforeShown = VQI_EscapeTextMarkup(before.c_str());
    VQI_OverlayAlpha(ease * (1 - blink_timer));
    VQI_OverlayRect(input_x + VQI_OverlayTextWidth(f, beforeShown.Get()), input_y + 1, 2, line_height - 3);
    VQI_OverlayAlpha(0.75f * ease);
    VQI_OverlayRect(0, text_area_height, screen_width, 1);

    // History, newest at the bottom.
    const char* filter = PositiveFilter(input);
    for (size_t k = 0; k < shown.size(); ++k) {
        const ShownLine& line = shown[k];
        float y = text_area_height - (float)(k + 1) * line_height;
        if (y < 0) break;
        if (left_button_held && pointer_x < screen_width - 6 * scroll_bar_width && pointer_y >= y &&
            pointer_y < y + line_height) {
            VQI_OverlayColor(1, 1, 1);
            VQI_OverlayAlpha(0.2f * ease);
            VQI_OverlayRect(0, y, screen_width - 6 * scroll_bar_width, line_height);
        }
        LevelColor(line.level);
        VQI_OverlayAlpha(ease);
        VQI_OverlayTextScale(0.9f);
        char number[32], time[32];
        snprintf(number, sizeof number, "#%.4d: ", (int)line.number);
        snprintf(time, sizeof time, "[%.2d:%.2d]", line.hour, line.minute);
        nString thread = MarkFilter("[" + line.thread + "]>", filter);
        nString text = MarkFilter(line.text, filter);
        float numberWidth = VQI_OverlayTextWidth(f, number) + 2;
        float timeX = (numberWidth > 50 ? numberWidth : 50) + 10;
        float timeWidth = VQI_OverlayTextWidth(f, time) + 2;
        float threadX = timeX + (timeWidth > 46 ? timeWidth : 46) + 10;
        float textX = threadX + VQI_OverlayTextWidth(f, thread.Get()) + 6 + 10;
        VQI_OverlayText(f, 10, y, number);
        VQI_OverlayText(f, timeX, y, time);
        VQI_OverlayText(f, threadX, y, thread.Get());
        VQI_OverlayText(f, textX, y, text.Get());
        VQI_OverlayTextScale(1);
    }
    VQI_OverlayColor(1, 1, 1);
    VQI_OverlayAlpha(1);
}
