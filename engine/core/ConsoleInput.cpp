// The console's event handling: typing and editing the input line, entering commands, the input
// history, scrolling by keys, wheel and scroll bar, and the clipboard.
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include <string>

#include "core/Console.h"
#include "core/CoreServices.h"
#include "core/EngineFlags.h"
#include "core/Events.h"
#include "core/OverlayDrawing.h"
#include "core/ProgramConfig.h"
#include "core/StringUtil.h"

namespace {

const int kMaxInput = 511;

enum {
    KEY_TAB = 9,
    KEY_CONTROL = 17,
    KEY_ESCAPE = 27,
    KEY_PAGE_UP = 33,
    KEY_PAGE_DOWN = 34,
    KEY_END = 35,
    KEY_HOME = 36,
    KEY_LEFT = 37,
    KEY_UP = 38,
    KEY_RIGHT = 39,
    KEY_DOWN = 40,
    KEY_DELETE = 46,
    KEY_C = 67,
    KEY_V = 86,
    BUTTON_LEFT = 510,
};

int32_t SaturatingAdd(int32_t a, int64_t b) {
    int64_t sum = (int64_t)a + b;
    if (sum > INT32_MAX) return INT32_MAX;
    if (sum < INT32_MIN) return INT32_MIN;
    return (int32_t)sum;
}

// The decimal number after '#': digits only, clamped to 0..limit (a sign, letters or nothing give 0).
int32_t HistoryPosition(const char* digits, int32_t limit) {
    int64_t n = 0;
    for (const char* p = digits; *p >= '0' && *p <= '9'; ++p) {
        n = n * 10 + (*p - '0');
        if (n > limit) return limit;
    }
    return (int32_t)n;
}

int HandleEventHook(const vq_event_t* event) { return VQI_GetConsole()->HandleEvent(event); }
void OnToggleHook(int open) { VQI_GetConsole()->OnToggle(open); }

}  // namespace

void VQI_InstallConsoleEventHooks(void) {
    vq_console_event_hooks_t hooks = {HandleEventHook, OnToggleHook};
    VQI_SetConsoleEventHooks(&hooks);
}

void VQConsole::OnToggle(int) {
    control_held = 0;
    left_button_held = 0;
}

void VQConsole::FreeInputHistory() {
    for (int i = 0; i < input_history.Count(); ++i) free(input_history[i]);
    input_history.Clear();
    browse_index = 0;
    browsing = 0;
}

void VQConsole::SetInput(const char* text) {
    if (text && strlen(text) > 510) return;
    size_t n = text ? strlen(text) : 0;
    memcpy(input, text ? text : "", n);
    input[n] = 0;
    cursor = (int32_t)n;
    UpdateSuggestions(input);
}

namespace {

void InsertAt(char* input, int32_t* cursor, char c) {
    size_t length = strlen(input);
    if (length >= (size_t)kMaxInput) return;
    int32_t at = *cursor < 0 ? 0 : (*cursor > (int32_t)length ? (int32_t)length : *cursor);
    memmove(input + at + 1, input + at, length - (size_t)at + 1);
    input[at] = c;
    *cursor = at + 1;
}

void DeleteAt(char* input, int32_t at) {
    size_t length = strlen(input);
    if (at < 0 || (size_t)at >= length) return;
    memmove(input + at, input + at + 1, length - (size_t)at);
}

}  // namespace

static void Enter(VQConsole* c) {
    std::string echo(c->input);
    echo += '\n';
    c->Write(0, echo.c_str());
    if (c->browsing && c->input_history.Count() > 0) {
        free(c->input_history.Last());
        c->input_history.RemoveLast();
    }
    c->browsing = 0;
    c->input_history.Add(DuplicateString(c->input));
    c->browse_index = c->input_history.Count();
    if (c->input[0] == '#') {
        c->Lock();
        int32_t count = c->HistoryCount();
        c->scroll_offset = count - HistoryPosition(c->input + 1, count);
        c->Unlock();
        free(c->input_history.Last());
        c->input_history.RemoveLast();
        c->browse_index = c->input_history.Count();
    } else {
        VQI_PostTextEvent(c->input);
    }
    c->input[0] = 0;
    c->cursor = 0;
}

static void CopyToClipboard(VQConsole* c) {
    if (c->input[0]) {
        VQ_SetClipboardText(c->input);
        return;
    }
    std::string all;
    c->Lock();
    for (int i = 0; i < c->HistoryCount(); ++i) {
        const ConsoleLine* line = c->HistoryLine(i);
        if (line && line->text) all += line->text;
    }
    c->Unlock();
    VQ_SetClipboardText(all.c_str());
}

static void PasteFromClipboard(VQConsole* c) {
    const char* text = VQ_GetClipboardText();
    if (text) {
        for (const char* p = text; *p && *p != '\r' && *p != '\n' && c->cursor < 510; ++p) {
            InsertAt(c->input, &c->cursor, *p);
        }
    }
    c->UpdateSuggestions(c->input);
}

static void BrowseHistory(VQConsole* c, int key) {
    nArray<char*>& history = c->input_history;
    if (key == KEY_DOWN) {
        if (c->browse_index >= 0 && c->browse_index < history.Count()) c->SetInput(history[c->browse_index]);
        if (++c->browse_index >= history.Count()) c->browse_index = 0;
        return;
    }
    if (!c->browsing) {
        history.Add(DuplicateString(c->input));
        c->browsing = 1;
        --c->browse_index;
    }
    if (c->browse_index >= 0 && c->browse_index < history.Count()) c->SetInput(history[c->browse_index]);
    if (c->browse_index > 0) --c->browse_index;
}

