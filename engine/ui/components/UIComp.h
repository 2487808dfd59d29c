// UIComp: the base of every widget of a UI screen. A component has a kind and a name, lives in
// the UI set of one screen, may hang under a parent, and carries the common layout and look
// (position, alignment, scale and scale type, angles, depth, colour and alpha, visibility,
// activity, fading, pointer sounds, the focus-frame bitmap, Lua handler names). The virtual
// operations below are what the screen framework calls, in slot order; widgets override them.
// Main thread only; no locks.
#pragma once

#include <stdint.h>

#include "core/nArray.h"
#include "core/nString.h"

struct lua_State;
struct vq_file_t;
struct vq_sound_t;
struct vq_bitmap_t;
struct vq_event_t;
class Screen;
class UISet;
class UIValue;
struct UICursor;  // a cursor record of the screen framework

enum UICompKind : int32_t {
    UICOMP_UNKNOWN = 0,
    UICOMP_ALIGNER = 1,
    UICOMP_BUTTON = 2,
    UICOMP_CHECKBOX = 3,
    UICOMP_EDITBOX = 4,
    UICOMP_EMITTER = 5,
    UICOMP_IMAGE = 6,
    UICOMP_LISTBOX = 7,
    UICOMP_MARKER = 8,
    UICOMP_MODEL = 9,
    UICOMP_NINEPATCH = 10,
    UICOMP_PATH = 11,
    UICOMP_RECTANGLE = 12,
    UICOMP_RULER = 13,
    UICOMP_SCRIPTABLE = 14,
    UICOMP_SLIDER = 15,
    UICOMP_TEXTBOX = 16,
    UICOMP_TOUCHFIELD = 17,
    UICOMP_TOUCHGRID = 18,
    UICOMP_WARPGRID = 19,
    UICOMP_DROPDOWNLIST = 20,
    UICOMP_SOUNDSOURCE = 21,
    UICOMP_SHADERFILTER = 22,
    UICOMP_LIGHT = 23,
    UICOMP_KIND_COUNT = 24,
};

enum { UI_ALIGN_RIGHT = 1, UI_ALIGN_BOTTOM = 2, UI_ALIGN_VCENTER = 4, UI_ALIGN_HCENTER = 8 };
enum { UI_POSITION_RELATIVE_TO_PARENT = 0, UI_POSITION_RELATIVE_TO_SCREEN = 1, UI_POSITION_ABSOLUTE = 2 };
enum { UI_SCREEN_ORIGIN_VIRTUAL = 0, UI_SCREEN_ORIGIN_ACTUAL = 1 };
enum {
    UI_SCALE_ACTUAL_SIZE = 1,
    UI_SCALE_FIT_INSIDE_SCREEN = 2,
    UI_SCALE_FIT_TO_COVER_SCREEN = 3,
    UI_SCALE_FIT_TO_SCREEN_HEIGHT = 4,
    UI_SCALE_STRETCH_TO_COVER_SCREEN = 5,
    UI_SCALE_RELATIVE_TO_SCREEN_WIDTH = 6,
    UI_SCALE_RELATIVE_TO_SCREEN_HEIGHT = 7,
    UI_SCALE_RELATIVE_TO_SCREEN_SIZE = 8,
};
enum {
    UI_CACHE_PRELOAD = 0,
    UI_CACHE_LOAD_ON_ENTER = 1,
    UI_CACHE_LOAD_ON_ENTER_RELEASE_ON_LEAVE = 2,
    UI_CACHE_IGNORE_LOADING = 3,
};
// OnScreenEnterLeave kinds: take the bitmaps, release them.
enum { UI_SCREEN_ENTER = 2, UI_SCREEN_LEAVE = 3 };
enum { UI_CONTROL_ANY_PLAYER = -1, UI_CONTROL_NO_PLAYER = 99 };

