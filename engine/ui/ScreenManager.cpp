/*
 * Keeps a stack of UI screens, runs their entering, stepping and leaving, and loads the Lua files
 * that lay them out. Update advances the UI clock and calls StackUpdate, which steps the screens
 * through UpdateScreen and UpdateComponent, takes popped screens out of the stack and then moves
 * the cursors. A pop is therefore in two parts: PopScreen runs the leave handlers and clears
 * in_stack, and the entry goes in a later removal pass. Most of the shared state sits in one
 * ScreenManagerData, made on first use and deleted by Shutdown. Init sets up geometry and hooks
 * before it loads a UI file, because layout scripts run during that load.
 */
#include "ui/ScreenManager.h"

#include <math.h>
#include <stdlib.h>
#include <string.h>
#include <strings.h>

#include <atomic>
#include <vector>

#include "audio/AudioManager.h"
#include "core/CoreServices.h"
#include "core/EngineFlags.h"
#include "core/InputState.h"
#include "core/Log.h"
#include "core/MathUtil.h"
#include "core/ProgramDescription.h"
#include "core/Threading.h"
#include "graphics/Bitmaps.h"
#include "graphics/GraphicsContext.h"
#include "graphics/GraphicsService.h"
#include "script/LuaManager.h"
#include "script/LuaScriptInterface.h"
#include "script/SquirrelFunctions.h"
#include "ui/Screen.h"
#include "ui/Localization.h"
#include "ui/ScreenTemplate.h"
#include "ui/UIGameHooks.h"
#include "ui/fx/UIFXLibrary.h"
#include "ui/UIMetrics.h"
#include "ui/UISet.h"
#include "ui/VirtualControls.h"
#include "ui/components/UIComp.h"
#include "ui/components/UICompTextbox.h"
#include "ui/components/UIWidget.h"

int LoadingBusyCount = 0;

namespace {

// Made by Data() on first use and deleted by Shutdown. Functions that may run before Init or after
// Shutdown, such as IsRunning, ForgetScreen and GetScreenStackIndex, test this pointer directly,
// so that a mere question does not create a manager.
ScreenManagerData* g_data = nullptr;
// Stays open after Init, since CreateDeveloperScreens runs a further file in the same Lua state.
// Shutdown closes it.
lua_State* g_autoexec_state = nullptr;
bool g_developer_screens_made = false;
// Limits the fallback notice in SwitchScreen to its first use: exchange returns the old value,
// which is false just once.
std::atomic<bool> g_switch_reported{false};

enum {
    KEY_SHIFT = 16,
    KEY_ALT = 18,
    KEY_P = 80,
    KEY_Q = 81,
    KEY_X = 88,
    KEY_MOUSE_X = 503,
    KEY_MOUSE_Y = 504,
    KEY_GAMEPAD_PRESENT = 800
};

bool KeyHeld(int code) { return VQ_GetKeyState(code) != 0; }

int64_t NowMs() { return (int64_t)VQ_GetTime(); }

// An idle_time of 6 lies beyond the limit of 5 that IsCursorFocusOver and IsCursorLockedTo test,
// so a reset cursor counts as idle until something sets the time back, as SetUIFocusForCursor
// does. The selected component is left as it was.
void ResetCursor(UICursor* c) {
    c->over = c->locked = c->focus = nullptr;
    c->accept_pressed = false;
    c->press_ready = c->input_source == 1;
    c->move_delay = 0.3f;
    c->idle_time = 6;
    c->last_direction[0] = c->last_direction[1] = 0;
}

// Stores the inverse of the graphics projection and the UI origin derived from it.
void FetchProjection(ScreenManagerData& m) {
    const float* projection = VQ_Graphics_GetProjectionTransform();
    // Without a projection the last inverse and origin stay in use.
    if (!projection) return;
    float inverse[16];
    memcpy(inverse, projection, sizeof inverse);
    InvertMatrix4x4(inverse);
    memcpy(m.inverse_projection, inverse, sizeof inverse);
    // The origin is the point (0, 0, 0, 1) sent through the inverse, which is its fourth column,
    // divided by w. A w of zero has no such point, so the old origin is kept.
    if (inverse[15] != 0) {
        m.ui_origin[0] = inverse[3] / inverse[15];
        m.ui_origin[1] = inverse[7] / inverse[15];
        m.ui_origin[2] = inverse[11] / inverse[15] - 100;
    }
}

// The window in UI units: the program's size, and beyond it the bars the engine's scaling leaves
// when the window's shape is not the reference's (the display scales by autoscale_x and
// autoscale_y and moves by the offsets: the bars are the offsets wide).
void SetCoverRect(UIMetrics* metrics) {
    int w = 0, h = 0;
    ScreenManager::GetDisplaySize(&w, &h);
    // These values stand when the display does not scale: the display size, or the UI size where
    // no display size is known yet.
    metrics->cover_x = metrics->cover_y = 0;
    metrics->cover_width = w > 0 ? (float)w : metrics->screen_width;
    metrics->cover_height = h > 0 ? (float)h : metrics->screen_height;
    // The comparisons are written as !(x > 0) so that a NaN scale is turned away together with
    // zero and negative ones, before the divisions below.
    const vq_graphics_display_t d = VQG_GetDisplay();
    if (!d.autoscale || !(d.autoscale_x > 0) || !(d.autoscale_y > 0) || d.back_buffer_width <= 0 ||
        d.back_buffer_height <= 0)
        return;
    const float bw = (float)(d.orientation_swaps ? d.back_buffer_height : d.back_buffer_width);
    const float bh = (float)(d.orientation_swaps ? d.back_buffer_width : d.back_buffer_height);
    // For example, an 800x600 program on a 1920x1080 back buffer at scale 1.8 has offsets 240 and
    // 0. That gives cover_x = -133.3 and cover_width = 1066.7, so the cover runs from 133.3 units
    // left of the program to 133.3 units right of it, with a height of 600.
    metrics->cover_x = -d.autoscale_offset_x / d.autoscale_x;
    metrics->cover_y = -d.autoscale_offset_y / d.autoscale_y;
    metrics->cover_width = bw / d.autoscale_x;
    metrics->cover_height = bh / d.autoscale_y;
}

// The components' view of the geometry.
void PublishMetrics(ScreenManagerData& m) {
    // Gathers the geometry that SetResolution worked out and hands it over in one piece. The
    // projection and viewport used are remembered, because RepublishChangedProjection compares
    // against them to decide whether the components' copy is stale.
    UIMetrics metrics;
    metrics.screen_x = m.ui_offset[0];
    metrics.screen_y = m.ui_offset[1];
    metrics.screen_width = (float)m.ui_width;
    metrics.screen_height = (float)m.ui_height;
    metrics.reference_scale = m.min_scale;
    metrics.reference_scale_width = m.width_scale;
    metrics.reference_scale_height = m.height_scale;
    metrics.depth_scale = m.ui_min_size;
    int32_t w = 0, h = 0;
    VQ_Graphics_GetViewportSize(&w, &h);
    const float* projection = VQ_Graphics_GetProjectionTransform();
    if (projection && w > 0 && h > 0) VQI_SetUIProjection(&metrics, projection, (float)w, (float)h);
    SetCoverRect(&metrics);
    VQI_SetUIMetrics(metrics);
    m.metrics_published = true;
    if (projection) memcpy(m.published_projection, projection, sizeof m.published_projection);
    m.published_viewport[0] = w;
    m.published_viewport[1] = h;
}

// The game sets the resolution before the renderer has a target, whose projection then cannot be
// inverted: every hit test (pointer or keyboard cursor) would miss. The components get the
// projection again once it or the viewport changed.
void RepublishChangedProjection(ScreenManagerData& m) {
    // Before the first PublishMetrics there is nothing to refresh, and the sizes that
    // SetResolution fills in may not be set yet.
    if (!m.metrics_published) return;
    const float* projection = VQ_Graphics_GetProjectionTransform();
    int32_t w = 0, h = 0;
    VQ_Graphics_GetViewportSize(&w, &h);
    if (!projection || (memcmp(projection, m.published_projection, sizeof m.published_projection) == 0 &&
                        w == m.published_viewport[0] && h == m.published_viewport[1]))
        return;
    PublishMetrics(m);
}

// Init and Update both call this, so a change in what the program supports takes effect with the
// next frame.
void RefreshControlInterfaces(ScreenManagerData& m) {
    m.touch_supported = VQI_UISupportsControlInterface("TOUCH");
    m.gamepad_supported = VQI_UISupportsControlInterface("GAMEPAD");
    m.mouse_supported = VQI_UISupportsControlInterface("MOUSE");
    m.keyboard_supported = VQI_UISupportsControlInterface("KEYBOARD");
}

// With a gamepad connected the platform's idle timer stays off (a pad gives no touch input).
void TrackGamepadConnection(ScreenManagerData& m) {
    if (!m.gamepad_supported) return;
    bool connected = VQI_UIAnyGamepadConnected();
    // The platform is told on a change of state, not once a frame.
    if (connected == m.gamepad_connected) return;
    m.gamepad_connected = connected;
    if (vq && vq->CallExtension) vq->CallExtension(connected ? "DisableIdleTimer" : "EnableIdleTimer", nullptr);
}

// What the widgets ask of the manager.
bool WidgetCursorPressed(UICursor* cursor) { return cursor && cursor->locked != nullptr; }
// A widget's change of value (a slider) counts as a click through the cursor that made it.
void WidgetFocusAndClick(UIComp* c, UICursor* cursor) {
    // The screen's current set is preferred, and the component's own set serves one that has no
    // screen yet. UpdateScreen is what gives components their screen.
    UISet* set = c->screen ? c->screen->ui_set : c->ui_set;
    if (cursor)
        ScreenManager::FocusAndClickComp(cursor, c, set);
    else
        ScreenManager::ClickComp(c, set);
}
bool WidgetEditorPointer(float* x, float* y) {
    ScreenManagerData& m = ScreenManager::Data();
    // Outside edit mode the outputs are left untouched, so the caller must check the result before
    // it reads them.
    if (!m.edit_mode) return false;
    *x = m.cursors[0].position[0], *y = m.cursors[0].position[1];
    return true;
}
uint32_t WidgetUIClock() { return (uint32_t)ScreenManager::Data().ui_clock_ms; }
const char* WidgetScreenName(Screen* screen) { return screen ? screen->name.Get() : ""; }

bool WidgetEditMode() { return ScreenManager::Data().edit_mode; }
// The developer toggle CONTROL+R flips: the window-resize mode.
bool WidgetDebugToggle() { return ScreenManager::Data().window_resize_enabled; }
bool WidgetIsTopScreen(Screen* screen) { return screen && ScreenManager::PeekScreen(0) == screen; }
bool WidgetCursorLockedTo(const UIComp* c) { return ScreenManager::IsCursorLockedTo(c); }
bool WidgetIsFocused(const UIComp* c) { return ScreenManager::IsCursorFocusOver(c); }
void WidgetClick(UIComp* c) {
    if (c) ScreenManager::ClickComp(c, c->ui_set);
}

// The control interface mapped texts follow: a connected gamepad, else the mouse, touch or the
// keyboard, in that order of what the program supports.
const char* PrimaryControlInterface() {
    const ScreenManagerData& m = ScreenManager::Data();
    if (m.gamepad_supported && m.gamepad_connected) return "GAMEPAD";
    if (m.mouse_supported) return "MOUSE";
    if (m.touch_supported) return "TOUCH";
    // With no interface supported the answer is still MOUSE, so the caller gets a usable name.
    return m.keyboard_supported ? "KEYBOARD" : "MOUSE";
}

// Handlers may push and pop while a pass walks the stack: passes walk a copy.
std::vector<Screen*> StackCopy(const ScreenManagerData& m) {
    // The copy holds pointers, not screens. A screen pushed during a pass waits for the next one,
    // and a screen popped during a pass is still met, which is why UpdateScreen tests in_stack
    // again.
    return std::vector<Screen*>(m.stack.Data(), m.stack.Data() + m.stack.Count());
}

bool AudioInFocus() { return ScreenManager::Data().has_focus; }
void AudioRequestZeroStep() { ScreenManager::Data().zero_next_step = true; }

// Takes the stack's entry at INDEX out; a new top screen is told.
void RemoveFromStack(ScreenManagerData& m, int index) {
    Screen* s = m.stack[index];
    // Worked out before the removal, when the count still includes this entry. Removing a screen
    // from lower down leaves the top as it was, so nobody is told.
    bool was_top = index == m.stack.Count() - 1;
    m.stack.RemoveAt(index);
    VQ_Log(0, "Removing '%s' from Screen Stack.", s->name.Get());
    if (was_top && !m.stack.IsEmpty()) m.stack.Last()->OnBecameTop();
}

}  // namespace

