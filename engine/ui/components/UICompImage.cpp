/*
 * Shows a bitmap as a UI component, still or animated by frames, optionally through a shader
 * effect. Update turns the running anim_key into current_frame; Draw sets that frame on the
 * bitmap, refreshes the layout and draws it. RefreshLayout derives the size from the bitmap or the
 * forced sizes, so a change to forced_width or forced_height shows only once it runs again.
 * Scripts set the image up through SetProperty, and WriteScript saves what differs from a
 * comparison component in the same property names.
 */
#include "ui/components/UICompImage.h"

#include <math.h>
#include <stdio.h>
#include <string.h>

#include "graphics/Bitmaps.h"
#include "graphics/GraphicsService.h"
#include "ui/UIMetrics.h"
#include "ui/components/UILayoutWriter.h"
#include "ui/components/UIValue.h"
#include "ui/components/UIWidget.h"

using namespace uilayout;

namespace {

// The index of a name is the mode's value in both conversions below, so the order must follow the
// UI_IMAGE_ constants.
const char* const kAnimModeNames[5] = {"LOOP_FOREVER", "PINGPONG", "LOOP_ONCE", "LOOP_FOREVER_NONLINEAR", "STATIC"};

}  // namespace

// Accepts "LOOP" as a short form of LOOP_FOREVER. Null and unknown texts raise the popup and also
// give LOOP_FOREVER.
int32_t GetImageAnimModeFromString(const char* text) {
    if (text && strcmp(text, "LOOP") == 0) return UI_IMAGE_LOOP_FOREVER;
    for (int i = 0; text && i < 5; ++i) {
        if (strcmp(text, kAnimModeNames[i]) == 0) return i;
    }
    VQ_Popup(1,
             "Supported image anim modes are e.g. 'LOOP_FOREVER', 'LOOP_ONCE', 'PINGPONG', 'LOOP_FOREVER_NONLINEAR'. "
             "Value '%s' is not valid, using 'LOOP_FOREVER'.",
             text ? text : "");
    return UI_IMAGE_LOOP_FOREVER;
}

// A mode outside the table reads as LOOP_FOREVER, so the index stays in range.
const char* GetImageAnimModeAsString(int32_t mode) {
    return mode >= 1 && mode <= 4 ? kAnimModeNames[mode] : kAnimModeNames[0];
}

UICompImage::UICompImage() {
    has_bitmap = true;
    interactive = false;
    AddProperty(new UIValueBitmap("image.bitmap", &bitmap));
    AddProperty(new UIValueInteger("image.force_width", &forced_width));
    AddProperty(new UIValueInteger("image.force_height", &forced_height));
}

// The cast relies on UIWidget_Clone returning an image for an image. The shader effect is shared
// with the original, not duplicated.
UIComp* UICompImage::Clone(const char* new_name) {
    UICompImage* copy = static_cast<UICompImage*>(UIWidget_Clone(this, new_name));
    copy->loop_time = loop_time;
    copy->pause_time = pause_time;
    copy->anim_mode = anim_mode;
    copy->forced_width = forced_width;
    copy->forced_height = forced_height;
    copy->shader_effect = shader_effect;
    return copy;
}

void UICompImage::TakeBitmapByName(const char* bitmap_name) {
    // Loaded whole, so that a bitmap that cannot be read is known; the reference goes back below.
    vq_bitmap_t* lookup =
        bitmap_name ? VQ_Graphics_LoadBitmap(bitmap_name, VQI_GetUIMetrics().bitmap_cache_mode) : nullptr;
    bool found = lookup && lookup->width >= 1 && lookup->name;
    // LoadBitmap reads the name out of the lookup, so the lookup may be released only afterwards.
    // A null name or a bitmap that fails the check loads "!NONE".
    LoadBitmap(&bitmap, found ? lookup->name : "!NONE");
    // The lookup's own reference is given back: the component holds the one LoadBitmap took.
    if (lookup) VQ_Graphics_ReleaseBitmap(lookup);
    RefreshLayout();
}

