// UICompScriptable: a component whose look and behaviour are a Lua script in a state of its own.
// The component provides a drawing area, the drawing state and a dictionary of custom text
// properties; the script's handlers (OnEnter, OnLeave, OnClick, OnKeyPress, OnUpdate, OnDraw,
// OnCustomPropertySet, OnUpdateLocalizations, OnDrawSelector) are called when defined. The
// state runs under the Lua manager's limits: scripts are untrusted. Main thread only.
#pragma once

#include "ui/components/UIComp.h"

class UICompScriptable : public UIComp {
public:
    enum Handler {
        ON_ENTER,
        ON_LEAVE,
        ON_CLICK,
        ON_KEY_PRESS,
        ON_UPDATE,
        ON_DRAW,
        ON_CUSTOM_PROPERTY_SET,
        ON_UPDATE_LOCALIZATIONS,
        ON_DRAW_SELECTOR,
        HANDLER_COUNT
    };

    UICompScriptable();
    ~UICompScriptable() override;
    UIComp* Clone(const char* name) override;
    bool IsWidthEditable() override { return true; }
    bool IsHeightEditable() override { return true; }
    void SetSize(float width, float height) override;
    void Update(float seconds) override;
    void Draw() override;
    void OnScreenEnterLeave(int kind) override;
    void EditorResize() override;
    void WriteScript(vq_file_t* file) override;
    int GetProperty(const char* name, lua_State* state) override;
    int SetProperty(const char* name, lua_State* state) override;
    bool CopyFrom(UIComp* source) override;
    bool OnClick() override;
    bool OnKeyPress(int key) override;
    void RefreshLayout() override;
    void UpdateLocalizations() override;
    // The focus frame, drawn by the script's OnDrawSelector.
    virtual void DrawSelector(float alpha);

    // A fresh state runs the file; then the handlers are looked up.
    void SetScript(const char* path);
    void FindHandlers();
    // The custom property's text, null when it has none.
    const char* GetCustomProperty(const char* key) const;
    void SetCustomProperty(const char* key, const char* value);

    bool handlers[HANDLER_COUNT] = {};
    lua_State* script_state = nullptr;  // owned
    nString script_path;
    float area_width = 32, area_height = 32;
    nArray<nString> custom_keys;  // in the order first set
    nArray<nString> custom_values;

private:
    void CallAtCentre(const char* handler, float alpha);
    void SetCurrentComponent(bool on);
};