// Case-insensitive against the upper-case type names ("BUTTON", "TOUCHFIELD"); null or unknown: 0.
UICompKind GetUICompTypeFromString(const char* text);
// "Button", "TouchField" ... for 1..23, "Unknown" otherwise.
const char* GetUICompTypeString(int32_t kind);
// "BOTTOM" 2, "RIGHT" 1, "VCENTER" 4, "HCENTER" 8 anywhere in the text; "CENTER" 12 only when
// none of those occur. Null is reported and gives 0.
int32_t GetAlignFlagsFromString(const char* text);
// "TOPLEFT" for 0, else BOTTOM, RIGHT, then CENTER / VCENTER / HCENTER joined.
nString GetAlignFlagsAsString(int32_t flags);

// One walk over many components: the chain values computed in it (UIComp::ChainVisible) hold until
// it ends. Walks may nest; an inner one starts afresh.
class UIChainPass {
public:
    UIChainPass();
    ~UIChainPass();
    UIChainPass(const UIChainPass&) = delete;
    UIChainPass& operator=(const UIChainPass&) = delete;
};

class UIComp {
public:
    UIComp();
    virtual ~UIComp();
    UIComp(const UIComp&) = delete;
    UIComp& operator=(const UIComp&) = delete;

    // ---- Virtual operations, in slot order ----
    virtual bool IsSupported();
    virtual UIComp* Clone(const char* name);
    virtual bool AcceptsPlayer(int player);
    virtual bool AcceptsInput(int input_kind);
    virtual bool IsWidthEditable();
    virtual bool IsHeightEditable();
    virtual void SetSize(float width, float height);
    virtual void Update(float seconds);
    virtual void Draw();
    virtual void DrawDebugInfo(float x, float y);
    virtual void OnLoaded();
    virtual void OnScreenEnterLeave(int kind);
    virtual void EditorResize();
    virtual bool HandleEvent(const vq_event_t* event);
    virtual void WriteScript(vq_file_t* file);
    // Pushes the value(s) of a property; the count pushed, 0 for a name the base does not know.
    virtual int GetProperty(const char* name, lua_State* state);
    // Takes a property from the Lua values at index 2 on: 0 handled, -1 unknown to the base.
    virtual int SetProperty(const char* name, lua_State* state);
    virtual void GetAbsolutePosition(float* x, float* y);
    virtual float GetAbsoluteDepth();
    virtual void GetTopLeft(float* x, float* y);
    virtual void GetRotatedCenter(float* x, float* y);
    virtual void GetRotatedExtent(float* width, float* height);
    virtual float GetAbsoluteAlpha();
    virtual float GetAbsoluteAngleX();
    virtual float GetAbsoluteAngleY();
    virtual float GetAbsoluteAngleZ();
    virtual float GetAbsoluteScale();
    virtual float GetScaleFactor();
    virtual void GetOffsetInParentFrame(float* x, float* y);
    virtual void GetOffsetInParentSpace(float* x, float* y);
    // A pixel position against the cached transforms.
    virtual bool HitTest(float x, float y);
    virtual bool HitTestExpanded(float x, float y, float distance);
    virtual bool IsInteractive();
    virtual bool IsActiveInChain();
    virtual bool IsVisibleInChain();
    virtual bool IsInView();
    virtual bool CopyFrom(UIComp* source);
    virtual bool OnClick();
    virtual bool OnNavigate(UICursor* cursor, int direction_key, float seconds);
    virtual bool OnCursorHeld(UICursor* cursor, const float* position);
    virtual bool OnCursorOver(UICursor* cursor, const float* position);
    virtual bool OnCharacter(int character);
    virtual bool OnKeyPress(int key);
    virtual bool OnMouseWheel(int steps);
    virtual bool OnPointerEvent(const vq_event_t* event);
    virtual void OnActivate(Screen* screen);
    virtual void OnDeactivate(Screen* screen);
    virtual void OnScreenRefresh();
    virtual void OnFocus(UICursor* cursor);
    virtual void RefreshLayout();
    virtual void UpdateScaleFactor();
    virtual void UpdateLocalizations();
    virtual void ReleaseBitmap(vq_bitmap_t* bitmap);
    virtual void LoadBitmap(vq_bitmap_t** slot, const char* name);