// Creates the manager on demand, so a call made after Shutdown would bring an empty, uninitialised
// one into being. Code that can run that late should test g_data or IsRunning first.
ScreenManagerData& ScreenManager::Data() {
    if (!g_data) g_data = new ScreenManagerData();
    return *g_data;
}

bool ScreenManager::IsRunning() { return g_data && g_data->initialised; }

// The program's own size wins when both sides are positive, otherwise the viewport decides. The
// result can still be zero before there is a viewport, and callers such as Init and SetResolution
// check for that.
void ScreenManager::GetDisplaySize(int* width, int* height) {
    int32_t w = 0, h = 0;
    vq_program_t* program = VQI_GetCurrentProgram();
    if (program && program->width > 0 && program->height > 0) {
        w = program->width;
        h = program->height;
    } else {
        VQ_Graphics_GetViewportSize(&w, &h);
    }
    *width = w;
    *height = h;
}

void ScreenManager::LetterboxProjection(const float projection[16], float out[16]) {
    // The plain copy comes first, so the early return below still leaves a usable matrix in out.
    // The rows for depth and w keep these values in either case.
    memcpy(out, projection, 16 * sizeof(float));
    int w = 0, h = 0;
    GetDisplaySize(&w, &h);
    const vq_graphics_display_t d = VQG_GetDisplay();
    if (!d.autoscale || d.orientation_swaps || !(d.autoscale_x > 0) || !(d.autoscale_y > 0) || w <= 0 || h <= 0 ||
        d.back_buffer_width <= 0 || d.back_buffer_height <= 0)
        return;
    // The area's normalised x and y onto the back buffer's: x' = sx x + tx, y' = sy y + ty, applied
    // to the clip coordinates (the translation times w).
    const float bw = (float)d.back_buffer_width, bh = (float)d.back_buffer_height;
    // With an 800x600 program at scale 1.8 on a 1920x1080 back buffer, aw is 1440 and sx is 0.75.
    // An x offset of 240 gives tx = (480 + 1440) / 1920 - 1 = 0, a centred picture. An offset of 0
    // gives tx = -0.25, so the area spans -1 to 0.5. The y terms have the opposite sign because
    // offsets count downwards and normalised y counts upwards.
    const float aw = (float)w * d.autoscale_x, ah = (float)h * d.autoscale_y;
    const float sx = aw / bw, tx = (2 * d.autoscale_offset_x + aw) / bw - 1;
    const float sy = ah / bh, ty = 1 - (2 * d.autoscale_offset_y + ah) / bh;
    for (int column = 0; column < 4; ++column) {
        out[column] = sx * projection[column] + tx * projection[12 + column];
        out[4 + column] = sy * projection[4 + column] + ty * projection[12 + column];
    }
}

// ---- Life cycle -------------------------------------------------------------------------------------

