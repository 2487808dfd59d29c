// ScreenManager: the one global object of the UI. It owns the screen stack, the cursor records,
// the popup queue, the templates set, the UI clock and the UI geometry; the game initialises it
// once in the first frame, updates it from its Update, draws it from its Draw and feeds it events.
// Its operations are static; the state is one record (Data). Main thread only; Init takes the
// engine lock around the registration of the Lua functions.
#pragma once

#include <atomic>
#include <stdint.h>

#include "core/nArray.h"
#include "core/nString.h"
#include "ui/UICompSelector.h"

struct lua_State;
struct vq_bitmap_t;
struct vq_event_t;
struct vq_font_t;
class Screen;
class UIComp;
class UISet;

// One cursor: the pointer (record 0) or a gamepad cursor (1 to 4).
struct UICursor {
    bool active = false;
    int32_t lock_kind = 0;
    float position[2] = {0, 0};
    UIComp* over = nullptr;
    UIComp* selected = nullptr;
    UIComp* locked = nullptr;
    float press_point[2] = {0, 0};
    float idle_time = 6;
    float active_time = 0;
    float hold_time = 0;
    UIComp* focus = nullptr;
    int16_t player = -1;
    bool press_ready = false;
    bool accept_pressed = false;
    bool gamepad_cursor = false;
    int32_t input_source = 0;
    float move_delay = 0;
    float hold_off = 0;
    float last_direction[2] = {0, 0};
};

enum { UI_CURSOR_COUNT = 16, UI_POPUP_QUEUE_LIMIT = 11, UI_SCREENSHOT_HISTORY = 80, UI_LOAD_DEPTH_LIMIT = 8 };

// A queued popup. The texts are the queue's own copies, so a caller's (or a translation's)
// buffer may change while the popup waits.
struct PopupMessage {
    int32_t Id = 0;
    nString Title, Text;
    nString Button1Text, Button2Text, Button3Text;  // empty for no button text
    int32_t PopupType = 1;                          // 1 OK, 2 YES_NO, 3 YES_NO_CANCEL
};

// Loading work in progress (the manager's loading_indicator_requests): raised and lowered by the
// loading screens, the next-stage task and the account manager's pairing.
extern int LoadingBusyCount;

