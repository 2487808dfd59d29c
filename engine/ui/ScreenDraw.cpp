// Drawing the screen stack and the manager's overlays (ScreenManager::Draw).
#include <string.h>

#include <atomic>

#include "core/CoreServices.h"
#include "core/EngineFlags.h"
#include "core/InputState.h"
#include "core/Log.h"
#include "graphics/Bitmaps.h"
#include "graphics/Fonts.h"
#include "graphics/GraphicsService.h"
#include "graphics/Text.h"
#include "script/LuaManager.h"
#include "ui/Screen.h"
#include "ui/ScreenManager.h"
#include "ui/UIGameHooks.h"
#include "ui/UISet.h"
#include "ui/VirtualControls.h"
#include "ui/components/UIComp.h"
#include "ui/components/UIWidget.h"

namespace {

// Draws the stack of screens from the lowest visible one up, then the manager's overlays on top.
// Draw works straight on the current render target, or through an off-screen colour and depth
// target that is copied back, when the screenshot history is on or a stacked screen holds a shader
// filter. While off-screen, the shared ui_offset is zero, and it must be restored before the copy,
// which is placed by it. TakeScreenshot reuses the same Draw at another resolution inside its own
// target, then puts the old resolution back before it saves the pixels.
struct Preset {
    // The short and the long side, whichever way the display is turned.
    int min, max;
    const char* label;
};

// Searched from the top for an exact pair. No pair occurs twice, so the order is free; a second
// row with the same pair would never be found.
const Preset kPresets[] = {
    {1536, 2048, "iPad (Retina)"},
    {768, 1024, "iPad, PC/Mac default"},
    {640, 1384, "iPhone X (scaled to reference resolution)"},
    {640, 1136, "iPhone 5 (Retina)"},
    {640, 960, "iPhone 4 (Retina)"},
    {360, 640, "Nokia N8"},
    {480, 854, "WVGA: Android 2.x, Motorola Droid/Milestone"},
    {480, 800, "WVGA: Samsung bada Wave, Nokia N900, Android 2.x"},
    {320, 480, "HVGA: iPhone 3G/S"},
    {544, 960, "Sony PS Vita"},
    {272, 480, "Sony PSP"},
    {320, 400, "Palm Pixi/+, HP Veer"},
    {1080, 1920, "1080p"},
    {720, 1280, "720p"},
    {480, 720, "DVD NTSC"},
    {480, 640, "VGA"},
    {240, 320, "QVGA: Android 1.x"},
};

enum { KEY_G = 71 };

// While this holds, Draw goes off-screen every frame, because the captures are copied from the
// stack's colour target.
bool ScreenshotHistoryOn() {
    return VQ_IsDeveloperModeEnabled() && VQ_HasFeature("SCREENSHOT_HISTORY") &&
           !ScreenManager::IsScreenInStack("StageEditor");
}

// Looks at every stacked screen, also those Draw will skip as covered, so a filter in a hidden
// screen still selects the off-screen path.
bool StackHoldsShaderFilter() {
    ScreenManagerData& m = ScreenManager::Data();
    for (int i = 0; i < m.stack.Count(); ++i) {
        UISet* set = m.stack[i]->ui_set;
        for (int j = 0; set && j < set->components.Count(); ++j) {
            if (set->components[j]->kind == UICOMP_SHADERFILTER) return true;
        }
    }
    return false;
}

// The rectangle the screen's last drawing cleared the whole target with, when it is still one of its
// components and still would: nothing below the screen shows then.
bool StillCoveredByItsRectangle(Screen* s) {
    UIComp* cover = s->drawn_cover;
    if (!cover || !s->ui_set || !s->preloaded || !s->in_stack) return false;
    bool own = false;
    // The remembered component may have left the set since it was drawn, so its address is only
    // compared here. It is handed on for a closer look only once it is found among the screen's
    // own components.
    for (int j = 0; j < s->ui_set->components.Count() && !own; ++j) own = s->ui_set->components[j] == cover;
    return own && UIWidget_WouldCoverTarget(cover);
}

// All three depths follow the UI's smaller side: for 768 the near depth is 15.86, the UI's own
// 230.4 and the far one 614.4. The added 0.5 keeps the near depth above zero for a tiny UI.
void SetDepths(ScreenManagerData& m) {
    m.ui_depth_near = m.ui_min_size * 0.02f + 0.5f;
    m.ui_depth_far = m.ui_min_size * 0.8f;
    float depth = m.ui_min_size * 0.3f;
    VQ_Graphics_SetDepth(&depth);
    VQ_Graphics_SetDepthRange(m.ui_depth_near, depth, m.ui_depth_far);
}

// The stack's colour target onto the frame, pixel for pixel: white at alpha 1 (whatever colour the
// last screen's drawing left set), replacing what lies under it (the frame holds nothing of the UI
// there, and blending would read what the frame never defined), sampled without filtering. On a
// software device this copy is most of what drawing off-screen costs; blending made it dearer.
// The caller's colour, blend mode and filter are kept.
void DrawStackTarget(ScreenManagerData& m) {
    vq_color_t color = VQ_Graphics_GetColor();
    int32_t blend = VQ_Graphics_GetBlend(), filter = VQ_Graphics_GetPixelFilter();
    float one = 1;
    VQ_Graphics_SetColor(&one, &one, &one);
    VQ_Graphics_SetAlpha(&one);
    VQ_Graphics_SetBlend(VQ_BLEND_REPLACE);
    VQ_Graphics_SetPixelFilter(1);  // nearest
    // Placed by ui_offset, so Draw has to put the real offset back before it calls this.
    VQ_Graphics_DrawBitmap(m.stack_color_target, &m.ui_offset[0], &m.ui_offset[1]);
    VQ_Graphics_SetPixelFilter(filter);
    VQ_Graphics_SetBlend(blend);
    VQ_Graphics_SetColorWithAlpha(&color);
}

}  // namespace

