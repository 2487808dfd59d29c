// The engine group of Squirrel functions (drawing, bitmaps, fonts, text, sounds, music, time,
// printing) and the argument helpers the groups share. No function raises a script error: a
// wrong argument gives null, a handle outside its table a warning.
#include <math.h>
#include <stdlib.h>
#include <string.h>

#include <atomic>
#include <mutex>
#include <set>
#include <string>

#include "audio/AudioManager.h"
#include "audio/vq_sound.h"
#include "core/EngineFlags.h"
#include "core/Log.h"
#include "core/Threading.h"
#include "core/vq_api.h"
#include "graphics/Fonts.h"
#include "graphics/GraphicsTypes.h"
#include "script/ScriptPaths.h"
#include "script/SquirrelFunctions.h"
#include "script/SquirrelManager.h"

bool SQS_GetInt(HSQUIRRELVM vm, SQInteger index, int32_t* out) {
    SQInteger value = 0;
    if (SQ_FAILED(sq_getinteger(vm, index, &value))) return false;
    *out = (int32_t)value;
    return true;
}

bool SQS_GetFloat(HSQUIRRELVM vm, SQInteger index, float* out) {
    SQFloat value = 0.0;
    if (SQ_FAILED(sq_getfloat(vm, index, &value))) return false;
    *out = (float)value;
    return true;
}

bool SQS_GetBool(HSQUIRRELVM vm, SQInteger index, bool* out) {
    SQBool value = SQFalse;
    if (SQ_FAILED(sq_getbool(vm, index, &value))) return false;
    *out = value != SQFalse;
    return true;
}

bool SQS_GetString(HSQUIRRELVM vm, SQInteger index, const char** out) {
    const SQChar* text = nullptr;
    if (SQ_FAILED(sq_getstring(vm, index, &text))) return false;
    *out = text;
    return true;
}

bool SQS_GetFloats(HSQUIRRELVM vm, SQInteger first, int count, float* out) {
    for (int i = 0; i < count; ++i)
        if (!SQS_GetFloat(vm, first + i, &out[i])) return false;
    return true;
}

void SQS_PushFloatArray(HSQUIRRELVM vm, const float* values, int count) {
    sq_newarray(vm, 0);
    for (int i = 0; i < count; ++i) {
        sq_pushfloat(vm, values[i]);
        sq_arrayappend(vm, -2);
    }
}