struct ScreenManagerData {
    bool touch_supported = false, gamepad_supported = false, mouse_supported = true, keyboard_supported = false;
    float selector_alpha = 0;
    bool selector_shown = true, pointer_cursor_shown = true, selector_allowed = true, gamepad_connected = false;
    UICursor cursors[UI_CURSOR_COUNT];
    int cursor_count = 1;
    bool gamepad_navigation = true;
    UISet* templates = nullptr;
    // The font of the template "DefaultTextbox" (set by Init; null without that template): the
    // developer texts that have no font of their own use it.
    vq_font_t* default_font = nullptr;
    bool ui_ready = false;
    vq_bitmap_t* stack_color_target = nullptr;
    vq_bitmap_t* stack_depth_target = nullptr;
    int reference_width = 800, reference_height = 600;
    float reference_scale = 1, width_scale = 1, height_scale = 1, min_scale = 1;
    int ui_width = 800, ui_height = 600;
    float ui_min_size = 600;
    float ui_depth_near = 0, ui_depth_far = 0;
    float ui_offset[2] = {0, 0};
    bool centre_ui = true;
    float time_fraction = 0;
    int64_t ui_clock_ms = 0, previous_ui_clock_ms = 0;
    int64_t update_counter = 0, draw_counter = 0;
    int32_t draw_clock_ms = 0;
    float hover_sound_timer = 0;
    bool window_resize_enabled = false, edit_mode = false;
    bool resolution_preset_active = false;
    bool fast_forward = false;
    int fast_forward_steps = 64;
    float fast_forward_step = 0.033333335f;
    UIComp* editor_hover_comp = nullptr;
    UIComp* editor_selected_comp = nullptr;
    UIComp* editor_drag_comp = nullptr;
    // The component the picker or the property panel points at (drawn with a frame).
    UIComp* editor_highlight_comp = nullptr;
    // Set by the screen loader's thread as well (a set that loaded on enter): atomic.
    std::atomic<bool> zero_next_step{false};
    UISet* loading_ui_set = nullptr;
    bool log_script_calls = true;
    nArray<UIComp*> pending_deletes;
    nArray<Screen*> editor_screens;
    nArray<Screen*> stack;
    vq_bitmap_t* loading_indicator_bitmap = nullptr;  // "ui/gfx/loading.png"
    bool loading_indicator_tried = false;
    nString cursor_shape{"ARROW"};
    bool input_blocked = false;
    nArray<PopupMessage> popup_queue;
    UICursor* last_click_cursor = nullptr;
    // The plain component scrolling containers lock the cursors to while they move, so that no
    // real component keeps hover, press or release (owned; made on first use).
    UIComp* placeholder = nullptr;
    int& loading_indicator_requests = LoadingBusyCount;
    float loading_indicator_alpha = 0;
    float ui_origin[3] = {0, 0, 0};
    float inverse_projection[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
    // The projection and viewport the components' hit tests were last given (VQI_SetUIMetrics):
    // published again when the renderer's change.
    bool metrics_published = false;
    float published_projection[16] = {};
    int32_t published_viewport[2] = {0, 0};
    bool has_focus = true;  // the application focus (the input routing sets it)
    // The UI asked the host for the window's text entry ("BeginKeyboardInput") and has not ended
    // it since: a focus lost by any path ends it (ScreenManager::EndTextEntryUnlessTyping).
    bool text_entry_requested = false;
    int32_t popup_counter = 0;
    bool initialised = false;
    nArray<vq_bitmap_t*> screenshot_history;
    int ui_load_depth = 0;         // UI files loading inside one another
    nArray<UISet*> replaced_sets;  // sets a screen's later LoadUI replaced (deleted at shutdown)
    UICompSelector selector;       // the frame around the component under a gamepad cursor
    // ---- Developer UI editor and developer keys ----
    bool measure_active = false;  // the measuring tool (SHIFT + left button in edit mode)
    float measure_start[2] = {0, 0};
    int resize_from[2] = {0, 0}, resize_to[2] = {0, 0};  // the animated UI resize of the presets
    float resize_progress = 0;                           // 0 idle, else running up to 1
    int window_resize_edges = 0;                         // the window-resize tool's drag: 1 L, 2 R, 4 T, 8 B
    float window_resize_press[2] = {0, 0};
    int window_resize_start[2] = {0, 0};
    // The state of the selected component when cursor 0 locked onto it (the editor's drags).
    struct EditorDragStart {
        float position[3] = {0, 0, 0};
        float scale = 1;
        float angle[3] = {0, 0, 0};
        float size[2] = {0, 0};
        float grab[2] = {0, 0};  // pointer minus the component's absolute position
    } editor_drag_start;
};

class ScreenManager {
public:
    static ScreenManagerData& Data();
    // Whether Init ran (and Shutdown did not follow).
    static bool IsRunning();

    // ---- Life cycle ----
    static void Init(int reference_width, int reference_height);
    // The developer gallery's screens ("ui/gallery/screens.lua"), once after Init: Init makes them
    // in developer mode, the probe program before it shows a screen; a player's game has none.
    static void CreateDeveloperScreens();
    // The developer tool screens (ScreenBrowser, ComponentPicker, ComponentProperties,
    // ScreenshotGallery), once each; Init makes them in developer mode or with SCREENSHOT_HISTORY.
    static void CreateToolScreens();
    static void Update(float seconds);
    static void PopAllScreens();
    // Pops everything, deletes the templates set and the pending components, forgets the
    // state (program end and tests).
    static void Shutdown();