void ScreenManager::Init(int reference_width, int reference_height) {
    VQI_UIPreInitialise();
    ScreenManagerData& m = Data();
    m.last_click_cursor = nullptr;
    FetchProjection(m);
    if (VQ_HasFeature("MOUSE_INTERFACE"))
        VQ_Log(1,
               "Deprecated feature MOUSE_INTERFACE is defined. Remove it and use control_interfaces=\"MOUSE\" "
               "instead.");
    if (VQ_HasFeature("GAMEPAD_INTERFACE"))
        VQ_Log(1,
               "Deprecated feature GAMEPAD_INTERFACE is defined. Remove it and use control_interfaces=\"GAMEPAD\" "
               "instead.");
    RefreshControlInterfaces(m);
    m.pointer_cursor_shown = m.mouse_supported || m.touch_supported;
    m.selector_allowed = !VQ_HasFeature("HIDE_UI_SELECTOR_UNTIL_INPUT");
    m.reference_width = reference_width > 0 ? reference_width : 800;
    m.reference_height = reference_height > 0 ? reference_height : 600;
    int w = 0, h = 0;
    GetDisplaySize(&w, &h);
    // Before the renderer has a target the size may be zero, and the reference size then gives
    // scales of 1 until the game calls SetResolution.
    if (w <= 0 || h <= 0) w = m.reference_width, h = m.reference_height;
    m.initialised = true;
    SetResolution(w, h);
    AudioManager::SetScreenManagerHooks(AudioInFocus, AudioRequestZeroStep);
    vq_ui_widget_hooks_t widget_hooks = {};
    widget_hooks.focus_and_click = WidgetFocusAndClick;
    widget_hooks.cursor_pressed = WidgetCursorPressed;
    widget_hooks.editor_pointer = WidgetEditorPointer;
    widget_hooks.ui_clock_ms = WidgetUIClock;
    widget_hooks.screen_name = WidgetScreenName;
    widget_hooks.is_top_screen = WidgetIsTopScreen;
    widget_hooks.cursor_locked_to = WidgetCursorLockedTo;
    widget_hooks.is_focused = WidgetIsFocused;
    widget_hooks.click = WidgetClick;
    widget_hooks.edit_mode = WidgetEditMode;
    widget_hooks.comp_at_position = ScreenManager::GetCompAtPosition;
    widget_hooks.lock_cursors_away = ScreenManager::LockCursorsAway;
    widget_hooks.debug_toggle = WidgetDebugToggle;
    UIWidget_SetHooks(&widget_hooks);
    LocalizationManager::SetLanguageChangedHook(ScreenManager::UpdateLocalizations);
    LocalizationManager::SetControlInterfaceSource(PrimaryControlInterface);
    VQI_InstallScreenScriptHooks();
    VQI_RegisterScreenLuaFunctions();
    m.stack.Clear();
    UIFXLibrary::Init();
    // GetUISetForScreen takes the first set loaded while this is null as the template set. Were it
    // not null here, the load below would be reported as a call with no screen.
    m.templates = nullptr;
    UISet* templates = GetUISetForScreen("ui/templates.lua", nullptr);
    m.templates = templates;
    VQI_SetUITemplates(templates);
    // The tool screens exist before ui/autoexec.lua runs: it gives the gallery its layout.
    if (VQ_IsDeveloperModeEnabled() || VQ_HasFeature("SCREENSHOT_HISTORY")) CreateToolScreens();
    g_autoexec_state = LuaManager::NewState();
    if (g_autoexec_state) {
        LuaManager::SetStateUserData(g_autoexec_state, templates);
        LuaManager::ExecLuaFile(g_autoexec_state, "ui/autoexec.lua");
    }
    // CreateComp starts a new component as a copy of the template named Default plus its kind, for
    // example DefaultTextbox. For kinds that the templates file did not define, the templates' own
    // Lua state is asked to make one. The name search ignores case, so a template spelt with other
    // capitals counts as present.
    for (int kind = 0; kind < UICOMP_KIND_COUNT && templates && templates->lua_state; ++kind) {
        const char* kind_name = GetUICompTypeString(kind);
        nString default_name = nString::CreateFormatted("Default%s", kind_name);
        if (templates->FindCompNoCase(default_name.Get())) continue;
        nString text = nString::CreateFormatted("CreateComp (\"%s\", \"Default%s\")", kind_name, kind_name);
        LuaManager::ExecLuaString(templates->lua_state, text.Get());
    }
    // The cast gives null when the component under that name is not a textbox, and the default
    // font is then null as well.
    UICompTextbox* textbox =
        templates ? dynamic_cast<UICompTextbox*>(templates->FindCompNoCase("DefaultTextbox")) : nullptr;
    m.default_font = textbox ? textbox->font : nullptr;
    g_developer_screens_made = false;
    if (VQ_IsDeveloperModeEnabled()) CreateDeveloperScreens();
    // Update acts on these values in developer mode or with the FAST_FORWARD feature. It varies
    // the step by a factor from 0.5 up to 1.1, so with 31-bit random numbers 32 steps of 0.05 come
    // to about 1.28 seconds of UI time in one Update.
    if ((VQ_HasFeature("AUTO_TESTING_MODE") || VQ_HasFeature("FAST_FORWARD")) && !VQ_HasFeature("NORMAL_SPEED")) {
        m.fast_forward = true;
        m.fast_forward_steps = 32;
        m.fast_forward_step = 0.05f;
    }
}

void ScreenManager::CreateDeveloperScreens() {
    // The flag is set after this test, so a call made before Init has opened the Lua state does
    // not use up the one run.
    if (g_developer_screens_made || !g_autoexec_state) return;
    g_developer_screens_made = true;
    LuaManager::ExecLuaFile(g_autoexec_state, "ui/gallery/screens.lua");
}

void ScreenManager::PopAllScreens() {
    // Runs the leave handlers from the bottom of the stack to the top. The entries themselves stay
    // in the array until StackUpdate's removal pass, or until the caller clears it as Shutdown
    // does.
    for (Screen* s : StackCopy(Data())) PopScreen(s, false);
}

// Screens leave first, while their Lua states, the templates and the hooks still exist, because
// leaving calls scripts and components. The pending deletes are flushed before the manager goes,
// since FlushPendingDeletes works on its data. A second call finds no manager and returns at once.
void ScreenManager::Shutdown() {
    if (!g_data) return;
    ScreenManagerData& m = *g_data;
    PopAllScreens();
    m.stack.Clear();
    if (g_autoexec_state) {
        LuaManager::SetStateUserData(g_autoexec_state, nullptr);
        LuaManager::CloseState(g_autoexec_state);
        g_autoexec_state = nullptr;
    }
    // The effect library's Lua state goes with the screens' (its records stay in place, empty).
    UIFXLibrary::Shutdown();
    VQI_SetUITemplates(nullptr);
    delete m.templates;
    m.templates = nullptr;
    m.default_font = nullptr;
    for (int i = 0; i < m.replaced_sets.Count(); ++i) delete m.replaced_sets[i];
    m.replaced_sets.Clear();
    FlushPendingDeletes();
    // The hooks installed by Init reach the manager through Data(), which would create a new one
    // if it were called after the delete below. They are therefore taken away first.
    AudioManager::SetScreenManagerHooks(nullptr, nullptr);
    UIWidget_SetHooks(nullptr);
    LocalizationManager::SetLanguageChangedHook(nullptr);
    LocalizationManager::SetControlInterfaceSource(nullptr);
    SQS_SetUIHooks(nullptr);
    for (int i = 0; i < m.screenshot_history.Count(); ++i) VQ_Graphics_ReleaseBitmap(m.screenshot_history[i]);
    if (m.stack_color_target) VQ_Graphics_ReleaseBitmap(m.stack_color_target);
    if (m.stack_depth_target) VQ_Graphics_ReleaseBitmap(m.stack_depth_target);
    delete m.placeholder;
    delete g_data;
    g_data = nullptr;
}

// ---- Stack --------------------------------------------------------------------------------------------

void ScreenManager::ResetCursors() {
    // Covers the whole cursor array, not just the first cursor_count entries.
    for (UICursor& c : Data().cursors) ResetCursor(&c);
    EndTextEntryUnlessTyping();
}

// Inserts a screen at_depth places below the top, 0 being the top and the stack's count being the
// bottom. The screen must be preloaded, have a layout and not be in the array already. A call that
// fails one of the last two tests returns with the stack and the cursors unchanged.
void ScreenManager::PushScreen(Screen* screen, int at_depth) {
    ScreenManagerData& m = Data();
    if (at_depth < 0 || at_depth > m.stack.Count()) {
        VQ_Log(1, "ScreenManager::PushScreen at_depth (%d) out of range (0..%d)", at_depth, m.stack.Count());
        return;
    }
    if (!screen) return;
    if (!screen->preloaded) {
        VQ_Log(1,
               "ScreenManager::PushScreen Trying to push screen '%s' which has not been preloaded yet. Preloading "
               "screen.",
               screen->name.Get());
        Screen::Preload(screen);
    }
    if (screen->layout_missing) {
        // Nothing of it would show and it would take every input: the screen below keeps it.
        if (!screen->layout_refusal_reported)
            VQ_Log(2, "ScreenManager::PushScreen Screen '%s' has no layout: not pushed.", screen->name.Get());
        screen->layout_refusal_reported = true;
        return;
    }
    // A popped screen stays in the array until the removal pass, so pushing it again within the
    // same step ends here. SwitchScreen gets round this by taking the entry out first.
    if (IsScreenPtrInStack(screen)) {
        VQ_Log(1, "ScreenManager::PushScreen Screen '%s' already in stack (leaving=%s). Not doing anything.",
               screen->name.Get(), screen->leaving ? "TRUE" : "FALSE");
        return;
    }
    int64_t start = NowMs();
    ResetCursors();
    // With three screens on the stack, at_depth 0 gives index 3, above them all, and at_depth 1
    // gives index 2, just under the present top. The clamp keeps the index valid if the stack
    // became shorter while the preload ran.
    int index = m.stack.Count() - at_depth;
    if (index < 0) index = 0;
    m.stack.Insert(index, screen);
    VQ_Log(0, "PushScreen: '%s'", screen->name.Get());
    screen->in_stack = true;
    screen->fully_entered = false;
    if (m.stack.Count() >= 2) m.stack[m.stack.Count() - 2]->OnScreenPushed(screen);
    EnterScreen(screen);
    if (at_depth == 0) screen->OnBecameTop();
    VQ_Log(0, "PushScreen '%s' took %d msecs.", screen->name.Get(), (int)(NowMs() - start));
}

void ScreenManager::PushScreenByName(const char* name, int at_depth) { PushScreen(Screen::GetScreen(name), at_depth); }

