/*
 * Converts component properties between text and the variable that each value object's untyped
 * member pointer addresses. Lua values enter through FromLuaValue, which turns them into text and
 * hands them to the FromString of the concrete class; ToString goes the other way. Numeric text
 * passes through DecimalSpan, so the float, colour and integer forms accept the same leading
 * blanks and signs, while colours and enumerations are split by UIValueCommaField. The casts are
 * unchecked: member must point at exactly the type its class casts to, and for colours at four
 * consecutive floats. Resource classes also give up the old resource when a new text is set.
 */
#include "ui/components/UIValue.h"

#include <atomic>
#include <ctype.h>
#include <errno.h>
#include <limits.h>
#include <math.h>
#include <stdlib.h>
#include <string.h>
#include <strings.h>

#include <lua5.1/lua.hpp>

#include "audio/AudioService.h"
#include "core/Log.h"
#include "graphics/Bitmaps.h"
#include "graphics/Fonts.h"
#include "ui/UIGameHooks.h"
#include "ui/UISet.h"
#include "ui/fx/UIFXLibrary.h"
#include "ui/components/UIComp.h"

namespace {

// The span of the leading decimal number: blanks, sign, digits with an optional point and an
// optional exponent. Returns the length (0: no number) and its start.
size_t DecimalSpan(const char* text, const char** start, bool integer) {
    // For "  -3.5e2px" start lands on the minus sign and the length is 6. In integer mode "12.9"
    // stops at the point and gives 2.
    const char* p = text;
    while (*p == ' ' || *p == '\t' || *p == '\n' || *p == '\r' || *p == '\f' || *p == '\v') ++p;
    *start = p;
    const char* q = p;
    if (*q == '+' || *q == '-') ++q;
    const char* digits = q;
    while (isdigit((unsigned char)*q)) ++q;
    // Digits on either side of the point suffice, so "5." and ".5" are numbers, but "." and "-"
    // are not.
    bool any = q > digits;
    if (!integer && *q == '.') {
        const char* fraction = ++q;
        while (isdigit((unsigned char)*q)) ++q;
        any = any || q > fraction;
    }
    if (!any) return 0;
    if (!integer && (*q == 'e' || *q == 'E')) {
        const char* e = q + 1;
        // The exponent joins the span only when a digit follows: "1e+" has length 1 and reads as
        // 1.
        if (*e == '+' || *e == '-') ++e;
        if (isdigit((unsigned char)*e)) {
            while (isdigit((unsigned char)*e)) ++e;
            q = e;
        }
    }
    return (size_t)(q - p);
}

// Text that would name a non-finite number ("nan", "-inf", "infinity" ...).
bool NamesNonFinite(const char* text) {
    const char* p = text;
    while (*p == ' ' || *p == '\t' || *p == '\n' || *p == '\r') ++p;
    if (*p == '+' || *p == '-') ++p;
    // Only the first three letters are compared, ignoring case, so any word that starts this way
    // counts as non-finite.
    return strncasecmp(p, "nan", 3) == 0 || strncasecmp(p, "inf", 3) == 0;
}

// The float of a text, or fallback with one report when it is not finite as a float.
float FiniteFloat(const char* property, const char* text, float fallback) {
    double value = UIValueParseNumber(text);
    // The check is made after narrowing: 1e39 is finite as a double but not as a float, and takes
    // the fallback. Null or wordy text such as "abc" parses to 0 and passes without a report.
    if ((text && NamesNonFinite(text)) || !isfinite((float)value)) {
        VQ_Log(1, "UI property '%s': '%s' is not a finite number; using %g.", property, text ? text : "", fallback);
        return fallback;
    }
    return (float)value;
}

}  // namespace

double UIValueParseNumber(const char* text) {
    if (!text) return 0;
    const char* start = nullptr;
    size_t length = DecimalSpan(text, &start, false);
    if (length == 0) return 0;
    char buffer[512];
    if (length >= sizeof buffer) {
        // A longer number is a run of digits: its value is past every float either way.
        return (*start == '-') ? -HUGE_VAL : HUGE_VAL;
    }
    // strtod also understands forms such as hexadecimal, so it is given only the decimal span:
    // "0x10" is cut to "0".
    memcpy(buffer, start, length);
    buffer[length] = '\0';
    return strtod(buffer, nullptr);
}