// Sorting the sides first makes 1024 x 768 and 768 x 1024 find the same row. A size without a row
// gives an empty string, never null, so the answer can go straight into a "%s".
const char* ScreenManager::GetDisplayPresetLabel(int width, int height) {
    int lo = width < height ? width : height;
    int hi = width < height ? height : width;
    for (const Preset& p : kPresets) {
        if (p.min == lo && p.max == hi) return p.label;
    }
    return "";
}

// One history capture: a new bitmap while fewer than the limit exist, else the oldest reused.
vq_bitmap_t* VQI_TakeScreenshotHistoryBitmap(int width, int height) {
    ScreenManagerData& m = ScreenManager::Data();
    vq_bitmap_t* bitmap = nullptr;
    if (m.screenshot_history.Count() < UI_SCREENSHOT_HISTORY) {
        // The number is the count before the bitmap is added, so the names run from 0 up to the
        // limit less one. After that bitmaps are reused and the number no longer tells their age.
        nString name = nString::CreateFormatted("screenshot_history_%d", m.screenshot_history.Count());
        bitmap = UIWidget_MakeRenderTarget(name.Get(), VQ_TEXTURE_FORMAT_RGBA8, width, height);
        if (!bitmap) return nullptr;
    } else {
        // The array stays ordered from oldest to newest: the first entry is taken out here and
        // added again at the end.
        bitmap = m.screenshot_history[0];
        m.screenshot_history.RemoveAt(0);
    }
    m.screenshot_history.Add(bitmap);
    return bitmap;
}