// Brings a screen from rest to its first step. The entered flag makes a repeated call harmless,
// and LeaveScreen clears it so that the screen can enter again. Transition, timer and animation
// key start from 0, and UpdateScreen then raises trans to 1.
void ScreenManager::EnterScreen(Screen* screen) {
    if (!screen) return;
    ScreenManagerData& m = Data();
    if (screen->entered) {
        VQ_Log(0, "Skipping Screen '%s' Enter Procedure.", screen->name.Get());
        return;
    }
    int64_t start = NowMs();
    screen->entered = true;
    screen->left = false;
    screen->leaving = false;
    screen->trans = 0;
    screen->timer = 0;
    screen->anim_key = 0;
    screen->default_comp = screen->selector_on_enter;
    UISet* set = screen->ui_set;
    if (set) {
        set->ApplyCacheModeOnEnter();
        set->RefreshLayouts();
    }
    VQ_Log(0, "Screen '%s' Enter Procedure ApplyCacheModeOnEnter took %d msecs.", screen->name.Get(),
           (int)(NowMs() - start));
    screen->OnEnter();
    screen->OnEntered();
    // Read again, because the handlers above may have reloaded the screen's UI and with it
    // replaced the set.
    set = screen->ui_set;
    if (set) {
        for (int i = 0; i < set->components.Count(); ++i) set->components[i]->OnActivate(screen);
        if (set->lua_state) {
            if (m.log_script_calls) VQ_Log(0, "%s::OnEnter ()", set->event_script.Get());
            if (set->Has(UISet::ON_ENTER)) LuaManager::CallFunction(set->lua_state, "OnEnter");
            // A step of zero lets the script and the screen set themselves up before the first
            // real step, without moving time forward.
            if (set->Has(UISet::ON_UPDATE)) LuaManager::CallFunctionWithNumber(set->lua_state, "OnUpdate", 0);
        }
    }
    screen->OnUpdate(0);
    VQ_Log(0, "Screen '%s' Enter Procedure took %d msecs.", screen->name.Get(), (int)(NowMs() - start));
}

// The counterpart of EnterScreen. The left flag lets the handlers run once per visit, so a pop and
// a reload that both reach this point do not repeat them.
void ScreenManager::LeaveScreen(Screen* screen) {
    if (!screen || screen->left) return;
    screen->entered = false;
    screen->left = true;
    // Its components take no more typing (a reload deletes them next).
    for (UICursor& c : Data().cursors) {
        // Both tests are needed: a component's screen pointer is filled in by UpdateScreen, so one
        // that has not been stepped yet is recognised by its set. The focus is dropped silently,
        // without OnCursorFocusLeave.
        if (c.focus && (c.focus->screen == screen || (screen->ui_set && c.focus->ui_set == screen->ui_set)))
            c.focus = nullptr;
    }
    EndTextEntryUnlessTyping();
    screen->OnLeave();
    screen->OnLeft();
    UISet* set = screen->ui_set;
    if (!set) return;
    if (set->Has(UISet::ON_LEAVE)) {
        if (Data().log_script_calls) VQ_Log(0, "%s::OnLeave ()", set->event_script.Get());
        LuaManager::CallFunction(set->lua_state, "OnLeave");
    }
    // OnLeave and the script may have changed the screen's set, so it is fetched again before its
    // components are told.
    set = screen->ui_set;
    if (!set) return;
    for (int i = 0; i < set->components.Count(); ++i) set->components[i]->OnDeactivate(screen);
    set->ApplyCacheModeOnLeave();
}

// With mark_only the screen is just flagged: UpdateScreen then runs trans down to 0 and calls back
// here to finish. Otherwise the leave handlers run now. The result is null for a null screen, or
// for an immediate pop of one that is not in the stack.
Screen* ScreenManager::PopScreen(Screen* screen, bool mark_only) {
    if (!screen) return nullptr;
    if (mark_only) {
        screen->leaving = true;
        EndTextEntryUnlessTyping();
        return screen;
    }
    ScreenManagerData& m = Data();
    if (screen->ui_set) {
        for (int i = 0; i < m.cursor_count && i < UI_CURSOR_COUNT; ++i) {
            const UICursor& c = m.cursors[i];
            // A cursor still holding a component of this set would go on pressing something that
            // is about to leave, so the cursors are reset. One that has been idle for longer than
            // 5 is not counted as holding.
            if (c.idle_time <= 5 && c.locked && c.locked->ui_set == screen->ui_set) {
                ResetCursors();
                break;
            }
        }
    }
    if (!IsScreenPtrInStack(screen)) return nullptr;
    screen->leaving = true;
    EndTextEntryUnlessTyping();
    // A second immediate pop before the removal pass finds in_stack false and does not leave
    // again.
    if (screen->in_stack) LeaveScreen(screen);
    screen->fully_entered = false;
    screen->in_stack = false;
    // When the popped screen is the popup itself it is still in the array, so nothing is shown
    // here. StackUpdate makes another attempt after its removal pass.
    ShowNextQueuedPopup();
    return screen;
}

void ScreenManager::ForgetScreen(const Screen* screen) {
    if (!g_data || !screen) return;
    ScreenManagerData& m = *g_data;
    // Walks backwards so that a removal does not shift an entry past the index. No leave handlers
    // run here: the screen's pointers are simply dropped, though a new top screen is still told.
    for (int i = m.editor_screens.Count() - 1; i >= 0; --i) {
        if (m.editor_screens[i] == screen) m.editor_screens.RemoveAt(i);
    }
    int index = GetScreenStackIndex(screen);
    if (index >= 0) RemoveFromStack(m, index);
}

void ScreenManager::SetScreenLeaving(const char* name) {
    Screen* s = Screen::GetScreen(name);
    if (s) s->leaving = true;
    EndTextEntryUnlessTyping();
}

void ScreenManager::SwitchScreen(const char* list) {
    if (VQI_UITimelineSwitchScreen(list)) return;
    // Without the timeline: the stack is replaced by the listed screens, in order.
    if (!g_switch_reported.exchange(true))
        VQ_Log(1,
               "ScreenManager::SwitchScreen: timeline transitions are not available yet; popping all screens and "
               "pushing the list.");
    // The listed screens go on in order, so the last one ends on top: "Menu, Hud" leaves Hud above
    // Menu. A null list just empties the stack.
    PopAllScreens();
    if (!list) return;
    const char* entry = list;
    for (;;) {
        const char* comma = strchr(entry, ',');
        size_t length = comma ? (size_t)(comma - entry) : strlen(entry);
        while (length > 0 && (*entry == ' ' || *entry == '\t')) ++entry, --length;
        while (length > 0 && (entry[length - 1] == ' ' || entry[length - 1] == '\t')) --length;
        // Names are trimmed of spaces and tabs, and empty ones are skipped: " A , ,B" pushes A and
        // then B.
        if (length > 0) {
            nString name = nString::CreateFormatted("%.*s", (int)length, entry);
            Screen* s = Screen::GetScreen(name.Get());
            // A popped screen stays in the array until the removal pass: take it out now.
            if (s && IsScreenPtrInStack(s) && !s->in_stack) Data().stack.Remove(s);
            PushScreen(s, 0);
        }
        if (!comma) break;
        entry = comma + 1;
    }
}

Screen* ScreenManager::PeekScreen(int depth) {
    ScreenManagerData& m = Data();
    if (m.stack.IsEmpty()) return nullptr;
    // Depths outside the stack are clamped. With three screens, 0 gives the top, 2 the bottom and
    // 5 also the bottom, so null means an empty stack. A popped screen still counts until the
    // removal pass.
    if (depth < 0) depth = 0;
    int index = m.stack.Count() - 1 - depth;
    return m.stack[index < 0 ? 0 : index];
}

const char* ScreenManager::PeekScreenName(int depth) {
    Screen* s = g_data ? PeekScreen(depth) : nullptr;
    return s ? s->name.Get() : nullptr;
}

bool ScreenManager::IsScreenInStack(const char* name) {
    Screen* s = Screen::FindScreen(name);
    return s && IsScreenPtrInStack(s);
}

bool ScreenManager::IsScreenPtrInStack(const Screen* screen) { return GetScreenStackIndex(screen) >= 0; }

// Searches the array itself, so a screen that was popped but not yet removed is still found. Test
// in_stack to tell the two states apart.
int ScreenManager::GetScreenStackIndex(const Screen* screen) {
    if (!g_data || !screen) return -1;
    for (int i = 0; i < g_data->stack.Count(); ++i) {
        if (g_data->stack[i] == screen) return i;
    }
    return -1;
}

void ScreenManager::ReloadScreenUI(Screen* screen) {
    if (!screen || !screen->ui_set) return;
    bool on_stack = IsScreenPtrInStack(screen);
    if (on_stack) LeaveScreen(screen);
    // The name is taken before the set that holds it is deleted. The pointer is then cleared, or
    // GetUISetForScreen would see the deleted set as a second one and put it in replaced_sets.
    nString file = screen->ui_set->file_name;
    delete screen->ui_set;
    screen->ui_set = nullptr;
    GetUISetForScreen(file.Get(), screen);
    if (screen->ui_set && screen->ui_set->lua_state) LuaManager::CallFunction(screen->ui_set->lua_state, "OnLoad");
    // Whatever held components of the old set lets go of them or looks them up again.
    screen->OnUIReloaded();
    if (on_stack) {
        ResetCursors();
        screen->default_comp = nullptr;
        EnterScreen(screen);
        // The screen was already on show, so its entering transition is taken as finished instead
        // of being played again.
        screen->trans = 1;
    }
}

