// What the widgets share: the drawing set-up every drawing widget starts with, the bitmap steps of
// screen enter and leave, text unescaping, and the factory that makes a widget of a kind.
#pragma once

#include <stdint.h>

#include "ui/components/UIComp.h"

struct vq_bitmap_t;
struct vq_font_t;

// Opacity a = absolute alpha x colour alpha. When a > 0: the drawing colour (r, g, b multiplied by
// a for the multiplying blend modes), alpha a, the blend mode and pixel filter; returns a.
// Returns a without touching the state when a <= 0.
float UIWidget_BeginDraw(UIComp* component);
// The blend modes MULTIPLY, MULTIPLY_2X, MULTIPLY_ADD and MIX_ADD, whose colours carry the alpha.
bool UIWidget_IsMultiplyBlend(int32_t blend_mode);
// Alpha 1, colour white, text transform (1, 1, 0): what drawing leaves behind.
void UIWidget_EndDraw();
// A flat rectangle of (width, height) at the current world transform in the drawing state that
// UIWidget_BeginDraw set: a clear of its colour when it is opaque and lies over the whole target
// (what it would draw, far cheaper on a software device; the component is noted as the cover),
// else a quad.
void UIWidget_DrawFlatRect(UIComp* component, float width, float height);
// The component whose rectangle last cleared the whole target since the last call, when that
// target's first colour target was `target` (null: the back buffer); forgets it.
UIComp* UIWidget_TakeCover(const vq_bitmap_t* target);
// The first colour target drawn into now (null: the back buffer).
const vq_bitmap_t* UIWidget_CurrentTarget();
// True when the component, a rectangle drawn now with its current state, would clear the whole
// target (as UIWidget_DrawFlatRect would), from its own properties rather than a drawing state.
bool UIWidget_WouldCoverTarget(UIComp* component);
// The current drawing colour packed (alpha byte replaced by `alpha` x 255).
uint32_t UIWidget_PackedColor(float alpha);
// A quad of the whole bitmap at (x, y) with size (w, h), in the current colour with `alpha`.
void UIWidget_DrawQuad(vq_bitmap_t* bitmap, float x, float y, float w, float h, float alpha, bool mirrored = false);

// A render target of one 2D level (`VQ_Graphics_CreateBitmap`): format a VQ_TEXTURE_FORMAT_* value.
// Null when it cannot be made.
vq_bitmap_t* UIWidget_MakeRenderTarget(const char* name, int32_t format, int32_t width, int32_t height);

// Screen enter (2) retakes each held bitmap through UIComp::RetakeBitmap; leave (3) drops one
// reference of each. Other kinds do nothing. True for enter and leave.
bool UIWidget_EnterLeaveBitmaps(UIComp* component, int kind, vq_bitmap_t** const* slots, int count);

// A float as an integer, saturating at the int32 range; NaN gives 0 (values from scripts may be
// anything).
int32_t UIWidget_ToInt(float value);

// The name of a bitmap or font, "" for none.
const char* UIWidget_BitmapName(const vq_bitmap_t* bitmap);
const char* UIWidget_FontName(const vq_font_t* font);
// Whether a bitmap exists and its name does not begin with '!'.
bool UIWidget_IsRealBitmap(const vq_bitmap_t* bitmap);

// A heap copy (free()) with \\ \b \n \r \t resolved; a backslash before any other character is
// dropped, one at the very end stays. Null gives "".
char* UIWidget_Unescape(const char* text);

// The ten widget kinds' reports for names neither they nor the base know.
void UIWidget_ReportUnknownSet(const char* class_name, const char* property);
void UIWidget_ReportUnknownGet(const char* class_name, const char* property);

// A new widget of the kind (aligner, button, checkbox, image, nine-patch, rectangle, ruler,
// scriptable, slider, text box, touch field, list box, drop-down list, edit box, touch grid, path,
// warp grid, emitter, marker, model, light, sound source, shader filter) with its defaults and
// kind set; null for other kinds.
UIComp* UIWidget_Create(int32_t kind);

