/*
 * Filters the UI drawn so far through a bitmap that exists only between screen enter and leave;
 * without it Draw just resets the drawing state. The order inside a draw matters: Draw sets a
 * neutral colour, alpha and blend, CopyStack takes the copy under them, and only then does
 * DrawBlur or DrawAntialias set the filter's own colour and alpha. Set earlier, they would tint
 * the copy and then tint it again on the way back. RefreshLayout has to follow a change to the
 * rectangle or to covers_screen.
 */
#include "ui/components/UICompShaderFilter.h"

#include <math.h>
#include <stdio.h>
#include <string.h>

#include "graphics/Bitmaps.h"
#include "graphics/GraphicsService.h"
#include "graphics/Text.h"
#include "renderer_vulkan/RendererRecords.h"
#include "ui/ScreenManager.h"
#include "ui/UIGameHooks.h"
#include "ui/UIMetrics.h"
#include "ui/components/UICompMarker.h"
#include "ui/components/UILayoutWriter.h"
#include "ui/components/UIValue.h"
#include "ui/components/UIWidget.h"

using namespace uilayout;

namespace {

// Gives each render target a different name: MEM_1 first and MEM_a for the tenth, as the number is
// printed in hexadecimal.
uint32_t g_next_target = 1;

// A side of the filter's target: at least 1, at most the largest image side.
int32_t Side(float value) {
    int32_t side = UIWidget_ToInt(value);
    return side < 1 ? 1 : side > 16384 ? 16384 : side;
}

float ReferenceScale() {
    float scale = VQI_GetUIMetrics().reference_scale;
    return scale > 0 ? scale : 1.0f;
}

}  // namespace

UICompShaderFilter::UICompShaderFilter() {
    interactive = false;
    has_bitmap = true;  // its screen's enter and leave steps reach it
    align = 0;
    width = height = 32;
    // The entries hold the addresses of this object's fields, through which the table functions in
    // SetProperty and GetProperty work. The filter names stand in the order of the
    // UI_SHADER_FILTER_ values.
    AddProperty(new UIValueBoolean("shaderfilter.covers_screen", &covers_screen));
    AddProperty(new UIValueFloat("shaderfilter.rectangle_width", &rectangle_width, 200));
    AddProperty(new UIValueFloat("shaderfilter.rectangle_height", &rectangle_height, 100));
    AddProperty(new UIValueEnumeration("shaderfilter.filter_type", &filter_type, "BLUR,ANTIALIAS"));
}

UIComp* UICompShaderFilter::Clone(const char* new_name) { return UIWidget_Clone(this, new_name); }

void UICompShaderFilter::SetSize(float w, float h) {
    if (w > 0) rectangle_width = w;
    if (h > 0) rectangle_height = h;
    RefreshLayout();
}

void UICompShaderFilter::RefreshLayout() {
    width = unscaled_width = rectangle_width;
    height = unscaled_height = rectangle_height;
    UpdateScaleFactor();
    if (covers_screen) {
        const UIMetrics& m = VQI_GetUIMetrics();
        width = m.screen_width;
        height = m.screen_height;
        if (dynamic_scale != 0) {
            rectangle_width = unscaled_width = width / dynamic_scale;
            rectangle_height = unscaled_height = height / dynamic_scale;
        }
    } else {
        width *= dynamic_scale;
        height *= dynamic_scale;
    }
}

// A repeated enter keeps the existing target, and a repeated leave finds null and releases
// nothing. The size given here is only a start, since CopyStack resizes the target at each draw.
void UICompShaderFilter::OnScreenEnterLeave(int kind) {
    if (kind == UI_SCREEN_ENTER && !render_target) {
        char target_name[32];
        snprintf(target_name, sizeof(target_name), "MEM_%x", g_next_target++);
        render_target = UIWidget_MakeRenderTarget(target_name, VQ_TEXTURE_FORMAT_RGBA8, Side(rectangle_width),
                                                  Side(rectangle_height));
    } else if (kind == UI_SCREEN_LEAVE && render_target) {
        VQ_Graphics_ReleaseBitmap(render_target);
        render_target = nullptr;
    }
}