bool ScreenManager::PreloadScreen(Screen* screen) { return Screen::Preload(screen); }

void ScreenManager::UpdateLocalizations() {
    ScreenManagerData& m = Data();
    if (!m.ui_ready) return;
    for (int i = 0;; ++i) {
        Screen* s = Screen::GetScreenByIndex(i);
        if (!s) break;
        // Screens that are not preloaded are passed over. The loop ends at the first index without
        // a screen.
        if (!s->preloaded) continue;
        if (s->ui_set) s->ui_set->UpdateLocalizations(s);
        s->OnUpdateLocalizations();
    }
    // The next StackUpdate then runs with a step of zero.
    m.zero_next_step = true;
}

// ---- Update -------------------------------------------------------------------------------------------

void ScreenManager::Update(float dt) {
    ScreenManagerData& m = Data();
    RefreshControlInterfaces(m);
    TrackGamepadConnection(m);
    UpdateSelectorVisibility(dt);
    VQI_UICloudUpdate(dt);
    // The frame's full step goes to the clock before the developer keys change dt, so slow motion
    // affects the stack and not this clock.
    ClockStep(dt);
    VQI_UIProfileReadyCheck(dt);
    // Strings collected since the last frame go to the new-strings file at most once a frame.
    LocalizationManager::FlushNewStrings();
    if (m.edit_mode && m.editor_selected_comp) m.editor_selected_comp->EditorResize();
    AudioManager::Update(dt);
    // The indicator fades by 3 a second in either direction, so a full fade takes a third of a
    // second. Requests are counted, and it fades out once fewer than one remains.
    m.loading_indicator_alpha += (m.loading_indicator_requests >= 1 ? 3 : -3) * dt;
    if (m.loading_indicator_alpha < 0) m.loading_indicator_alpha = 0;
    if (m.loading_indicator_alpha > 1) m.loading_indicator_alpha = 1;
    if (m.ui_ready) VQI_UINewsUpdate(dt);
    if (VQ_IsDeveloperModeEnabled() || VQ_HasFeature("FAST_FORWARD")) {
        if (KeyHeld(KEY_P)) dt *= KeyHeld(KEY_SHIFT) ? 0.02f : 0.2f;
        StepPresetResize(dt);
        // Holding the key runs 64 steps in one frame, which is 2.56 seconds of UI time, or 0.64
        // with shift. Clock and stack move together in each step, so interval checks keep working.
        // The return skips the cursor shape and the editor tools.
        if (KeyHeld(KEY_Q)) {
            float step = KeyHeld(KEY_SHIFT) ? 0.01f : 0.04f;
            for (int i = 0; i < 64; ++i) {
                ClockStep(step);
                StackUpdate(step);
            }
            return;
        }
        if (m.fast_forward) {
            float step = m.fast_forward_step * (KeyHeld(KEY_SHIFT) ? 0.2f : 1.0f);
            for (int i = 0; i < m.fast_forward_steps; ++i) {
                float s = step * (0.5f + 0.6f * (float)(rand() & 0x7fffffff) / 2147483648.0f);
                ClockStep(s);
                StackUpdate(s);
            }
            return;
        }
    }
    // Set before the stack is stepped, so a shape chosen during the step is not overwritten. The
    // pointing finger for an interactive component comes afterwards, and a hidden pointer
    // overrides both with an empty name, passed on as null.
    m.cursor_shape.Set("ARROW");
    StackUpdate(dt);
    const UICursor& pointer = m.cursors[0];
    if (!pointer.gamepad_cursor && pointer.over && pointer.over->IsInteractive()) m.cursor_shape.Set("FINGER_POINT");
    if (m.edit_mode || m.window_resize_enabled) UpdateEditorTools();
    if (!m.pointer_cursor_shown) m.cursor_shape.Set("");
    VQ_SetCursor(m.cursor_shape.IsEmpty() ? nullptr : m.cursor_shape.Get());
}

void ScreenManager::ClockStep(float dt) {
    ScreenManagerData& m = Data();
    // Updated even when the clock stands still, as in edit mode. The two times are then equal and
    // IsIntervalElapsed reports nothing. Steps are cut to whole milliseconds, so 0.0167 adds 16,
    // and the bounds keep out negative, NaN and huge steps.
    m.previous_ui_clock_ms = m.ui_clock_ms;
    if (!m.edit_mode && dt > 0 && dt < 1e6f) m.ui_clock_ms += (int64_t)(dt * 1000);
}

// One step of everything on the stack. The projection is refreshed first because hit tests depend
// on it, then the screens run, popped ones are removed, a waiting popup may take the place that
// came free, and the cursors move last, over the positions just computed.
void ScreenManager::StackUpdate(float dt) {
    ScreenManagerData& m = Data();
    FetchProjection(m);
    RepublishChangedProjection(m);
    if (dt > 200) dt = 200;
    VirtualControls::Update(dt);
    ++m.update_counter;
    if (VQ_IsDeveloperModeEnabled() && KeyHeld(KEY_ALT) && KeyHeld(KEY_X)) VQ_SignalShutdown();
    // A request for a zero step holds for one step. The virtual controls above have already had
    // the real time.
    if (m.zero_next_step) {
        m.zero_next_step = false;
        dt = 0;
    }
    VQI_UIAchievementsUpdate(dt);
    m.time_fraction += dt;
    if (m.time_fraction > 1) m.time_fraction -= 1;
    m.hover_sound_timer += dt;
    if (m.edit_mode) {
        Screen* top = PeekScreen(0);
        if (top && top->ui_set) {
            UIChainPass walk;
            for (int i = 0; i < top->ui_set->components.Count(); ++i)
                top->ui_set->components[i]->UpdateCachedTransformInChain();
        }
    } else {
        // Edit mode takes the other branch, where transforms are kept current but neither scripts
        // nor transitions run, so the layout stands still under the editor.
        for (Screen* s : StackCopy(m)) UpdateScreen(s, dt);
    }
    // Removal waits until the pass is over, so indices and the top screen stay put while the
    // handlers run. Going from the top down, a screen that comes to the top is told so even if it
    // is itself removed next.
    for (int i = m.stack.Count() - 1; i >= 0; --i) {
        if (!m.stack[i]->in_stack) RemoveFromStack(m, i);
    }
    if (m.ui_ready && !m.popup_queue.IsEmpty() && !IsScreenInStack("PopupOk")) ShowNextQueuedPopup();
    if (!m.input_blocked) UpdateCursors(dt);
    Screen* top = PeekScreen(0);
    // Deferred components are deleted once the top screen has finished entering. During a
    // transition, or with an empty stack, they stay queued.
    if (top && top->trans >= 1) {
        VQI_UIAutomaticPlayerUpdate(dt);
        FlushPendingDeletes();
    }
    // A box hidden, or its screen marked leaving, by a script or by the game since the last step.
    EndTextEntryUnlessTyping();
}

// Steps one screen. The script, the transition and the components get the scaled time s, while
// timer and anim_key run on the unscaled dt. A screen that updates just on top is still called
// when covered, but with s = 0, so its transition stands still if its speed is finite.
void ScreenManager::UpdateScreen(Screen* screen, float dt) {
    if (!screen->preloaded || !screen->in_stack) return;
    screen->AdvanceTimeScale(dt);
    float s = screen->time_scale * dt;
    if (screen->only_update_when_top_screen && PeekScreen(0) != screen) s = 0;
    UISet* set = screen->ui_set;
    if (set && set->Has(UISet::ON_UPDATE)) LuaManager::CallFunctionWithNumber(set->lua_state, "OnUpdate", s);
    screen->timer += dt;
    if (screen->timer > 86400) screen->timer = 0;
    screen->anim_key += dt;
    if (screen->anim_key >= 1) screen->anim_key -= 1;
    screen->OnUpdate(s);
    if (screen->leaving) {
        // The test comes before the decrease, so a screen has one step at trans 0 before it is
        // popped. With leave_speed 4 and s = 0.1, trans goes 1, 0.6, 0.2, 0, and the pop follows
        // on the fourth step. A speed that is not finite subtracts trans from itself and reaches 0
        // at once.
        if (screen->trans <= 0) PopScreen(screen, false);
        screen->trans -= isfinite(screen->leave_speed) ? screen->leave_speed * s : screen->trans;
        if (screen->trans < 0) screen->trans = 0;
    } else {
        // An immediate transition (no finite speed) completes whatever the step.
        screen->trans = isfinite(screen->enter_speed) ? screen->trans + screen->enter_speed * s : 1;
        if (screen->trans >= 1) {
            screen->trans = 1;
            // Keys reach the screen from here on; checks from outside wait for this line.
            if (!screen->fully_entered) VQ_Log(0, "Screen '%s' has entered.", screen->name.Get());
            screen->fully_entered = true;
        }
    }
    // The update handlers, or the pop above, may have changed the set.
    set = screen->ui_set;
    if (!set) return;
    UIChainPass walk;
    for (int i = 0; i < set->components.Count(); ++i) {
        UIComp* c = set->components[i];
        // Assigned on each step, so components added since the last one also learn their screen.
        c->screen = screen;
        UpdateComponent(c, s);
        c->ForgetChain();  // its step may change what its children inherit
    }
}

