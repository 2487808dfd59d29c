// The developer tool screens (see ScreenDevTools.h). They draw with plain rectangles and the
// console font so that they work on any screen, whatever its layout.
#include "ui/ScreenDevTools.h"

#include <math.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <strings.h>

#include <set>

#include "core/CoreServices.h"
#include "core/EngineFlags.h"
#include "core/Events.h"
#include "core/InputState.h"
#include "core/Log.h"
#include "core/vq_api.h"
#include "filesystem/FileSystemService.h"
#include "graphics/Bitmaps.h"
#include "graphics/Fonts.h"
#include "graphics/GraphicsService.h"
#include "graphics/HighLevelRenderer.h"
#include "graphics/Text.h"
#include "ui/ScreenManager.h"
#include "ui/UISet.h"
#include "ui/components/UIComp.h"
#include "ui/components/UICompEmitter.h"
#include "ui/components/UICompListbox.h"
#include "ui/components/UIValue.h"

namespace {

// Codes for the keyboard are compared with `event->small.i` of key-down events. KEY_MOUSE_BUTTON_0
// is instead compared with the result of `VQ_EventGetButton`, so it does not belong in the key
// switches.
enum {
    KEY_RETURN = 13,
    KEY_CONTROL = 17,
    KEY_ESCAPE = 27,
    KEY_LEFT = 37,
    KEY_UP = 38,
    KEY_RIGHT = 39,
    KEY_DOWN = 40,
    KEY_A = 65,
    KEY_S = 83,
    KEY_Z = 90,
    KEY_ADD = 107,
    KEY_SUBTRACT = 109,
    KEY_MOUSE_BUTTON_0 = 510,
};

const char kConsoleFont[] = "core/console.mft";
const char kBrowserLayout[] = "ui/fw/screen-browser.lua";

// The graphics calls take pointers to floats, so this and the next helpers take plain values and
// pass the addresses of their own parameters. That lets the screens write constants in place.
void SetColour(float r, float g, float b, float a) {
    VQ_Graphics_SetColor(&r, &g, &b);
    VQ_Graphics_SetAlpha(&a);
}

void Rect(float x, float y, float w, float h) { VQ_Graphics_DrawRect(&x, &y, &w, &h); }

void Line(float x0, float y0, float x1, float y1) { VQ_Graphics_DrawLine(&x0, &y0, &x1, &y1); }

void Square(float x, float y, float side) { Rect(x - side / 2, y - side / 2, side, side); }

// The text goes through "%s" because component names and values can hold a percent sign, which
// would otherwise be read as a format. Without a font nothing is drawn.
void Text(vq_font_t* font, float x, float y, const char* text) {
    if (font) VQ_Graphics_DrawText(font, &x, &y, "%s", text);
}

// Text transform, alignment, colour and blend stay set in the renderer after a call, so whatever
// was drawn earlier would leak into the tool's text. Callers run this before they draw or measure;
// colours set afterwards replace the white chosen here.
void PlainTextState(float scale) {
    float s = scale, rotation = 0;
    int32_t left = 0;
    VQ_Graphics_SetTextTransform(&s, &s, &rotation);
    VQ_Graphics_SetTextAlign(&left);
    SetColour(1, 1, 1, 1);
    VQ_Graphics_SetBlend(1);
}

// A text's width; a font that measures nothing (missing glyphs) still gives the list a usable size.
float TextWidth(vq_font_t* font, const char* text) {
    // The fallback is 8 units a character: a 12 character title without usable glyphs counts as 96
    // wide.
    float width = font ? VQ_Graphics_GetTextWidth(font, "%s", text) : 0;
    return width > 0 ? width : 8.0f * (float)strlen(text);
}

bool IsKeyPress(const vq_event_t* event) { return event && event->type == VQ_EVENT_KEY_DOWN; }

bool IsPointer(const vq_event_t* event) {
    return event && (event->type == VQ_EVENT_POINTER_MOVED || event->type == VQ_EVENT_POINTER_DOWN ||
                     event->type == VQ_EVENT_POINTER_UP);
}

// Points at the live position of cursor 0, not at a copy. The input handlers read this position
// and not coordinates from the event.
const float* Pointer() { return ScreenManager::Data().cursors[0].position; }

// Whether the component is one of the screen's live components (a picked one may have gone).
bool InSet(const UISet* set, const UIComp* component) {
    // Only the pointers are compared, so the component is not dereferenced and may already be
    // deleted. A null set holds nothing.
    for (int i = 0; set && i < set->components.Count(); ++i)
        if (set->components[i] == component) return true;
    return false;
}

// The set is built on the first call, so MarkNotBrowsable can add names at any point of startup,
// even before this file's other statics would be ready.
std::set<std::string>& NotBrowsable() {
    // Entering these outside the stack reloads or replaces the stage or starts loads.
    static std::set<std::string> names = {"StageEditor", "ParticleEffectEditor", "ModelViewer",
                                          "Stage",       "LoadingStage",         "Loading",
                                          "Timeline",    "TimelineTransition",   "ScreenshotGallery"};
    return names;
}

// Gives null both when no screen has the name and when the screen of that name is of another
// class, so callers have one case to check.
template <typename T>
T* Registered(const char* name) {
    return dynamic_cast<T*>(Screen::FindScreen(name));
}

}  // namespace

// ---- Screen browser ------------------------------------------------------------------------------

ScreenScreenBrowser::ScreenScreenBrowser() { SetName("ScreenBrowser"); }

ScreenScreenBrowser::~ScreenScreenBrowser() {
    // The current set may be another screen's: only the own set is the browser's to delete.
    if (ui_set != own_set) ui_set = own_set;
}

ScreenScreenBrowser* ScreenScreenBrowser::Get() { return Registered<ScreenScreenBrowser>("ScreenBrowser"); }

// A null name counts as not browsable. Names are compared exactly, case included.
bool ScreenScreenBrowser::IsBrowsable(const char* name) { return name && !NotBrowsable().count(name); }

void ScreenScreenBrowser::MarkNotBrowsable(const char* name) {
    if (name && *name) NotBrowsable().insert(name);
}

