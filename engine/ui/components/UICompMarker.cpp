#include "ui/components/UICompMarker.h"

#include <math.h>
#include <stdio.h>
#include <string.h>

#include "core/Log.h"
#include "graphics/GraphicsService.h"
#include "ui/UIGameHooks.h"
#include "ui/UIMetrics.h"
#include "ui/UISet.h"
#include "ui/components/UILayoutWriter.h"
#include "ui/components/UIValue.h"
#include "ui/components/UIWidget.h"

using namespace uilayout;

namespace {

// What markers pushed during the drawing of one UI set, so that a later marker pops only what a
// marker pushed and the set's drawing ends with nothing left pushed.
int g_marker_scissors = 0;
int g_marker_transforms = 0;

// An angle or scale for a layout line: values below 1e-6 in magnitude are written as 0.
float Tidy(float value) { return fabsf(value) < kEpsilon ? 0.0f : value; }

void MarkerLine(BlockWriter* w, const char* property, float value) {
    char text[96];
    snprintf(text, sizeof(text), "%g", (double)Tidy(value));
    w->Value(property, text);
}

}  // namespace

void UIWidget_BeginMarkedDrawing() { g_marker_scissors = g_marker_transforms = 0; }

void UIWidget_EndMarkedDrawing() {
    for (; g_marker_scissors > 0; --g_marker_scissors) VQ_Graphics_PopScissorRectangle();
    for (; g_marker_transforms > 0; --g_marker_transforms) VQ_Graphics_PopWorldTransform();
}

int UIWidget_SetTableProperty(UIComp* c, const char* class_name, const char* property, lua_State* L) {
    int base = c->UIComp::SetProperty(property, L);
    if (base >= 0) return base;
    UIValue* value = c->FindProperty(property);
    if (!value)
        VQ_Popup(1, "%s::SetProperty Unknown UI property '%s' for component '%s'", class_name, property, c->name.Get());
    else if (!value->FromLuaValue(L, 2))
        VQ_Popup(1, "%s::SetProperty error reading UI property '%s' for component '%s'", class_name, property,
                 c->name.Get());
    return 0;
}

int UIWidget_GetTableProperty(UIComp* c, const char* class_name, const char* property, lua_State* L) {
    UIValue* value = property ? c->FindProperty(property) : nullptr;
    if (value) return value->ToLuaValue(L);
    VQ_Popup(1, "%s::GetProperty Unknown UI property '%s' for component '%s'", class_name, property ? property : "",
             c->name.Get());
    return 0;
}

// ---- Marker ------------------------------------------------------------------------------------------

UICompMarker::UICompMarker() { interactive = false; }

UIComp* UICompMarker::Clone(const char* new_name) { return UIWidget_Clone(this, new_name); }

void UICompMarker::SetSize(float w, float h) {
    if (w > 0) area_width = w;
    if (h > 0) area_height = h;
    RefreshLayout();
}

void UICompMarker::RefreshLayout() {
    width = unscaled_width = area_width;
    height = unscaled_height = area_height;
    UpdateScaleFactor();
    width *= dynamic_scale;
    height *= dynamic_scale;
    if (scale_type == UI_SCALE_STRETCH_TO_COVER_SCREEN) {
        const UIMetrics& m = VQI_GetUIMetrics();
        width = m.screen_width;
        height = m.screen_height;
    }
}

void UICompMarker::GetMarkerTransform(float out[16]) {
    float px = 0, py = 0;
    GetAbsolutePosition(&px, &py);
    float pz = GetAbsoluteDepth();
    float a = transform_angle[0], b = transform_angle[1], c = transform_angle[2];
    float ca = cosf(a), sa = sinf(a), cb = cosf(b), sb = sinf(b), cc = cosf(c), sc = sinf(c);
    const float R[3][3] = {{cc * cb, sc * cb, -sb},
                           {sb * sa * cc - sc * ca, sb * sa * sc + cc * ca, cb * sa},
                           {sb * ca * cc + sc * sa, sb * ca * sc - cc * sa, cb * ca}};
    const float p[3] = {px, py, pz};
    // T(p) S R T(-p): row i is scale_i * R_i, its translation p_i - scale_i * (R_i . p).
    for (int i = 0; i < 3; ++i) {
        float dot = 0;
        for (int j = 0; j < 3; ++j) {
            out[i * 4 + j] = transform_scale[i] * R[i][j];
            dot += R[i][j] * p[j];
        }
        out[i * 4 + 3] = p[i] - transform_scale[i] * dot;
    }
    out[12] = out[13] = out[14] = 0;
    out[15] = 1;
}