// Moves three keys between 0 and 1 that a component can animate with: cursor over, cursor pressed
// and fading. Each goes up or down by its multiplier times s. With a multiplier of 5 and s = 0.1,
// a key needs two steps from 0 to 1.
void ScreenManager::UpdateComponent(UIComp* c, float s) {
    c->UpdateCachedTransformInChain();
    ScreenManagerData& m = Data();
    if (c->ChainInteractive() && IsCursorOver(c)) {
        c->time_cursor_over += c->time_cursor_over_multiplier * s;
        bool pressed = false;
        for (int i = 0; i < m.cursor_count && i < UI_CURSOR_COUNT; ++i) {
            const UICursor& cur = m.cursors[i];
            // A press counts while the cursor stays within 16 units of the component, so a small
            // slip off the edge does not release it visually.
            if (cur.locked == c && c->HitTestExpanded(cur.position[0], cur.position[1], 16)) pressed = true;
        }
        // A component that is hovered but not pressed loses its pressed key here, while its hover
        // key keeps rising.
        c->time_cursor_locked += (pressed ? 1 : -1) * c->time_cursor_locked_multiplier * s;
    } else {
        c->time_cursor_over -= c->time_cursor_over_multiplier * s;
        c->time_cursor_locked -= c->time_cursor_locked_multiplier * s;
    }
    c->time_cursor_over = c->time_cursor_over < 0 ? 0 : (c->time_cursor_over > 1 ? 1 : c->time_cursor_over);
    c->time_cursor_locked = c->time_cursor_locked < 0 ? 0 : (c->time_cursor_locked > 1 ? 1 : c->time_cursor_locked);
    c->fading_akey += (c->fading ? -1 : 1) * c->fading_time_multiplier * s;
    c->fading_akey = c->fading_akey < 0 ? 0 : (c->fading_akey > 1 ? 1 : c->fading_akey);
    c->Update(s);
}

// For components that may still be in use by the code now running. The queue takes ownership, and
// the flush deletes entry by entry, so a component must be queued once.
void ScreenManager::DeferDelete(UIComp* component) {
    if (component) Data().pending_deletes.Add(component);
}

// Works in two passes. The first clears the editor's, the cursors' and the queued children's
// pointers to the components, and the second deletes them. They cannot be merged, because the
// inner loop reads the parent of other queued components, which must still be alive.
void ScreenManager::FlushPendingDeletes() {
    ScreenManagerData& m = Data();
    for (int i = 0; i < m.pending_deletes.Count(); ++i) {
        UIComp* c = m.pending_deletes[i];
        if (m.editor_hover_comp == c) m.editor_hover_comp = nullptr;
        if (m.editor_selected_comp == c) m.editor_selected_comp = nullptr;
        if (m.editor_drag_comp == c) m.editor_drag_comp = nullptr;
        for (UICursor& cur : m.cursors) {
            if (cur.over == c) cur.over = nullptr;
            if (cur.locked == c) cur.locked = nullptr;
            if (cur.focus == c) cur.focus = nullptr;
            if (cur.selected == c) cur.selected = nullptr;
        }
        // Removed children still pointing at it lose the pointer.
        for (int j = 0; j < m.pending_deletes.Count(); ++j) {
            if (m.pending_deletes[j]->parent == c) m.pending_deletes[j]->parent = nullptr;
        }
    }
    for (int i = 0; i < m.pending_deletes.Count(); ++i) delete m.pending_deletes[i];
    m.pending_deletes.Clear();
    EndTextEntryUnlessTyping();
}

// ---- Clock and geometry ----------------------------------------------------------------------------------

bool ScreenManager::IsIntervalElapsed(float seconds) {
    ScreenManagerData& m = Data();
    double ms = (double)seconds * 1000.0;
    if (!(fabs(ms) < 9e15)) return false;  // NaN, infinities and values no clock reaches
    int64_t i = (int64_t)ms;
    // Intervals under a millisecond are cut to 0, which would divide by zero below.
    if (i == 0) return false;
    return m.previous_ui_clock_ms / i != m.ui_clock_ms / i;
}

void ScreenManager::SetResolution(int w, int h) {
    ScreenManagerData& m = Data();
    m.ui_width = w > 16 ? w : 16;
    m.ui_height = h > 16 ? h : 16;
    m.ui_min_size = (float)(m.ui_width < m.ui_height ? m.ui_width : m.ui_height);
    m.ui_offset[0] = m.ui_offset[1] = 0;
    if (m.centre_ui) {
        int dw = 0, dh = 0;
        GetDisplaySize(&dw, &dh);
        if (dw > 0 && dh > 0) {
            // Half the difference on either side: a UI 1440 wide on a display of 1920 starts at
            // 240.
            m.ui_offset[0] = (float)((dw - m.ui_width) / 2);
            m.ui_offset[1] = (float)((dh - m.ui_height) / 2);
        }
    }
    if (m.ui_width == m.reference_width && m.ui_height == m.reference_height) {
        m.reference_scale = m.width_scale = m.height_scale = 1;
    } else {
        // For 1600x900 against a reference of 800x600, a is 2.0025 and b is 1.5033, and
        // reference_scale takes the larger, which makes reference-sized art cover the whole
        // window. The extra 2 gives a slight overlap. width_scale is 2 and height_scale 1.5, so
        // min_scale, with which the art fits inside, becomes 1.5.
        float a = (float)(w + 2) / (float)m.reference_width;
        float b = (float)(h + 2) / (float)m.reference_height;
        m.reference_scale = a > b ? a : b;
        m.width_scale = (float)w / (float)m.reference_width;
        m.height_scale = (float)h / (float)m.reference_height;
    }
    m.min_scale = m.width_scale < m.height_scale ? m.width_scale : m.height_scale;
    // The components must have the new metrics before their layouts are refreshed below.
    PublishMetrics(m);
    // The stack's layout follows the new size before and after the screens hear of it.
    for (Screen* s : StackCopy(m)) {
        if (s->ui_set) s->ui_set->RefreshLayouts();
    }
    for (Screen* s : StackCopy(m)) {
        if (s->preloaded) s->OnResize(m.ui_width, m.ui_height);
    }
    for (Screen* s : StackCopy(m)) {
        if (s->ui_set) s->ui_set->RefreshLayouts();
    }
}

float ScreenManager::GetDepthScale() { return Data().ui_min_size; }

// Holds until the next SetResolution, which works it out again from the smaller side. The
// components see the new value at the next PublishMetrics.
void ScreenManager::SetDepthScale(float scale) { Data().ui_min_size = scale; }

void ScreenManager::ResetDrawDepth() {
    float depth = 0.3f * Data().ui_min_size;
    VQ_Graphics_SetDepth(&depth);
}

void ScreenManager::DrawLoadingIndicator() {
    ScreenManagerData& m = Data();
    if (!(m.loading_indicator_alpha > 0)) return;
    // The factor is a full turn divided by 3200, so the picture turns once in 3.2 seconds.
    float angle = (float)(VQ_GetTime() % 3200) * 0.0019634954f;
    // By default the indicator sits 46 reference units in from the right and bottom edges. A
    // component called LoadingIndicator on the top screen overrides the place.
    float x = m.ui_offset[0] + m.ui_width - 46 * m.reference_scale;
    float y = m.ui_offset[1] + m.ui_height - 46 * m.reference_scale;
    Screen* top = PeekScreen(0);
    UIComp* marker = top && top->preloaded ? top->GetComp("LoadingIndicator") : nullptr;
    if (marker) marker->GetAbsolutePosition(&x, &y);
    float a = m.loading_indicator_alpha;
    // Opacity is full at the halfway point of the fade, while the size follows a smooth curve to
    // the end. At a = 0.25 the alpha is 0.5 and the size factor 0.0625 * 2.5 = 0.156, and at a =
    // 0.5 they are 1 and 0.5.
    float alpha = 2 * a < 1 ? 2 * a : 1;
    float one = 1;
    VQ_Graphics_SetAlpha(&alpha);
    VQ_Graphics_SetColor(&one, &one, &one);
    VQ_Graphics_SetBlend(1);
    float size = a * a * (3 - 2 * a) * m.reference_scale;
    float transform[16] = {size, 0, 0, x, 0, size, 0, y, 0, 0, 1, 0, 0, 0, 0, 1};
    VQ_Graphics_PushWorldTransform(transform);
    // A listener that returns true has drawn its own indicator. Alpha and transform are restored
    // below in both cases.
    if (!VQI_UILoadingIndicatorListener(alpha)) {
        // One try: a missing bitmap is reported by the loader once, not every frame.
        if (!m.loading_indicator_bitmap && !m.loading_indicator_tried) {
            m.loading_indicator_tried = true;
            m.loading_indicator_bitmap = VQ_Graphics_LoadBitmap("ui/gfx/loading.png", 4);
        }
        float zero = 0;
        if (m.loading_indicator_bitmap)
            VQ_Graphics_DrawBitmapRS(m.loading_indicator_bitmap, &zero, &zero, &angle, &one);
    }
    VQ_Graphics_SetAlpha(&one);
    VQ_Graphics_PopWorldTransform();
}