// Copies field k, counted from 0, and returns 1 for a filled field, 0 for an empty one and -1 when
// it is missing, longer than 511 characters, or the arguments are unusable. The buffer holds an
// empty string whenever the result is not 1.
int UIValueCommaField(const char* text, int k, char buffer[512]) {
    buffer[0] = '\0';
    if (!text || k < 0) return -1;
    const char* p = text;
    for (int i = 0; i < k; ++i) {
        const char* comma = strchr(p, ',');
        if (!comma) {
            // Fields past the end of a text that ends with a comma are empty; otherwise missing.
            return (i > 0 && *p == '\0') ? 0 : -1;
        }
        p = comma + 1;
    }
    const char* end = strchr(p, ',');
    size_t length = end ? (size_t)(end - p) : strlen(p);
    if (length > 511) return -1;
    memcpy(buffer, p, length);
    buffer[length] = '\0';
    return length > 0 ? 1 : 0;
}

bool UIValue::FromLuaValue(lua_State* L, int index) {
    if (!L) return false;
    int type = lua_type(L, index);
    if (type == LUA_TBOOLEAN) {
        // lua_tostring gives null for a boolean, so it is spelled here; "1" reads as true in the
        // boolean class and as 1 in the numeric ones.
        FromString(lua_toboolean(L, index) ? "1" : "0");
        return true;
    }
    if (type != LUA_TNUMBER && type != LUA_TSTRING) return false;
    // A copy, so that converting a number to text leaves the caller's value a number.
    lua_pushvalue(L, index);
    const char* text = lua_tostring(L, -1);
    FromString(text);
    // The text belongs to the pushed copy, so it may be popped only after FromString has finished
    // with it.
    lua_pop(L, 1);
    return true;
}

int UIValue::ToLuaValue(lua_State*) { return 0; }

// Exact match only: "TRUE", "yes" and "2" all give false, as does null.
void UIValueBoolean::FromString(const char* text) {
    *static_cast<bool*>(member) = text && (strcmp(text, "1") == 0 || strcmp(text, "true") == 0);
}

nString UIValueBoolean::ToString() { return nString(*static_cast<bool*>(member) ? "true" : "false"); }

void UIValueInteger::FromString(const char* text) {
    int32_t value = 0;
    if (text) {
        const char* start = nullptr;
        if (DecimalSpan(text, &start, true) > 0) {
            errno = 0;
            long long parsed = strtoll(start, nullptr, 10);
            // Clamped rather than wrapped: "3000000000" becomes 2147483647. strtoll itself
            // saturates on longer digit runs, so these end at the same limits.
            value = parsed > INT32_MAX ? INT32_MAX : parsed < INT32_MIN ? INT32_MIN : (int32_t)parsed;
        }
    }
    *static_cast<int32_t*>(member) = value;
}

nString UIValueInteger::ToString() { return nString::CreateFormatted("%d", *static_cast<int32_t*>(member)); }

void UIValueFloat::FromString(const char* text) {
    *static_cast<float*>(member) = FiniteFloat(name, text, default_value);
}

nString UIValueFloat::ToString() { return nString::CreateFormatted("%g", (double)*static_cast<float*>(member)); }

void UIValueColor::FromString(const char* text) {
    float* rgba = static_cast<float*>(member);
    char field[512];
    for (int i = 0; i < 4; ++i) {
        int state = UIValueCommaField(text, i, field);
        // A missing field becomes 1 but an empty one parses to 0: "1,0.5" gives 1, 0.5, 1, 1,
        // while "1,,0.5" gives 1, 0, 0.5, 1.
        rgba[i] = state < 0 ? 1.0f : FiniteFloat(name, field, 1.0f);
    }
}

nString UIValueColor::ToString() {
    const float* c = static_cast<const float*>(member);
    return nString::CreateFormatted("%g,%g,%g,%g", (double)c[0], (double)c[1], (double)c[2], (double)c[3]);
}

void UIValueString::FromString(const char* text) { static_cast<nString*>(member)->Set(text); }