// Loads by name and does not keep the pointer passed in, so the component takes its own reference.
void UICompImage::SetBitmap(vq_bitmap_t* new_bitmap) {
    LoadBitmap(&bitmap, new_bitmap && new_bitmap->name ? new_bitmap->name : "!NONE");
    RefreshLayout();
}

// Works out the unscaled and the scaled size. A forced size replaces each dimension separately: a
// 200 x 100 bitmap with forced_width 300 becomes 300 x 100, and at dynamic_scale 1.5 it measures
// 450 x 150.
void UICompImage::RefreshLayout() {
    float w = 16, h = 16;
    if (bitmap) {
        w = bitmap->width ? (float)bitmap->width : 16;
        h = bitmap->height ? (float)bitmap->height : 16;
    }
    if (forced_width > 0) w = (float)forced_width;
    if (forced_height > 0) h = (float)forced_height;
    // width and height take the unscaled size for a moment because UpdateScaleFactor divides by
    // them; the scaled size left from the last call would distort the factor.
    width = unscaled_width = w;
    height = unscaled_height = h;
    UpdateScaleFactor();
    width = unscaled_width * dynamic_scale;
    height = unscaled_height * dynamic_scale;
    if (scale_type == UI_SCALE_STRETCH_TO_COVER_SCREEN) {
        const UIMetrics& m = VQI_GetUIMetrics();
        width = m.cover_width, height = m.cover_height;
        // Works backwards from the window's size, so that the transform's scale brings the box to
        // it: a cover width of 1920 at k = 2 needs an unscaled width of 960. A zero k keeps the
        // unscaled size.
        float k = scale * scale_factor * scale_multiplier;
        if (k != 0) unscaled_width = width / k, unscaled_height = height / k;
    }
}

void UICompImage::Update(float dt) {
    // Leaves before the frame is reset, so a frame chosen through SetProperty stays.
    if (anim_mode == UI_IMAGE_STATIC) return;
    current_frame = 0;
    if (!bitmap || loop_time <= 0) return;
    int n = bitmap->frame_count;
    if (anim_mode == UI_IMAGE_LOOP_ONCE) return;
    if (anim_mode == UI_IMAGE_LOOP_FOREVER_NONLINEAR) {
        anim_key += dt;
        if (n >= 2) {
            float ticks = bitmap->frames_per_second;
            int32_t first = bitmap->frames[0].frame_index, last = bitmap->frames[n - 1].frame_index;
            // The duration follows from the frames' own indices: 0 to 29 at 30 per second last (29
            // - 0 + 1) / 30 = 1 second. This replaces any loop_time set by script.
            loop_time = ticks > 0 ? (float)(last - first + 1) / ticks : 0;
        } else {
            loop_time = 0;
        }
        // Subtracting keeps the overshoot, so the timing does not drift. It happens once per call,
        // so a step longer than a whole cycle takes several updates to catch up.
        if (anim_key > loop_time + pause_time) anim_key -= loop_time + pause_time;
        if (n < 2) return;
        int32_t t = UIWidget_ToInt(bitmap->frames_per_second * anim_key + (float)bitmap->frames[0].frame_index);
        // The last frame stands when no interval matches, as happens during the pause after the
        // loop.
        current_frame = n - 1;
        for (int i = 0; i + 1 < n; ++i) {
            // With frame indices 0, 10 and 15, tick 10 still shows frame 0 and tick 12 shows frame
            // 1.
            if (bitmap->frames[i].frame_index < t && t <= bitmap->frames[i + 1].frame_index) {
                current_frame = i;
                break;
            }
        }
        return;
    }
    anim_key += dt;
    if (anim_key > loop_time + pause_time) anim_key -= loop_time + pause_time;
    float p = anim_key / loop_time;
    // Past loop_time the key is in the pause, which holds the last frame.
    if (p >= 1) {
        current_frame = n - 1;
    } else if (anim_mode == UI_IMAGE_PINGPONG) {
        // Runs up in the first half and back in the second: with 8 frames, p = 0.25 and p = 0.75
        // both give q = 0.5 and frame 4.
        float q = p < 0.5f ? 2 * p : 2 - 2 * p;
        current_frame = UIWidget_ToInt(q * (float)n);
    } else {
        current_frame = UIWidget_ToInt(p * (float)n);
    }
    // Catches a negative anim_key set by script, and a bitmap with no frames, where n - 1 is -1.
    if (current_frame < 0) current_frame = 0;
}

