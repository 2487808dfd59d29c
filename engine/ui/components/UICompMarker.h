// Three widgets that place structure or 3D content in a UI screen. The marker marks an area and
// brackets the components drawn after it: one marker switches a scissor rectangle on or pushes a
// world transform, a later one switches it off or pops it. The model draws a shared model of the
// game (through the UI game hooks), lit by the light components of its UI set; the light is an
// invisible point light. Main thread only.
#pragma once

#include "ui/components/UIComp.h"

class UICompMarker : public UIComp {
public:
    UICompMarker();
    UIComp* Clone(const char* name) override;
    bool IsWidthEditable() override { return true; }
    bool IsHeightEditable() override { return true; }
    void SetSize(float width, float height) override;
    void Update(float) override {}
    void Draw() override;
    void EditorResize() override;
    void WriteScript(vq_file_t* file) override;
    int GetProperty(const char* name, lua_State* state) override;
    int SetProperty(const char* name, lua_State* state) override;
    bool CopyFrom(UIComp* source) override;
    void RefreshLayout() override;

    // The transform pushed: T(p) S R T(-p), rows as the graphics service takes them.
    void GetMarkerTransform(float out[16]);

    float area_width = 64, area_height = 64;
    bool enables_scissor = false;
    bool disables_scissor = false;
    bool push_transform = false;
    bool pop_transform = false;
    float transform_angle[3] = {0, 0, 0};
    float transform_scale[3] = {1, 1, 1};
};

class UICompModel : public UIComp {
public:
    UICompModel();
    ~UICompModel() override;
    UIComp* Clone(const char* name) override;
    void Update(float) override {}
    void Draw() override;
    void OnScreenEnterLeave(int kind) override;
    void EditorResize() override {}
    void WriteScript(vq_file_t* file) override;
    int GetProperty(const char* name, lua_State* state) override;
    int SetProperty(const char* name, lua_State* state) override;
    bool IsInView() override { return true; }
    bool CopyFrom(UIComp* source) override;
    void OnActivate(Screen* screen) override;
    void RefreshLayout() override;

    // Takes the named model (one reference) and gives the held one back.
    void SetModel(const char* model_name);
    // The lights the model is drawn with: the visible light components of its set, at most 8.
    int CollectLights(struct vq_ui_light_t* lights);

    float transform_angle[3] = {0, 0, 0};
    void* view = nullptr;   // the game's drawing of the model, made on screen enter
    void* model = nullptr;  // one reference of the game's model
    nString animation;
};

class UICompLight : public UIComp {
public:
    UICompLight();
    UIComp* Clone(const char* name) override;
    bool IsWidthEditable() override { return true; }
    bool IsHeightEditable() override { return true; }
    void SetSize(float width, float height) override;
    void Update(float) override {}
    void Draw() override;
    void WriteScript(vq_file_t* file) override;
    int GetProperty(const char* name, lua_State* state) override;
    int SetProperty(const char* name, lua_State* state) override;
    bool CopyFrom(UIComp* source) override;
    void RefreshLayout() override;

    float radius = 60;
};

// A UI set's drawing is bracketed by these: a marker then pops only what markers pushed, and the
// end pops whatever markers left pushed.
void UIWidget_BeginMarkedDrawing();
void UIWidget_EndMarkedDrawing();

// What the light, sound source and shader filter share: a property through its table entry.
// Set: the base first, then the descriptor from the value at index 2; Get: the descriptor only.
// The reports name the class, the property and the component.
int UIWidget_SetTableProperty(UIComp* component, const char* class_name, const char* property, lua_State* state);
int UIWidget_GetTableProperty(UIComp* component, const char* class_name, const char* property, lua_State* state);