nString UIValueString::ToString() { return *static_cast<nString*>(member); }

// Stores the position of the text in the comma-separated entries: with "A,B,C", "B" gives 1.
// Unknown or null text gives 0, the same as the first entry.
void UIValueEnumeration::FromString(const char* text) {
    int32_t index = 0;
    char field[512];
    for (int k = 0; text && entries; ++k) {
        int state = UIValueCommaField(entries, k, field);
        if (state < 0) break;
        if (strcmp(field, text) == 0) {
            index = k;
            break;
        }
    }
    *static_cast<int32_t*>(member) = index;
}

nString UIValueEnumeration::ToString() {
    char field[512];
    int32_t index = *static_cast<int32_t*>(member);
    // An index outside the entries is written as empty text.
    if (index < 0 || UIValueCommaField(entries, index, field) < 0) return nString("");
    return nString(field);
}

void UIValueBitmap::FromString(const char* text) {
    vq_bitmap_t** slot = static_cast<vq_bitmap_t**>(member);
    // The old bitmap is given up first, even if the same name is set again; null or empty text
    // then leaves the slot null.
    if (*slot) VQ_Graphics_ReleaseBitmap(*slot);
    *slot = text && *text ? VQ_Graphics_LoadBitmap(text, VQ_CACHE_HW_DATA) : nullptr;
}

nString UIValueBitmap::ToString() {
    vq_bitmap_t* bitmap = *static_cast<vq_bitmap_t**>(member);
    return nString(bitmap && bitmap->name ? bitmap->name : "");
}

void UIValueFont::FromString(const char* text) {
    vq_font_t** slot = static_cast<vq_font_t**>(member);
    // Fonts carrying this flag are replaced without being released here.
    if (*slot && !((*slot)->flags & VQ_FONT_FLAG_COUNTED_BY_GET)) VQ_Graphics_ReleaseFont(*slot);
    *slot = text && *text ? VQ_Graphics_LoadFont(text) : nullptr;
}

nString UIValueFont::ToString() {
    vq_font_t* font = *static_cast<vq_font_t**>(member);
    return nString(font && font->name ? font->name : "");
}

void UIValueSound::FromString(const char* text) {
    vq_sound_t** slot = static_cast<vq_sound_t**>(member);
    if (*slot) VQ_Audio_ReleaseSound(*slot);
    *slot = text && *text ? VQ_Audio_LoadSound(text) : nullptr;
}

nString UIValueSound::ToString() {
    vq_sound_t* sound = *static_cast<vq_sound_t**>(member);
    return nString(sound && sound->name ? sound->name : "");
}

void UIValueFX::FromString(const char* text) {
    // Unlike the other resource setters, empty text keeps the current burst instead of clearing
    // it.
    if (!text || !*text) return;
    *static_cast<UIParticleBurst**>(member) = UIFXLibrary::CacheFX(text);
}

nString UIValueFX::ToString() {
    UIParticleBurst* burst = *static_cast<UIParticleBurst**>(member);
    return nString(burst && burst->name ? burst->name : "");
}

void UIValueModel::FromString(const char* text) {
    void** slot = static_cast<void**>(member);
    // The new model is fetched before the old one is released, the reverse of the bitmap, font and
    // sound setters.
    void* model = text && *text ? VQI_UIModelGet(text) : nullptr;
    VQI_UIModelRelease(*slot);
    *slot = model;
}

nString UIValueModel::ToString() { return nString(VQI_UIModelName(*static_cast<void**>(member))); }

void UIValueUIComponent::FromString(const char* text) {
    UIComp** slot = static_cast<UIComp**>(member);
    UIComp* found = owner && owner->ui_set && text ? owner->ui_set->FindComp(text) : nullptr;
    // The owner's own parent slot is not written directly: the change goes through SetParent, also
    // when no component was found and the new parent is null.
    if (owner && slot == &owner->parent) {
        owner->SetParent(found, owner->UIFileName());
        return;
    }
    *slot = found;
}

nString UIValueUIComponent::ToString() {
    UIComp* component = *static_cast<UIComp**>(member);
    return nString(component ? component->name.Get() : "");
}