void UICompMarker::Draw() {
    if (UIWidget_DebugToggle()) RefreshLayout();
    if (enables_scissor) {
        float left = 0, top = 0;
        GetTopLeft(&left, &top);
        VQ_Graphics_PushScissorRectangle(UIWidget_ToInt(left), UIWidget_ToInt(top), UIWidget_ToInt(width),
                                         UIWidget_ToInt(height));
        ++g_marker_scissors;
    }
    if (disables_scissor && g_marker_scissors > 0) {
        VQ_Graphics_PopScissorRectangle();
        --g_marker_scissors;
    }
    if (push_transform) {
        float matrix[16];
        GetMarkerTransform(matrix);
        VQ_Graphics_PushWorldTransform(matrix);
        ++g_marker_transforms;
    }
    if (pop_transform && g_marker_transforms > 0) {
        VQ_Graphics_PopWorldTransform();
        --g_marker_transforms;
    }
}

void UICompMarker::EditorResize() {
    float dx, dy;
    if (!UIWidget_EditorDrag(this, true, &dx, &dy) || dynamic_scale == 0) return;
    area_width = dx / dynamic_scale;
    area_height = dy / dynamic_scale;
    RefreshLayout();
}

bool UICompMarker::CopyFrom(UIComp* source_comp) {
    if (!UIComp::CopyFrom(source_comp)) return false;
    UICompMarker* source = static_cast<UICompMarker*>(source_comp);
    area_width = source->area_width;
    area_height = source->area_height;
    RefreshLayout();
    return true;
}

int UICompMarker::SetProperty(const char* property, lua_State* L) {
    int base = UIComp::SetProperty(property, L);
    if (base >= 0) return base;
    const Args a{L, this, property};
    auto is = [property](const char* candidate) { return strcmp(property, candidate) == 0; };
    const char* axes = "xyz";
    if (is("marker.area_width")) {
        area_width = a.Number(2, 64);
    } else if (is("marker.area_height")) {
        area_height = a.Number(2, 64);
    } else if (is("marker.enables_scissor_rectangle")) {
        enables_scissor = a.Truth(2);
        if (enables_scissor) disables_scissor = false;
    } else if (is("marker.disables_scissor_rectangle")) {
        disables_scissor = a.Truth(2);
        if (disables_scissor) enables_scissor = false;
    } else if (is("marker.push_transform")) {
        push_transform = a.Truth(2);
    } else if (is("marker.pop_transform")) {
        pop_transform = a.Truth(2);
    } else if (strncmp(property, "marker.transform_angle.", 23) == 0 && property[23] && !property[24] &&
               strchr(axes, property[23])) {
        transform_angle[strchr(axes, property[23]) - axes] = a.Number(2, 0);
    } else if (strncmp(property, "marker.transform_scale.", 23) == 0 && property[23] && !property[24] &&
               strchr(axes, property[23])) {
        transform_scale[strchr(axes, property[23]) - axes] = a.Number(2, 1);
    } else {
        VQ_Popup(1, "UICompMarker::SetProperty: Unknown Property '%s' for UIComp '%s'", property, name.Get());
        return 0;
    }
    RefreshLayout();
    return 0;
}

int UICompMarker::GetProperty(const char* property, lua_State* L) {
    int base = UIComp::GetProperty(property, L);
    if (base > 0 || !property) return base;
    if (strcmp(property, "marker.area_width") == 0) return lua_pushnumber(L, area_width), 1;
    if (strcmp(property, "marker.area_height") == 0) return lua_pushnumber(L, area_height), 1;
    VQ_Popup(1, "UICompMarker::GetProperty: Unknown Property '%s'", property);
    return 0;
}

void UICompMarker::WriteScript(vq_file_t* file) {
    WriteBaseScript(file);
    UICompMarker* t = UIWidget_Comparison(this);
    WidgetBlock w;
    if (Differs(area_width, t->area_width)) MarkerLine(&w, "marker.area_width", area_width);
    if (Differs(area_height, t->area_height)) MarkerLine(&w, "marker.area_height", area_height);
    if (enables_scissor != t->enables_scissor) w.Flag("marker.enables_scissor_rectangle", enables_scissor);
    if (disables_scissor != t->disables_scissor) w.Flag("marker.disables_scissor_rectangle", disables_scissor);
    if (push_transform != t->push_transform) w.Flag("marker.push_transform", push_transform);
    if (pop_transform != t->pop_transform) w.Flag("marker.pop_transform", pop_transform);
    static const char* const angles[3] = {"marker.transform_angle.x", "marker.transform_angle.y",
                                          "marker.transform_angle.z"};
    static const char* const scales[3] = {"marker.transform_scale.x", "marker.transform_scale.y",
                                          "marker.transform_scale.z"};
    for (int i = 0; i < 3; ++i)
        if (Differs(transform_angle[i], t->transform_angle[i])) MarkerLine(&w, angles[i], transform_angle[i]);
    for (int i = 0; i < 3; ++i)
        if (Differs(transform_scale[i], t->transform_scale[i])) MarkerLine(&w, scales[i], transform_scale[i]);
    w.Flush(file, name.Get());
}