void ScreenManager::Draw(float dt) {
    ScreenManagerData& m = Data();
    bool history = ScreenshotHistoryOn();
    bool off_screen = history || StackHoldsShaderFilter();
    float saved_offset[2] = {m.ui_offset[0], m.ui_offset[1]};
    if (off_screen) {
        // The targets are made at the first off-screen frame and kept; later frames only fit them
        // to the present UI size.
        if (!m.stack_color_target) {
            m.stack_color_target =
                UIWidget_MakeRenderTarget("SMAN_RT_COLOR", VQ_TEXTURE_FORMAT_RGBA8, m.ui_width, m.ui_height);
            m.stack_depth_target =
                UIWidget_MakeRenderTarget("SMAN_RT_DEPTH", VQ_TEXTURE_FORMAT_D32_FLOAT, m.ui_width, m.ui_height);
        } else {
            VQ_Graphics_ResizeBitmap(m.stack_color_target, m.ui_width, m.ui_height);
            if (m.stack_depth_target) VQ_Graphics_ResizeBitmap(m.stack_depth_target, m.ui_width, m.ui_height);
        }
        // Without a colour target the frame is drawn directly, and the copy, the captures and the
        // gallery key below are skipped with it.
        if (!m.stack_color_target) off_screen = false;
    }
    if (off_screen) {
        // The target is exactly as large as the UI, so the UI starts at its corner.
        m.ui_offset[0] = m.ui_offset[1] = 0;
        VQ_Graphics_PushRenderTargetWithDepth(m.stack_color_target, m.stack_depth_target);
    }
    int display_w = 0, display_h = 0;
    GetDisplaySize(&display_w, &display_h);
    bool display_differs = display_w != m.ui_width || display_h != m.ui_height;
    if (VQ_IsDeveloperModeEnabled() && display_differs) VQ_Graphics_ClearScreen(0, 0, 0);
    ++m.draw_counter;
    SetDepths(m);
    // State 4 is switched on just for the depth clear and is off again before a screen draws.
    VQ_Graphics_SetRenderStateBool(4, 1);
    VQ_Graphics_ClearDepth(1.0f);
    VQ_Graphics_SetRenderStateBool(4, 0);
    // Whole milliseconds only: a step of 0.0167 s adds 16, and one below a millisecond adds
    // nothing.
    m.draw_clock_ms += (int32_t)(dt * 1000);
    if (VQ_IsDeveloperModeEnabled()) {
        // Times 0 to 749 give red, 750 to 1499 green and 1500 to 2249 blue; at 2250 it starts
        // again.
        int phase = (int)((VQ_GetTime() / 750) % 3);
        float rgb[3] = {phase == 0 ? 1.0f : 0.0f, phase == 1 ? 1.0f : 0.0f, phase == 2 ? 1.0f : 0.0f};
        if (!display_differs) {
            VQ_Graphics_ClearScreen(rgb[0], rgb[1], rgb[2]);
        } else {
            float one = 1, w = (float)m.ui_width, h = (float)m.ui_height;
            VQ_Graphics_SetAlpha(&one);
            VQ_Graphics_SetBlend(1);
            VQ_Graphics_SetColor(&rgb[0], &rgb[1], &rgb[2]);
            VQ_Graphics_DrawRect(&m.ui_offset[0], &m.ui_offset[1], &w, &h);
        }
        float one = 1;
        VQ_Graphics_SetColor(&one, &one, &one);
    }
    // The search runs from the top down, so the highest covering screen wins and everything below
    // it is left undrawn. It stays -1 when no screen covers the others.
    int lowest = -1;
    for (int i = m.stack.Count() - 1; i >= 0; --i) {
        if (m.stack[i]->covers_screen || StillCoveredByItsRectangle(m.stack[i])) {
            lowest = i;
            break;
        }
    }
    // Screens left undrawn name no cover: theirs is checked again only after they drew it.
    for (int i = 0; i < lowest; ++i) m.stack[i]->drawn_cover = nullptr;
    // Remembered before the screens draw, so that a cover is asked for this target even if a
    // screen drew into others meanwhile.
    const vq_bitmap_t* target = UIWidget_CurrentTarget();
    // Only a rectangle that cleared the whole target spares the clear: a screen that just says it
    // covers the screen may leave bars or corners undrawn, where old frames would show.
    if (lowest < 0 || !StillCoveredByItsRectangle(m.stack[lowest])) VQ_Graphics_ClearScreen(0, 0, 0);
    // Only now may "none" become the bottom screen: the test for the clear above still needs the
    // -1.
    if (lowest < 0) lowest = 0;
    for (int i = lowest; i < m.stack.Count(); ++i) {
        Screen* s = m.stack[i];
        if (!s->preloaded || !s->in_stack) continue;
        // A refresh waits until its screen is really drawn; a covered screen keeps the flag until
        // it shows again. The screen refreshes before its components do.
        if (s->graphics_refresh_pending) {
            s->OnRefreshGraphics();
            for (int j = 0; s->ui_set && j < s->ui_set->components.Count(); ++j)
                s->ui_set->components[j]->OnScreenRefresh();
            s->graphics_refresh_pending = false;
        }
        // The answer is dropped on purpose: a cover noted before this screen draws must not be
        // credited to it. The one taken after OnDraw and the script's OnDraw belongs to this
        // screen.
        UIWidget_TakeCover(nullptr);
        s->OnDraw(dt);
        if (s->ui_set && s->ui_set->Has(UISet::ON_DRAW)) LuaManager::CallFunction(s->ui_set->lua_state, "OnDraw");
        s->drawn_cover = UIWidget_TakeCover(target);
    }
    if (off_screen) {
        // The pop comes first, since the copy below reads the stack target and must draw into the
        // one beneath it.
        VQ_Graphics_PopRenderTargets();
        SetDepths(m);
        m.ui_offset[0] = saved_offset[0];
        m.ui_offset[1] = saved_offset[1];
        DrawStackTarget(m);
        Screen* top = PeekScreen(0);
        // With the gallery on top nothing is captured, or it would push out the pictures it is
        // showing. The key does not open it a second time either.
        if (history && !(top && strcmp(top->name.Get(), "ScreenshotGallery") == 0)) {
            // One capture when the UI clock passes a multiple of 50: from 1049 to 1066 the
            // quotients are 20 and 21, so one is taken; from 1010 to 1026 both are 20. A long step
            // over several multiples still takes one.
            if (m.previous_ui_clock_ms / 50 != m.ui_clock_ms / 50) {
                vq_bitmap_t* capture = VQI_TakeScreenshotHistoryBitmap(m.ui_width, m.ui_height);
                if (capture) {
                    float zero = 0;
                    VQ_Graphics_PushRenderTarget(capture);
                    VQ_Graphics_DrawBitmap(m.stack_color_target, &zero, &zero);
                    VQ_Graphics_PopRenderTargets();
                }
            }
            if (VQ_GetKeyState(KEY_G)) PushScreen(Screen::FindScreen("ScreenshotGallery"), 0);
        }
    }
    // Set again for the overlays on both paths, as a screen may have left another depth behind.
    float depth = m.ui_min_size * 0.3f;
    VQ_Graphics_SetDepth(&depth);
    if (!m.edit_mode) VQI_UIAchievementsDraw();
    if (!m.edit_mode) VQI_UIAutomaticPlayerDraw();
    VirtualControls::Draw();
    DrawLoadingIndicator();
    if (VQ_IsDeveloperModeEnabled() && (display_differs || m.window_resize_enabled))
        DrawResizeFrame(display_w, display_h);
    if (m.edit_mode) DrawEditorOverlays(dt);
    // Drawn only in the lower half of time_fraction, so the label blinks.
    if (m.window_resize_enabled && m.time_fraction < 0.5f) {
        float one = 1;
        VQ_Graphics_SetColor(&one, &one, &one);
        VQ_Graphics_SetAlpha(&one);
        DrawLabel((float)(display_w - 94), 10, "Resize Mode", 0);
    }
}