    // ---- Stack ----
    static void PushScreen(Screen* screen, int at_depth);
    static void PushScreenByName(const char* name, int at_depth);
    static Screen* PopScreen(Screen* screen, bool mark_only);
    // A screen being destroyed leaves the stack at once (a popped one otherwise waits there for
    // the next step's removal pass) and the editor's screens: nothing may reach it afterwards.
    static void ForgetScreen(const Screen* screen);
    static void SetScreenLeaving(const char* name);
    static void SwitchScreen(const char* list);
    static Screen* PeekScreen(int depth);
    static bool IsScreenInStack(const char* name);
    static bool IsScreenPtrInStack(const Screen* screen);
    static int GetScreenStackIndex(const Screen* screen);
    static void EnterScreen(Screen* screen);
    static void LeaveScreen(Screen* screen);
    static void ReloadScreenUI(Screen* screen);
    static bool PreloadScreen(Screen* screen);
    static void UpdateLocalizations();
    static void ResetCursors();
    // The name of the screen at that depth from the top, or null (the stage's question).
    static const char* PeekScreenName(int depth);

    // ---- Clock, geometry, drawing helpers ----
    static bool IsIntervalElapsed(float seconds);
    // The display size of the program description (the viewport's without one).
    static void GetDisplaySize(int* width, int* height);
    // A 3D projection made for the program's area (GetDisplaySize), mapped onto the part of the back
    // buffer the engine's scaling puts that area in: on a window of another shape the picture is
    // letterboxed as the UI is. The same matrix when nothing is scaled. The engine's scaling is on
    // the world stack as well, so a draw through this projection starts from an identity world
    // (VQ_Graphics_PushWorldTransform(nullptr)).
    static void LetterboxProjection(const float projection[16], float out[16]);
    static void SetResolution(int width, int height);
    static void DrawLoadingIndicator();
    static void ResetDrawDepth();
    // The UI depth scale (the smaller side of the UI) and its setter (tests, the stage).
    static float GetDepthScale();
    static void SetDepthScale(float scale);
    static void Draw(float seconds);
    // A framed developer label in the console font; align: 1 right, 2 bottom, 4 centred
    // vertically, 8 centred horizontally.
    static void DrawLabel(float x, float y, const char* text, int align);
    // The developer frame around a UI area smaller than the display, with its size label.
    static void DrawResizeFrame(int display_width, int display_height);
    // The label of the display preset matching the UI size, or an empty text.
    static const char* GetDisplayPresetLabel(int width, int height);

    // ---- UI sets, factory, properties ----
    static UISet* GetUISetForScreen(const char* file, Screen* screen);
    static UIComp* CreateComp(const char* name, const char* kind_name);
    static UIComp* FindTemplate(const char* name);
    static Screen* CreateTemplateScreen(const char* name, const char* ui_file);

    // ---- Messages and popups ----
    static void SendScreenMessage(Screen* sender, Screen* screen, const char* key, const char* value);
    static nString GetScreenMessage(Screen* screen, const char* key);
    static void SendScreenObject(Screen* screen, const char* name, void* object);
    static int32_t ShowPopupMessage(const PopupMessage& popup);
    static int32_t ShowPopup(const char* title, const char* text, int type, const char* button1, const char* button2);
    static int32_t ShowPopupOk(const char* title, const char* text);
    static void ShowNextQueuedPopup();

