// The engine group of Lua functions, in registration order. None raises a Lua error: a missing
// or wrong argument reads as nil text or 0.
#include <lua5.1/lua.hpp>
#include <math.h>
#include <stdlib.h>
#include <string.h>
#include <strings.h>

#include "audio/AudioManager.h"
#include "core/BlendModes.h"
#include "core/KeyCodes.h"
#include "core/Log.h"
#include "core/Threading.h"
#include "core/vq_api.h"
#include "filesystem/FileSystemService.h"
#include "graphics/GraphicsTypes.h"
#include "script/LuaManager.h"
#include "script/LuaScriptInterface.h"
#include "script/ScriptPaths.h"

namespace {

// Null when vq is not set or carries no graphics table, so each binding tests the result before a
// call and otherwise does nothing or pushes a default.
const vq_graphics_api_t* G() { return vq ? vq->graphics : nullptr; }
const vq_audio_api_t* A() { return vq ? vq->audio : nullptr; }

// The pointer belongs to the Lua value and stays valid while that value is on the stack. The
// bindings here never pop their arguments, so it lasts until they return.
const char* Text(lua_State* L, int i) { return VQS_LuaArgText(L, i); }
float Num(lua_State* L, int i) { return VQS_LuaArgFloat(L, i); }
int Int(lua_State* L, int i) { return VQS_LuaToInt(L, i); }
// Counts stack slots and does not look at their type, so an explicit nil counts as given.
// VQ_PlaySound("a", nil) has two slots and reads volume 0, not the default 1.
bool Given(lua_State* L, int i) { return lua_gettop(L) >= i; }

// A resource name a script may use: present and not a network location.
bool UsableName(const char* name) { return name && VQS_CheckScriptPath(name); }

// The loaded bitmap of that name without a new reference, else the bitmap loaded by name.
vq_bitmap_t* LookupBitmap(const char* name) {
    const vq_graphics_api_t* g = G();
    if (!g || !UsableName(name)) return nullptr;
    // Asked first so that a script can draw or measure the same bitmap over and over without a
    // reference being added by each call.
    vq_bitmap_t* bitmap = g->GetBitmapWithCacheMode(name, 16);
    return bitmap ? bitmap : g->GetBitmap(name);
}

// Null when graphics is absent, the name is nil or the path check refuses it. L_GetFontHeight
// turns that null into a height of 0.
vq_font_t* FontByName(const char* name) {
    const vq_graphics_api_t* g = G();
    if (!g || !UsableName(name)) return nullptr;
    return g->GetFont(name);
}

vq_sound_t* SoundByName(const char* name) {
    const vq_audio_api_t* a = A();
    if (!a || !UsableName(name)) return nullptr;
    return a->GetSound(name);
}

// Scripts hold bitmaps by name, never by pointer. They get a string even on failure, so the result
// of a load can be passed straight to the draw functions.
void PushBitmapName(lua_State* L, vq_bitmap_t* bitmap) {
    lua_pushstring(L, bitmap && bitmap->name ? bitmap->name : "!NONE");
}

// The developer checks of the draw family; the draw happens after them all the same.
void CheckDrawnBitmap(const char* function, vq_bitmap_t* bitmap) {
    // Outside developer mode this returns before it looks at the bitmap. The check therefore
    // guards nothing for the caller, which must still test the pointer itself before drawing.
    if (!vq || !vq->IsDeveloperModeEnabled || !vq->IsDeveloperModeEnabled()) return;
    if (!bitmap) {
        VQ_Popup(1, "In %s: Trying to draw null bitmap.", function);
        return;
    }
    // An unnamed bitmap reads as an empty name, so the first-character test and the %s below
    // always have text to work on.
    const char* name = bitmap->name ? bitmap->name : "";
    // Names that begin with '!' are exempt from the remaining checks.
    if (name[0] == '!') return;
    // The three checks are independent, so one draw of one bitmap can raise several popups.
    if (bitmap->ref_count <= 0)
        VQ_Popup(1, "In %s: Bitmap '%s' reference count is %d", function, name, bitmap->ref_count);
    if (!bitmap->has_texture) VQ_Popup(1, "In %s: Bitmap '%s' hw data not ready.", function, name);
    if (bitmap->width <= 0 || bitmap->height <= 0)
        VQ_Popup(1, "In %s: Bitmap '%s' invalid dimensions %dx%d.", function, name, bitmap->width, bitmap->height);
}

// Alignment text, read by substring: RIGHT 1, BOTTOM 2, VCENTER 4, HCENTER 8; CENTER alone 12.
int AlignmentFlags(const char* text) {
    // No text means no flags, and L_DrawBitmapAligned then draws at x, y unshifted.
    if (!text) return 0;
    int flags = 0;
    // The search is case-sensitive and the flags add up: "RIGHT BOTTOM" gives 1 | 2 = 3, while
    // "right" gives 0.
    if (strstr(text, "RIGHT")) flags |= 1;
    if (strstr(text, "BOTTOM")) flags |= 2;
    if (strstr(text, "VCENTER")) flags |= 4;
    if (strstr(text, "HCENTER")) flags |= 8;
    // "VCENTER" and "HCENTER" both contain "CENTER", so the bare word counts only when neither
    // longer one is present. Without that guard "VCENTER" would give 4 | 12 = 12 and centre
    // horizontally as well.
    if (!strstr(text, "VCENTER") && !strstr(text, "HCENTER") && strstr(text, "CENTER")) flags |= 12;
    return flags;
}

// --- bitmaps and fonts ---

int L_LoadBitmap(lua_State* L) {
    const char* name = Text(L, 1);
    // Stays in force when the second argument is absent, is "DEFAULT" or is not supported.
    int mode = 4;
    if (Given(L, 2)) {
        // The type is tested directly instead of through Text, because Text also accepts numbers.
        // A number given as the mode is thus reported as "(nil)".
        const char* mode_text = lua_type(L, 2) == LUA_TSTRING ? lua_tostring(L, 2) : nullptr;
        if (mode_text && strcmp(mode_text, "NOTHING") == 0) {
            mode = 0;
        } else if (!mode_text || strcmp(mode_text, "DEFAULT") != 0) {
            // Only a report: the load below still runs, with mode 4.
            VQ_Popup(1, "Unsupported cache mode in lua VQ_LoadBitmap (%s, %s)", name ? name : "(nil)",
                     mode_text ? mode_text : "(nil)");
        }
    }
    const vq_graphics_api_t* g = G();
    // A refused name or absent graphics leaves null, which the script receives as "!NONE".
    vq_bitmap_t* bitmap = g && UsableName(name) ? g->LoadBitmap(name, mode) : nullptr;
    PushBitmapName(L, bitmap);
    return 1;
}

// Goes straight to GetBitmap, without the lookup that LookupBitmap tries first.
int L_GetBitmap(lua_State* L) {
    const char* name = Text(L, 1);
    const vq_graphics_api_t* g = G();
    PushBitmapName(L, g && UsableName(name) ? g->GetBitmap(name) : nullptr);
    return 1;
}

// Asking for the size of a bitmap that is not loaded yet loads it, because LookupBitmap falls back
// to GetBitmap. The answer is 0 when that fails too.
int L_GetBitmapWidth(lua_State* L) {
    vq_bitmap_t* bitmap = LookupBitmap(Text(L, 1));
    lua_pushinteger(L, bitmap ? bitmap->width : 0);
    return 1;
}

int L_GetBitmapHeight(lua_State* L) {
    vq_bitmap_t* bitmap = LookupBitmap(Text(L, 1));
    lua_pushinteger(L, bitmap ? bitmap->height : 0);
    return 1;
}

// Has three answers: true, false for a loaded bitmap without a texture, and no value, which Lua
// sees as nil, when the bitmap is not loaded. It uses only the first lookup of LookupBitmap, so
// polling does not start a load.
int L_IsBitmapReady(lua_State* L) {
    const char* name = Text(L, 1);
    const vq_graphics_api_t* g = G();
    vq_bitmap_t* bitmap = g && UsableName(name) ? g->GetBitmapWithCacheMode(name, 16) : nullptr;
    if (!bitmap) return 0;
    lua_pushboolean(L, bitmap->has_texture != 0);
    return 1;
}

// Scripts refer to fonts by name, so the pointer is dropped. Fetching the font is the whole effect
// of the call.
int L_GetFont(lua_State* L) {
    FontByName(Text(L, 1));
    return 0;
}

int L_GetFontHeight(lua_State* L) {
    vq_font_t* font = FontByName(Text(L, 1));
    const vq_graphics_api_t* g = G();
    // The height is measured on a single "X", and the cast drops the fraction: 17.8 becomes 17.
    lua_pushinteger(L, font && g ? (int)g->GetTextHeight(font, "%s", "X") : 0);
    return 1;
}

// --- drawing ---

int L_ClearScreen(lua_State* L) {
    if (G()) G()->ClearScreen(Num(L, 1), Num(L, 2), Num(L, 3));
    return 0;
}

// Shared body of the plain and mirrored draws. Lua arguments are name, x, y, angle and scale; the
// function name is only used in the developer popups.
void DrawRS(lua_State* L, const char* function, bool mirrored) {
    vq_bitmap_t* bitmap = LookupBitmap(Text(L, 1));
    CheckDrawnBitmap(function, bitmap);
    if (!bitmap || !G()) return;
    float x = Num(L, 2), y = Num(L, 3), angle = Num(L, 4), scale = Num(L, 5);
    if (mirrored) {
        // Mirroring swaps the horizontal texture range on the bitmap itself: 0..1 becomes 1..0, so
        // the image is read from right to left.
        float u = bitmap->u_min;
        bitmap->u_min = bitmap->u_max;
        bitmap->u_max = u;
    }
    G()->DrawBitmapRS(bitmap, &x, &y, &angle, &scale);
    if (mirrored) {
        // The bitmap object is shared by everyone who uses that name, so the range must be swapped
        // back. Otherwise the next plain draw would come out mirrored. Keep any early return out
        // of the stretch between the two swaps.
        float u = bitmap->u_min;
        bitmap->u_min = bitmap->u_max;
        bitmap->u_max = u;
    }
}

int L_DrawBitmapRS(lua_State* L) {
    DrawRS(L, "VQ_DrawBitmapRS", false);
    return 0;
}

int L_DrawBitmapMirroredRS(lua_State* L) {
    DrawRS(L, "VQ_DrawBitmapMirroredRS", true);
    return 0;
}

// Scripts give the top left corner here, while DrawBitmapRS is handed the centre, with angle 0.
// The corner is therefore moved by half the scaled size.
int L_DrawBitmapS(lua_State* L) {
    vq_bitmap_t* bitmap = LookupBitmap(Text(L, 1));
    CheckDrawnBitmap("VQ_DrawBitmapS", bitmap);
    if (!bitmap || !G()) return 0;
    float x = Num(L, 2), y = Num(L, 3), scale = Num(L, 4), angle = 0.0f;
    // An odd size has its centre on a half pixel, which this offset evens out. At x = 10, width 33
    // and scale 1 the centre is 10.5 + 16.5 = 27 instead of 26.5.
    if (bitmap->width & 1) x += 0.5f;
    if (bitmap->height & 1) y += 0.5f;
    // With x = 10, width 64 and scale 2 the centre lies at 10 + 2 * 64 / 2 = 74.
    float cx = x + scale * (float)bitmap->width / 2.0f, cy = y + scale * (float)bitmap->height / 2.0f;
    G()->DrawBitmapRS(bitmap, &cx, &cy, &angle, &scale);
    return 0;
}

int L_DrawBitmap(lua_State* L) {
    vq_bitmap_t* bitmap = LookupBitmap(Text(L, 1));
    CheckDrawnBitmap("VQ_DrawBitmap", bitmap);
    float x = Num(L, 2), y = Num(L, 3);
    if (bitmap && G()) G()->DrawBitmap(bitmap, &x, &y);
    return 0;
}

int L_DrawSubBitmap(lua_State* L) {
    vq_bitmap_t* bitmap = LookupBitmap(Text(L, 1));
    CheckDrawnBitmap("VQ_DrawSubBitmap", bitmap);
    float v[6];
    // Entry i holds Lua argument 2 + i, so v[0] is argument 2 and v[5] is argument 7. The order
    // must match the DrawSubBitmap call below.
    for (int i = 0; i < 6; ++i) v[i] = Num(L, 2 + i);
    if (bitmap && G()) G()->DrawSubBitmap(bitmap, &v[0], &v[1], &v[2], &v[3], &v[4], &v[5]);
    return 0;
}

// Builds the quad itself instead of calling DrawSubBitmap, because it adds a scale and its own
// alpha. The source rectangle, arguments 4 to 7, is in bitmap pixels.
int L_DrawSubBitmapS(lua_State* L) {
    vq_bitmap_t* bitmap = LookupBitmap(Text(L, 1));
    CheckDrawnBitmap("VQ_DrawSubBitmapS", bitmap);
    const vq_graphics_api_t* g = G();
    // The texture coordinates below divide by width and height, so an empty bitmap has to stop
    // here.
    if (!bitmap || !g || bitmap->width <= 0 || bitmap->height <= 0) return 0;
    float x = Num(L, 2), y = Num(L, 3), sx0 = Num(L, 4), sy0 = Num(L, 5), sx1 = Num(L, 6), sy1 = Num(L, 7);
    float scale = Num(L, 8), alpha = Num(L, 9);
    // The drawn size follows from the source rectangle: 16 to 48 at scale 2 covers 64 units.
    float x1 = x + (sx1 - sx0) * scale, y1 = y + (sy1 - sy0) * scale;
    float w = (float)bitmap->width, h = (float)bitmap->height;
    // Red, green and blue come from the current draw colour, but alpha comes from argument 9. A
    // script that leaves it out gets alpha 0.
    vq_color_t c = g->GetColor();
    auto byte = [](float f) -> uint32_t {
        // Written as a negated comparison so that NaN also ends up as 0. Converting NaN to an
        // integer would be undefined.
        if (!(f > 0.0f)) return 0;
        // Values from 1 upward are capped, since 256 or more would spill into the neighbouring
        // colour's bits. Below that the fraction is dropped: 0.5 gives 127.
        return f >= 1.0f ? 255u : (uint32_t)(f * 255.0f);
    };
    // Packed blue first, as the quad call expects.
    uint32_t color = byte(c.b) | (byte(c.g) << 8) | (byte(c.r) << 16) | (byte(alpha) << 24);
    // The corners go round the rectangle from x, y, and each pairs its position with the matching
    // source corner. Pixel 16 of a bitmap 64 wide becomes texture coordinate 0.25.
    vq_vertex_t quad[4] = {{x, y, 0, color, sx0 / w, sy0 / h},
                           {x1, y, 0, color, sx1 / w, sy0 / h},
                           {x1, y1, 0, color, sx1 / w, sy1 / h},
                           {x, y1, 0, color, sx0 / w, sy1 / h}};
    g->DrawBitmapQuad(bitmap, quad);
    return 0;
}

// Treats x, y as an anchor and shifts the bitmap by its unscaled size according to the alignment
// flags, before an ordinary DrawBitmap.
int L_DrawBitmapAligned(lua_State* L) {
    vq_bitmap_t* bitmap = LookupBitmap(Text(L, 1));
    CheckDrawnBitmap("VQ_DrawBitmapAligned", bitmap);
    if (!bitmap || !G()) return 0;
    float x = Num(L, 2), y = Num(L, 3);
    int flags = AlignmentFlags(Text(L, 4));
    if (flags & 2) y -= (float)bitmap->height;
    // The halving is done on integers, so whole positions stay whole: a height of 33 shifts by 16,
    // not 16.5.
    if (flags & 4) y -= (float)(bitmap->height / 2);
    if (flags & 1) x -= (float)bitmap->width;
    if (flags & 8) x -= (float)(bitmap->width / 2);
    G()->DrawBitmap(bitmap, &x, &y);
    return 0;
}

int L_DrawRect(lua_State* L) {
    float x = Num(L, 1), y = Num(L, 2), w = Num(L, 3), h = Num(L, 4);
    if (G()) G()->DrawRect(&x, &y, &w, &h);
    return 0;
}

int L_DrawLine(lua_State* L) {
    float x0 = Num(L, 1), y0 = Num(L, 2), x1 = Num(L, 3), y1 = Num(L, 4);
    if (G()) G()->DrawLine(&x0, &y0, &x1, &y1);
    return 0;
}

int L_DrawText(lua_State* L) {
    vq_font_t* font = FontByName(Text(L, 1));
    float x = Num(L, 2), y = Num(L, 3);
    const char* text = Text(L, 4);
    // Script text goes in as an argument to "%s", never as the format itself, so a percent sign in
    // it is drawn as it stands. Nil draws as empty text.
    float result = G() ? G()->DrawText(font, &x, &y, "%s", text ? text : "") : 0.0f;
    lua_pushinteger(L, (lua_Integer)result);
    return 1;
}

int L_GetTextWidth(lua_State* L) {
    vq_font_t* font = FontByName(Text(L, 1));
    const char* text = Text(L, 2);
    // Measured through the same "%s" as L_DrawText, so the width belongs to the text exactly as
    // drawn. The fraction is dropped.
    lua_pushinteger(L, G() ? (lua_Integer)G()->GetTextWidth(font, "%s", text ? text : "") : 0);
    return 1;
}

int L_GetTextHeight(lua_State* L) {
    vq_font_t* font = FontByName(Text(L, 1));
    const char* text = Text(L, 2);
    lua_pushinteger(L, G() ? (lua_Integer)G()->GetTextHeight(font, "%s", text ? text : "") : 0);
    return 1;
}

// --- render state, transforms, clipping ---

int L_SetPixelFilter(lua_State* L) {
    const char* mode = Text(L, 1);
    // Only "POINT", in upper or lower case, selects 1. Anything else, nil included, selects 2.
    if (G()) G()->SetPixelFilter(mode && strcasecmp(mode, "POINT") == 0 ? 1 : 2);
    return 0;
}

int L_SetColor(lua_State* L) {
    float r = Num(L, 1), g = Num(L, 2), b = Num(L, 3);
    if (G()) G()->SetColor(&r, &g, &b);
    return 0;
}

int L_SetAlpha(lua_State* L) {
    float alpha = Num(L, 1);
    if (G()) G()->SetAlpha(&alpha);
    return 0;
}

int L_SetBlend(lua_State* L) {
    if (G()) G()->SetBlend(VQ_BlendModeFromString(Text(L, 1)));
    return 0;
}

int L_SetTextAlign(lua_State* L) {
    // Uses the same words as VQ_DrawBitmapAligned. Text with none of them, or nil, sets 0 and so
    // clears an earlier alignment.
    int32_t flags = AlignmentFlags(Text(L, 1));
    if (G()) G()->SetTextAlign(&flags);
    return 0;
}

int L_SetTextboxWidth(lua_State* L) {
    // Goes through an int, so the renderer only ever gets whole widths from scripts.
    float width = (float)Int(L, 1);
    if (G()) G()->SetTextboxWidth(&width);
    return 0;
}

int L_SetTextTransform(lua_State* L) {
    float sx = Num(L, 1), sy = Num(L, 2), angle = Num(L, 3);
    if (G()) G()->SetTextTransform(&sx, &sy, &angle);
    return 0;
}

// Common end of the three push functions. The script has to match each push with one
// VQ_PopTransform.
void PushWorld(const float* m) {
    if (G()) G()->PushWorldTransform(m);
}

int L_PushTransformTranslation(lua_State* L) {
    float x = Num(L, 1), y = Num(L, 2), z = Num(L, 3);
    // The offset sits in the last column, at m[3], m[7] and m[11]. The rotation and scale matrices
    // below follow the same row-by-row layout.
    const float m[16] = {1, 0, 0, x, 0, 1, 0, y, 0, 0, 1, z, 0, 0, 0, 1};
    PushWorld(m);
    return 0;
}

int L_PushTransformRotation(lua_State* L) {
    // The angle is in radians, as cosf and sinf take it. A quarter turn gives c = 0 and s = 1,
    // which carries the point (1, 0) to (0, 1).
    float a = Num(L, 1), c = cosf(a), s = sinf(a);
    const float m[16] = {c, -s, 0, 0, s, c, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
    PushWorld(m);
    return 0;
}

int L_PushTransformScale(lua_State* L) {
    // Both factors are needed even for an even scale: a missing second argument reads as 0 and
    // flattens the drawing vertically.
    float sx = Num(L, 1), sy = Num(L, 2);
    const float m[16] = {sx, 0, 0, 0, 0, sy, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
    PushWorld(m);
    return 0;
}

int L_PopTransform(lua_State* L) {
    if (G()) G()->PopWorldTransform();
    return 0;
}

int L_PushScissorRectangle(lua_State* L) {
    if (G()) G()->PushScissorRectangle(Int(L, 1), Int(L, 2), Int(L, 3), Int(L, 4));
    return 0;
}

int L_PopScissorRectangle(lua_State* L) {
    if (G()) G()->PopScissorRectangle();
    return 0;
}

int L_GetOverscan(lua_State* L) {
    const char* answer = vq && vq->CallExtension ? vq->CallExtension("GetOverlayZoom", "") : nullptr;
    // The zoom travels as text. No answer means 1.0, while an answer that does not start with a
    // number becomes 0 through atof.
    lua_pushnumber(L, answer ? atof(answer) : 1.0);
    return 1;
}

int L_SetOverscan(lua_State* L) {
    char zoom[64];
    // %g writes at most six significant digits, so 0.95 is sent as "0.95" although the float is
    // slightly off. Its output always fits the 64 bytes.
    snprintf(zoom, sizeof(zoom), "%g", (double)Num(L, 1));
    if (vq && vq->CallExtension) vq->CallExtension("SetOverlayZoom", zoom);
    return 0;
}

int L_SetBitmapFrame(lua_State* L) {
    vq_bitmap_t* bitmap = LookupBitmap(Text(L, 1));
    if (bitmap && G()) G()->SetBitmapFrame(bitmap, Int(L, 2));
    return 0;
}

int L_GetNumBitmapFrames(lua_State* L) {
    vq_bitmap_t* bitmap = LookupBitmap(Text(L, 1));
    lua_pushinteger(L, bitmap ? bitmap->frame_count : 0);
    return 1;
}

// --- input, time, system ---

int KeyIndex(lua_State* L) { return VQI_KeyCodeFromName(Text(L, 1)); }

int L_GetKeyState(lua_State* L) {
    // The entries of vq are tested one by one, so a host that does not provide one yields 0 here
    // instead of a call through null.
    lua_pushinteger(L, vq && vq->GetKeyState ? (lua_Integer)vq->GetKeyState(KeyIndex(L)) : 0);
    return 1;
}

int L_GetKeyStateFloat(lua_State* L) {
    lua_pushnumber(L, vq && vq->GetKeyStateFloat ? vq->GetKeyStateFloat(KeyIndex(L)) : 0.0f);
    return 1;
}

int L_SetKeyState(lua_State* L) {
    // The cast wraps negative numbers: -1 arrives as 4294967295.
    if (vq && vq->SetKeyState) vq->SetKeyState(KeyIndex(L), (uint32_t)Int(L, 2));
    return 0;
}

int L_SetKeyStateFloat(lua_State* L) {
    if (vq && vq->SetKeyStateFloat) vq->SetKeyStateFloat(KeyIndex(L), Num(L, 2));
    return 0;
}

int L_GetTime(lua_State* L) {
    lua_pushinteger(L, vq && vq->GetTime ? (lua_Integer)vq->GetTime() : 0);
    return 1;
}

int L_GetTimeSecondsElapsedSinceEpoch(lua_State* L) {
    lua_pushinteger(L,
                    vq && vq->GetTimeSecondsElapsedSinceEpoch ? (lua_Integer)vq->GetTimeSecondsElapsedSinceEpoch() : 0);
    return 1;
}

// The extension calls scripts may make; everything else (files, links, purchases, accounts,
// developer dialogs) stays with the program.
const char* const kScriptExtensions[] = {
    "GetOverlayZoom", "SetOverlayZoom", "ProgramInfo",        "PlatformInfo",     "GetDate",   "GetTimeStamp",
    "GetLanguage",    "GetRegion",      "BeginKeyboardInput", "EndKeyboardInput", "ShowPopup", "Console_AddCommand"};

// The name must match an entry exactly, including case. It must not be null, which L_CallExtension
// makes sure of first.
bool ScriptMayCall(const char* name) {
    for (const char* allowed : kScriptExtensions) {
        if (strcmp(name, allowed) == 0) return true;
    }
    return false;
}

int L_CallExtension(lua_State* L) {
    const char* name = Text(L, 1);
    const char* parameter = Given(L, 2) ? Text(L, 2) : "";
    if (!parameter) parameter = "";
    // A missing name or a parameter of more than 1022 characters ends the call without a log line,
    // and the script sees nil.
    if (!name || strlen(parameter) > 1022) return 0;
    // Must stay ahead of the call below, since this list is the only thing here that limits which
    // extensions scripts reach.
    if (!ScriptMayCall(name)) {
        VQ_Log(1, "VQ_CallExtension: '%s' is not available to scripts.", name);
        return 0;
    }
    const char* answer = vq && vq->CallExtension ? vq->CallExtension(name, parameter) : nullptr;
    if (!answer) return 0;
    // Lua makes its own copy, so the answer's buffer need not outlive this call.
    lua_pushstring(L, answer);
    return 1;
}

int L_Popup(lua_State* L) {
    const char* text = Text(L, 1);
    VQ_Popup(0, "%s", text ? text : "");
    return 0;
}

int L_FileExists(lua_State* L) {
    const char* path = Text(L, 1);
    int exists = 0;
    // A path the check refuses is reported as 0, just like a missing file. Lua treats the number 0
    // as true, so a script has to compare the result with 0 instead of testing it directly.
    if (VQS_CheckScriptFile(path)) exists = VQ_FileSystem_FileExists(path);
    lua_pushinteger(L, exists);
    return 1;
}

// --- sounds and channels ---

int L_GetSound(lua_State* L) {
    SoundByName(Text(L, 1));
    return 0;
}

int L_LoadSound(lua_State* L) {
    const char* name = Text(L, 1);
    if (A() && UsableName(name)) A()->LoadSound(name);
    return 0;
}

int L_ReleaseSound(lua_State* L) {
    const char* name = Text(L, 1);
    if (!A() || !UsableName(name)) return 0;
    vq_sound_t* sound = A()->GetSoundWithCacheMode(name, 16);
    // A sound the lookup does not find ends the call quietly, where L_ReleaseBitmap shows a popup.
    if (sound) A()->ReleaseSound(sound);
    return 0;
}

int L_PlaySound(lua_State* L) {
    vq_sound_t* sound = SoundByName(Text(L, 1));
    // The defaults 1, 0 and 1 apply only to arguments left off the end of the call.
    // ReadPlayArguments in the game group uses the same values, so change both together.
    float volume = Given(L, 2) ? Num(L, 2) : 1.0f, pan = Given(L, 3) ? Num(L, 3) : 0.0f;
    float frequency = Given(L, 4) ? Num(L, 4) : 1.0f;
    lua_pushinteger(L, AudioManager::PlaySound(sound, volume, pan, frequency));
    return 1;
}

int L_SetChannelFrequency(lua_State* L) {
    if (A()) A()->SetChannelFrequency(Int(L, 1), Num(L, 2));
    return 0;
}

int L_SetChannelLooping(lua_State* L) {
    // In Lua only nil and false are false, so passing 0 turns looping on and leaving the argument
    // out turns it off. The pause function below reads its flag the same way.
    if (A()) A()->SetChannelLooping(Int(L, 1), lua_toboolean(L, 2) != 0);
    return 0;
}

int L_SetChannelPaused(lua_State* L) {
    if (A()) A()->SetChannelPaused(Int(L, 1), lua_toboolean(L, 2) != 0);
    return 0;
}

int L_StopChannel(lua_State* L) {
    if (A()) A()->StopChannel(Int(L, 1));
    return 0;
}

int L_SlideChannelVolume(lua_State* L) {
    if (A()) A()->SlideChannelVolume(Int(L, 1), Num(L, 2), Num(L, 3));
    return 0;
}

int L_IsChannelAlive(lua_State* L) {
    lua_pushboolean(L, A() && A()->IsChannelAlive(Int(L, 1)));
    return 1;
}

int L_SlideMusicVolume(lua_State* L) {
    // The script's volume is a share of the music volume in force: 0.5 at a music volume of 0.8
    // slides to 0.4. The stored music volume stays as it is, unlike with SlideMusicVolume in the
    // game group.
    if (A()) A()->SlideMusicVolume(Num(L, 1) * AudioManager::GetMusicVolume(), Num(L, 2));
    return 0;
}

// --- bitmaps made and released by scripts ---

int L_CreateBitmap(lua_State* L) {
    const char* name = Text(L, 1);
    int width = Int(L, 2), height = Int(L, 3);
    const char* kind = Text(L, 4);
    const vq_graphics_api_t* g = G();
    bool made = false;
    // Sizes outside what any image may have are refused before the renderer sees them.
    if (g && name && width >= 1 && width <= 16384 && height >= 1 && height <= 16384) {
        // The braces zero each field that is not set below.
        vq_bitmap_desc_t desc{};
        desc.format = 7;
        desc.type = 1;
        // The choice hangs on the bitmap's name: "MIPMAP" anywhere in it, in capitals, asks for 0
        // levels, and any other name for 1.
        desc.mip_levels = strstr(name, "MIPMAP") ? 0 : 1;
        desc.width = width;
        desc.height = height;
        desc.depth = 1;
        // Any other kind, or none, makes an ordinary bitmap; there is no message for an unknown
        // word.
        desc.render_target = kind && strcasecmp(kind, "RENDER_TARGET") == 0 ? 1 : 0;
        made = g->CreateBitmap(name, &desc) != nullptr;
    } else if (name) {
        VQ_Log(1, "VQ_CreateBitmap: '%s' refused: size %dx%d is outside 1..16384.", name, width, height);
    }
    lua_pushboolean(L, made);
    return 1;
}

int L_RefreshBitmap(lua_State* L) {
    const char* name = Text(L, 1);
    const vq_graphics_api_t* g = G();
    if (g && UsableName(name)) {
        vq_bitmap_t* bitmap = g->GetBitmap(name);
        if (bitmap) g->RefreshBitmap(bitmap);
    }
    // Pushed whether or not a bitmap was refreshed, so scripts cannot use it as a test of success.
    lua_pushboolean(L, 1);
    return 1;
}

int L_ReleaseBitmap(lua_State* L) {
    const char* name = Text(L, 1);
    const vq_graphics_api_t* g = G();
    // GetBitmap would load a missing bitmap merely to release it, so only the lookup of loaded
    // bitmaps is used. A refused name ends in the same popup as a bitmap that is not loaded.
    vq_bitmap_t* bitmap = g && UsableName(name) ? g->GetBitmapWithCacheMode(name, 16) : nullptr;
    if (bitmap)
        g->ReleaseBitmap(bitmap);
    else
        VQ_Popup(1, "Lua VQ_ReleaseBitmap ('%s') - bitmap isn't loaded at all.", name ? name : "(nil)");
    return 0;
}

int L_SetBitmapCacheMode(lua_State* L) {
    const char* name = Text(L, 1);
    const char* mode_text = Text(L, 2);
    const vq_graphics_api_t* g = G();
    if (!g || !UsableName(name) || !mode_text) return 0;
    // Marks a word not recognised yet. If none of the tests below match, the function returns and
    // the bitmap keeps its mode.
    int mode = -1;
    // The words are all different, so at most one test matches and their order does not matter.
    // Case is ignored, unlike in VQ_LoadBitmap. FULL_DATA is 6, the sum of the HW_DATA value 4 and
    // the SW_DATA value 2.
    if (strcasecmp(mode_text, "FULL_DATA") == 0) mode = 6;
    if (strcasecmp(mode_text, "HW_DATA") == 0 || strcasecmp(mode_text, "HW_DATA_ONLY") == 0) mode = 4;
    if (strcasecmp(mode_text, "NOTHING") == 0 || strcasecmp(mode_text, "SOURCE_NAME_ONLY") == 0) mode = 0;
    if (strcasecmp(mode_text, "SW_DATA") == 0 || strcasecmp(mode_text, "SW_DATA_ONLY") == 0) mode = 2;
    if (mode < 0) return 0;
    vq_bitmap_t* bitmap = g->GetBitmap(name);
    if (bitmap) g->SetBitmapCacheMode(bitmap, mode);
    return 0;
}

// Pairs the global name a script calls with its C function. One function may serve several names.
struct Binding {
    const char* name;
    lua_CFunction function;
};

// Rows are registered from top to bottom. The strings are literals and live as long as the
// program.
const Binding kEngineGroup[] = {
    {"VQ_LoadBitmap", L_LoadBitmap},
    {"VQ_GetBitmap", L_GetBitmap},
    {"VQ_GetBitmapWidth", L_GetBitmapWidth},
    {"VQ_GetBitmapHeight", L_GetBitmapHeight},
    {"VQ_IsBitmapReady", L_IsBitmapReady},
    {"VQ_GetFont", L_GetFont},
    {"VQ_GetFontHeight", L_GetFontHeight},
    {"VQ_ClearScreen", L_ClearScreen},
    {"VQ_DrawBitmapRS", L_DrawBitmapRS},
    {"VQ_DrawBitmapMirroredRS", L_DrawBitmapMirroredRS},
    {"VQ_DrawBitmapS", L_DrawBitmapS},
    {"VQ_DrawBitmap", L_DrawBitmap},
    {"VQ_DrawSubBitmap", L_DrawSubBitmap},
    {"VQ_DrawSubBitmapS", L_DrawSubBitmapS},
    {"VQ_DrawBitmapAligned", L_DrawBitmapAligned},
    {"VQ_DrawRect", L_DrawRect},
    {"VQ_DrawLine", L_DrawLine},
    {"VQ_DrawText", L_DrawText},
    {"VQ_SetPixelFilter", L_SetPixelFilter},
    {"VQ_SetColor", L_SetColor},
    {"VQ_SetAlpha", L_SetAlpha},
    {"VQ_SetBlend", L_SetBlend},
    {"VQ_SetTextAlign", L_SetTextAlign},
    {"VQ_SetTextboxWidth", L_SetTextboxWidth},
    {"VQ_SetTextTransform", L_SetTextTransform},
    {"VQ_GetTimeSecondsElapsedSinceEpoch", L_GetTimeSecondsElapsedSinceEpoch},
    {"GetOverscan", L_GetOverscan},
    {"SetOverscan", L_SetOverscan},
    {"VQ_PushScissorRectangle", L_PushScissorRectangle},
    {"VQ_PopScissorRectangle", L_PopScissorRectangle},
    {"VQ_SetBitmapFrame", L_SetBitmapFrame},
    {"VQ_GetNumBitmapFrames", L_GetNumBitmapFrames},
    {"VQ_GetTextWidth", L_GetTextWidth},
    {"VQ_GetTextHeight", L_GetTextHeight},
    {"VQ_GetKeyState", L_GetKeyState},
    {"VQ_GetKeyStateFloat", L_GetKeyStateFloat},
    {"VQ_SetKeyState", L_SetKeyState},
    {"VQ_SetKeyStateFloat", L_SetKeyStateFloat},
    {"VQ_SlideMusicVolume", L_SlideMusicVolume},
    {"VQ_GetSound", L_GetSound},
    {"VQ_PlaySound", L_PlaySound},
    {"VQ_LoadSound", L_LoadSound},
    {"VQ_ReleaseSound", L_ReleaseSound},
    {"VQ_SetChannelFrequency", L_SetChannelFrequency},
    {"VQ_SetChannelLooping", L_SetChannelLooping},
    {"VQ_SetChannelPaused", L_SetChannelPaused},
    {"VQ_StopChannel", L_StopChannel},
    {"VQ_SlideChannelVolume", L_SlideChannelVolume},
    {"VQ_IsChannelAlive", L_IsChannelAlive},
    {"VQ_SetSoundParm", L_GetSound},
    {"VQ_CallExtension", L_CallExtension},
    {"VQ_GetTime", L_GetTime},
    {"VQ_Popup", L_Popup},
    {"VQ_CreateBitmap", L_CreateBitmap},
    {"VQ_RefreshBitmap", L_RefreshBitmap},
    {"VQ_ReleaseBitmap", L_ReleaseBitmap},
    {"VQ_PushTransformTranslation", L_PushTransformTranslation},
    {"VQ_PushTransformRotation", L_PushTransformRotation},
    {"VQ_PushTransformScale", L_PushTransformScale},
    {"VQ_PopTransform", L_PopTransform},
    {"VQ_SetBitmapCacheMode", L_SetBitmapCacheMode},
    {"VQ_FileExists", L_FileExists},
};
// Stops the build when a row is added or lost without this number being changed on purpose.
static_assert(sizeof(kEngineGroup) / sizeof(kEngineGroup[0]) == 62, "62 engine functions");

}  // namespace

// The engine lock is held over the whole loop, so no other holder of the lock sees the group half
// registered.
void VQS_RegisterEngineLuaFunctions() {
    VQ_Threading_AcquireEngineLock();
    for (const Binding& binding : kEngineGroup) LuaManager::AddLuaFunction(binding.name, binding.function);
    VQ_Threading_ReleaseEngineLock();
}