// ---- Model -------------------------------------------------------------------------------------------

UICompModel::UICompModel() {
    interactive = false;
    has_bitmap = true;  // its screen's enter and leave steps reach it
    AddProperty(new UIValueModel("model.model", &model));
    AddProperty(new UIValueString("model.animation", &animation));
}

UICompModel::~UICompModel() {
    VQI_UIModelViewDestroy(view);
    VQI_UIModelRelease(model);
}

UIComp* UICompModel::Clone(const char* new_name) { return UIWidget_Clone(this, new_name); }

void UICompModel::SetModel(const char* model_name) {
    void* taken = model_name && *model_name ? VQI_UIModelGet(model_name) : nullptr;
    VQI_UIModelRelease(model);
    model = taken;
    RefreshLayout();
}

void UICompModel::RefreshLayout() {
    float w = 0, h = 0;
    VQI_UIModelExtent(model, &w, &h);
    unscaled_width = w;
    unscaled_height = h;
    width = w == 0 ? 16 : w;
    height = h == 0 ? 16 : h;
    UpdateScaleFactor();
    width *= dynamic_scale;
    height *= dynamic_scale;
}

int UICompModel::CollectLights(vq_ui_light_t* lights) {
    int count = 0;
    for (int i = 0; ui_set && i < ui_set->components.Count() && count < 8; ++i) {
        UIComp* c = ui_set->components[i];
        if (c->kind != UICOMP_LIGHT || !c->IsVisibleInChain()) continue;
        vq_ui_light_t& l = lights[count++];
        c->GetAbsolutePosition(&l.x, &l.y);
        l.z = c->GetAbsoluteDepth();
        l.radius = static_cast<UICompLight*>(c)->radius;
        l.r = c->color[0] * c->color[3];
        l.g = c->color[1] * c->color[3];
        l.b = c->color[2] * c->color[3];
        l.a = 1;
    }
    return count;
}

void UICompModel::Draw() {
    if (!model) return;
    float a = GetAbsoluteAlpha();
    float alpha = color[3] * a;
    VQ_Graphics_SetColor(&color[0], &color[1], &color[2]);
    VQ_Graphics_SetAlpha(&alpha);
    VQ_Graphics_SetBlend(blend_mode);
    VQ_Graphics_SetPixelFilter(pixel_filter);
    if (!view) return;
    VQ_Graphics_SetRenderStateBool(2, 1);
    VQ_Graphics_SetRenderStateBool(4, 1);
    VQ_Graphics_SetRenderStateInt(1, 2);
    const float shift[16] = {1, 0, 0, unscaled_width / 2, 0, 1, 0, unscaled_height / 2, 0, 0, 1, 0, 0, 0, 0, 1};
    VQ_Graphics_PushWorldTransform(shift);
    vq_ui_model_draw_t d = {};
    for (int i = 0; i < 4; ++i) d.color[i] = color[i];
    d.alpha = a;
    d.light_count = CollectLights(d.lights);
    d.ui_clock_ms = UIWidget_UIClock();
    d.edit_mode = UIWidget_EditMode();
    VQI_UIModelViewDraw(view, &d);
    VQ_Graphics_SetRenderStateBool(2, 0);
    VQ_Graphics_SetRenderStateBool(4, 0);
    VQ_Graphics_SetRenderStateInt(1, 0);
    if (d.edit_mode) {
        for (int axis = 0; axis < 3; ++axis) {
            vq_vertex_t line[2] = {};
            float* from = &line[0].x;
            float* to = &line[1].x;
            from[axis] = -0.25f;
            to[axis] = 0.25f;
            line[0].color = line[1].color = 0xFFFFFFFFu;
            VQ_Graphics_DrawLineVertices(line);
        }
    }
    VQ_Graphics_PopWorldTransform();
}