    // ---- Cursors, focus and the selector (ScreenManagerCursors.cpp) ----
    static bool IsCursorOver(const UIComp* component);
    static bool IsCursorFocusOver(const UIComp* component);
    static bool IsCursorLockedTo(const UIComp* component);
    static void SetUIFocusForCursor(UICursor* cursor, UIComp* component);
    // The edit box that takes what is typed: the first cursor's focus that is an edit box shown on
    // a screen of the stack that is not leaving; null for none.
    static UIComp* GetTypingEditbox();
    // The window's text entry follows the keyboard focus. An edit box taking the focus or clicked
    // begins it; the others end it unless an edit box still takes what is typed.
    static void RequestTextEntryFor(const UIComp* component);
    // Called wherever the focus may be lost (resets of the cursors, pushes, pops, a screen leaving,
    // deletions, and once a frame for boxes hidden meanwhile): drops the focus of every edit box
    // that can no longer be typed into, then ends the text entry the UI began when none is left.
    // Left on, the host would turn the keys of whatever is on screen into text (Alt+E among them).
    static void EndTextEntryUnlessTyping();
    // The over component of the first active cursor in use; null for none or a kind-0 component.
    static UIComp* GetCompUnderCursor();
    // Requests a mouse cursor shape for this frame ("ARROW", "FINGER_POINT", "SIZE_...").
    static void SetCursor(const char* shape);
    // An arrow direction (37 LEFT, 38 UP, 39 RIGHT, 40 DOWN) held by a player (-1 any): arrow keys
    // without CONTROL for player 0 or any, the pad's stick past 0.45 or its D-pad.
    static bool IsDirectionPressed(int player, int key);
    // The input source holding accept for a player (-1 any): 2 RETURN, 3 + pad for a pad's A; 0 none.
    static int GetAcceptInput(int player);
    static void SetCursorOverComp(UICursor* cursor, UIComp* component);
    // Scrolling containers take the cursors away from their children: every cursor record is reset
    // and every active cursor locked to the placeholder. With a container, only when an active
    // cursor is locked to it or to one of its descendants, and only those that held something.
    static void LockCursorsAway(const UIComp* only_from);
    static void SetGamepadCursorsOverComponent(UIComp* component);
    static void LockCursor(UICursor* cursor, UIComp* component);
    // Focus through the pointer cursor (record 0).
    static void SetUIFocus(UIComp* component);
    static void FocusAndClickComp(UICursor* cursor, UIComp* component, UISet* set);
    static void ClickComp(UIComp* component, UISet* set);
    static void HoldComp(UICursor* cursor, UIComp* component, UISet* set);
    static void UpdateGamepadCursor(UICursor* cursor, float seconds);
    static UIComp* FindNextComp(UICursor* cursor, UISet* set, UIComp* current, bool forward);
    static UIComp* FindCompInDirection(UICursor* cursor, UISet* set, UIComp* current, int player, float dx, float dy);
    // The selection frame before (phase 0) or after (phase 1) a component is drawn.
    static void DrawSelectorFor(UIComp* component, int phase);
    // First step of every update: whether the selector shows, and its fade.
    static void UpdateSelectorVisibility(float seconds);

    // ---- Input routing (ScreenManagerInput.cpp) ----
    // 0 not consumed, 1 consumed, 2 a quit request is answered by the exit confirmation screen.
    static int HandleEvent(const vq_event_t* event);
    static void RouteEventToScreen(const vq_event_t* event, Screen* screen);
    static void HandlePointerEvent(const vq_event_t* event);
    // The per-frame cursor step: presses become locks, releases clicks, holds hold actions.
    static void UpdateCursors(float seconds);
    static bool IsNavigationKey(int key);
    // Unprojects a pixel position into UI space.
    static void ScreenToUI(const float* point, float* out);
    // The component under a cursor, from the top screen down (null for none).
    static UIComp* FindCompUnderCursor(UICursor* cursor);
    // Component helpers: false (and nothing done) for a null component.
    static bool SetCompVisible(UIComp* component, bool visible);
    static bool FadeCompVisible(UIComp* component, bool visible);
    static bool SetCompActive(UIComp* component, bool active);
    static bool SetCompFading(UIComp* component, bool fading, bool jump);
    static bool GetCompAbsolutePosition(UIComp* component, float* x, float* y);
    // printf-style text of a button, checkbox, edit box or text box (false for other kinds).
    static bool SetCompText(UIComp* component, const char* format, ...) __attribute__((format(printf, 2, 3)));
    // A copy of the text of those kinds (and a drop-down list's selected item); empty for others.
    static nString GetCompText(UIComp* component);
    static float GetSliderValue(UIComp* component);
    static bool SetSliderValue(UIComp* component, float value);
    static bool GetCheckboxValue(UIComp* component);
    static bool SetCheckboxValue(UIComp* component, bool value);

    // The component update of one stack step.
    static void UpdateComponent(UIComp* component, float seconds);
    // Defers a component's deletion to a later update (cursors and the editor may point to it).
    static void DeferDelete(UIComp* component);
    // Deletes the deferred components now (after clearing every pointer to them).
    static void FlushPendingDeletes();