// The layout is loaded only in developer mode and when its file exists. `own_set` then remembers
// the browser's set, because `ui_set` is later lent to whichever screen is being shown; it can be
// null, which the users of both pointers check for.
bool ScreenScreenBrowser::OnLoad() {
    if (VQ_IsDeveloperModeEnabled() && VQ_FileSystem_FileExists(kBrowserLayout)) LoadUI(kBrowserLayout);
    own_set = ui_set;
    shown = nullptr;
    position = 0;
    return true;
}

void ScreenScreenBrowser::OnUpdate(float seconds) {
    // A single NaN or infinite step would stay in the sum for good and spoil the fade of the title
    // bar, so such steps are dropped.
    if (isfinite(seconds)) since_switch += seconds;
}

// Starts from the browser's own place in the screen registry and refills the list, so screens
// registered since the last visit appear.
void ScreenScreenBrowser::OnEnter() {
    position = Screen::GetScreenIndex(name.Get());
    if (position < 0) position = 0;
    UICompListbox* list = ui_set ? dynamic_cast<UICompListbox*>(ui_set->FindComp("Screens")) : nullptr;
    if (!list) return;
    list->Clear();
    for (int i = 0; i < Screen::GetNumberOfScreens(); ++i) {
        Screen* s = Screen::GetScreenByIndex(i);
        if (!s) continue;
        // A screen that cannot be browsed still gets a row, with a note, because OnClick hands the
        // selected row number to SwitchTo as a screen index. Leaving the row out would shift the
        // ones after it.
        if (IsBrowsable(s->name.Get()))
            list->AddLine(VQ_Graphics_GetBitmap("!NONE"), "%s", s->name.Get());
        else
            list->AddLine(VQ_Graphics_GetBitmap("!NONE"), "%s (not browsable)", s->name.Get());
    }
}

void ScreenScreenBrowser::OnLeave() {
    // The shown screen leaves with the browser, and the browser takes its own set back.
    if (shown) ScreenManager::LeaveScreen(shown);
    // Clearing `shown` keeps a later SwitchTo from leaving the same screen a second time.
    shown = nullptr;
    ui_set = own_set;
}

// Shows the screen at index p inside the browser. Refused requests (no screens, the browser
// itself, a screen that is not browsable) return before anything changes, so the screen shown
// until then stays up.
void ScreenScreenBrowser::SwitchTo(int p) {
    int n = Screen::GetNumberOfScreens();
    if (n <= 0) return;
    // Wraps both ends. With 12 screens, -1 becomes 11 and 12 becomes 0.
    if (p < 0) p = n - 1;
    p %= n;
    Screen* next = Screen::GetScreenByIndex(p);
    if (!next || next == this) return;
    if (!IsBrowsable(next->name.Get())) return;
    if (shown) ScreenManager::LeaveScreen(shown);
    // The order matters from here: the old screen has been left, the browser holds its own set
    // again, and only then is the next screen entered. The other screen's set is borrowed last, so
    // a set that entering creates is the one that gets drawn.
    ui_set = own_set;
    shown = next;
    position = p;
    ScreenManager::EnterScreen(next);
    // Restarts the time that BarAlpha turns into the title bar's fade.
    since_switch = 0;
    ui_set = next->ui_set;
}

// Moves by delta places through the registry, or with 0 back to the browser's own place. Returning
// to the own place changes `position` alone; the next step then counts from there.
void ScreenScreenBrowser::Step(int delta) {
    int n = Screen::GetNumberOfScreens();
    if (n <= 0) return;
    int own = Screen::GetScreenIndex(name.Get());
    if (delta == 0) {
        position = own;
        return;
    }
    // Non-browsable screens are stepped over; the browser's own place stops the step.
    int p = position;
    // At most n tries, so the loop ends even if no screen can be browsed. Example: with 5 screens,
    // position 3, delta 1 and screen 4 not browsable, p goes to 4, is passed over, wraps to 0 and
    // stops there if that screen can be browsed.
    for (int tries = 0; tries < n; ++tries) {
        p += delta;
        if (p < 0) p = n - 1;
        p %= n;
        Screen* s = Screen::GetScreenByIndex(p);
        if (s == this) {
            position = p;
            return;
        }
        if (s && IsBrowsable(s->name.Get())) break;
    }
    // SwitchTo checks the screen again, so a search that ended without a match changes nothing.
    SwitchTo(p);
}

bool ScreenScreenBrowser::OnClick(UIComp* component, int) {
    if (!component || strcmp(component->name.Get(), "Edit") != 0) return true;
    // The list is looked up in `own_set`, since `ui_set` may at this moment be the set of the
    // shown screen.
    UICompListbox* list = own_set ? dynamic_cast<UICompListbox*>(own_set->FindComp("Screens")) : nullptr;
    if (list && list->GetSelectedIndex() >= 0) SwitchTo(list->GetSelectedIndex());
    return true;
}

bool ScreenScreenBrowser::OnInput(const vq_event_t* event) {
    // Every path returns true, also for events that the browser does not use.
    if (!IsKeyPress(event)) return true;
    switch (event->small.i) {
        case KEY_ESCAPE:
            Step(0);
            break;
        case KEY_ADD:
        case KEY_A:
            Step(1);
            break;
        case KEY_Z:
        case KEY_SUBTRACT:
            Step(-1);
            break;
        default:
            break;
    }
    return true;
}

float ScreenScreenBrowser::BarAlpha(float since) {
    float a = 3 - 2 * since;
    return a < 0 ? 0 : (a > 1 ? 1 : a);
}