void UICompImage::Draw() {
    float a = UIWidget_BeginDraw(this);
    if (a <= 0) return;
    if (shader_effect) {
        uint32_t t = UIWidget_UIClock();
        // Two ramps from 0 towards 1 that repeat every 2000 and 10000 clock units: at 2500 both
        // are 0.25. Taking the remainder as an integer keeps precision however large the clock
        // grows.
        shader_effect->SetImageDrawConstants((float)(t % 2000) * 0.0005f, (float)(t % 10000) * 0.0001f);
        shader_effect->Bind();
    }
    if (bitmap) {
        VQ_Graphics_SetBitmapFrame(bitmap, current_frame);
        RefreshLayout();
        float w = unscaled_width, h = unscaled_height, cx = w / 2, cy = h / 2, angle0 = 0, one = 1;
        // A forced or covering size is drawn as a quad stretched to the box; the other paths draw
        // the bitmap about the box's centre.
        if (forced_width > 0 || forced_height > 0 ||
            (draw_mode == 0 && scale_type == UI_SCALE_STRETCH_TO_COVER_SCREEN)) {
            UIWidget_DrawQuad(bitmap, 0, 0, w, h, a);
        } else if (draw_mode == 2 || draw_mode == 1) {
            // Mirrors by swapping the texture range, along u for draw_mode 2 and v for 1. The
            // range belongs to the bitmap, not to this component, so it is put back right after
            // the draw.
            float* low = draw_mode == 2 ? &bitmap->u_min : &bitmap->v_min;
            float* high = draw_mode == 2 ? &bitmap->u_max : &bitmap->v_max;
            float keep = *low;
            *low = *high, *high = keep;
            VQ_Graphics_DrawBitmapRS(bitmap, &cx, &cy, &angle0, &one);
            *high = *low, *low = keep;
        } else {
            VQ_Graphics_DrawBitmapRS(bitmap, &cx, &cy, &angle0, &one);
        }
    }
    // Unbinds the effect so that later draws do not go through it.
    if (shader_effect) VQ_Graphics_SetShader(nullptr);
    UIWidget_EndDraw();
}

// A value of zero or less leaves that dimension as it was; clearing a forced size goes through the
// property instead.
void UICompImage::SetSize(float w, float h) {
    if (w > 0) forced_width = UIWidget_ToInt(w);
    if (h > 0) forced_height = UIWidget_ToInt(h);
}

void UICompImage::OnScreenEnterLeave(int kind) {
    vq_bitmap_t** const slots[1] = {&bitmap};
    if (UIWidget_EnterLeaveBitmaps(this, kind, slots, 1) && kind == UI_SCREEN_ENTER) RefreshLayout();
}

bool UICompImage::CopyFrom(UIComp* source_comp) {
    if (!UIComp::CopyFrom(source_comp)) return false;
    bitmap = static_cast<UICompImage*>(source_comp)->bitmap;
    RefreshLayout();
    return true;
}