namespace {

const vq_graphics_api_t* G() { return vq ? vq->graphics : nullptr; }
const vq_audio_api_t* A() { return vq ? vq->audio : nullptr; }

// A resource name a script may use: not a network location.
bool Usable(const char* name) { return name && VQS_CheckScriptPath(name); }

vq_bitmap_t* BitmapByName(const char* name) {
    const vq_graphics_api_t* g = G();
    return g && g->GetBitmap && Usable(name) ? g->GetBitmap(name) : nullptr;
}

vq_font_t* FontByName(const char* name) {
    const vq_graphics_api_t* g = G();
    return g && g->GetFont && Usable(name) ? g->GetFont(name) : nullptr;
}

// A font argument: a handle (out of bounds: the warning and null) or a name.
bool ResolveFont(HSQUIRRELVM vm, SQInteger index, vq_font_t** out) {
    int32_t handle = 0;
    if (SQS_GetInt(vm, index, &handle)) {
        *out = SquirrelManager::GetLoadedFontByIndex(handle);
        return true;
    }
    const char* name = nullptr;
    if (!SQS_GetString(vm, index, &name)) return false;
    *out = FontByName(name);
    return true;
}

// A sound argument: a handle or a name; a name is entered into the sound table.
bool ResolveSound(HSQUIRRELVM vm, SQInteger index, vq_sound_t** out) {
    int32_t handle = 0;
    if (SQS_GetInt(vm, index, &handle)) {
        *out = SquirrelManager::GetLoadedSoundByIndex(handle);
        return true;
    }
    const char* name = nullptr;
    if (!SQS_GetString(vm, index, &name)) return false;
    int32_t found = SquirrelManager::FindSoundByName(name);
    if (found >= 0) {
        *out = SquirrelManager::GetLoadedSoundByIndex(found);
        return true;
    }
    vq_sound_t* sound = A() && A()->LoadSound && Usable(name) ? A()->LoadSound(name) : nullptr;
    SquirrelManager::AddSoundEntry(sound);
    *out = sound;
    return true;
}

// --- time, printing ---

SQInteger IsDeveloperModeEnabled(HSQUIRRELVM vm) {
    sq_pushbool(vm, VQ_IsDeveloperModeEnabled() ? SQTrue : SQFalse);
    return 1;
}

SQInteger Print(HSQUIRRELVM vm) {
    const char* text = nullptr;
    if (SQS_GetString(vm, -1, &text)) VQ_Print("%s", text);
    return 0;
}

SQInteger Popup(HSQUIRRELVM vm) {
    const char* text = nullptr;
    if (SQS_GetString(vm, -1, &text)) VQ_Popup(0, "%s", text);
    return 0;
}

SQInteger GetTime(HSQUIRRELVM vm) {
    sq_pushinteger(vm, vq && vq->GetTime ? (SQInteger)vq->GetTime() : 0);
    return 1;
}

SQInteger GetTimeSecondsElapsedSinceEpoch(HSQUIRRELVM vm) {
    sq_pushinteger(vm, vq && vq->GetTimeSecondsElapsedSinceEpoch ? vq->GetTimeSecondsElapsedSinceEpoch() : 0);
    return 1;
}

// --- bitmaps ---

SQInteger GetBitmap(HSQUIRRELVM vm) {
    const char* name = nullptr;
    if (!SQS_GetString(vm, -1, &name)) return 0;
    sq_pushinteger(vm, SquirrelManager::FindOrAddBitmap(BitmapByName(name)));
    return 1;
}

SQInteger LoadBitmap(HSQUIRRELVM vm) {
    const char* name = nullptr;
    if (!SQS_GetString(vm, -1, &name)) return 0;
    const vq_graphics_api_t* g = G();
    vq_bitmap_t* bitmap = g && g->LoadBitmap && Usable(name) ? g->LoadBitmap(name, 4) : nullptr;
    for (int i = 0; i < SquirrelManager::GetNumberOfBitmaps(); ++i) {
        vq_bitmap_t* entry = SquirrelManager::GetLoadedBitmapByIndex(i);
        if (entry && entry->name && strcmp(entry->name, name) == 0) {
            sq_pushinteger(vm, i);
            return 1;
        }
    }
    sq_pushinteger(vm, SquirrelManager::AddBitmapEntry(bitmap));
    return 1;
}

SQInteger ReleaseBitmap(HSQUIRRELVM vm) {
    int32_t handle = 0;
    if (!SQS_GetInt(vm, -1, &handle)) return 0;
    if (!SquirrelManager::IsBitmapHandle(handle)) {
        VQ_Popup(1, "SquirrelManager::ReleaseBitmapByIndex index %d out of bounds.", handle);
        return 0;
    }
    vq_bitmap_t* bitmap = SquirrelManager::GetLoadedBitmapByIndex(handle);
    if (bitmap && G() && G()->ReleaseBitmap) G()->ReleaseBitmap(bitmap);
    return 0;
}

// The entry of the handle argument, or null (out of bounds: the warning).
vq_bitmap_t* BitmapOfHandle(HSQUIRRELVM vm) {
    int32_t handle = 0;
    if (!SQS_GetInt(vm, -1, &handle)) return nullptr;
    return SquirrelManager::GetLoadedBitmapByIndex(handle);
}

SQInteger GetBitmapName(HSQUIRRELVM vm) {
    vq_bitmap_t* bitmap = BitmapOfHandle(vm);
    if (!bitmap || !bitmap->name) return 0;
    sq_pushstring(vm, bitmap->name, -1);
    return 1;
}

SQInteger GetBitmapWidth(HSQUIRRELVM vm) {
    vq_bitmap_t* bitmap = BitmapOfHandle(vm);
    if (!bitmap) return 0;
    sq_pushinteger(vm, bitmap->width);
    return 1;
}

SQInteger GetBitmapHeight(HSQUIRRELVM vm) {
    vq_bitmap_t* bitmap = BitmapOfHandle(vm);
    if (!bitmap) return 0;
    sq_pushinteger(vm, bitmap->height);
    return 1;
}

// --- drawing ---

SQInteger DrawBitmap(HSQUIRRELVM vm) {
    vq_bitmap_t* bitmap = nullptr;
    float xy[2];
    if (!SQS_ResolveBitmap(vm, -3, &bitmap) || !SQS_GetFloats(vm, -2, 2, xy)) return 0;
    if (!SQS_MayDraw("VQ_DrawBitmap")) return 0;
    if (G() && G()->DrawBitmap) G()->DrawBitmap(bitmap, &xy[0], &xy[1]);
    return 0;
}

SQInteger DrawBitmapRS(HSQUIRRELVM vm) {
    vq_bitmap_t* bitmap = nullptr;
    float v[4];
    if (!SQS_ResolveBitmap(vm, -5, &bitmap) || !SQS_GetFloats(vm, -4, 4, v)) return 0;
    if (!SQS_MayDraw("VQ_DrawBitmapRS")) return 0;
    if (G() && G()->DrawBitmapRS) G()->DrawBitmapRS(bitmap, &v[0], &v[1], &v[2], &v[3]);
    return 0;
}

uint32_t ToByte(float value) {
    float scaled = value * 255.0f;
    if (!(scaled > 0.0f)) return 0;
    return scaled >= 255.0f ? 255u : (uint32_t)scaled;
}

SQInteger DrawBitmapStretched(HSQUIRRELVM vm) {
    vq_bitmap_t* bitmap = nullptr;
    float v[5];
    if (!SQS_ResolveBitmap(vm, -6, &bitmap) || !SQS_GetFloats(vm, -5, 5, v)) return 0;
    if (!SQS_MayDraw("VQ_DrawBitmapStretched")) return 0;
    const vq_graphics_api_t* g = G();
    if (!g || !g->DrawBitmapQuad || !g->GetColor || !g->GetDepth) return 0;
    vq_color_t colour = g->GetColor();
    float depth = g->GetDepth();
    uint32_t packed = (ToByte(v[4]) << 24) | (ToByte(colour.r) << 16) | (ToByte(colour.g) << 8) | ToByte(colour.b);
    const float x = v[0], y = v[1], w = v[2], h = v[3];
    vq_vertex_t quad[4] = {{x, y, depth, packed, 0.0f, 0.0f},
                           {x + w, y, depth, packed, 1.0f, 0.0f},
                           {x, y + h, depth, packed, 0.0f, 1.0f},
                           {x + w, y + h, depth, packed, 1.0f, 1.0f}};
    g->DrawBitmapQuad(bitmap, quad);
    return 0;
}

SQInteger DrawRect(HSQUIRRELVM vm) {
    float v[4];
    if (!SQS_GetFloats(vm, -4, 4, v) || !SQS_MayDraw("VQ_DrawRect")) return 0;
    if (G() && G()->DrawRect) G()->DrawRect(&v[0], &v[1], &v[2], &v[3]);
    return 0;
}

SQInteger DrawLine(HSQUIRRELVM vm) {
    float v[4];
    if (!SQS_GetFloats(vm, -4, 4, v) || !SQS_MayDraw("VQ_DrawLine")) return 0;
    if (G() && G()->DrawLine) G()->DrawLine(&v[0], &v[1], &v[2], &v[3]);
    return 0;
}

SQInteger SetBlend(HSQUIRRELVM vm) {
    int32_t mode = 0;
    if (!SQS_GetInt(vm, -1, &mode) || !SQS_MayDraw("VQ_SetBlend")) return 0;
    if (G() && G()->SetBlend) G()->SetBlend(mode);
    return 0;
}

SQInteger SetColor(HSQUIRRELVM vm) {
    float v[3];
    if (!SQS_GetFloats(vm, -3, 3, v) || !SQS_MayDraw("VQ_SetColor")) return 0;
    if (G() && G()->SetColor) G()->SetColor(&v[0], &v[1], &v[2]);
    return 0;
}

SQInteger SetAlpha(HSQUIRRELVM vm) {
    float alpha = 0.0f;
    if (!SQS_GetFloat(vm, -1, &alpha) || !SQS_MayDraw("VQ_SetAlpha")) return 0;
    if (G() && G()->SetAlpha) G()->SetAlpha(&alpha);
    return 0;
}

SQInteger SetDepthDefault(HSQUIRRELVM vm) {
    float depth = 0.0f;
    if (!SQS_GetFloat(vm, -1, &depth) || !SQS_MayDraw("VQ_SetDepthDefault")) return 0;
    if (G() && G()->SetDepth) G()->SetDepth(&depth);
    return 0;
}

// --- fonts and text ---

SQInteger LoadFont(HSQUIRRELVM vm) {
    const char* name = nullptr;
    if (!SQS_GetString(vm, -1, &name)) return 0;
    int32_t found = SquirrelManager::FindFontByName(name);
    if (found < 0) {
        const vq_graphics_api_t* g = G();
        found = SquirrelManager::AddFontEntry(g && g->LoadFont && Usable(name) ? g->LoadFont(name) : nullptr);
    }
    sq_pushinteger(vm, found);
    return 1;
}

SQInteger ReleaseFont(HSQUIRRELVM vm) {
    int32_t handle = 0;
    if (!SQS_GetInt(vm, -1, &handle)) return 0;
    if (handle < 0 || handle >= SquirrelManager::GetNumberOfFonts()) {
        VQ_Popup(1, "SquirrelManager::ReleaseFontByIndex index %d out of bounds.", handle);
        return 0;
    }
    vq_font_t* font = SquirrelManager::GetLoadedFontByIndex(handle);
    if (font && G() && G()->ReleaseFont) G()->ReleaseFont(font);
    return 0;
}

SQInteger SetTextTransform(HSQUIRRELVM vm) {
    float v[3];
    if (!SQS_GetFloats(vm, -3, 3, v) || !SQS_MayDraw("VQ_SetTextTransform")) return 0;
    if (G() && G()->SetTextTransform) G()->SetTextTransform(&v[0], &v[1], &v[2]);
    return 0;
}

SQInteger SetTextAlign(HSQUIRRELVM vm) {
    int32_t align = 0;
    if (!SQS_GetInt(vm, -1, &align) || !SQS_MayDraw("VQ_SetTextAlign")) return 0;
    if (G() && G()->SetTextAlign) G()->SetTextAlign(&align);
    return 0;
}

bool MeasureText(HSQUIRRELVM vm, float size[2]) {
    vq_font_t* font = nullptr;
    const char* text = nullptr;
    if (!ResolveFont(vm, -2, &font) || !SQS_GetString(vm, -1, &text)) return false;
    size[0] = size[1] = 0.0f;
    if (font && G() && G()->GetTextSize) G()->GetTextSize(font, &size[0], &size[1], "%s", text);
    return true;
}

SQInteger GetTextWidth(HSQUIRRELVM vm) {
    float size[2];
    if (!MeasureText(vm, size)) return 0;
    sq_pushfloat(vm, size[0]);
    return 1;
}

SQInteger GetTextHeight(HSQUIRRELVM vm) {
    float size[2];
    if (!MeasureText(vm, size)) return 0;
    sq_pushfloat(vm, size[1]);
    return 1;
}

SQInteger GetTextWidthAndHeight(HSQUIRRELVM vm) {
    float size[2];
    if (!MeasureText(vm, size)) return 0;
    SQS_PushFloatArray(vm, size, 2);
    return 1;
}

SQInteger DrawText(HSQUIRRELVM vm) {
    const char* name = nullptr;
    const char* text = nullptr;
    float xy[2];
    if (!SQS_GetString(vm, -4, &name) || !SQS_GetFloats(vm, -3, 2, xy) || !SQS_GetString(vm, -1, &text)) return 0;
    if (!SQS_MayDraw("VQ_DrawText")) return 0;
    vq_font_t* font = FontByName(name);
    if (font && G() && G()->DrawText) G()->DrawText(font, &xy[0], &xy[1], "%s", text);
    return 0;
}

// --- sounds and music ---

SQInteger LoadSound(HSQUIRRELVM vm) {
    const char* name = nullptr;
    if (!SQS_GetString(vm, -1, &name)) return 0;
    int32_t found = SquirrelManager::FindSoundByName(name);
    if (found < 0)
        found = SquirrelManager::AddSoundEntry(A() && A()->LoadSound && Usable(name) ? A()->LoadSound(name) : nullptr);
    sq_pushinteger(vm, found);
    return 1;
}

SQInteger ReleaseSound(HSQUIRRELVM vm) {
    int32_t handle = 0;
    if (!SQS_GetInt(vm, -1, &handle)) return 0;
    if (handle < 0 || handle >= SquirrelManager::GetNumberOfSounds()) {
        VQ_Popup(1, "SquirrelManager::ReleaseSoundByIndex index %d out of bounds.", handle);
        return 0;
    }
    vq_sound_t* sound = SquirrelManager::GetLoadedSoundByIndex(handle);
    if (sound && A() && A()->ReleaseSound) A()->ReleaseSound(sound);
    return 0;
}

SQInteger PlaySound(HSQUIRRELVM vm) {
    vq_sound_t* sound = nullptr;
    float v[3];
    if (!ResolveSound(vm, -4, &sound) || !SQS_GetFloats(vm, -3, 3, v)) return 0;
    sq_pushinteger(vm, AudioManager::PlaySound(sound, v[0], v[1], v[2]));
    return 1;
}

SQInteger SwitchMusic(HSQUIRRELVM vm) {
    vq_sound_t* sound = nullptr;
    float fades[2];
    if (!ResolveSound(vm, -3, &sound) || !SQS_GetFloats(vm, -2, 2, fades)) return 0;
    AudioManager::SwitchMusic(sound, fades[0], fades[1]);
    return 0;
}

SQInteger StopMusic(HSQUIRRELVM vm) {
    float fade = 0.0f;
    if (!SQS_GetFloat(vm, -1, &fade)) return 0;
    AudioManager::StopMusic(fade);
    return 0;
}

struct ConstantRow {
    const char* name;
    int32_t value;
    const char* help;
};

const ConstantRow kConstants[] = {
    {"VQ_BLEND_NORMAL", 1, "Normal blend mode."},
    {"VQ_BLEND_ADDITIVE", 2, "Additive blend mode."},
    {"VQ_BLEND_SUBTRACTIVE", 4, "Subtractive blend mode. Source color is removed from destination color."},
    {"VQ_BLEND_MULTIPLY", 5,
     "Multiply aka. modulate blend mode. Multiplies source pixel value with destination. Ignores alpha."},
    {"VQ_BLEND_MULTIPLY_2X", 6,
     "Multiply 2X aka. modulate 2x blend mode. Multiplies source pixel value with destination twice for brighter "
     "result. Ignores alpha."},
    {"VQ_BLEND_MULTIPLY_ADD", 7,
     "Multiply add blend mode. Adds source * destination pixel value to destination value. Ignores alpha."},
    {"VQ_BLEND_REPLACE", 3, "Replace blend mode. Skips all blending. Potentially faster than other blend modes."},
    {"VQ_ALIGN_LEFT", 0, "Align left."},
    {"VQ_ALIGN_TOP", 0, "Align top."},
    {"VQ_ALIGN_RIGHT", 1, "Align right."},
    {"VQ_ALIGN_BOTTOM", 2, "Align bottom"},
    {"VQ_ALIGN_VCENTER", 4, "Align vertical center"},
    {"VQ_ALIGN_HCENTER", 8, "Align horizontal center."},
    {"VQ_ALIGN_CENTER", 12, "Align center vertically and horizontally."},
};

struct FunctionRow {
    const char* name;
    SQFUNCTION function;
    const char* returns;
    const char* parameters;
    const char* help;
};

const FunctionRow kFunctions[] = {
    {"VQ_IsDeveloperModeEnabled", IsDeveloperModeEnabled, "boolean", "", "Returns true if developer mode is enabled."},
    {"VQ_Print", Print, "", "string text", "Prints given text line to console."},
    {"VQ_Popup", Popup, "", "string text", "Shows info popup with given text. Requires developer mode."},
    {"VQ_GetTime", GetTime, "integer", "", "Returns time since program start in milliseconds."},
    {"VQ_GetTimeSecondsElapsedSinceEpoch", GetTimeSecondsElapsedSinceEpoch, "integer", "",
     "Returns time elapsed since epoch (Jan 1st, 1970)."},
    {"VQ_GetBitmap", GetBitmap, "bitmap_handle", "string name",
     "Returns bitmap handle for given image resource. Loads bitmap if not already loaded."},
    {"VQ_LoadBitmap", LoadBitmap, "bitmap_handle", "string name",
     "Returns bitmap handle for given image resource. Increases reference count by one."},
    {"VQ_ReleaseBitmap", ReleaseBitmap, "", "bitmap_handle bm",
     "Decreases reference count and releases bitmap from memory if reference count is zero."},
    {"VQ_GetBitmapName", GetBitmapName, "string", "bitmap_handle bm", "Returns name of the given bitmap."},
    {"VQ_GetBitmapWidth", GetBitmapWidth, "integer", "bitmap_handle bm", "Returns width of the given bitmap."},
    {"VQ_GetBitmapHeight", GetBitmapHeight, "integer", "bitmap_handle bm", "Returns height of the given bitmap."},
    {"VQ_DrawBitmap", DrawBitmap, "", "bitmap_handle bm,float x,float y",
     "Draws given bitmap with upper left corner of the bitmap in x,y coordinate."},
    {"VQ_DrawBitmapRS", DrawBitmapRS, "", "bitmap_handle bm,float x,float y,float angle,float scale",
     "Draws given bitmap centered to x,y coordinate, rotated by angle (in radians), and scaled by given scale."},
    {"VQ_DrawBitmapStretched", DrawBitmapStretched, "", "bitmap_handle bm,float x,float y,float w,float h,float a",
     "Draws given bitmap with alpha, stretched to given width and height with upper left corner of the bitmap in x,y "
     "coordinate."},
    {"VQ_DrawRect", DrawRect, "", "float x,float y,float width,float height",
     "Draws filled rectangle at given x,y coordinate."},
    {"VQ_SetBlend", SetBlend, "", "vq_blend_*", "Sets active blend mode for drawing bitmaps and fonts."},
    {"VQ_SetColor", SetColor, "", "float r,float g,float b", "Sets active color for drawing bitmaps and fonts."},
    {"VQ_SetAlpha", SetAlpha, "", "float alpha", "Sets active alpha value for drawing bitmaps and fonts."},
    {"VQ_SetDepthDefault", SetDepthDefault, "", "float z", "Sets active z coordinate for drawing bitmaps and fonts."},
    {"VQ_LoadFont", LoadFont, "font_handle", "string",
     "Returns font handle for given font resource. Increases reference count by one and loads the font if not "
     "already loaded."},
    {"VQ_ReleaseFont", ReleaseFont, "", "font_handle/string",
     "Decreases reference count and releases font from memory if reference count is zero."},
    {"VQ_SetTextTransform", SetTextTransform, "", "float x_scale,float y_scale,float angle",
     "Sets active font rendering transform defined by x and y scale factor and rotation angle in radians."},
    {"VQ_SetTextAlign", SetTextAlign, "", "vq_align_*", "Sets active text rendering alignment."},
    {"VQ_GetTextWidth", GetTextWidth, "float", "font_handle,text",
     "Returns text width rendered with given font and active text align."},
    {"VQ_GetTextHeight", GetTextHeight, "float", "font_handle,text",
     "Returns text height rendered with given font and active text align."},
    {"VQ_GetTextWidthAndHeight", GetTextWidthAndHeight, "float", "font_handle,text",
     "Returns a two item array with text width and height rendered with given font and active text align."},
    {"VQ_DrawText", DrawText, "", "font_handle,float x,float y,string text",
     "Draws given text string using given font."},
    {"VQ_DrawLine", DrawLine, "", "float x0,float y0,float x1,float y1", "Draws line from (x0,y0) to (x1,y1)."},
    {"VQ_LoadSound", LoadSound, "sound_handle", "string",
     "Returns sound handle for given sound resource. Increases reference count by one."},
    {"VQ_ReleaseSound", ReleaseSound, "", "sound_handle handle",
     "Decreases reference count and releases sound from memory if reference count is zero."},
    {"VQ_PlaySound", PlaySound, "sound_channel", "sound_handle/string,float volume,float pan,float freq_mul",
     "Plays given sound with given volume, panning, and frequency multiplication. Returns sound channel handle."},
    {"VQ_SwitchMusic", SwitchMusic, "", "sound_handle/string,float fade_old_out_duration,float fade_new_in_duration",
     "Switches music track to with given fade old out and fade new in durations."},
    {"VQ_StopMusic", StopMusic, "", "float fade_out_duration", "Stops music track to with given fade out."},
};

std::mutex g_refused_mutex;
std::set<std::string> g_refused;

}  // namespace