void ScreenManager::DrawResizeFrame(int display_w, int display_h) {
    ScreenManagerData& m = Data();
    const float ox = m.ui_offset[0], oy = m.ui_offset[1], w = (float)m.ui_width, h = (float)m.ui_height;
    const float dw = (float)display_w, dh = (float)display_h;
    float one = 1, zero = 0;
    VQ_Graphics_SetColor(&one, &one, &one);
    VQ_Graphics_SetAlpha(&one);
    VQ_Graphics_SetBlend(1);
    // Four bars, 7 thick, that meet without overlapping: the top one takes the upper right corner,
    // the left one both left corners and the right one the lower right. For a UI of 640 x 480 at
    // (100, 50) the left bar is 7 x 494 from (93, 43).
    const float bars[4][4] = {
        {ox, oy - 7, w + 7, 7}, {ox - 7, oy - 7, 7, h + 14}, {ox + w, oy, 7, h + 7}, {ox, oy + h, w, 7}};
    for (const auto& r : bars) VQ_Graphics_DrawRect(&r[0], &r[1], &r[2], &r[3]);
    float outside_alpha = m.edit_mode ? 0.75f : 1.0f;
    VQ_Graphics_SetColor(&zero, &zero, &zero);
    VQ_Graphics_SetAlpha(&outside_alpha);
    float top = oy - 7 > 0 ? oy - 7 : 0;
    // The strips share no area, so at alpha 0.75 nothing is darkened twice. The side strips start
    // at the top clamped to 0; the lower one fits between them, as wide as the frame, w + 14.
    // Sizes of dw and dh reach past the display's edge.
    const float outside[4][4] = {
        {0, 0, dw, oy - 7}, {0, top, ox - 7, dh}, {ox + 7 + w, top, dw, dh}, {ox - 7, oy + 7 + h, w + 14, dh}};
    for (const auto& r : outside) VQ_Graphics_DrawRect(&r[0], &r[1], &r[2], &r[3]);
    VQ_Graphics_SetColor(&one, &one, &one);
    VQ_Graphics_SetAlpha(&one);
    vq_font_t* font = VQ_Graphics_GetFont("core/console.mft");
    int32_t left_aligned = 0;
    VQ_Graphics_SetTextAlign(&left_aligned);
    float x = ox + 3, y = oy + h + 10;
    if (font)
        VQ_Graphics_DrawText(font, &x, &y, "%d x %d (%s)", m.ui_width, m.ui_height,
                             GetDisplayPresetLabel(m.ui_width, m.ui_height));
}

