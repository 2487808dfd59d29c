/*
 * Runs a Lua script as a UI component and turns engine events into calls of the script's
 * functions. SetScript builds the state and caches in handlers which functions exist; later events
 * test that cache instead of asking Lua. A true flag also means that script_state is not null,
 * because SetScript clears the flags before it can return without a state. Custom properties go to
 * the script first and then into two parallel arrays, from which they are read back, copied and
 * saved.
 */
#include "ui/components/UICompScriptable.h"

#include <math.h>
#include <stdio.h>
#include <string.h>

#include "core/KeyCodes.h"
#include "graphics/GraphicsService.h"
#include "script/LuaManager.h"
#include "ui/UISet.h"
#include "ui/components/UILayoutWriter.h"
#include "ui/components/UIWidget.h"

using namespace uilayout;

namespace {

// Indexed by Handler, so the order must match the enum; otherwise one event's flag would be set
// from another event's function.
const char* const kHandlerNames[UICompScriptable::HANDLER_COUNT] = {"OnEnter",
                                                                    "OnLeave",
                                                                    "OnClick",
                                                                    "OnKeyPress",
                                                                    "OnUpdate",
                                                                    "OnDraw",
                                                                    "OnCustomPropertySet",
                                                                    "OnUpdateLocalizations",
                                                                    "OnDrawSelector"};

const char kCustomPrefix[] = "scriptable.custom.";

}  // namespace

UICompScriptable::UICompScriptable() {
    // Not bitmaps but the script's OnEnter and OnLeave follow the screen's cache-mode steps.
    has_bitmap = true;
    align = UI_ALIGN_VCENTER | UI_ALIGN_HCENTER;
    interactive = false;
}

UICompScriptable::~UICompScriptable() {
    if (script_state) LuaManager::CloseState(script_state);
}

UIComp* UICompScriptable::Clone(const char* new_name) { return UIWidget_Clone(this, new_name); }

// Replaces the whole state, so no globals of the previous script survive. The custom properties
// are kept, but their values are not sent to the new script. A null path counts as an empty one,
// and then no file is run.
void UICompScriptable::SetScript(const char* path) {
    script_path.Set(path ? path : "");
    if (script_state) LuaManager::CloseState(script_state);
    script_state = LuaManager::NewState();
    // The flags described the state just closed; clearing them before the null check keeps every
    // handler off when no new state was made.
    for (bool& h : handlers) h = false;
    if (!script_state) return;
    // The globals are set before the file runs, so its top-level code can already read them.
    // self_screen stays unset while the component has no screen.
    lua_pushstring(script_state, name.Get());
    lua_setglobal(script_state, "self_name");
    const char* screen_name = screen ? UIWidget_ScreenName(this) : nullptr;
    if (screen_name) {
        lua_pushstring(script_state, screen_name);
        lua_setglobal(script_state, "self_screen");
    }
    if (!script_path.IsEmpty()) LuaManager::ExecLuaFile(script_state, script_path.Get());
    FindHandlers();
}

// Records what exists at this moment. A handler that the script defines later, for example inside
// OnUpdate, is not called until this runs again.
void UICompScriptable::FindHandlers() {
    for (int i = 0; i < HANDLER_COUNT; ++i)
        handlers[i] = script_state && LuaManager::HasFunction(script_state, kHandlerNames[i]);
}

const char* UICompScriptable::GetCustomProperty(const char* key) const {
    for (int i = 0; i < custom_keys.Count(); ++i) {
        if (custom_keys[i] == key) return custom_values[i].Get();
    }
    return nullptr;
}

// The script is told before the value is stored, so during OnCustomPropertySet GetCustomProperty
// still returns the old text. An equal value is announced too. A new key is added to both arrays,
// because entry i of one belongs to entry i of the other.
void UICompScriptable::SetCustomProperty(const char* key, const char* value) {
    if (handlers[ON_CUSTOM_PROPERTY_SET])
        LuaManager::CallFunctionWithStrings(script_state, "OnCustomPropertySet", key, value ? value : "");
    for (int i = 0; i < custom_keys.Count(); ++i) {
        if (custom_keys[i] == key) {
            custom_values[i].Set(value ? value : "");
            return;
        }
    }
    custom_keys.Add(nString(key));
    custom_values.Add(nString(value ? value : ""));
}