// Draws from back to front: a checkerboard, the components of the current set, then the title bar
// on top. The checkerboard shows which parts of the area a screen leaves uncovered or translucent.
void ScreenScreenBrowser::OnDraw(float) {
    ScreenManagerData& m = ScreenManager::Data();
    VQ_Graphics_ClearScreen(1, 1, 1);
    SetColour(0.8f, 0.8f, 0.8f, 1);
    const float cell = 16;
    // Rounded up so that a partly covered cell at the right or bottom edge is drawn too: a width
    // of 1000 gives 62.5 and so 63 columns.
    int columns = (int)ceilf((float)m.ui_width / cell), rows = (int)ceilf((float)m.ui_height / cell);
    for (int r = 0; r < rows; ++r) {
        for (int c = 0; c < columns; ++c)
            if ((r + c) % 2) Rect(m.ui_offset[0] + (float)c * cell, m.ui_offset[1] + (float)r * cell, cell, cell);
    }
    // Full alpha and no offset are forced on each frame, so components that an animation has faded
    // out or moved away can still be seen. This writes to the shown screen's real components, not
    // to copies.
    if (shown && ui_set) {
        for (int i = 0; i < ui_set->components.Count(); ++i) {
            UIComp* c = ui_set->components[i];
            c->alpha = 1;
            c->position_offset[0] = c->position_offset[1] = 0;
        }
    }
    DrawComps();
    vq_font_t* font = m.default_font ? m.default_font : VQ_Graphics_GetFont(kConsoleFont);
    if (!shown || !ui_set || !font) return;
    float a = BarAlpha(since_switch);
    int dw = 0, dh = 0;
    ScreenManager::GetDisplaySize(&dw, &dh);
    VQ_Graphics_SetBlend(1);
    SetColour(0, 0, 0, a);
    Rect(0, 3, (float)dw, (float)font->line_height + 2);
    SetColour(1, 1, 1, a);
    int32_t centre = 8, left = 0;
    VQ_Graphics_SetTextAlign(&centre);
    float x = (float)dw / 2, y = 4;
    VQ_Graphics_DrawText(font, &x, &y, "%d/%d: %s (%s)", position, Screen::GetNumberOfScreens(), shown->name.Get(),
                         ui_set->file_name.Get());
    // Alignment outlasts this call, so it is put back to left for whatever draws text next.
    VQ_Graphics_SetTextAlign(&left);
}

// ---- Component picker ----------------------------------------------------------------------------

void ComponentPickerList::Layout(int display_width, int display_height) {
    font = VQ_Graphics_GetFont(kConsoleFont);
    line_height = font && font->line_height > 0 ? (float)font->line_height : 16;
    width = TextWidth(font, title.Get());
    for (const Item& item : items) {
        float w = TextWidth(font, item.text.Get());
        if (w > width) width = w;
    }
    height = line_height * (float)(items.size() + 1) + title_gap;
    float room = (float)display_height - 4 * margin;
    // A list that fits keeps scale 1. One that is 1600 high with 800 of room gets 0.5, and a line
    // height of 16 becomes 8; scaling the line height along with the text keeps the rows that are
    // clicked in step with the rows that are drawn.
    text_scale = height > room && height > 0 ? room / height : 1;
    width *= text_scale;
    height *= text_scale;
    line_height *= text_scale;
    // Twice the margin is kept free because the title bar is drawn that far outside the list's
    // position.
    if (position[0] < 2 * margin) position[0] = 2 * margin;
    if (position[1] < 2 * margin) position[1] = 2 * margin;
    if (position[0] + width + 2 * margin > (float)display_width)
        position[0] = (float)display_width - width - 2 * margin;
    if (position[1] + height + 2 * margin > (float)display_height)
        position[1] = (float)display_height - height - 2 * margin;
}

bool ComponentPickerList::Inside(float x, float y) const {
    return x >= position[0] - margin && x <= position[0] + width + margin && y >= position[1] - margin &&
           y <= position[1] + height + margin;
}

// Returns true when the list has used the event. The outcome is left in `state`: 0 is still open,
// 1 is a confirmed choice, 2 is cancelled. Once it is not 0 further events are ignored until the
// owner resets it. x and y are the pointer position, which key events do not use.
bool ComponentPickerList::HandleEvent(const vq_event_t* event, float x, float y) {
    if (state != 0 || !event) return false;
    if (IsPointer(event)) {
        if (event->type == VQ_EVENT_POINTER_UP && dragging) {
            dragging = false;
            return true;
        }
        if (dragging && event->type == VQ_EVENT_POINTER_MOVED) {
            // Adds the movement since the last event and then moves the start point along. Without
            // that second step the whole distance would be added again on each move. The next
            // Layout pulls the list back if it was dragged off the display.
            position[0] += x - drag_start[0];
            position[1] += y - drag_start[1];
            drag_start[0] = x;
            drag_start[1] = y;
            return true;
        }
        bool in_title = x >= position[0] - margin && x <= position[0] + width + margin && y >= position[1] - margin &&
                        y < position[1] + line_height;
        if (event->type == VQ_EVENT_POINTER_DOWN && in_title && VQ_EventGetButton(event) == KEY_MOUSE_BUTTON_0) {
            dragging = true;
            drag_start[0] = x;
            drag_start[1] = y;
            return true;
        }
        // A press of any button but the first cancels, wherever the pointer is.
        if (event->type == VQ_EVENT_POINTER_DOWN && VQ_EventGetButton(event) != KEY_MOUSE_BUTTON_0) {
            state = 2;
            return true;
        }
        if (event->type == VQ_EVENT_POINTER_UP) return false;
        // Outside the list the selection is dropped and false is returned, which lets the picker
        // look for a component under a moving pointer. A press out here cancels.
        if (!Inside(x, y)) {
            selected = -1;
            if (event->type == VQ_EVENT_POINTER_DOWN) state = 2;
            return false;
        }
        int rows = (int)items.size();
        // Row 0 is the title and items start at row 1. With a line height of 16, a pointer 40
        // below the title gap's offset gives floor(2.5) = 2, which is item 1. Rows outside the
        // list count as row 0, where a press cancels and a move leaves the selection alone.
        int row = line_height > 0 ? (int)floorf((y - (position[1] + title_gap)) / line_height) : 0;
        if (row > rows || row < 0) row = 0;
        if (row >= 1) {
            selected = row - 1;
            if (event->type == VQ_EVENT_POINTER_DOWN) state = 1;
        } else if (event->type == VQ_EVENT_POINTER_DOWN) {
            state = 2;
        }
        return true;
    }
    if (!IsKeyPress(event)) return false;
    int rows = (int)items.size();
    switch (event->small.i) {
        case KEY_RETURN:
            // Confirms even with nothing selected; OnUpdate then closes the picker without
            // applying anything.
            state = 1;
            return true;
        case KEY_ESCAPE:
            state = 2;
            return true;
        case KEY_UP:
            // Wraps at the top, and a missing selection is treated as the first row, so Up from
            // either lands on the last row. With 5 rows, 0 and -1 both give 4.
            if (rows > 0) selected = ((selected < 0 ? 0 : selected) + rows - 1) % rows;
            return true;
        case KEY_DOWN:
            // From no selection (-1) this gives row 0, and from the last row it wraps to 0. The
            // check on `rows` avoids a division by zero.
            if (rows > 0) selected = (selected + 1) % rows;
            return true;
        default:
            return false;
    }
}