void UICompShaderFilter::CopyStack(int32_t w, int32_t h, float k) {
    VQ_Graphics_ResizeBitmap(render_target, w, h);
    render_target->width = w;
    render_target->height = h;
    VQ_Graphics_SetBitmapRegion(render_target, 0, 0, w, h);
    VQ_Graphics_PushRenderTarget(render_target);
    float left = 0, top = 0;
    GetTopLeft(&left, &top);
    ScreenManager::ResetDrawDepth();
    vq_bitmap_t* stack = ScreenManager::Data().stack_color_target;
    if (stack) {
        int32_t W = stack->width, H = stack->height;
        // x and y are where the stack's centre lands, moved so that the filter's top left corner
        // falls on the target's origin. A stack 1920 wide at k 0.5 with left at 100 gives -50 +
        // 480 = 430. An odd side adds half a pixel.
        float x = -left * k + (float)W * k * 0.5f + ((W & 1) ? 0.5f : 0.0f);
        float y = -top * k + (float)H * k * 0.5f + ((H & 1) ? 0.5f : 0.0f);
        float zero = 0;
        VQ_Graphics_DrawBitmapRS(stack, &x, &y, &zero, &k);
    }
    // Outside the test, so that the push is undone even when there is no colour target to copy.
    VQ_Graphics_PopRenderTargets();
    float zero = 0;
    VQ_Graphics_SetDepth(&zero);
}

// Blurs a reduced copy: a 200 by 100 rectangle becomes 100 by 50, or 50 by 25 in low performance
// mode. Spread and darkening grow with a, so the effect fades in with the alpha; at 1 the colour
// is multiplied by 0.8, or by 0.75 in low mode.
void UICompShaderFilter::DrawBlur() {
    bool low = VQI_UIBlursForLowPerf();
    float f = low ? 0.25f : 0.5f;
    float reference = ReferenceScale();
    CopyStack(Side(truncf(truncf(rectangle_width) * f)), Side(truncf(truncf(rectangle_height) * f)), f / reference);
    float a = color[3] * GetAbsoluteAlpha();
    float alpha = a * color[3];
    VQ_Graphics_SetAlpha(&alpha);
    VQ_Graphics_SetBlend(blend_mode);
    VQ_Graphics_SetPixelFilter(pixel_filter);
    vq_ui_blur_t blur = {};
    blur.spread = low ? a * 0.95f : a * 1.3f;
    blur.passes = low ? 2 : 3;
    blur.weight = 1;
    blur.alpha = a;
    float darken = 1 - (low ? 0.25f : 0.2f) * a;
    float rgb[3] = {color[0] * darken, color[1] * darken, color[2] * darken};
    VQ_Graphics_SetColor(&rgb[0], &rgb[1], &rgb[2]);
    blur.covers_screen = covers_screen;
    // The effect gets its size in one of two ways: width and height in reference units for the
    // whole screen, or a factor that undoes the reduction, 2 or 4. Fields not set here stay zero.
    if (covers_screen) {
        blur.w = width / reference;
        blur.h = height / reference;
    } else {
        blur.scale = 1 / f;
    }
    if (!VQI_UIDrawBlurred(render_target, &blur)) {
        // Without the game's shader effects the copy is shown as it is.
        VQ_Graphics_SetAlpha(&a);
        if (covers_screen) {
            UIWidget_DrawQuad(render_target, 0, 0, blur.w, blur.h, a);
        } else {
            float x = (float)render_target->width * blur.scale * 0.5f;
            float y = (float)render_target->height * blur.scale * 0.5f, zero = 0;
            VQ_Graphics_DrawBitmapRS(render_target, &x, &y, &zero, &blur.scale);
        }
    }
    VQ_Graphics_SetShader(nullptr);
}