void UICompScriptable::SetCurrentComponent(bool on) {
    if (ui_set) ui_set->current_component = on ? this : nullptr;
}

// UpdateScaleFactor is called with sizes based on scale in place; the final sizes then use
// dynamic_scale. An area width of 32 with scale 2 and a dynamic_scale of 3 gives 64 before the
// call and 96 at the end.
void UICompScriptable::RefreshLayout() {
    unscaled_width = area_width;
    unscaled_height = area_height;
    width = area_width * scale;
    height = area_height * scale;
    UpdateScaleFactor();
    width = area_width * dynamic_scale;
    height = area_height * dynamic_scale;
}

void UICompScriptable::SetSize(float w, float h) {
    if (w > 0) area_width = w;
    if (h > 0) area_height = h;
    RefreshLayout();
}

void UICompScriptable::Update(float seconds) {
    UIComp::Update(seconds);
    if (handlers[ON_UPDATE]) LuaManager::CallFunctionWithNumber(script_state, "OnUpdate", seconds);
}

// Moves the origin to the middle of the area, so the script draws around (0, 0); a 32 by 32 area
// is shifted by 16 and 16. The pop must follow the call, or later drawing would stay shifted.
void UICompScriptable::CallAtCentre(const char* handler, float alpha) {
    float m[16] = {1, 0, 0, unscaled_width * 0.5f, 0, 1, 0, unscaled_height * 0.5f, 0, 0, 1, 0, 0, 0, 0, 1};
    VQ_Graphics_PushWorldTransform(m);
    LuaManager::CallFunctionWithNumber(script_state, handler, alpha);
    VQ_Graphics_PopWorldTransform();
}

// color[3] goes into the graphics state but not into the argument: with color[3] at 0.5 and an
// absolute alpha of 0.8, the state gets 0.4 and OnDraw gets 0.8.
void UICompScriptable::Draw() {
    if (!script_state || !handlers[ON_DRAW]) return;
    float a = GetAbsoluteAlpha();
    float alpha_value = color[3] * a;
    VQ_Graphics_SetColor(&color[0], &color[1], &color[2]);
    VQ_Graphics_SetAlpha(&alpha_value);
    VQ_Graphics_SetBlend(blend_mode);
    VQ_Graphics_SetPixelFilter(pixel_filter);
    CallAtCentre("OnDraw", a);
}

void UICompScriptable::DrawSelector(float f) {
    if (!script_state || !handlers[ON_DRAW_SELECTOR]) return;
    float e = color[3] * f * GetAbsoluteAlpha();
    // Under a multiply blend the colour is scaled by the alpha as well: with e at 0.5, a red of 1
    // becomes 0.5. Other blends keep the full colour.
    float k = UIWidget_IsMultiplyBlend(blend_mode) ? e : 1.0f;
    float r = color[0] * k, g = color[1] * k, b = color[2] * k;
    VQ_Graphics_SetColor(&r, &g, &b);
    VQ_Graphics_SetAlpha(&e);
    VQ_Graphics_SetBlend(blend_mode);
    VQ_Graphics_SetPixelFilter(pixel_filter);
    CallAtCentre("OnDrawSelector", e);
}

void UICompScriptable::OnScreenEnterLeave(int kind) {
    if (kind == UI_SCREEN_ENTER && handlers[ON_ENTER]) LuaManager::CallFunction(script_state, "OnEnter");
    if (kind == UI_SCREEN_LEAVE && handlers[ON_LEAVE]) LuaManager::CallFunction(script_state, "OnLeave");
}

void UICompScriptable::EditorResize() {
    float w, h;
    if (!UIWidget_EditorDrag(this, true, &w, &h)) return;
    area_width = width = w;
    area_height = height = h;
    RefreshLayout();
}

// current_component points here only while the handler runs; afterwards it is null, not its
// earlier value. The result is true even when the script has no OnClick.
bool UICompScriptable::OnClick() {
    if (handlers[ON_CLICK]) {
        SetCurrentComponent(true);
        LuaManager::CallFunction(script_state, "OnClick");
        SetCurrentComponent(false);
    }
    return true;
}