ScreenComponentPicker::ScreenComponentPicker() { SetName("ComponentPicker"); }

ScreenComponentPicker* ScreenComponentPicker::Get() { return Registered<ScreenComponentPicker>("ComponentPicker"); }

bool ScreenComponentPicker::OnLoad() {
    visible_only = false;
    target = nullptr;
    current = nullptr;
    return true;
}

// The rows depend on `mode`, `target` and `current`, so these have to be set before the screen is
// entered.
void ScreenComponentPicker::OnEnter() { BuildRows(); }

// Refills the list from scratch for the current mode and resets state and selection. Each row
// holds a raw component pointer taken from the set of the top screen or from the templates, so
// rows are valid only as long as those components live.
void ScreenComponentPicker::BuildRows() {
    ScreenManagerData& m = ScreenManager::Data();
    list.state = 0;
    list.items.clear();
    list.selected = -1;
    list.title = nString::CreateFormatted("Pick Component to '%s'", mode.Get());
    Screen* top = ScreenManager::PeekScreen(0);
    UISet* set = top ? top->ui_set : nullptr;
    auto add = [this](const char* text, UIComp* component, bool marked) {
        ComponentPickerList::Item item;
        item.text.Set(text ? text : "");
        item.component = component;
        item.marked = marked;
        list.items.push_back(item);
    };
    auto shown = [this](UIComp* c) { return !visible_only || c->IsVisibleInChain(); };
    const char* target_name = target ? target->name.Get() : "";
    if (strcmp(mode.Get(), "inherit") == 0) {
        list.title = nString::CreateFormatted("Pick Template to inherit for '%s'", target_name);
        for (int i = 0; m.templates && target && i < m.templates->components.Count(); ++i) {
            UIComp* t = m.templates->components[i];
            // Only templates of the target's own kind are offered, and the one in `current` is
            // marked.
            if (t->kind == target->kind) add(t->name.Get(), t, t == current);
        }
    } else if (strcmp(mode.Get(), "add") == 0) {
        list.title.Set("Add new component of type:");
        // Kind 0 is not offered. These rows have no component; the type name in the text is what
        // ApplyChoice passes on to create one.
        for (int kind = 1; kind < UICOMP_KIND_COUNT; ++kind) add(GetUICompTypeString(kind), nullptr, false);
    } else if (strcmp(mode.Get(), "select") == 0) {
        list.title.Set("Select Active Component:");
        for (int i = 0; set && i < set->components.Count(); ++i) {
            UIComp* c = set->components[i];
            if (shown(c)) add(c->name.Get(), c, c == m.editor_hover_comp);
        }
    } else if (strcmp(mode.Get(), "parent") == 0) {
        list.title = nString::CreateFormatted("Pick new parent for '%s'", target_name);
        // This row has a null component, which ApplyChoice passes on as a null parent. It is
        // marked when the target has no parent now.
        add("<NO PARENT>", nullptr, target && !target->parent);
        for (int i = 0; set && i < set->components.Count(); ++i) {
            UIComp* c = set->components[i];
            // The list ends at the target, so neither the target nor a component after it in the
            // set can be chosen as its parent.
            if (c == target) break;
            if (shown(c)) add(c->name.Get(), c, target && c == target->parent);
        }
    } else {
        VQ_Popup(1, "Picker has unknown 'for property' '%s'.", mode.Get());
    }
}

// Carries out the selected row for the current mode. The set is fetched again here and components
// are checked with InSet, because the rows were built earlier and a component may have gone since.
void ScreenComponentPicker::ApplyChoice() {
    ScreenManagerData& m = ScreenManager::Data();
    if (list.selected < 0 || list.selected >= (int)list.items.size()) return;
    const ComponentPickerList::Item& row = list.items[(size_t)list.selected];
    Screen* top = ScreenManager::PeekScreen(0);
    UISet* set = top ? top->ui_set : nullptr;
    const char* text = row.text.Get();
    if (strcmp(mode.Get(), "inherit") == 0) {
        // A row whose text is empty or starts with a space names no template and is ignored. The
        // template is then looked up by name, not through the row's pointer.
        if (!text[0] || text[0] == ' ' || !set) return;
        UIComp* chosen = m.templates ? m.templates->FindCompNoCase(text) : nullptr;
        if (!chosen) {
            VQ_Popup(1, "ValuePicker template '%s' not found.", text);
            return;
        }
        ScreenManager::ChangeComponentInheritTemplate(InSet(set, target) ? target : nullptr, chosen);
    } else if (strcmp(mode.Get(), "parent") == 0) {
        if (!set || !InSet(set, target)) return;
        UIComp* parent = row.component && InSet(set, row.component) ? row.component : nullptr;
        ScreenManager::ChangeComponentParent(target, parent);
    } else if (strcmp(mode.Get(), "select") == 0) {
        if (InSet(set, row.component)) m.editor_hover_comp = row.component;
    } else if (strcmp(mode.Get(), "add") == 0) {
        if (top) ScreenManager::CreateComponentAtPosition(top, text, add_position[0], add_position[1]);
    }
}

