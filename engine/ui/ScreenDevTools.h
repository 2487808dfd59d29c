// The developer tool screens beside the screen manager: the screen browser, the UI editor's
// component picker and property panel, and the screenshot-history gallery. ScreenManager::Init
// makes them once (CreateToolScreens); they are reached by name. Main thread only.
#pragma once

#include <stdint.h>

#include <string>
#include <vector>

#include "core/nString.h"
#include "ui/Screen.h"

struct vq_font_t;
class UIComp;
class UISet;

// Shows one registered screen at a time without stacking it: its enter procedure runs and its
// components are drawn over a checkerboard under a title bar.
class ScreenScreenBrowser : public Screen {
public:
    ScreenScreenBrowser();
    ~ScreenScreenBrowser() override;
    static ScreenScreenBrowser* Get();

    bool OnLoad() override;
    void OnDraw(float seconds) override;
    void OnUpdate(float seconds) override;
    void OnEnter() override;
    void OnLeave() override;
    bool OnClick(UIComp* component, int button) override;
    bool OnInput(const vq_event_t* event) override;

    // Screens whose enter procedure replaces the stage or starts loads: the browser steps over them.
    static bool IsBrowsable(const char* name);
    static void MarkNotBrowsable(const char* name);
    // Steps from the position by delta (+1, -1, 0 for the own place) and switches there.
    void Step(int delta);
    // Switches to the screen at p (wrapped); nothing for the browser itself or a non-browsable one.
    void SwitchTo(int p);
    // The title bar's alpha for the time since the last switch.
    static float BarAlpha(float since_switch);

    Screen* shown = nullptr;
    int position = 0;
    float since_switch = 0;
    UISet* own_set = nullptr;
};

// The picker list widget: rows of text drawn with plain rectangles, dragged by its title row.
struct ComponentPickerList {
    struct Item {
        nString text;
        UIComp* component = nullptr;
        bool marked = false;
        float drawn[2] = {0, 0};
    };
    nString title;
    std::vector<Item> items;
    int selected = -1;
    int state = 0;  // 0 open, 1 chosen, 2 cancelled
    float position[2] = {5, 5};
    float width = 0, height = 0, line_height = 0;
    float margin = 3, title_gap = 4, text_scale = 1;
    vq_font_t* font = nullptr;
    bool hover = false, dragging = false;
    float drag_start[2] = {0, 0};

    // Sizes the list for its rows and keeps it inside a display of that size.
    void Layout(int display_width, int display_height);
    // Whether the point lies inside the frame (the text area grown by the margin).
    bool Inside(float x, float y) const;
    // An event at the pointer (x, y); true when taken.
    bool HandleEvent(const vq_event_t* event, float x, float y);
};

// The UI editor's pop-up list for picking a component, a template, a parent or a component type.
class ScreenComponentPicker : public Screen {
public:
    ScreenComponentPicker();
    static ScreenComponentPicker* Get();

    bool OnLoad() override;
    void OnEnter() override;
    void OnUpdate(float seconds) override;
    void OnDraw(float seconds) override;
    void OnLeave() override;
    bool OnClick(UIComp*, int) override { return true; }
    bool OnInput(const vq_event_t* event) override;

    void BuildRows();
    void ApplyChoice();

    nString mode;
    UIComp* target = nullptr;
    UIComp* current = nullptr;
    float add_position[2] = {0, 0};
    bool visible_only = false;
    ComponentPickerList list;
};

// The UI editor's property panel for one component.
class ScreenComponentProperties : public Screen {
public:
    ScreenComponentProperties();
    static ScreenComponentProperties* Get();

    bool OnLoad() override;
    void OnEnter() override { dragging = false; }
    void OnLeave() override;
    void OnDraw(float seconds) override;
    bool OnClick(UIComp*, int) override { return true; }
    bool OnInput(const vq_event_t* event) override;

    void Layout();
    // The property row under the point: 1 .. properties, else 0.
    int RowAt(float x, float y) const;
    void EditProperty(int index);
    void Close();

    UIComp* target = nullptr;
    float position[2] = {0, 0};
    vq_font_t* font = nullptr;
    int name_column = 120, value_column = 100, gap = 10, line_height = 0, height = 0, width = 0, margin = 2;
    // Below 1 when the rows at full size are taller than the UI area: the panel stays on the screen.
    float text_scale = 1;
    bool dragging = false;
    float drag_start[2] = {0, 0};
};

// A chosen file's path relative to the data folder: backslashes become slashes, the part after
// the first "data/" (else "data-src/") is kept, and for sounds the final ".wav", ".mp3" or ".ogg"
// goes. False (with the report) for a path outside those folders, with "..", or one the file
// system refuses; the answer is taken up to 511 characters.
bool VQI_ComponentPathFromDialog(const char* answer, int32_t value_kind, std::string* relative);

// The screenshot history as thumbnails, one capture at full size and a counter; S saves the shown
// capture as user://screenshot-history-<seconds>.jpg.
class ScreenshotGallery : public Screen {
public:
    ScreenshotGallery();
    static ScreenshotGallery* Get();

    bool OnLoad() override;
    void OnEnter() override;
    void OnDraw(float seconds) override;
    bool OnClick(UIComp* component, int button) override;
    bool OnInput(const vq_event_t* event) override;
    bool OnScreenMessage(Screen*, const char*, const char*) override { return true; }

    // Thumbnail centre of capture i for captures of w x h.
    static void ThumbnailCentre(int i, int w, int h, float* x, float* y);
    // Saves the shown capture (the S key); the written file's name, or empty when nothing was written.
    nString SaveShown();

    int index = 0;
};