int UICompImage::SetProperty(const char* property, lua_State* L) {
    int base = UIComp::SetProperty(property, L);
    // A negative result from the base means that it did not know the property, so it is looked up
    // here.
    if (base >= 0) return base;
    if (strncmp(property, "image.", 6) != 0) {
        VQ_Popup(1, "UICompImage::SetProperty: Unknown Property '%s' for UIComp '%s'", property, name.Get());
        return 0;
    }
    const char* part = property + 6;
    const Args a{L, this, property};
    auto is = [part](const char* candidate) { return strcmp(part, candidate) == 0; };
    if (is("bitmap") || is("bitmap_switch")) {
        TakeBitmapByName(a.Text(2));
        // A numeric third argument picks one frame and stops the animation. bitmap_switch ignores
        // it and leaves the mode alone. For a frame out of range the new bitmap stays, but frame
        // and mode are unchanged.
        if (is("bitmap") && lua_gettop(L) >= 3 && lua_isnumber(L, 3)) {
            int frame = a.Integer(3, 0);
            if (bitmap && frame >= 0 && frame < bitmap->frame_count) {
                current_frame = frame;
                anim_mode = UI_IMAGE_STATIC;
            } else {
                VQ_Popup(1, "Trying to set image bitmap %s with non-existent frame %d for comp %s",
                         UIWidget_BitmapName(bitmap), frame, name.Get());
            }
        }
    } else if (is("anim_loop_time")) {
        loop_time = a.Number(2, 1);
    } else if (is("anim_pause_time")) {
        pause_time = a.Number(2, 0);
    } else if (is("anim_key")) {
        anim_key = a.Number(2, 0);
    } else if (is("anim_mode")) {
        anim_mode = GetImageAnimModeFromString(a.Text(2));
    } else if (is("forced_width")) {
        forced_width = a.Integer(2, 0);
    } else if (is("forced_height")) {
        forced_height = a.Integer(2, 0);
    } else if (is("color")) {
        color[0] = a.Number(2, 0), color[1] = a.Number(3, 0), color[2] = a.Number(4, 0);
    } else {
        VQ_Popup(1, "UICompImage::SetProperty: Unknown Property '%s' for UIComp '%s'", part, name.Get());
    }
    return 0;
}

int UICompImage::GetProperty(const char* property, lua_State* L) {
    int base = UIComp::GetProperty(property, L);
    // A positive result is the number of values already pushed for Lua; otherwise the image's own
    // names are tried.
    if (base > 0 || !property) return base;
    // A name without the prefix becomes an empty part, which matches nothing below and ends in the
    // report.
    const char* part = strncmp(property, "image.", 6) == 0 ? property + 6 : "";
    if (strcmp(part, "bitmap") == 0) return lua_pushstring(L, UIWidget_BitmapName(bitmap)), 1;
    if (strcmp(part, "anim_loop_time") == 0) return lua_pushnumber(L, loop_time), 1;
    if (strcmp(part, "anim_pause_time") == 0) return lua_pushnumber(L, pause_time), 1;
    if (strcmp(part, "anim_key") == 0) return lua_pushnumber(L, anim_key), 1;
    if (strcmp(part, "anim_mode") == 0) return lua_pushstring(L, GetImageAnimModeAsString(anim_mode)), 1;
    UIWidget_ReportUnknownGet("UICompImage", property);
    return 0;
}

void UICompImage::WriteScript(vq_file_t* file) {
    WriteBaseScript(file);
    // Only values that differ from this comparison component are written, so its values act as the
    // defaults.
    UICompImage* t = UIWidget_Comparison(this);
    WidgetBlock w;
    char number[32];
    if (bitmap && bitmap != t->bitmap) {
        w.Begin("image.bitmap");
        w.Lit("\"");
        w.Put(Escaped(LayoutBitmapName(bitmap->name))());
        w.Lit("\"");
        // The frame goes out as the argument after the bitmap's name, where SetProperty reads it
        // back and makes the image static again.
        if (anim_mode == UI_IMAGE_STATIC) {
            snprintf(number, sizeof number, ", %d", current_frame);
            w.Put(number);
        }
        w.Lit(");\n");
    }
    if (Differs(loop_time, t->loop_time)) w.Number("image.anim_loop_time", loop_time);
    if (Differs(pause_time, t->pause_time)) w.Number("image.anim_pause_time", pause_time);
    if (anim_mode != t->anim_mode) w.Quoted("image.anim_mode", GetImageAnimModeAsString(anim_mode));
    if (forced_width != t->forced_width)
        snprintf(number, sizeof number, "%d", forced_width), w.Quoted("image.forced_width", number);
    if (forced_height != t->forced_height)
        snprintf(number, sizeof number, "%d", forced_height), w.Quoted("image.forced_height", number);
    w.Flush(file, name.Get());
}