// The input handler only records an outcome in `state`; the choice is applied and the screen
// closed here, so the picker is not taken down in the middle of handling an event.
void ScreenComponentPicker::OnUpdate(float) {
    ScreenManagerData& m = ScreenManager::Data();
    int dw = 0, dh = 0;
    ScreenManager::GetDisplaySize(&dw, &dh);
    list.Layout(dw, dh);
    list.hover = list.Inside(Pointer()[0], Pointer()[1]);
    // Must come before the clean-up below, which empties the rows that ApplyChoice reads. A
    // cancelled list (state 2) skips it.
    if (list.state == 1 && list.selected >= 0 && list.selected < (int)list.items.size()) ApplyChoice();
    if (list.state == 0) return;
    ScreenManager::LeaveScreen(this);
    // Runs backwards so that a removal does not shift entries still to be visited.
    for (int i = m.editor_screens.Count() - 1; i >= 0; --i) {
        if (m.editor_screens[i] == this) m.editor_screens.RemoveAt(i);
    }
    // Dropping the rows also drops their component pointers, so none are kept while the picker is
    // closed.
    list.items.clear();
    list.state = 0;
    list.selected = -1;
    m.editor_highlight_comp = nullptr;
}

void ScreenComponentPicker::OnLeave() { ScreenManager::Data().editor_highlight_comp = nullptr; }

void ScreenComponentPicker::OnDraw(float) {
    ScreenManagerData& m = ScreenManager::Data();
    int dw = 0, dh = 0;
    ScreenManager::GetDisplaySize(&dw, &dh);
    // Repeated here so that drawing uses the current rows and display size even if they changed
    // after OnUpdate.
    list.Layout(dw, dh);
    PlainTextState(list.text_scale);
    const float x = list.position[0], y = list.position[1], mg = list.margin, lh = list.line_height;
    SetColour(0.2f, 0.2f, 0.2f, 0.9f);
    Rect(x - mg, y - mg, list.width + 2 * mg, list.height + 2 * mg);
    SetColour(0.17f, 0.17f, 0.17f, 0.9f);
    Rect(x - 2 * mg, y - 2 * mg, list.width + 4 * mg, lh + 2 * mg);
    // Painting the title bar a second time, opaque, makes it stand out while the pointer is over
    // the list.
    if (list.hover) {
        SetColour(0.17f, 0.17f, 0.17f, 1);
        Rect(x - 2 * mg, y - 2 * mg, list.width + 4 * mg, lh + 2 * mg);
    }
    SetColour(1, 1, 1, 0.9f);
    Text(list.font, x, y, list.title.Get());
    float row_y = y + lh + list.title_gap;
    for (size_t i = 0; i < list.items.size(); ++i) {
        ComponentPickerList::Item& item = list.items[i];
        if ((int)i == list.selected) {
            SetColour(0.7f, 0.7f, 0.7f, 0.25f);
            Rect(x - mg, row_y - 2, list.width + 2 * mg, lh);
        }
        if (item.marked)
            SetColour(1.0f, 0.7f, 0.1f, 1);
        else
            SetColour(0.7f, 0.7f, 0.7f, 1);
        Text(list.font, x + 3, row_y, item.text.Get());
        // Where the text was drawn is kept for the connecting line further down, which is drawn
        // after the loop.
        item.drawn[0] = x + 3;
        item.drawn[1] = row_y;
        row_y += lh;
    }
    // A finished list still gets drawn until it is closed, but it no longer highlights or points
    // at a component.
    if (list.state != 0) {
        m.editor_highlight_comp = nullptr;
        return;
    }
    SetColour(1, 1, 1, 1);
    // The line meets the list at its left edge, halfway down the title row.
    const float anchor_x = x - mg, anchor_y = y + lh / 2;
    float from[2] = {0, 0};
    bool line = false;
    if ((strcmp(mode.Get(), "parent") == 0 || strcmp(mode.Get(), "inherit") == 0) && target) {
        target->GetAbsolutePosition(&from[0], &from[1]);
        line = true;
    } else if (strcmp(mode.Get(), "add") == 0) {
        // `add_position` is relative to the UI area, so the area's offset is added to get the
        // place on the display.
        from[0] = add_position[0] + m.ui_offset[0];
        from[1] = add_position[1] + m.ui_offset[1];
        line = true;
    }
    if (line) {
        Square(from[0], from[1], 7);
        Line(from[0], from[1], anchor_x, anchor_y);
        Square(anchor_x, anchor_y, 7);
    }
    if ((strcmp(mode.Get(), "parent") == 0 || strcmp(mode.Get(), "select") == 0) && list.selected >= 0 &&
        list.selected < (int)list.items.size()) {
        const ComponentPickerList::Item& item = list.items[(size_t)list.selected];
        // For the row without a parent this is null, which clears the highlight left by the row
        // selected before.
        m.editor_highlight_comp = item.component;
        if (item.component) {
            float cx, cy;
            item.component->GetAbsolutePosition(&cx, &cy);
            Square(cx, cy, 7);
            Line(cx, cy, item.drawn[0], item.drawn[1] + lh / 2);
            Square(item.drawn[0], item.drawn[1] + lh / 2, 5);
        }
    }
}