    // ---- Non-virtual operations ----
    // Appends a descriptor to the property table, which takes it.
    void AddProperty(UIValue* descriptor);
    // The descriptor of that name, or null.
    UIValue* FindProperty(const char* name) const;
    // Whether candidate is one of component's ancestors; at the root a null candidate matches.
    static bool IsDescendantOf(const UIComp* candidate, const UIComp* component);
    static UIComp* FindAncestorOfKind(const UIComp* component, int32_t kind);
    // Nearest touch-field ancestor that clips its children.
    static UIComp* FindClippingTouchField(const UIComp* component);
    // Replaces the template by a component of the templates set (the "inherit" property).
    void SetTemplate(const char* name, lua_State* state);
    // Sets the parent, refusing the component itself and its descendants (they would make a
    // cycle every upward walk follows forever); true when the parent was set.
    bool SetParent(UIComp* candidate, const char* ui_file);
    // Retakes a bitmap held in a slot when the screen is entered: loads it again by name with
    // the UI bitmap cache mode (VQ_Graphics_LoadBitmap, which counts under the bitmap lock), so
    // that the entered screen holds its own reference. Widgets call it from OnScreenEnterLeave(2).
    void RetakeBitmap(vq_bitmap_t** slot);
    // Whether the component's screen is entered (its UI set ran its enter step).
    bool IsScreenEntered() const;
    // The UI file of the component's set, or "templates.lua" without one.
    const char* UIFileName() const;

    // ---- Geometry (component geometry) ----
    void GetLocalOrigin(float* x, float* y, float* depth);
    void GetLocalTransform(float out[16]);
    void GetParentTransform(float out[16]);
    void GetWorldTransform(float out[16]);
    void UpdateCachedTransform();
    void GetCenter(float* x, float* y) { GetRotatedCenter(x, y); }
    void ToRelativePosition(float x, float y, float* out_x, float* out_y);

    // ---- Walks over many components (component geometry) ----
    // What a component inherits along its chain of parents (visibility, activity, alpha, depth,
    // the parents' transforms, the clipping touch field), computed once per component and walk,
    // top down from its parent's: a walk over n components nested d deep costs n, not n x d.
    // The screen manager's update and draw and the delivery of an event to a screen's components
    // are such walks (a UIChainPass each). The walk calls ForgetChain() on a component after its own
    // step, which may change what it hands down; outside a walk the Chain* calls are the plain
    // virtual ones.
    bool ChainVisible();                      // IsVisibleInChain
    bool ChainActive();                       // IsActiveInChain
    bool ChainInteractive();                  // IsInteractive
    float ChainAlpha();                       // GetAbsoluteAlpha
    bool ChainInView();                       // IsInView
    UIComp* ChainClippingTouchField();        // FindClippingTouchField(this)
    void ChainWorldTransform(float out[16]);  // GetWorldTransform
    void UpdateCachedTransformInChain();      // UpdateCachedTransform
    void ForgetChain() { chain_pass_ = 0; }