bool UICompScriptable::OnKeyPress(int key) {
    // Without a handler the result is false; with one it is true whatever the script does. A key
    // without a name arrives as empty text.
    if (!handlers[ON_KEY_PRESS]) return false;
    const char* key_name = KeyCodeToName(key);
    SetCurrentComponent(true);
    LuaManager::CallFunctionWithString(script_state, "OnKeyPress", key_name ? key_name : "");
    SetCurrentComponent(false);
    return true;
}

void UICompScriptable::UpdateLocalizations() {
    if (handlers[ON_UPDATE_LOCALIZATIONS]) LuaManager::CallFunction(script_state, "OnUpdateLocalizations");
}

bool UICompScriptable::CopyFrom(UIComp* source_comp) {
    if (!UIComp::CopyFrom(source_comp)) return false;
    UICompScriptable* source = static_cast<UICompScriptable*>(source_comp);
    // The script comes first, so that the properties copied below reach OnCustomPropertySet in the
    // new state. They are merged in: keys that the source lacks are kept.
    SetScript(source->script_path.Get());
    area_width = source->area_width;
    area_height = source->area_height;
    for (int i = 0; i < source->custom_keys.Count(); ++i)
        SetCustomProperty(source->custom_keys[i].Get(), source->custom_values[i].Get());
    RefreshLayout();
    return true;
}

int UICompScriptable::SetProperty(const char* property, lua_State* L) {
    int base = UIComp::SetProperty(property, L);
    if (base >= 0) return base;
    const Args a{L, this, property};
    if (strcmp(property, "scriptable.script") == 0) {
        SetScript(a.Text(2));
    } else if (strcmp(property, "scriptable.area_width") == 0) {
        area_width = a.Number(2, 32);
        RefreshLayout();
    } else if (strcmp(property, "scriptable.area_height") == 0) {
        area_height = a.Number(2, 32);
        RefreshLayout();
    } else if (strncmp(property, kCustomPrefix, sizeof kCustomPrefix - 1) == 0) {
        SetCustomProperty(property + sizeof kCustomPrefix - 1, a.Text(2));
    } else {
        UIWidget_ReportUnknownSet("UICompScriptable", property);
    }
    return 0;
}

int UICompScriptable::GetProperty(const char* property, lua_State* L) {
    int base = UIComp::GetProperty(property, L);
    if (base > 0 || !property) return base;
    if (strcmp(property, "scriptable.script") == 0) return lua_pushstring(L, script_path.Get()), 1;
    if (strcmp(property, "scriptable.area_width") == 0) return lua_pushnumber(L, area_width), 1;
    if (strcmp(property, "scriptable.area_height") == 0) return lua_pushnumber(L, area_height), 1;
    if (strncmp(property, kCustomPrefix, sizeof kCustomPrefix - 1) == 0) {
        const char* value = GetCustomProperty(property + sizeof kCustomPrefix - 1);
        if (!value) return 0;
        return lua_pushstring(L, value), 1;
    }
    UIWidget_ReportUnknownGet("UICompScriptable", property);
    return 0;
}

// Writes only what differs from the comparison component. Area sides are compared as whole
// numbers, so a difference lost in that conversion is not saved. A custom property is written when
// the comparison lacks it or holds other text.
void UICompScriptable::WriteScript(vq_file_t* file) {
    WriteBaseScript(file);
    UICompScriptable* t = UIWidget_Comparison(this);
    WidgetBlock w;
    if (!script_path.IsEmpty() && !(script_path == t->script_path))
        w.Quoted("scriptable.script", Escaped(script_path.Get())());
    char number[32];
    if (UIWidget_ToInt(area_width) != UIWidget_ToInt(t->area_width))
        snprintf(number, sizeof number, "%d", UIWidget_ToInt(area_width)), w.Value("scriptable.area_width", number);
    if (UIWidget_ToInt(area_height) != UIWidget_ToInt(t->area_height))
        snprintf(number, sizeof number, "%d", UIWidget_ToInt(area_height)), w.Value("scriptable.area_height", number);
    for (int i = 0; i < custom_keys.Count(); ++i) {
        const char* theirs = t->GetCustomProperty(custom_keys[i].Get());
        if (theirs && custom_values[i] == theirs) continue;
        nString property = nString::CreateFormatted("scriptable.custom.%s", custom_keys[i].Get());
        w.Quoted(Escaped(property.Get())(), Escaped(custom_values[i].Get())());
    }
    w.Flush(file, name.Get());
}