void UICompShaderFilter::DrawAntialias() {
    CopyStack(Side(truncf(width)), Side(truncf(height)), 1);
    float a = color[3] * GetAbsoluteAlpha();
    float alpha = a * color[3];
    VQ_Graphics_SetColor(&color[0], &color[1], &color[2]);
    VQ_Graphics_SetAlpha(&alpha);
    VQ_Graphics_SetBlend(blend_mode);
    VQ_Graphics_SetPixelFilter(pixel_filter);
    VQ_Graphics_SetAlpha(&a);
    float transform[16];
    GetWorldTransform(transform);
    VQ_Graphics_PushWorldTransform(transform);
    float zero = 0;
    VQ_Graphics_SetDepth(&zero);
    // The copy has the scaled size, but it is drawn under the component's world transform, so the
    // sizes are divided by dynamic_scale: 1920 at 1.5 is drawn 1280 wide. A zero falls back to 1.
    float ds = dynamic_scale != 0 ? dynamic_scale : 1;
    bool drawn = covers_screen ? VQI_UIDrawAntialiased(render_target, 0, 0, width / ds, height / ds, 1)
                               : VQI_UIDrawAntialiased(render_target, 0, 0, 0, 0, 1 / ds);
    if (!drawn) UIWidget_DrawQuad(render_target, 0, 0, width / ds, height / ds, a);
    VQ_Graphics_PopWorldTransform();
    float depth = 0.3f * VQI_GetUIMetrics().depth_scale;
    VQ_Graphics_SetDepth(&depth);
    VQ_Graphics_SetShader(nullptr);
    ScreenManager::ResetDrawDepth();
}

void UICompShaderFilter::Draw() {
    float one = 1, zero = 0;
    int32_t align_none = 0;
    VQ_Graphics_SetTextTransform(&one, &one, &zero);
    VQ_Graphics_SetTextAlign(&align_none);
    VQ_Graphics_SetAlpha(&one);
    VQ_Graphics_SetColor(&one, &one, &one);
    VQ_Graphics_SetBlend(1);
    if (GetAbsoluteAlpha() < 0.01f || GetAbsoluteScale() < 0.01f || !render_target) return;
    if (filter_type == UI_SHADER_FILTER_ANTIALIAS)
        DrawAntialias();
    else
        DrawBlur();
}

// The render target is not copied: each filter makes and releases its own, and a shared pointer
// would be released twice.
bool UICompShaderFilter::CopyFrom(UIComp* source_comp) {
    if (!UIComp::CopyFrom(source_comp)) return false;
    UICompShaderFilter* source = static_cast<UICompShaderFilter*>(source_comp);
    filter_type = source->filter_type;
    covers_screen = source->covers_screen;
    rectangle_width = source->rectangle_width;
    rectangle_height = source->rectangle_height;
    RefreshLayout();
    return true;
}

int UICompShaderFilter::SetProperty(const char* property, lua_State* L) {
    int result = UIWidget_SetTableProperty(this, "UICompShaderFilter", property, L);
    // Runs whatever the property was. A rectangle side set while covers_screen is on is therefore
    // replaced by one derived from the screen, unless dynamic_scale is zero.
    RefreshLayout();
    return result;
}

int UICompShaderFilter::GetProperty(const char* property, lua_State* L) {
    return UIWidget_GetTableProperty(this, "UICompShaderFilter", property, L);
}

void UICompShaderFilter::WriteScript(vq_file_t* file) {
    WriteBaseScript(file);
    UICompShaderFilter* t = UIWidget_Comparison(this);
    WidgetBlock w;
    // The words must be those listed in the constructor, so that the saved layout can be read
    // back.
    if (filter_type != t->filter_type)
        w.Quoted("shaderfilter.filter_type", filter_type == UI_SHADER_FILTER_ANTIALIAS ? "ANTIALIAS" : "BLUR");
    if (covers_screen != t->covers_screen) w.Value("shaderfilter.covers_screen", covers_screen ? "true" : "false");
    if (Differs(rectangle_width, t->rectangle_width)) w.Number("shaderfilter.rectangle_width", rectangle_width);
    if (Differs(rectangle_height, t->rectangle_height)) w.Number("shaderfilter.rectangle_height", rectangle_height);
    w.Flush(file, name.Get());
}