// ---- UI sets, factory, properties ----------------------------------------------------------------------

UISet* ScreenManager::GetUISetForScreen(const char* file, Screen* screen) {
    ScreenManagerData& m = Data();
    // Layout scripts may load UI files (LoadUI); each load has a Lua state of its own, so Lua's
    // own nesting limit never ends a script that loads itself.
    if (m.ui_load_depth >= UI_LOAD_DEPTH_LIMIT) {
        VQ_Log(1, "Loading UI '%s' refused: UI files nest more than %d deep.", file ? file : "",
               (int)UI_LOAD_DEPTH_LIMIT);
        return nullptr;
    }
    nString name = file ? nString(file) : nString::CreateFormatted("ui/%s.lua", screen ? screen->name.Get() : "");
    UISet* set = new UISet(name.Get());
    set->lua_state = LuaManager::NewState();
    if (set->lua_state) LuaManager::SetStateUserData(set->lua_state, set);
    if (screen) {
        if (screen->ui_set) {
            VQ_Log(1, "Screen '%s' already has a UISet (%s)! Trying to set to '%s'.", screen->name.Get(),
                   screen->ui_set->file_name.Get(), name.Get());
            // Its script may be the one running this load: it is kept until shutdown.
            m.replaced_sets.Add(screen->ui_set);
            screen->ui_set->screen = nullptr;
        }
        screen->ui_set = set;
        if (set->screen)
            VQ_Log(1, "UI Set '%s' already has a screen counterpart!", name.Get());
        else
            set->screen = screen;
    }
    // The first set loaded becomes the template set before its script runs, so components made
    // later in that same file can already copy templates made earlier in it.
    if (!m.templates) {
        m.templates = set;
        VQI_SetUITemplates(set);
    } else if (!screen) {
        VQ_Log(2, "ScreenManager::GetUISetForScreen called with null screen is not allowed.");
    }
    VQ_Log(0, "Loading UI '%s'...", name.Get());
    vq_lua_game_hooks_t* hooks = VQS_GetLuaGameHooks();
    nString comment = nString::CreateFormatted("Strings in UI file '%s':", name.Get());
    if (hooks->localize_new_line) hooks->localize_new_line();
    if (hooks->localize_comment) hooks->localize_comment(comment.Get());
    // Kept on the stack because a layout script may load another UI file. The outer load gets its
    // set back when the inner one returns.
    UISet* previous_loading = m.loading_ui_set;
    m.loading_ui_set = set;
    ++m.ui_load_depth;
    if (set->lua_state) LuaManager::ExecLuaFile(set->lua_state, name.Get());
    m.loading_ui_set = previous_loading == set ? nullptr : previous_loading;
    // Applies to sets whose layout named no event script. It runs before the depth counter goes
    // down, so UI files loaded from the event script count towards the limit too.
    if (set != m.templates && set->event_script.IsEmpty()) {
        nString events = set->GetDefaultEventScriptFilename();
        set->LoadEventScript(events.Get());
    }
    --m.ui_load_depth;
    // Done after both scripts, when the components of the file exist together. CreateComp sets
    // from_ui_file to false, so this is what marks those made by the file apart from those created
    // later.
    for (int i = 0; i < set->components.Count(); ++i) {
        UIComp* c = set->components[i];
        c->OnLoaded();
        c->from_ui_file = true;
        c->RefreshLayout();
    }
    if (hooks->localize_comment) {
        nString end = nString::CreateFormatted("End of strings in UI file '%s':", name.Get());
        hooks->localize_comment(end.Get());
        if (hooks->localize_new_line) hooks->localize_new_line();
    }
    return set;
}

// Returns a component that belongs to no set yet: adding it to one is up to the caller. An unknown
// kind is reported but still yields a plain base component, so the result is not null.
UIComp* ScreenManager::CreateComp(const char* name, const char* kind_name) {
    ScreenManagerData& m = Data();
    int32_t kind = GetUICompTypeFromString(kind_name);
    if (kind == UICOMP_UNKNOWN && !(kind_name && strstr(kind_name, "Unknown"))) {
        VQ_Log(1, "Unknown component type '%s' in %s/%s.", kind_name ? kind_name : "",
               m.loading_ui_set ? m.loading_ui_set->file_name.Get() : "", name ? name : "");
    }
    // Kinds without a widget class yet are the component base.
    UIComp* c = UIWidget_Create(kind);
    if (!c) c = new UIComp();
    c->name.Set(name ? name : "");
    c->from_ui_file = false;
    c->kind = kind;
    nString default_name = nString::CreateFormatted("Default%s", GetUICompTypeString(kind));
    // The first template of a kind finds no earlier one and keeps the defaults of its class.
    UIComp* found = FindTemplate(default_name.Get());
    if (found && found != c) c->CopyFrom(found);
    return c;
}

UIComp* ScreenManager::FindTemplate(const char* name) {
    UISet* t = Data().templates;
    if (!t || t->components.IsEmpty() || !name) return nullptr;
    return t->FindCompNoCase(name);
}

Screen* ScreenManager::CreateTemplateScreen(const char* name, const char* ui_file) {
    VQ_Print("Creating Screen '%s' ('%s').", name ? name : "", ui_file ? ui_file : "");
    if (Screen::FindScreen(name)) {
        VQ_Log(1, "Screen with name '%s' already exists.", name);
        return nullptr;
    }
    ScreenTemplate* s = new ScreenTemplate(ui_file);
    s->SetName(name);
    // Before the UI is ready the preload is left for later, and PushScreen does it at the latest.
    if (Data().ui_ready) Screen::Preload(s);
    return s;
}

namespace {

// The text of `path` from `from` up to `to` (exclusive), at most 255 characters.
bool CopyName(const char* from, const char* to, char out[256]) {
    size_t length = (size_t)(to - from);
    if (length > 255) return false;
    memcpy(out, from, length);
    out[length] = '\0';
    return true;
}

}  // namespace

// Understands four forms: "prop" for the component being made, "comp:prop" within the set's
// screen, "/Screen/comp:prop" and "/Screen:prop". The last names a screen and not a component, so
// it returns null with screen and property filled in. Both outputs are cleared first, so a null
// result with a null screen means that nothing was resolved.
UIComp* ResolveCompProperty(UISet* set, const char* path, nString* property, Screen** screen) {
    if (screen) *screen = nullptr;
    if (property) property->Set("");
    if (!path) return nullptr;
    const char* colon = strchr(path, ':');
    if (path[0] == '/') {
        const char* name_start = path + 1;
        const char* slash = strchr(name_start, '/');
        // A slash after the colon belongs to the property: "/Menu:icon/a" names the property
        // "icon/a" of the screen Menu.
        if (slash && colon && slash > colon) slash = nullptr;
        if (!slash && !colon) {
            VQ_Log(1, "ResolveCompProperty '%s' formatting is bad.", path);
            return nullptr;
        }
        const char* name_end = slash ? slash : colon;
        char screen_name[256];
        if (!CopyName(name_start, name_end, screen_name)) {
            VQ_Log(1, "ResolveCompProperty overflow with buffer '%s'.", path);
            return nullptr;
        }
        Screen* target = nullptr;
        // An empty name stands for the screen of the calling set, as in "//title:text".
        if (screen_name[0] == '\0') {
            target = set ? set->screen : nullptr;
        } else {
            target = Screen::FindScreen(screen_name);
            if (!target) {
                VQ_Log(1, "ResolveCompProperty '%s' Screen '%s' not found.", path, screen_name);
                return nullptr;
            }
        }
        if (!slash) {
            if (screen) *screen = target;
            if (property) property->Set(colon + 1);
            return nullptr;
        }
        // /Screen/comp:prop
        char comp_name[256];
        const char* comp_end = colon ? colon : slash + strlen(slash);
        if (!CopyName(slash + 1, comp_end, comp_name) || !target || !target->ui_set) {
            VQ_Log(1, "ResolveCompProperty overflow with buffer '%s'.", comp_name);
            return nullptr;
        }
        if (!colon) {
            // A component without a property: nothing to set or read.
            VQ_Log(1, "ResolveCompProperty '%s' names no property (no ':').", path);
            return nullptr;
        }
        if (property) property->Set(colon + 1);
        return target->ui_set->FindComp(comp_name);
    }
    if (!colon) {
        if (property) property->Set(path);
        if (!set || !set->current_component)
            VQ_Log(1,
                   "ResolveCompProperty '%s' has no component: a path without ':' names a property of the "
                   "component being made, and none is.",
                   path);
        return set ? set->current_component : nullptr;
    }
    char comp_name[256];
    if (!CopyName(path, colon, comp_name)) {
        VQ_Log(1, "ResolveCompProperty overflow with buffer '%s'.", path);
        return nullptr;
    }
    // The screen's present set is searched first. A set that was replaced has lost its screen
    // pointer, so a script still running in it searches its own components.
    UISet* search = set ? (set->screen && set->screen->ui_set ? set->screen->ui_set : set) : nullptr;
    if (!search) {
        VQ_Log(1, "ResolveCompProperty overflow with buffer '%s'.", comp_name);
        return nullptr;
    }
    if (property) property->Set(colon + 1);
    return search->FindComp(comp_name);
}