// Order matters here: Control shortcuts in "select" mode come first, then the list, and a pointer
// event the list left alone is tried on the components behind it. All paths return true.
bool ScreenComponentPicker::OnInput(const vq_event_t* event) {
    ScreenManagerData& m = ScreenManager::Data();
    if (!event) return true;
    if (strcmp(mode.Get(), "select") == 0 && IsKeyPress(event) && VQ_GetKeyState(KEY_CONTROL)) {
        int key = event->small.i;
        if ((key == KEY_DOWN || key == KEY_UP) && m.editor_hover_comp) {
            ScreenManager::ChangeCompZOrder(m.editor_hover_comp, key == KEY_DOWN ? 1 : -1);
            // BuildRows clears the selection, so the row number is saved and restored around it.
            // It is the row that is kept, not the component: after a reorder the same row can hold
            // another one.
            int selected = list.selected;
            BuildRows();
            list.selected = selected < (int)list.items.size() ? selected : -1;
        }
        return true;
    }
    const float px = Pointer()[0], py = Pointer()[1];
    bool taken = list.HandleEvent(event, px, py);
    if (taken || strcmp(mode.Get(), "add") == 0 || list.state != 0) return true;
    if (event->type != VQ_EVENT_POINTER_MOVED && event->type != VQ_EVENT_POINTER_DOWN) return true;
    Screen* top = ScreenManager::PeekScreen(0);
    UISet* set = top ? top->ui_set : nullptr;
    UIComp* hit = nullptr;
    // Goes from the end of the set to the start and takes the first visible hit, so where
    // components overlap the one later in the set wins.
    for (int i = set ? set->components.Count() - 1 : -1; i >= 0; --i) {
        UIComp* c = set->components[i];
        if (c->IsVisibleInChain() && c->HitTest(px, py)) {
            hit = c;
            break;
        }
    }
    for (size_t i = 0; hit && i < list.items.size(); ++i) {
        if (list.items[i].component == hit) list.selected = (int)i;
    }
    if (event->type == VQ_EVENT_POINTER_DOWN) list.state = 1;
    return true;
}

// ---- Component properties ------------------------------------------------------------------------

bool VQI_ComponentPathFromDialog(const char* answer, int32_t kind, std::string* relative) {
    if (!answer || !relative) return false;
    // Checked before any other work; the popup shows just the first 64 characters of such an
    // answer.
    if (strlen(answer) > 511) {
        VQ_Popup(1, "The file needs to be located under 'data/' directory.\nThis isn't: '%.64s...'", answer);
        return false;
    }
    std::string path(answer);
    for (char& c : path)
        if (c == '\\') c = '/';
    // "data/" is tried first and "data-src/" only if it is absent. `skip` is the length of the
    // folder name found, slash included: 5 or 9.
    size_t at = path.find("data/");
    size_t skip = 5;
    if (at == std::string::npos) {
        at = path.find("data-src/");
        skip = 9;
    }
    std::string part = at == std::string::npos ? std::string() : path.substr(at + skip);
    // A relative path under the data folder: no way up and no scheme of its own ("docs://").
    bool outside = part.find("..") != std::string::npos || part.find(':') != std::string::npos;
    if (at == std::string::npos || part.empty() || outside || !VQ_FileSystem_IsPathValid(part.c_str())) {
        VQ_Popup(1, "The file needs to be located under 'data/' directory.\nThis isn't: '%s'", path.c_str());
        return false;
    }
    if (kind == UIVALUE_SOUND) {
        // Only the final extension goes: a folder named "x.wav.d" keeps its name.
        static const char* const kSoundExtensions[] = {".wav", ".mp3", ".ogg"};
        for (const char* extension : kSoundExtensions) {
            size_t n = strlen(extension);
            // The size test makes sure that something is left in front of the extension and keeps
            // the pointer arithmetic inside the string. Case is ignored and one extension at most
            // is removed.
            if (part.size() > n && strcasecmp(part.c_str() + part.size() - n, extension) == 0) {
                part.resize(part.size() - n);
                break;
            }
        }
    }
    // What is left once a sound's extension went must still name a file ("data/x/.ogg" does not).
    if (part.empty() || part.back() == '/' || !VQ_FileSystem_IsPathValid(part.c_str())) {
        VQ_Popup(1, "The file needs to be located under 'data/' directory.\nThis isn't: '%s'", path.c_str());
        return false;
    }
    *relative = part;
    return true;
}

ScreenComponentProperties::ScreenComponentProperties() { SetName("ComponentProperties"); }

ScreenComponentProperties* ScreenComponentProperties::Get() {
    return Registered<ScreenComponentProperties>("ComponentProperties");
}

bool ScreenComponentProperties::OnLoad() {
    target = nullptr;
    return true;
}

void ScreenComponentProperties::OnLeave() { ScreenManager::Data().editor_highlight_comp = nullptr; }

// Measures the rows of the target's properties in whole pixels. Name and value columns start from
// a minimum and grow to the widest text plus some padding. OnDraw calls it for each frame, since
// values can change width when they are edited.
void ScreenComponentProperties::Layout() {
    if (!font) font = VQ_Graphics_GetFont(kConsoleFont);
    PlainTextState(1);
    line_height = (font && font->line_height > 0 ? font->line_height : 14) + 2;
    name_column = 120;
    value_column = 100;
    gap = 10;
    int count = target ? target->properties.Count() : 0;
    // One row more than there are properties, for the title.
    height = line_height * (count + 1);
    for (int i = 0; font && i < count; ++i) {
        UIValue* v = target->properties[i];
        int nw = (int)VQ_Graphics_GetTextWidth(font, "%s", v->name ? v->name : "") + 20;
        nString value = v->ToString();
        int vw = (int)VQ_Graphics_GetTextWidth(font, "%s", value.Get()) + 10;
        if (nw > name_column) name_column = nw;
        if (vw > value_column) value_column = vw;
    }
    width = gap + name_column + value_column;
    margin = 2;
    // A component has some sixty properties: at full size their rows ran past the bottom of the screen.
    const int room = ScreenManager::Data().ui_height - 4 * margin;
    // With 60 properties, a line height of 16 and a UI height of 720, height is 16 * 61 = 976 and
    // room is 712, so the scale is about 0.73. The line height becomes 11 and the height is worked
    // out again as 671: rounding the line down keeps the rows within the room.
    text_scale = height > room && room > 0 ? (float)room / (float)height : 1;
    if (text_scale < 1) {
        line_height = (int)((float)line_height * text_scale);
        // A height of 0 would put the rows on top of each other and make RowAt find none.
        line_height = line_height > 1 ? line_height : 1;
        name_column = (int)((float)name_column * text_scale);
        value_column = (int)((float)value_column * text_scale);
        height = line_height * (count + 1);
        width = gap + name_column + value_column;
    }
}