// What the widgets ask of the screen framework. A null slot answers the absent case and logs once
// "UI widget hook '<slot>' has no screen framework yet.".
struct vq_ui_widget_hooks_t {
    // Reports a change of value as a click of the component (sliders): the cursor's focus moves
    // to it and its screen receives the click. Absent: nothing.
    void (*focus_and_click)(UIComp* component, UICursor* cursor);
    // Whether the cursor's button is held. Absent: a null cursor counts as held.
    bool (*cursor_pressed)(UICursor* cursor);
    // The UI editor's pointer in UI units; false when there is none. Absent: false.
    bool (*editor_pointer)(float* x, float* y);
    // The UI clock in milliseconds. Absent: 0.
    uint32_t (*ui_clock_ms)();
    // The developer debug toggle (Ctrl+R). Absent: off.
    bool (*debug_toggle)();
    // The screen's name for messages. Absent: the UI file's name.
    const char* (*screen_name)(Screen* screen);
    // The topmost component of the screen at a pixel position. Absent: none.
    UIComp* (*comp_at_position)(Screen* screen, float x, float y);
    // Whether the screen is the top screen of the stack. Absent: true.
    bool (*is_top_screen)(Screen* screen);
    // Scrolling containers take the cursors away from their children: every cursor is reset and
    // every active cursor locked to the placeholder component. With a container, only when an
    // active cursor is locked to it or to one of its descendants. Absent: nothing.
    void (*lock_cursors_away)(const UIComp* only_from);
    // Whether a cursor is locked on the component (a list's drag needs one). Absent: true.
    bool (*cursor_locked_to)(const UIComp* component);
    // A click of the component without moving the focus (a number dragged in an edit box).
    // Absent: nothing.
    void (*click)(UIComp* component);
    // Whether any cursor has the component as its focus. Absent: true.
    bool (*is_focused)(const UIComp* component);
    // Whether the developer UI editor's edit mode is on. Absent: off.
    bool (*edit_mode)();
};
void UIWidget_SetHooks(const vq_ui_widget_hooks_t* hooks);
void UIWidget_FocusAndClick(UIComp* component, UICursor* cursor);
bool UIWidget_CursorPressed(UICursor* cursor);
bool UIWidget_EditorPointer(float* x, float* y);
uint32_t UIWidget_UIClock();
bool UIWidget_DebugToggle();
const char* UIWidget_ScreenName(UIComp* component);
UIComp* UIWidget_CompAtPosition(Screen* screen, float x, float y);
bool UIWidget_IsTopScreen(Screen* screen);
void UIWidget_LockCursorsAway(const UIComp* only_from);
bool UIWidget_CursorLockedTo(const UIComp* component);
void UIWidget_Click(UIComp* component);
bool UIWidget_IsFocused(const UIComp* component);
bool UIWidget_EditMode();
// While the UI editor drags a size handle: the distance of its pointer from the component's
// absolute position per axis, doubled on an axis the component is centred on (HCENTER for x,
// VCENTER for y) when asked. False without an editor pointer.
bool UIWidget_EditorDrag(UIComp* component, bool double_centred, float* dx, float* dy);

// The usual Clone: a new widget of the name and the source's kind, copied from the source, with
// the source's template and parent.
template <class T>
UIComp* UIWidget_Clone(T* source, const char* name) {
    T* copy = new T();
    copy->name.Set(name ? name : "");
    copy->kind = source->kind;
    copy->CopyFrom(source);
    copy->template_comp = source->template_comp;
    copy->parent = source->parent;
    return copy;
}

// What a widget's layout lines compare with: its template when that is of its kind, else a widget
// as the constructor makes it.
template <class T>
T* UIWidget_Comparison(T* widget) {
    static T* defaults = new T();
    UIComp* t = widget->template_comp;
    return t && t->kind == widget->kind ? static_cast<T*>(t) : defaults;
}