void ScreenManager::TakeScreenshot(int width, int height) {
    ScreenManagerData& m = Data();
    VQ_Log(0, "Saving screenshot %dx%d.", width, height);
    // Checked before anything is made or changed, so a bad size leaves the manager as it was.
    if (width < 1 || height < 1 || width > 16384 || height > 16384) {
        VQ_Log(1, "Invalid size %dx%d.", width, height);
        return;
    }
    nString color_name = nString::CreateFormatted("SCREENSHOT_%dx%d", width, height);
    nString depth_name = nString::CreateFormatted("SCREENSHOT_DEPTH_%dx%d", width, height);
    vq_bitmap_t* color = UIWidget_MakeRenderTarget(color_name.Get(), VQ_TEXTURE_FORMAT_RGBA8, width, height);
    vq_bitmap_t* depth = UIWidget_MakeRenderTarget(depth_name.Get(), VQ_TEXTURE_FORMAT_D32_FLOAT, width, height);
    if (!color) {
        VQ_Log(1, "Unable to save screenshot: no %dx%d render target.", width, height);
        // The depth target may exist although the colour one failed; each way out releases what
        // was made.
        if (depth) VQ_Graphics_ReleaseBitmap(depth);
        return;
    }
    VQ_Graphics_PushRenderTargetWithDepth(color, depth);
    const int saved_width = m.ui_width, saved_height = m.ui_height;
    const bool saved_centre = m.centre_ui;
    // Changed before SetResolution here and restored before it below, so each resolution is set
    // with the centring that belongs to it.
    m.centre_ui = false;
    SetResolution(width, height);
    // A step of zero: the screens are updated and drawn at the new size without their time moving
    // on.
    StackUpdate(0);
    Draw(0);
    VQ_Graphics_PopRenderTargets();
    m.centre_ui = saved_centre;
    SetResolution(saved_width, saved_height);
    // The time the shot took is not the screens' time.
    m.zero_next_step = true;
    // A render target's pixels come back through the read-back copy (what refreshing one does).
    bool read = VQ_Graphics_CopyBitmapRenderTargetDataToPixels(color) && color->pixels;
    const char* format = VQI_UICheckFeatureList("GRAB_SPLASH") ? "png" : "jpg";
    nString name = FreeScreenshotName(width, height, format);
    if (name.IsEmpty()) {
        VQ_Log(1, "Unable to save screenshot: all 256 names are in use.");
    } else if (!read) {
        VQ_Log(1, "Unable to save screenshot '%s': the picture could not be read back.", name.Get());
    } else {
        if (format[0] == 'p') {
            // Written with its alpha channel, which says every pixel is opaque.
            color->flags |= VQ_BITMAP_FLAG_ALPHA;
            size_t pixels = (size_t)color->pixel_width * (size_t)color->pixel_height;
            // Four bytes a pixel with alpha last: pixel 2 has its alpha at byte 11.
            for (size_t i = 0; i < pixels; ++i) color->pixels[i * 4 + 3] = 255;
        }
        if (!VQ_Graphics_SaveBitmap(color, name.Get(), 100)) VQ_Log(1, "Unable to save screenshot '%s'.", name.Get());
    }
    VQ_Graphics_ReleaseBitmap(color);
    if (depth) VQ_Graphics_ReleaseBitmap(depth);
}