void UICompModel::OnScreenEnterLeave(int kind) {
    if (!model) return;
    if (kind == UI_SCREEN_ENTER) {
        VQI_UIModelViewDestroy(view);
        view = VQI_UIModelViewCreate(model, animation.Get());
    } else if (kind == UI_SCREEN_LEAVE) {
        VQI_UIModelViewDestroy(view);
        view = nullptr;
    }
}

void UICompModel::OnActivate(Screen* s) {
    UIComp::OnActivate(s);
    VQI_UIModelViewRefresh(view);
}

bool UICompModel::CopyFrom(UIComp* source_comp) {
    if (!UIComp::CopyFrom(source_comp)) return false;
    UICompModel* source = static_cast<UICompModel*>(source_comp);
    void* taken = source->model ? VQI_UIModelGet(VQI_UIModelName(source->model)) : nullptr;
    VQI_UIModelRelease(model);
    model = taken;
    animation = source->animation;
    RefreshLayout();
    return true;
}

int UICompModel::SetProperty(const char* property, lua_State* L) {
    int base = UIComp::SetProperty(property, L);
    if (base >= 0) return base;
    const Args a{L, this, property};
    const char* rest = strncmp(property, "model.", 6) == 0 ? property + 6 : nullptr;
    const char* axes = "xyz";
    if (rest && strcmp(rest, "model") == 0) {
        SetModel(a.Text(2));
    } else if (rest && strncmp(rest, "transform_angle.", 16) == 0 && rest[16] && !rest[17] && strchr(axes, rest[16])) {
        transform_angle[strchr(axes, rest[16]) - axes] = a.Number(2, 0);
    } else {
        VQ_Popup(1, "UICompModel::SetProperty: Unknown Property '%s' for UIComp '%s'", property, name.Get());
    }
    return 0;
}

int UICompModel::GetProperty(const char* property, lua_State* L) {
    int base = UIComp::GetProperty(property, L);
    if (base > 0 || !property) return base;
    const char* rest = strncmp(property, "model.", 6) == 0 ? property + 6 : nullptr;
    if (rest && strcmp(rest, "model") == 0) return lua_pushstring(L, VQI_UIModelName(model)), 1;
    VQ_Popup(1, "UICompModel::GetProperty: Unknown Property '%s'", rest ? rest : property);
    return 0;
}

void UICompModel::WriteScript(vq_file_t* file) {
    WriteBaseScript(file);
    UICompModel* t = UIWidget_Comparison(this);
    WidgetBlock w;
    const char* own = VQI_UIModelName(model);
    if (model && strcmp(own, VQI_UIModelName(t->model)) != 0) w.Quoted("model.model", Escaped(own)());
    w.Flush(file, name.Get());
}

// ---- Light -------------------------------------------------------------------------------------------

UICompLight::UICompLight() {
    interactive = false;
    align = UI_ALIGN_HCENTER | UI_ALIGN_VCENTER;
    AddProperty(new UIValueFloat("light.radius", &radius, 60));
}

UIComp* UICompLight::Clone(const char* new_name) { return UIWidget_Clone(this, new_name); }

void UICompLight::SetSize(float w, float h) {
    if (w > 0 || h > 0) radius = (w > h ? w : h) * 0.5f;
    RefreshLayout();
}

void UICompLight::RefreshLayout() {
    width = height = unscaled_width = unscaled_height = 32;
    UpdateScaleFactor();
    width *= dynamic_scale;
    height *= dynamic_scale;
    if (scale_type == UI_SCALE_STRETCH_TO_COVER_SCREEN) {
        const UIMetrics& m = VQI_GetUIMetrics();
        width = m.screen_width;
        height = m.screen_height;
    }
}

void UICompLight::Draw() {
    if (UIWidget_DebugToggle()) RefreshLayout();
}

bool UICompLight::CopyFrom(UIComp* source_comp) {
    if (!UIComp::CopyFrom(source_comp)) return false;
    radius = static_cast<UICompLight*>(source_comp)->radius;
    RefreshLayout();
    return true;
}

int UICompLight::SetProperty(const char* property, lua_State* L) {
    return UIWidget_SetTableProperty(this, "UICompLight", property, L);
}

int UICompLight::GetProperty(const char* property, lua_State* L) {
    return UIWidget_GetTableProperty(this, "UICompLight", property, L);
}

void UICompLight::WriteScript(vq_file_t* file) {
    WriteBaseScript(file);
    UICompLight* t = UIWidget_Comparison(this);
    WidgetBlock w;
    if (Differs(radius, t->radius)) {
        char text[32];
        snprintf(text, sizeof(text), "%d", UIWidget_ToInt(radius));
        w.Value("light.radius", text);
    }
    w.Flush(file, name.Get());
}