    // ---- Fields ----
    nArray<UIValue*> properties;  // owned descriptors
    int32_t kind = UICOMP_UNKNOWN;
    nString name;
    bool from_ui_file = false;
    bool dynamic = false;
    // The component has bitmaps its cache mode loads on entering its screen (widgets with
    // bitmaps set it); the screen framework's cache-mode steps ask it.
    bool has_bitmap = false;
    char* tags = nullptr;  // owned; null for none
    nString required_features;
    bool features_enabled = true;
    Screen* screen = nullptr;  // not owned
    UISet* ui_set = nullptr;   // the set that holds the component (its screen's); not owned
    UIComp* template_comp = nullptr;
    UIComp* parent = nullptr;
    uint16_t screen_origin = UI_SCREEN_ORIGIN_VIRTUAL;
    bool inherit_scale = true;
    bool inherit_angle = true;
    bool snap_position_to_pixels = false;
    bool interactive = true;
    int32_t hotkey = 0;
    bool can_be_accessed_with_gamepads = true;
    bool custom_draw = false;
    int16_t control_mask = UI_CONTROL_ANY_PLAYER;
    int32_t selector_draw_order = 1;
    int16_t cache_mode = UI_CACHE_LOAD_ON_ENTER_RELEASE_ON_LEAVE;
    int16_t draw_mode = 0;
    float alpha = 1;
    float width = 16, height = 16;
    float unscaled_width = 16, unscaled_height = 16;
    int32_t align = 0;
    float scale = 1;
    float scale_multiplier = 1;
    float angle[3] = {0, 0, 0};
    float angle_offset[3] = {0, 0, 0};
    bool fading = false;
    float fading_akey = 1;
    float fading_time_multiplier = 3;
    float selector_phase = 0;
    float time_cursor_over = 0;
    float time_cursor_over_multiplier = 3;
    float time_cursor_locked = 0;
    float time_cursor_locked_multiplier = 9;
    float expanded_hit_area = 0;
    bool active = true;
    bool visible = true;
    int32_t position_type = UI_POSITION_RELATIVE_TO_PARENT;
    float position[3] = {0, 0, 0};
    float position_offset[3] = {0, 0, 0};
    float color[4] = {1, 1, 1, 1};
    int32_t scale_type = UI_SCALE_RELATIVE_TO_SCREEN_SIZE;
    bool localize = true;
    int32_t blend_mode = 1;
    int32_t pixel_filter = 2;
    nString user_string;
    // One reference held per non-null handle; released when replaced and with the component.
    vq_sound_t* snd_over = nullptr;
    vq_sound_t* snd_press = nullptr;
    vq_sound_t* snd_release = nullptr;
    vq_bitmap_t* bm_selector = nullptr;
    int32_t selector_seen_time = -1000;
    UICursor* selector_cursor = nullptr;
    // Lua handler names (owned; empty for none).
    nString on_load, on_click, on_enter, on_leave, on_draw, on_update;
    float dynamic_scale = 1;
    float scale_factor = 1;
    float world_transform[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
    float inverse_world_transform[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
    // What a scrolling container (touch field, touch grid) shows of its children: the scroll
    // position and zoom its children are placed against; a touch field that clips its children
    // sets clips_children. Untouched by other kinds.
    float scroll_position[2] = {0, 0};
    float zoom = 1;
    bool clips_children = false;

protected:
    // The cached transform's local z axis, normalised (zero when it has no length), and the
    // plane's distance along it: what HitTest reads of the cached transform.
    float hit_normal_[3] = {0, 0, 1};
    float hit_plane_ = 0;
    void SetCachedTransform(const float world[16]);

    // The chain values of the walk under way (see ChainVisible); chain_pass_ names the walk they
    // belong to, 0 none.
    void ComputeChain();
    bool ChainCurrent() const;
    uint32_t chain_pass_ = 0;
    bool chain_visible_ = true;
    bool chain_active_ = true;
    float chain_alpha_ = 1;
    float chain_depth_ = 0;
    UIComp* chain_clip_field_ = nullptr;
    float chain_transform_[16] = {};  // the UI origin times every parent transform down to this one

    // Sets one of the three sounds: takes the named sound (one reference) and releases the one
    // it replaces.
    void SetSound(vq_sound_t** slot, const char* sound_name);
    void SetSelectorBitmap(const char* bitmap_name);
    // Lines of the base's layout block (WriteScript).
    void WriteBaseScript(vq_file_t* file);
};