static void KeyDown(VQConsole* c, int key) {
    const int32_t length = (int32_t)strlen(c->input);
    switch (key) {
        case KEY_CONTROL:
            c->control_held = 1;
            return;
        case KEY_PAGE_UP:
            c->scroll_offset = SaturatingAdd(c->scroll_offset, 10);
            return;
        case KEY_PAGE_DOWN:
            c->scroll_offset = SaturatingAdd(c->scroll_offset, -10);
            return;
        case KEY_END:
            if (c->control_held)
                c->scroll_offset = 0;
            else
                c->cursor = length;
            return;
        case KEY_HOME:
            if (c->control_held) {
                c->Lock();
                c->scroll_offset = c->HistoryCount();
                c->Unlock();
            } else {
                c->cursor = 0;
            }
            return;
        case KEY_LEFT:
            if (c->cursor > 0) --c->cursor;
            return;
        case KEY_RIGHT:
            if (c->cursor < length) ++c->cursor;
            return;
        case KEY_DELETE:
            DeleteAt(c->input, c->cursor);
            c->UpdateSuggestions(c->input);
            return;
        default:
            break;
    }
    if (key == KEY_TAB && VQI_GetProgramConfig()->console_toggle_key != KEY_TAB) {
        const char* found = c->FindAutocompletion(c->input);
        if (found) {
            // A copy: the entry may go while SetInput rebuilds the suggestions.
            char copy[512];
            snprintf(copy, sizeof copy, "%s", found);
            c->SetInput(copy);
        }
        return;
    }
    if (c->control_held) {
        if (key == KEY_UP) c->scroll_offset = SaturatingAdd(c->scroll_offset, 1);
        if (key == KEY_DOWN) c->scroll_offset = SaturatingAdd(c->scroll_offset, -1);
        if (key == KEY_C) CopyToClipboard(c);
        if (key == KEY_V) PasteFromClipboard(c);
        return;
    }
    if ((key == KEY_UP || key == KEY_DOWN) && c->input_history.Count() > 0) BrowseHistory(c, key);
}

static void PointerAction(VQConsole* c, bool press) {
    if (!c->left_button_held) return;
    const float x = c->pointer_x, y = c->pointer_y;
    if (x >= c->screen_width - 6 * c->scroll_bar_width && y < c->panel_height) {
        float at = c->text_area_height > 0 ? (y + c->thumb_height / 2) / c->text_area_height : 1.0f;
        if (!(at >= 0)) at = 0;  // NaN as well
        if (at > 1) at = 1;
        c->scroll_offset = (int32_t)((float)c->filtered_lines * (1.0f - at));
        return;
    }
    if (y > c->input_y - 4 && y < c->input_y + c->line_height + 4) {
        int32_t best = 0;
        float bestDistance = 1e30f;
        const int32_t length = (int32_t)strlen(c->input);
        if (x > c->input_x) {
            for (int32_t i = 0; i <= length; ++i) {
                nString prefix;
                prefix.Format("%.*s", (int)i, c->input);
                nString shown = VQI_EscapeTextMarkup(prefix.Get());
                float distance = c->input_x + VQI_OverlayTextWidth(c->font, shown.Get()) - x;
                if (distance < 0) distance = -distance;
                if (distance < bestDistance) {
                    bestDistance = distance;
                    best = i;
                }
            }
        }
        c->cursor = best;
        return;
    }
    if (!press) return;
    nString copied;
    c->Lock();
    const ConsoleLine* line = c->GetLineUnderPointer();
    if (line && line->text) copied.Set(line->text);
    c->Unlock();
    if (line) VQ_SetClipboardText(copied.Get());
}

static int16_t EventButton(const vq_event_t* event) {
    int16_t button;
    memcpy(&button, (const uint8_t*)event + 32, sizeof button);
    return button;
}

static void StorePointer(VQConsole* c, const vq_event_t* event) {
    c->pointer_x = (float)VQ_EventGetInt32(event, 8);
    c->pointer_y = (float)VQ_EventGetInt32(event, 12);
}

int VQConsole::HandleEvent(const vq_event_t* event) {
    if (!event || !enabled || !VQ_IsDeveloperModeEnabled()) return 0;
    switch (event->type) {
        case VQ_EVENT_CHARACTER: {
            const uint8_t c = event->small.b[0];
            if (c == '\r') {
                Enter(this);
            } else if (c == 8) {
                if (cursor > 0) {
                    DeleteAt(input, cursor - 1);
                    --cursor;
                }
            } else if (c >= 32) {
                InsertAt(input, &cursor, (char)c);
            }
            UpdateSuggestions(input);
            return 1;
        }
        case VQ_EVENT_POINTER_MOVED:
            StorePointer(this, event);
            PointerAction(this, false);
            return 1;
        case VQ_EVENT_WHEEL: {
            float wheel;
            memcpy(&wheel, (const uint8_t*)event + 28, sizeof wheel);
            if (wheel == wheel && wheel > -2e9f && wheel < 2e9f)
                scroll_offset = SaturatingAdd(scroll_offset, (int64_t)wheel);
            return 1;
        }
        case VQ_EVENT_POINTER_UP:
            if (EventButton(event) == BUTTON_LEFT) left_button_held = 0;
            return 1;
        case VQ_EVENT_POINTER_DOWN:
            if (EventButton(event) == BUTTON_LEFT) {
                left_button_held = 1;
                StorePointer(this, event);
                PointerAction(this, true);
            }
            return 1;
        case VQ_EVENT_KEY_DOWN:
            KeyDown(this, event->small.i);
            return 1;
        case VQ_EVENT_KEY_UP:
            if (event->small.i == KEY_ESCAPE) {
                input[0] = 0;
                cursor = 0;
                UpdateSuggestions(input);
            }
            if (event->small.i == KEY_CONTROL) control_held = 0;
            return 1;
        default:
            return 0;
    }
}