// ---- Messages and popups --------------------------------------------------------------------------------

void ScreenManager::SendScreenMessage(Screen* sender, Screen* screen, const char* key, const char* value) {
    if (!screen) return;
    // The screen's own handlers come before the script's. The set is read after them, as they may
    // have changed it.
    screen->OnScreenMessage(sender, key, value);
    screen->OnScreenMessageHandled(key, value);
    UISet* set = screen->ui_set;
    if (set && set->lua_state && screen->preloaded && LuaManager::HasFunction(set->lua_state, "OnScreenMessage"))
        LuaManager::CallFunctionWithStrings(set->lua_state, "OnScreenMessage", key, value);
}

nString ScreenManager::GetScreenMessage(Screen* screen, const char* key) {
    if (!screen) return nString("");
    const char* answer = screen->GetScreenMessage(key);
    // An empty string counts as an answer. The script is asked when the screen returns null.
    if (answer) return nString(answer);
    UISet* set = screen->ui_set;
    if (set && set->lua_state && LuaManager::HasFunction(set->lua_state, "OnGetScreenMessage"))
        return LuaManager::CallFunctionReturningString(set->lua_state, "OnGetScreenMessage", key);
    return nString("");
}

void ScreenManager::SendScreenObject(Screen* screen, const char* name, void* object) {
    if (screen) screen->SetNamedObject(name, object);
}

// Shows the popup now, or queues it while another is up or the UI is not ready. The result is the
// popup's id, or 0 when it was dropped because there is no popup screen, the queue is full, or the
// same title and text already wait in it.
int32_t ScreenManager::ShowPopupMessage(const PopupMessage& popup) {
    ScreenManagerData& m = Data();
    Screen* popup_screen = Screen::GetScreen("PopupOk");
    if (!popup_screen) return 0;
    if (IsScreenPtrInStack(popup_screen) || !m.ui_ready) {
        if (m.popup_queue.Count() >= UI_POPUP_QUEUE_LIMIT) {
            VQ_Log(1, "ScreenManager::ShowPopupMessage - already %d popups in queue, not queueing '%s'.",
                   m.popup_queue.Count(), popup.Title.Get());
            return 0;
        }
        for (int i = 0; i < m.popup_queue.Count(); ++i) {
            if (m.popup_queue[i].Title == popup.Title && m.popup_queue[i].Text == popup.Text) return 0;
        }
        m.popup_queue.Add(popup);
        return popup.Id;
    }
    // The log tells what the player was shown (an unattended run has no one to read it).
    VQ_Log(0, "Popup '%s': %s", popup.Title.Get(), popup.Text.Get());
    // The texts are sent before the push, so the screen has its content when it enters. Empty
    // button texts are not sent, and neither is a type other than 1 to 3.
    SendScreenMessage(nullptr, popup_screen, "Title", popup.Title.Get());
    SendScreenMessage(nullptr, popup_screen, "Text", popup.Text.Get());
    if (!popup.Button1Text.IsEmpty()) SendScreenMessage(nullptr, popup_screen, "Button1Text", popup.Button1Text.Get());
    if (!popup.Button2Text.IsEmpty()) SendScreenMessage(nullptr, popup_screen, "Button2Text", popup.Button2Text.Get());
    if (!popup.Button3Text.IsEmpty()) SendScreenMessage(nullptr, popup_screen, "Button3Text", popup.Button3Text.Get());
    const char* type = popup.PopupType == 3   ? "YES_NO_CANCEL"
                       : popup.PopupType == 2 ? "YES_NO"
                       : popup.PopupType == 1 ? "OK"
                                              : nullptr;
    if (type) SendScreenMessage(nullptr, popup_screen, "Type", type);
    nString id = nString::CreateFormatted("%d", popup.Id);
    SendScreenMessage(nullptr, popup_screen, "Id", id.Get());
    PushScreen(popup_screen, 0);
    return popup.Id;
}

int32_t ScreenManager::ShowPopup(const char* title, const char* text, int type, const char* button1,
                                 const char* button2) {
    PopupMessage popup;
    // An id is used up even if the popup is then dropped, so ids can have gaps.
    popup.Id = ++Data().popup_counter;
    popup.Title.Set(title ? title : "");
    popup.Text.Set(text ? text : "");
    popup.Button1Text.Set(button1 ? button1 : "");
    popup.Button2Text.Set(button2 ? button2 : "");
    popup.PopupType = type;
    return ShowPopupMessage(popup);
}

int32_t ScreenManager::ShowPopupOk(const char* title, const char* text) {
    vq_lua_game_hooks_t* hooks = VQS_GetLuaGameHooks();
    nString ok = hooks->localize ? hooks->localize("Ok") : nString("Ok");
    return ShowPopup(title, text, 1, ok.Get(), nullptr);
}

void ScreenManager::ShowNextQueuedPopup() {
    ScreenManagerData& m = Data();
    if (!m.ui_ready || m.popup_queue.IsEmpty() || IsScreenInStack("PopupOk")) return;
    // Works on a copy, since the scripts run by the push may add to the queue. The entry is
    // removed afterwards, so an equal message sent meanwhile is dropped as a duplicate, and new
    // ones join at the end, which leaves index 0 the right one to remove.
    PopupMessage first = m.popup_queue[0];
    ShowPopupMessage(first);
    m.popup_queue.RemoveAt(0);
}

// ---- Cursors --------------------------------------------------------------------------------------------

bool ScreenManager::IsCursorOver(const UIComp* component) {
    ScreenManagerData& m = Data();
    for (int i = 0; i < m.cursor_count && i < UI_CURSOR_COUNT; ++i) {
        const UICursor& c = m.cursors[i];
        // A pointer left idle for longer than 5 no longer hovers. A gamepad cursor rests on its
        // component without moving, so it is exempt.
        if (c.active && (c.idle_time <= 5 || c.gamepad_cursor) && c.over == component) return true;
    }
    return false;
}

bool ScreenManager::IsCursorFocusOver(const UIComp* component) {
    ScreenManagerData& m = Data();
    for (int i = 0; i < m.cursor_count && i < UI_CURSOR_COUNT; ++i) {
        if (m.cursors[i].idle_time <= 5 && m.cursors[i].focus == component) return true;
    }
    return false;
}

bool ScreenManager::IsCursorLockedTo(const UIComp* component) {
    ScreenManagerData& m = Data();
    for (int i = 0; i < m.cursor_count && i < UI_CURSOR_COUNT; ++i) {
        if (m.cursors[i].idle_time <= 5 && m.cursors[i].locked == component) return true;
    }
    return false;
}

// Moves a cursor's focus, with null clearing it. The old component's screen hears of it while
// focus still points at the old one, and the new one's after it has changed, so handlers see a
// matching state. Edit mode and inactive cursors skip these screen calls, though the component's
// OnFocus still runs.
void ScreenManager::SetUIFocusForCursor(UICursor* cursor, UIComp* component) {
    ScreenManagerData& m = Data();
    if (!cursor) return;
    // Reset even when the focus does not change, so focusing the same component again wakes an
    // idle cursor for IsCursorFocusOver.
    cursor->idle_time = 0;
    if (cursor->focus == component) return;
    UIComp* old = cursor->focus;
    if (!m.edit_mode && old && old->screen && cursor->active) old->screen->OnCursorFocusLeave(cursor, old);
    cursor->focus = component;
    if (!component) {
        EndTextEntryUnlessTyping();
        return;
    }
    if (!m.edit_mode && component->screen && cursor->active) component->screen->OnCursorFocusEnter(cursor, component);
    component->OnFocus(cursor);
    RequestTextEntryFor(component);
}