bool SQS_ResolveBitmap(HSQUIRRELVM vm, SQInteger index, vq_bitmap_t** out) {
    int32_t handle = 0;
    if (SQS_GetInt(vm, index, &handle)) {
        *out = SquirrelManager::GetLoadedBitmapByIndex(handle);
        return true;
    }
    const char* name = nullptr;
    if (!SQS_GetString(vm, index, &name)) return false;
    *out = BitmapByName(name);
    return true;
}

bool SQS_MayDraw(const char* function) {
    if (SQS_IsOnMainThread()) return true;
    std::lock_guard<std::mutex> lock(g_refused_mutex);
    if (g_refused.insert(function).second)
        VQ_Log(1, "%s: drawing is refused outside the main thread (a script run while the stage loads).", function);
    return false;
}

void SQS_RunOnMainThread(void (*fn)(void*), void* argument) {
    if (SQS_IsOnMainThread() || !vq || !vq->threading || !vq->threading->RunOnMainThread) {
        fn(argument);
        return;
    }
    if (!vq->threading->RunOnMainThread(argument, fn)) free(argument);
}

void SQS_RegisterEngineFunctions() {
    for (const ConstantRow& row : kConstants) SquirrelManager::AddConstant(row.name, row.value, row.help);
    for (const FunctionRow& row : kFunctions)
        SquirrelManager::AddFunction(row.name, row.function, row.returns, row.parameters, row.help);
}