// The bits of align say what (x, y) is: 1 the right edge, 8 the horizontal middle, 2 the bottom
// edge, 4 the vertical middle, 0 the top left corner. For x 100 and a text 40 wide, 1 starts it at
// 60 and 8 at 80. When both bits of a direction are set, the middle wins. The label's own colour,
// alpha and text alignment stay set afterwards.
void ScreenManager::DrawLabel(float x, float y, const char* text, int align) {
    int32_t no_align = 0;
    VQ_Graphics_SetTextAlign(&no_align);
    float black = 0, three_quarters = 0.75f, one = 1;
    VQ_Graphics_SetColor(&black, &black, &black);
    VQ_Graphics_SetAlpha(&three_quarters);
    vq_font_t* font = VQ_Graphics_GetFont("core/console.mft");
    if (!font || !text) return;
    // Measured and drawn through "%s", so a percent sign in the text is shown as it is.
    int width = (int)VQ_Graphics_GetTextWidth(font, "%s", text);
    int height = font->line_height;
    float left = x, top = y;
    if (align & 1) left = x - width;
    if (align & 8) left = x - width / 2;
    if (align & 2) top = y - height;
    if (align & 4) top = y - height / 2;
    float bx = left - 2, by = top - 2, bw = (float)width + 4, bh = (float)height + 4;
    VQ_Graphics_DrawRect(&bx, &by, &bw, &bh);
    VQ_Graphics_SetColor(&one, &one, &one);
    VQ_Graphics_SetAlpha(&one);
    float right = bx + bw, bottom = by + bh;
    VQ_Graphics_DrawLine(&bx, &by, &right, &by);
    VQ_Graphics_DrawLine(&right, &by, &right, &bottom);
    VQ_Graphics_DrawLine(&right, &bottom, &bx, &bottom);
    VQ_Graphics_DrawLine(&bx, &bottom, &bx, &by);
    float tx = left + 1, ty = top + 3;
    VQ_Graphics_DrawText(font, &tx, &ty, "%s", text);
}