    // ---- Developer UI editor (ScreenManagerEditor.cpp) ----
    // The editor's share of an event while edit_mode is set: 1 when it saved the layout, else 0.
    static int HandleEditorEvent(const vq_event_t* event);
    // The key commands on editor_hover_comp.
    static void HandleEditorKey(int key);
    // One place toward the front (delta > 0) or back of the component's UI set; false when nothing
    // could move (a refusal by the parent rule still answers true).
    static bool ChangeCompZOrder(UIComp* component, int delta);
    static void ChangeComponentParent(UIComp* component, UIComp* parent);
    static void ChangeComponentInheritTemplate(UIComp* component, UIComp* template_comp);
    static UIComp* CreateComponentAtPosition(Screen* screen, const char* type_name, float x, float y);
    static UIComp* CreateComponentOnTopScreen(const char* type_name, float x, float y);
    // The last component of the screen's UI set whose hit test accepts the point, or null.
    static UIComp* GetCompAtPosition(Screen* screen, float x, float y);
    static void OpenComponentPicker(const char* mode, UIComp* target, const char* value, float x, float y);
    static void OpenComponentProperties(float x, float y);
    // A question to the host ("EditValue: %s", "OpenFileDialog") through the extension calls: the
    // answer, or null when cancelled or when the platform has no dialog (logged once per kind).
    static const char* AskHost(const char* name, const char* parameter);
    // The component's rotated frame in pixels: corners top-left, top-right, bottom-right,
    // bottom-left, and the unit direction of each edge (0 top, 1 right, 2 bottom, 3 left).
    static void ComputeEditFrame(UIComp* component, float corners[4][2], float directions[4][2]);
    // The first edge whose segment lies within 8 pixels of the point, or -1.
    static int HitEditFrameEdge(const float corners[4][2], float x, float y);
    // A press of cursor 0 in edit mode while it holds nothing: the drag mode it starts (0 none).
    static int BeginEditorDrag(UICursor* cursor);
    // Every frame cursor 0 holds the selected component in a drag mode.
    static void StepEditorDrag(UICursor* cursor);
    // The manager's per-update editor work: measuring tool, window-resize tool, cursor shapes.
    static void UpdateEditorTools();
    static void WindowResizeTool();
    // The editor's overlays (the Draw's last step in edit mode).
    static void DrawEditorOverlays(float seconds);

    // ---- Developer keys and screenshots (ScreenManagerDeveloper.cpp) ----
    // Every event in developer mode: screenshots, edit and resize modes, presets, console Lua.
    static int HandleDeveloperKeys(const vq_event_t* event);
    // Renders the UI at width x height and saves it as user://screenshot-NNN-WxH.png|jpg.
    static void TakeScreenshot(int width, int height);
    // The first free "user://screenshot-%.3d-%dx%d.%s" (n 1..256), or an empty text when all are taken.
    static nString FreeScreenshotName(int width, int height, const char* format);
    // The animated resize of the presets, one update step (true while it runs).
    static bool StepPresetResize(float seconds);

private:
    // The UI clock's step: the previous value kept, the step added unless in edit mode.
    static void ClockStep(float seconds);
    static void StackUpdate(float seconds);
    static void UpdateScreen(Screen* screen, float seconds);
};

// The property path of layout scripts: "/:prop", "/Screen/comp:prop", "/Screen:prop",
// "comp:prop", "prop". Gives the component (or null) and fills the property name and screen.
UIComp* ResolveCompProperty(UISet* set, const char* path, nString* property, Screen** screen);

// One screenshot-history capture target of width x height: a new render target while fewer than
// 80 exist, afterwards the oldest one, moved to the end. Null when none can be made.
vq_bitmap_t* VQI_TakeScreenshotHistoryBitmap(int width, int height);

// Registers the 70 Lua functions of the screen framework (one engine-lock bracket).
void VQI_RegisterScreenLuaFunctions();
// Number of them (tests).
int VQI_GetNumberOfScreenLuaFunctions();
const char* VQI_GetScreenLuaFunctionName(int index);
// Gives the Squirrel UI group (UI_SendScreenMessage, UI_PushScreen, UI_SwitchScreen) its answers.
void VQI_InstallScreenScriptHooks();