// Returns the row under a point, counting properties from 1; 0 stands for the title and for
// anywhere else. With a line height of 16, a point 40 below the top gives 2, which is property
// index 1. OnDraw uses it for the hover bar and OnInput for clicks, so both agree.
int ScreenComponentProperties::RowAt(float x, float y) const {
    if (x < position[0] || x > position[0] + (float)width || line_height <= 0 || y < position[1]) return 0;
    int row = (int)((y - position[1]) / (float)line_height);
    int count = target ? target->properties.Count() : 0;
    return row >= 1 && row <= count ? row : 0;
}

void ScreenComponentProperties::OnDraw(float) {
    if (target) {
        float tx, ty;
        target->GetAbsolutePosition(&tx, &ty);
        SetColour(1, 1, 1, 1);
        Line(tx, ty, position[0], position[1]);
        Square(tx, ty, 7);
        Square(position[0], position[1], 7);
    }
    // Comes before the panel is drawn and before RowAt is asked, as both use the sizes it sets.
    // Its measuring runs at text scale 1, so the real scale has to be set again after it.
    Layout();
    PlainTextState(text_scale);
    const float x = position[0], y = position[1];
    SetColour(0, 0, 0, 0.6f);
    Rect(x - (float)margin, y - (float)margin, (float)(width + 2 * margin), (float)(height + 2 * margin));
    SetColour(1, 1, 1, 1);
    nString title = nString::CreateFormatted("Properties for '%s'", target ? target->name.Get() : "");
    Text(font, x, y, title.Get());
    if (!target) return;
    int hovered = RowAt(Pointer()[0], Pointer()[1]);
    for (int i = 0; i < target->properties.Count(); ++i) {
        UIValue* v = target->properties[i];
        float row_y = y + (float)(line_height * (i + 1));
        bool read_only = (v->flag & UIVALUE_FLAG_READ_ONLY) != 0;
        if (hovered == i + 1) {
            SetColour(0.5f, 0.5f, 0.5f, 0.5f);
            Rect(x, row_y, (float)width, (float)line_height);
        }
        if (read_only)
            SetColour(0.75f, 0.75f, 0.75f, 1);
        else
            SetColour(1, 1, 1, 1);
        Text(font, x + 8, row_y, v->name ? v->name : "");
        nString value = v->ToString();
        float vx = x + (float)(name_column + gap);
        Text(font, vx, row_y, value.Get());
        // For a colour `member` is read as at least three floats, red, green and blue, and shown
        // as an opaque square behind the value text.
        if (v->kind == UIVALUE_COLOR && v->member) {
            const float* c = (const float*)v->member;
            SetColour(c[0], c[1], c[2], 1);
            Rect(vx + (font ? VQ_Graphics_GetTextWidth(font, "%s", value.Get()) : 0) + 10, row_y, 16, 16);
        }
    }
}

// Leaves the screen and takes it off `editor_screens` if it is the last entry there.
void ScreenComponentProperties::Close() {
    ScreenManagerData& m = ScreenManager::Data();
    ScreenManager::LeaveScreen(this);
    if (!m.editor_screens.IsEmpty() && m.editor_screens.Last() == this)
        m.editor_screens.RemoveAt(m.editor_screens.Count() - 1);
}

// Asks the host for a new value of one property and writes it into the component. The index counts
// from 0, and read-only properties or an index out of range do nothing. A null answer leaves the
// value as it was.
void ScreenComponentProperties::EditProperty(int index) {
    if (!target || index < 0 || index >= target->properties.Count()) return;
    UIValue* v = target->properties[index];
    if (v->flag & UIVALUE_FLAG_READ_ONLY) return;
    // The filter table is indexed by the distance from UIVALUE_BITMAP, so it needs one entry for
    // each kind up to UIVALUE_MODEL, in the order of the enum. A new kind within that range needs
    // its own entry here.
    if (v->kind >= UIVALUE_BITMAP && v->kind <= UIVALUE_MODEL) {
        static const char* const kFilters[] = {
            "All|*.*|Portable Network Graphics|*.PNG|JPEG Image|*.JPG|Targa Image|*.TGA||",
            "Engine fonts|*.MFT|All|*.*||",
            "All|*.*||",
            "FX scripts|*.lua|All|*.*||",
            "XML models |*.xml|All|*.*||",
        };
        const char* answer = ScreenManager::AskHost("OpenFileDialog", kFilters[v->kind - UIVALUE_BITMAP]);
        std::string relative;
        if (answer && VQI_ComponentPathFromDialog(answer, v->kind, &relative)) {
            v->FromString(relative.c_str());
            // For an emitter, SetFX is called again with its `effect` field once a file property
            // has been written.
            if (target->kind == UICOMP_EMITTER) {
                UICompEmitter* emitter = static_cast<UICompEmitter*>(target);
                emitter->SetFX(emitter->effect);
            }
        }
    } else {
        nString key = nString::CreateFormatted("EditValue: %s", v->name ? v->name : "");
        nString value = v->ToString();
        const char* answer = ScreenManager::AskHost(key.Get(), value.Get());
        if (answer) v->FromString(answer);
    }
    // Runs after both kinds of edit, and also when the host gave no answer, so texts and layout
    // follow the values now held.
    target->UpdateLocalizations();
    target->RefreshLayout();
}

bool ScreenComponentProperties::OnInput(const vq_event_t* event) {
    if (!event) return true;
    if (IsKeyPress(event) && event->small.i == KEY_ESCAPE) {
        Close();
        return true;
    }
    const float px = Pointer()[0], py = Pointer()[1];
    if (event->type == VQ_EVENT_POINTER_DOWN) {
        // A press outside the panel closes it and is not used for anything else.
        if (px < position[0] || py < position[1] || px > position[0] + (float)width ||
            py > position[1] + (float)height) {
            Close();
            return true;
        }
        int row = RowAt(px, py);
        if (row >= 1) {
            // RowAt counts from 1 because of the title row, EditProperty from 0.
            EditProperty(row - 1);
        } else if (py < position[1] + (float)line_height) {
            dragging = true;
            drag_start[0] = px;
            drag_start[1] = py;
        }
        return true;
    }
    if (event->type == VQ_EVENT_POINTER_MOVED && dragging) {
        // The start point moves along with the pointer, so each event adds just the distance since
        // the one before.
        position[0] += px - drag_start[0];
        position[1] += py - drag_start[1];
        drag_start[0] = px;
        drag_start[1] = py;
    }
    if (event->type == VQ_EVENT_POINTER_UP) dragging = false;
    return true;
}

// ---- Screenshot gallery --------------------------------------------------------------------------

ScreenshotGallery::ScreenshotGallery() { SetName("ScreenshotGallery"); }

ScreenshotGallery* ScreenshotGallery::Get() { return Registered<ScreenshotGallery>("ScreenshotGallery"); }

bool ScreenshotGallery::OnLoad() {
    index = 0;
    return true;
}

// Starts at the newest end of the history; an empty history gives -1, which OnDraw and SaveShown
// treat as no picture.
void ScreenshotGallery::OnEnter() { index = ScreenManager::Data().screenshot_history.Count() - 1; }

// Lays thumbnails out six to a row, each 7.5% of the picture's size with 4 pixels between. For
// 1280 x 720, picture 7 is in column 1 of row 1: x = 48 + 100 = 148 and y = 27 + 58 = 85. Odd
// sizes get half a pixel more, as the full picture does in OnDraw.
void ScreenshotGallery::ThumbnailCentre(int i, int w, int h, float* x, float* y) {
    *x = (float)w * 0.0375f + ((float)w * 0.075f + 4) * (float)(i % 6) + (w % 2 ? 0.5f : 0);
    *y = (float)h * 0.0375f + ((float)h * 0.075f + 4) * (float)(i / 6) + (h % 2 ? 0.5f : 0);
}

void ScreenshotGallery::OnDraw(float) {
    ScreenManagerData& m = ScreenManager::Data();
    if (ui_set) DrawComps();
    PlainTextState(1);
    const nArray<vq_bitmap_t*>& history = m.screenshot_history;
    const int n = history.Count();
    float angle = 0, thumb = 0.075f, full = 1;
    for (int i = 0; i < n; ++i) {
        vq_bitmap_t* b = history[i];
        if (!b) continue;
        float x, y;
        ThumbnailCentre(i, b->width, b->height, &x, &y);
        VQ_Graphics_DrawBitmapRS(b, &x, &y, &angle, &thumb);
    }
    // The arrow keys can take `index` past either end of the history. The range is checked here,
    // so the large picture is simply left out while the thumbnails remain.
    if (index >= 0 && index < n && history[index]) {
        vq_bitmap_t* b = history[index];
        float x = (float)b->width / 2 + (b->width % 2 ? 0.5f : 0),
              y = (float)b->height / 2 + (b->height % 2 ? 0.5f : 0);
        VQ_Graphics_DrawBitmapRS(b, &x, &y, &angle, &full);
    }
    vq_font_t* font = m.default_font ? m.default_font : VQ_Graphics_GetFont(kConsoleFont);
    if (font) {
        float x = 0, y = 0;
        VQ_Graphics_DrawText(font, &x, &y, "History %d / %d", index, n);
    }
}

bool ScreenshotGallery::OnClick(UIComp* component, int) {
    if (!component || strcmp(component->name.Get(), "OK") != 0) return false;
    ScreenManager::PopScreen(this, true);
    return true;
}

// Writes the selected picture to the user folder as a JPEG named after the current second. Returns
// the file name, or an empty string when no picture is selected, the file exists already or saving
// fails.
nString ScreenshotGallery::SaveShown() {
    const nArray<vq_bitmap_t*>& history = ScreenManager::Data().screenshot_history;
    if (index < 0 || index >= history.Count() || !history[index]) return nString();
    nString file =
        nString::CreateFormatted("user://screenshot-history-%lld.jpg", (long long)VQ_GetTimeSecondsElapsedSinceEpoch());
    // One capture a second: a second S within the same second finds the file and writes nothing.
    if (VQ_FileSystem_FileExists(file.Get())) return nString();
    // Refreshed before saving, since the save reads from this same bitmap.
    VQ_Graphics_RefreshBitmap(history[index]);
    if (!VQ_Graphics_SaveBitmap(history[index], file.Get(), 100)) {
        VQ_Log(1, "Screenshot gallery: could not save '%s'.", file.Get());
        return nString();
    }
    return file;
}

bool ScreenshotGallery::OnInput(const vq_event_t* event) {
    if (!IsKeyPress(event)) return true;
    switch (event->small.i) {
        case KEY_ESCAPE:
            ScreenManager::PopScreen(this, true);
            break;
        case KEY_LEFT:
            // The limits here and below stop the counter far from the range of int, so holding a
            // key down cannot overflow it.
            if (index > -1000000) --index;
            break;
        case KEY_RIGHT:
            if (index < 1000000) ++index;
            break;
        case KEY_S:
            SaveShown();
            break;
        default:
            break;
    }
    return true;
}

// ---- Making them ---------------------------------------------------------------------------------

namespace {

// Deletes the tool screens still registered at program end (tests may have deleted them already).
void DeleteToolScreens() {
    // Get returns null for a screen that is no longer registered, and deleting null does nothing.
    delete ScreenScreenBrowser::Get();
    delete ScreenComponentPicker::Get();
    delete ScreenComponentProperties::Get();
    delete ScreenshotGallery::Get();
}

}  // namespace

// Can be called repeatedly: a tool screen is made only if its name is not registered yet, so one
// that was deleted is made again, while the exit handler is installed once.
void ScreenManager::CreateToolScreens() {
    static bool exit_registered;
    if (!exit_registered) {
        exit_registered = true;
        atexit(DeleteToolScreens);
    }
    // The pointer from `new` is not kept. The screen is found again through the registry by Get,
    // and DeleteToolScreens relies on the same lookup to free it.
    if (!ScreenScreenBrowser::Get()) new ScreenScreenBrowser();
    if (!ScreenComponentPicker::Get()) new ScreenComponentPicker();
    if (!ScreenComponentProperties::Get()) new ScreenComponentProperties();
    if (!ScreenshotGallery::Get()) new ScreenshotGallery();
}
