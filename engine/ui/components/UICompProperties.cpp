// The component base's properties: SetProperty and GetProperty from and to Lua, the text forms
// of the enumerated properties, and the layout-script block WriteScript writes.
#include <math.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include <charconv>

#include <lua5.1/lua.hpp>

#include "core/BlendModes.h"
#include "core/EngineFlags.h"
#include "core/KeyCodes.h"
#include "core/Log.h"
#include "core/StringUtil.h"
#include "filesystem/FileSystemService.h"
#include "graphics/Bitmaps.h"
#include "script/LuaManager.h"
#include "ui/UIGameHooks.h"
#include "ui/UISet.h"
#include "ui/components/UIComp.h"
#include "ui/components/UILayoutWriter.h"
#include "ui/components/UIProperties.h"

using namespace uilayout;

namespace {

// Indexed by scale type, 1 to 8. Slot 0 is null because 0 means "unknown" in
// GetScaleTypeFromString, so loops over this table must start at 1.
const char* const kScaleTypeNames[] = {nullptr,
                                       "ACTUAL_SIZE",
                                       "FIT_INSIDE_SCREEN",
                                       "FIT_TO_COVER_SCREEN",
                                       "FIT_TO_SCREEN_HEIGHT",
                                       "STRETCH_TO_COVER_SCREEN",
                                       "RELATIVE_TO_SCREEN_WIDTH",
                                       "RELATIVE_TO_SCREEN_HEIGHT",
                                       "RELATIVE_TO_SCREEN_SIZE"};
// Indexed by the stored cache mode, 0 to 3; reordering the names would change what both
// conversions mean.
const char* const kCacheModeNames[] = {"PRELOAD", "LOAD_ON_ENTER", "LOAD_ON_ENTER_RELEASE_ON_LEAVE", "IGNORE_LOADING"};
const char* const kPlayerNames[] = {"PLAYER_1", "PLAYER_2", "PLAYER_3", "PLAYER_4"};

const char* OrEmpty(const char* text) { return text ? text : ""; }

// Replaces an owned C string, storing a null text as an empty one. The old string is freed before
// the new one is copied, so text must not point into the field itself.
void SetText(char** field, const char* text) {
    free(*field);
    *field = DuplicateString(text ? text : "");
}

const char* ScaleTypeName(int32_t type) { return type >= 1 && type <= 8 ? kScaleTypeNames[type] : "SCALE_UNKNOWN"; }
const char* CacheModeName(int32_t mode) { return mode >= 1 && mode <= 3 ? kCacheModeNames[mode] : "PRELOAD"; }
// Mirrors the reader in SetProperty, which stores 1 for "POINT" and 2 for everything else.
const char* PixelFilterName(int32_t filter) { return filter == 1 ? "POINT" : "LINEAR"; }
const char* DrawModeName(int32_t mode) {
    return mode == 2 ? "MIRRORED_HORIZONTAL" : mode == 1 ? "MIRRORED_VERTICAL" : "NORMAL";
}
// A mask outside the known values becomes "PLAYER_ANY". That name is in no table, but
// GetControlMaskFromString turns unmatched text into the any-player mask, so it reads back
// correctly.
const char* ControlMaskName(int32_t mask) {
    if (mask >= 0 && mask <= 3) return kPlayerNames[mask];
    return mask == UI_CONTROL_NO_PLAYER ? "NONE" : "PLAYER_ANY";
}
const char* ScreenOriginName(int32_t origin) { return origin == UI_SCREEN_ORIGIN_VIRTUAL ? "VIRTUAL" : "ACTUAL"; }

// The comparison base of a component without a template: a component as the constructor makes it.
UIComp* DefaultComparison() {
    // Made on the first call and then shared by every later one. It is the baseline that decides
    // which values get written, so callers must leave it unchanged.
    static UIComp* comparison = new UIComp();
    return comparison;
}

}  // namespace

// ---- Text forms ---------------------------------------------------------------------------------------

int32_t GetScaleTypeFromString(const char* text) {
    // A null text ends the loop before the first comparison and gives 0, like an unknown name. No
    // message appears here; SetProperty reports it and picks the replacement.
    for (int32_t type = 1; text && type <= 8; ++type) {
        if (strcmp(text, kScaleTypeNames[type]) == 0) return type;
    }
    return 0;
}

const char* GetScaleTypeAsString(int32_t type) { return ScaleTypeName(type); }

// Accepts a short and a long spelling for the parent-relative type; GetPositionTypeAsString gives
// back only the long one. Null or unknown text shows a popup and counts as parent-relative.
int32_t GetPositionTypeFromString(const char* text) {
    if (text && (strcmp(text, "RELATIVE") == 0 || strcmp(text, "RELATIVE_TO_PARENT") == 0))
        return UI_POSITION_RELATIVE_TO_PARENT;
    if (text && strcmp(text, "RELATIVE_TO_SCREEN") == 0) return UI_POSITION_RELATIVE_TO_SCREEN;
    VQ_Popup(1, "GetPositionTypeFromString::Unknown position type '%s'. Defaulting to RELATIVE_TO_PARENT.",
             OrEmpty(text));
    return UI_POSITION_RELATIVE_TO_PARENT;
}

const char* GetPositionTypeAsString(int32_t type) {
    if (type == UI_POSITION_RELATIVE_TO_SCREEN) return "RELATIVE_TO_SCREEN";
    if (type != UI_POSITION_RELATIVE_TO_PARENT)
        VQ_Popup(1, "GetPositionTypeAsString::Unknown position type #%d. Defaulting to RELATIVE_TO_PARENT.", type);
    return "RELATIVE_TO_PARENT";
}

int32_t GetCacheModeFromString(const char* text) {
    if (text) {
        // "DEFAULT" is an input alias only: it is stored as the load-on-enter, release-on-leave
        // mode and is written back under that longer name. Null and unknown text end at the same
        // mode, after a popup.
        if (strcmp(text, "DEFAULT") == 0) return UI_CACHE_LOAD_ON_ENTER_RELEASE_ON_LEAVE;
        for (int32_t mode = 0; mode <= 3; ++mode) {
            if (strcmp(text, kCacheModeNames[mode]) == 0) return mode;
        }
    }
    VQ_Popup(1,
             "Cache mode '%s' is not supported. Supported modes are e.g. 'PRELOAD' and "
             "'LOAD_ON_ENTER_RELEASE_ON_LEAVE'.",
             OrEmpty(text));
    return UI_CACHE_LOAD_ON_ENTER_RELEASE_ON_LEAVE;
}

const char* GetCacheModeAsString(int32_t mode) { return CacheModeName(mode); }

int32_t GetDrawModeFromString(const char* text) {
    if (text) {
        if (strcmp(text, "NORMAL") == 0) return 0;
        if (strcmp(text, "MIRRORED_VERTICAL") == 0) return 1;
        if (strcmp(text, "MIRRORED_HORIZONTAL") == 0) return 2;
    }
    VQ_Popup(1,
             "Draw mode '%s' is not supported. Supported modes are e.g. 'NORMAL', 'MIRRORED_HORIZONTAL', "
             "'MIRRORED_VERTICAL', 'MIRRORED_BOTH'.",
             OrEmpty(text));
    return 0;
}

// Unlike the other conversions with a fallback, this one is silent: null, "PLAYER_ANY" and
// misspelt names all give the any-player mask.
int32_t GetControlMaskFromString(const char* text) {
    for (int32_t player = 0; text && player < 4; ++player) {
        if (strcmp(text, kPlayerNames[player]) == 0) return player;
    }
    if (text && strcmp(text, "NONE") == 0) return UI_CONTROL_NO_PLAYER;
    return UI_CONTROL_ANY_PLAYER;
}

// ---- SetProperty --------------------------------------------------------------------------------------

int UIComp::SetProperty(const char* property, lua_State* L) {
    // Returns 0 when the property was handled and -1 when the name is not known here. Derived
    // classes call this first and try their own names only on a negative result, so a new base
    // name hides an equal name in a derived class. Values start at Lua stack index 2.
    if (!property || !L) return -1;
    const Args a{L, this, property};
    auto is = [property](const char* candidate) { return strcmp(property, candidate) == 0; };

    if (is("alpha")) {
        alpha = a.Number(2, 1);
    } else if (is("position_offset")) {
        position_offset[0] = a.Number(2, 0);
        position_offset[1] = a.Number(3, 0);
    } else if (is("position_offset.x")) {
        position_offset[0] = a.Number(2, 0);
    } else if (is("position_offset.y")) {
        position_offset[1] = a.Number(2, 0);
    } else if (is("position_offset.z")) {
        position_offset[2] = a.Number(2, 0);
    } else if (is("angle_offset") || is("angle_offset.z")) {
        // The plain name means the z angle, index 2, the same as with "angle" below. The x and y
        // angles can be set only by their full names.
        angle_offset[2] = a.Number(2, 0);
    } else if (is("angle_offset.x")) {
        angle_offset[0] = a.Number(2, 0);
    } else if (is("angle_offset.y")) {
        angle_offset[1] = a.Number(2, 0);
    } else if (is("angle") || is("angle.z")) {
        angle[2] = a.Number(2, 0);
    } else if (is("angle.x")) {
        angle[0] = a.Number(2, 0);
    } else if (is("angle.y")) {
        angle[1] = a.Number(2, 0);
    } else if (is("position")) {
        position[0] = a.Number(2, 0);
        position[1] = a.Number(3, 0);
    } else if (is("position.x")) {
        position[0] = a.Number(2, 0);
    } else if (is("position.y")) {
        position[1] = a.Number(2, 0);
    } else if (is("position.z")) {
        position[2] = a.Number(2, 0);
    } else if (is("scale_multiplier")) {
        scale_multiplier = a.Number(2, 1);
        // RefreshLayout is virtual, so a derived class updates its own sizes here as well;
        // UICompPath, for one, works out its dynamic_scale again.
        RefreshLayout();
        UpdateScaleFactor();
    } else if (is("scale")) {
        scale = a.Number(2, 1);
        RefreshLayout();
        UpdateScaleFactor();
    } else if (is("color")) {
        color[0] = a.Number(2, 1);
        color[1] = a.Number(3, 1);
        color[2] = a.Number(4, 1);
        // Alpha changes only if a fourth value was passed. A call with three numbers recolours the
        // component and keeps its present alpha.
        if (lua_gettop(L) >= 5) color[3] = a.Number(5, 1);
    } else if (is("color.r")) {
        color[0] = a.Number(2, 1);
    } else if (is("color.g")) {
        color[1] = a.Number(2, 1);
    } else if (is("color.b")) {
        color[2] = a.Number(2, 1);
    } else if (is("color.a")) {
        color[3] = a.Number(2, 1);
    } else if (is("tags")) {
        SetText(&tags, a.Text(2));
    } else if (is("required_features")) {
        // The list is stored before the check because the check reads the stored text. Its result
        // is kept in features_enabled, so it has to be worked out again whenever the list changes.
        required_features.Set(a.Text(2));
        if (required_features.IsEmpty()) required_features.Clear();
        // An empty list asks for nothing: the component stays visible.
        features_enabled = required_features.IsEmpty() || VQI_UICheckFeatureList(required_features.Get());
    } else if (is("width")) {
        width = a.Side(2, width);
    } else if (is("height")) {
        height = a.Side(2, height);
    } else if (is("active")) {
        active = a.Flag(2);
    } else if (is("interactive")) {
        interactive = a.Flag(2);
    } else if (is("visible")) {
        visible = a.Flag(2);
    } else if (is("draw_mode")) {
        draw_mode = (int16_t)GetDrawModeFromString(a.Text(2));
    } else if (is("fading")) {
        fading = a.Flag(2);
    } else if (is("fading_akey")) {
        fading_akey = a.Number(2, 1);
    } else if (is("fading_time_multiplier")) {
        fading_time_multiplier = a.Number(2, 3);
    } else if (is("inherit_scale")) {
        inherit_scale = a.Truth(2);
    } else if (is("inherit_angle")) {
        inherit_angle = a.Truth(2);
    } else if (is("snap_position_to_pixels")) {
        snap_position_to_pixels = a.Truth(2);
    } else if (is("blend_mode")) {
        // "NULL" is what the writer writes for blend mode 0: it reads back as 0.
        const char* text = a.Text(2);
        blend_mode = text && strcmp(text, "NULL") == 0 ? 0 : VQ_BlendModeFromString(text);
    } else if (is("pixel_filter")) {
        const char* text = a.Text(2);
        // Everything except "POINT", a missing text included, selects the linear filter.
        pixel_filter = text && strcmp(text, "POINT") == 0 ? 1 : 2;
    } else if (is("control_mask")) {
        control_mask = (int16_t)GetControlMaskFromString(a.Text(2));
    } else if (is("screen_origin")) {
        const char* text = a.Text(2);
        screen_origin = text && strcmp(text, "VIRTUAL") == 0 ? UI_SCREEN_ORIGIN_VIRTUAL : UI_SCREEN_ORIGIN_ACTUAL;
    } else if (is("parent")) {
        const char* text = a.Text(2);
        // The parent is looked up by name in the UI set that belongs to this Lua state, so it must
        // have been created earlier in the script. If it is not found, the component ends up with
        // no parent rather than keeping a former one.
        UISet* set = VQI_GetScriptUISet(L);
        UIComp* found = set && text ? set->FindComp(text) : nullptr;
        if (!found) {
            parent = nullptr;
            VQ_Popup(1, "Missing parent '%s' for %s/%s.", OrEmpty(text), VQI_ScriptUIFileName(L), name.Get());
        } else {
            SetParent(found, VQI_ScriptUIFileName(L));
        }
    } else if (is("inherit")) {
        SetTemplate(a.Text(2), L);
    } else if (is("localize")) {
        localize = a.Flag(2);
    } else if (is("scale_type")) {
        const char* text = a.Text(2);
        int32_t type = GetScaleTypeFromString(text);
        // An unknown name still gives a usable type, the one relative to the screen size.
        // "ACTUAL_SIZE" is taken as it is, with a popup in developer mode only.
        if (type == 0) {
            type = UI_SCALE_RELATIVE_TO_SCREEN_SIZE;
            VQ_Popup(1, "In '%s' unknown scale type '%s' for '%s'.", VQI_ScriptUIFileName(L), OrEmpty(text),
                     name.Get());
        } else if (type == UI_SCALE_ACTUAL_SIZE && VQ_IsDeveloperModeEnabled()) {
            VQ_Popup(1, "Using deprecating scale type '%s' for UI component '%s' in '%s'.", text, name.Get(),
                     VQI_ScriptUIFileName(L));
        }
        scale_type = type;
    } else if (is("expanded_hit_area")) {
        expanded_hit_area = a.Number(2, 0);
    } else if (is("name")) {
        name.Set(OrEmpty(a.Text(2)));
    } else if (is("align")) {
        align = GetAlignFlagsFromString(a.Text(2));
    } else if (is("custom_draw")) {
        custom_draw = a.Flag(2);
    } else if (is("snd_over")) {
        SetSound(&snd_over, a.Text(2));
    } else if (is("snd_press")) {
        SetSound(&snd_press, a.Text(2));
    } else if (is("snd_release")) {
        SetSound(&snd_release, a.Text(2));
    } else if (is("bm_selector")) {
        SetSelectorBitmap(a.Text(2));
    } else if (is("OnLoad")) {
        on_load.Set(OrEmpty(a.Text(2)));
    } else if (is("OnClick")) {
        on_click.Set(OrEmpty(a.Text(2)));
    } else if (is("OnEnter")) {
        on_enter.Set(OrEmpty(a.Text(2)));
    } else if (is("OnLeave")) {
        on_leave.Set(OrEmpty(a.Text(2)));
    } else if (is("OnDraw")) {
        on_draw.Set(OrEmpty(a.Text(2)));
    } else if (is("OnUpdate")) {
        on_update.Set(OrEmpty(a.Text(2)));
    } else if (is("cache_mode")) {
        cache_mode = (int16_t)GetCacheModeFromString(a.Text(2));
    } else if (is("time_cursor_over_multiplier")) {
        time_cursor_over_multiplier = a.Number(2, 3);
    } else if (is("time_cursor_locked_multiplier")) {
        time_cursor_locked_multiplier = a.Number(2, 9);
    } else if (is("hotkey")) {
        const char* text = a.Text(2);
        // The result is stored even when the name is unknown, so a wrong name clears an earlier
        // hotkey and does not leave it active.
        hotkey = VQI_KeyCodeFromName(text);
        if (hotkey == 0)
            VQ_Popup(1, "Unknown hotkey '%s' for UI component '%s' in '%s'.", OrEmpty(text), name.Get(),
                     VQI_ScriptUIFileName(L));
    } else if (is("position_type")) {
        position_type = GetPositionTypeFromString(a.Text(2));
    } else if (is("user_string")) {
        user_string.Set(a.Text(2));
    } else if (is("dynamic")) {
        dynamic = a.Truth(2);
    } else if (is("selector_draw_order")) {
        const char* text = a.Text(2);
        // Only "BEFORE_UICOMP" gives 0; any other text, or none, gives 1.
        selector_draw_order = text && strcmp(text, "BEFORE_UICOMP") == 0 ? 0 : 1;
    } else if (is("can_be_accessed_with_gamepads")) {
        can_be_accessed_with_gamepads = a.Flag(2);
    } else {
        // Not an error yet: the derived class still gets its turn and reports the name if it does
        // not know it either.
        return -1;
    }
    return 0;
}

// ---- GetProperty --------------------------------------------------------------------------------------

int UIComp::GetProperty(const char* property, lua_State* L) {
    // Returns how many values were pushed onto the Lua stack. 0 means that the name is not known
    // here, and derived classes then go on with their own names. A property with two parts, such
    // as "position", returns 2.
    if (!property || !L) return 0;
    auto is = [property](const char* candidate) { return strcmp(property, candidate) == 0; };
    auto number = [L](double value) { lua_pushnumber(L, value); };
    // Cuts towards zero, so 120.9 becomes 120. Converting a float outside the int range is
    // undefined in C++, hence the limits: 3e9 gives 2147483647 and NaN gives 0. As a float the
    // upper limit rounds up to 2147483648, which is why the test is >= and not >.
    auto integer = [L](float value) {
        lua_pushinteger(L, value >= 2147483647.0f    ? 2147483647
                           : value <= -2147483648.0f ? (int)-2147483647 - 1
                           : value != value          ? 0
                                                     : (int)value);
    };
    float x = 0, y = 0;

    if (is("position_offset")) {
        number(position_offset[0]);
        number(position_offset[1]);
        return 2;
    }
    if (is("position_offset.x")) return number(position_offset[0]), 1;
    if (is("position_offset.y")) return number(position_offset[1]), 1;
    if (is("angle_offset") || is("angle_offset.z")) return number(angle_offset[2]), 1;
    if (is("angle_offset.x")) return number(angle_offset[0]), 1;
    if (is("angle_offset.y")) return number(angle_offset[1]), 1;
    if (is("position")) {
        number(position[0]);
        number(position[1]);
        return 2;
    }
    if (is("position.x")) return number(position[0]), 1;
    if (is("position.y")) return number(position[1]), 1;
    if (is("time_cursor_over")) return number(time_cursor_over), 1;
    if (is("time_cursor_locked")) return number(time_cursor_locked), 1;
    // A component without a parent gives an empty string, not nil, so scripts can compare the
    // result directly with a name.
    if (is("parent")) return lua_pushstring(L, parent ? parent->name.Get() : ""), 1;
    if (is("tags")) return lua_pushstring(L, tags ? tags : ""), 1;
    if (is("width")) return integer(width), 1;
    if (is("height")) return integer(height), 1;
    if (is("static_position")) {
        // Worked out at each read, whereas "position" returns the stored values just as they were
        // set.
        GetAbsolutePosition(&x, &y);
        number(x);
        number(y);
        return 2;
    }
    if (is("static_position.x") || is("static_position.y")) {
        GetAbsolutePosition(&x, &y);
        return number(is("static_position.x") ? x : y), 1;
    }
    if (is("aligned_position.x") || is("aligned_position.y")) {
        GetTopLeft(&x, &y);
        return number(is("aligned_position.x") ? x : y), 1;
    }
    if (is("center_position")) {
        GetRotatedCenter(&x, &y);
        number(x);
        number(y);
        return 2;
    }
    if (is("is_in_view")) return lua_pushboolean(L, IsInView()), 1;
    if (is("color.r")) return number(color[0]), 1;
    if (is("color.g")) return number(color[1]), 1;
    if (is("color.b")) return number(color[2]), 1;
    if (is("color.a")) return number(color[3]), 1;
    if (is("alpha")) return number(alpha), 1;
    if (is("angle")) return number(angle[2]), 1;
    if (is("scale")) return number(scale), 1;
    if (is("fading_akey")) return number(fading_akey), 1;
    if (is("dynamic_scale")) return number(dynamic_scale), 1;
    if (is("name")) return lua_pushstring(L, name.Get()), 1;
    if (is("active")) return lua_pushboolean(L, active), 1;
    if (is("visible")) return lua_pushboolean(L, visible), 1;
    if (is("fading")) return lua_pushboolean(L, fading), 1;
    if (is("cache_mode")) return lua_pushstring(L, CacheModeName(cache_mode)), 1;
    if (is("position_type")) return lua_pushstring(L, GetPositionTypeAsString(position_type)), 1;
    if (is("scale_type")) return lua_pushstring(L, ScaleTypeName(scale_type)), 1;
    // The text is a temporary that lives until the end of this statement. That is long enough,
    // because lua_pushstring makes its own copy.
    if (is("align")) return lua_pushstring(L, GetAlignFlagsAsString(align).Get()), 1;
    if (is("user_string")) return lua_pushstring(L, user_string.Get()), 1;
    if (is("static_alpha")) {
        char text[32];
        // This value reaches the script as text with up to six significant digits, for example
        // "0.333333". Lua converts it in arithmetic, but comparing it with a number by == is
        // always false.
        snprintf(text, sizeof text, "%g", (double)GetAbsoluteAlpha());
        return lua_pushstring(L, text), 1;
    }
    return 0;
}

// ---- WriteScript --------------------------------------------------------------------------------------

namespace {}  // namespace

// Writes the CreateComp line and then, for most properties, only what differs from the template,
// or from a freshly constructed component if there is none. Reading the block back therefore
// depends on the same template and the same constructor defaults. Derived classes call this before
// writing their own properties, which need the component to be created first.
void UIComp::WriteBaseScript(vq_file_t* file) {
    // The block is made in one buffer and written at once.
    thread_local BlockWriter::Storage storage;
    // The storage outlasts the call and is used again by the next component written on this
    // thread, so no pointer into it may be kept after the write at the end.
    BlockWriter w{&storage};
    UIComp* t = template_comp ? template_comp : DefaultComparison();
    w.Lit("CreateComp (\"");
    w.Put(GetUICompTypeString(kind));
    w.Lit("\", \"");
    w.Put(Escaped(name.Get())());
    w.Lit("\");\n");

    if (template_comp) {
        char default_name[64];
        snprintf(default_name, sizeof default_name, "Default%s", GetUICompTypeString(kind));
        UISet* templates = VQI_GetUITemplates();
        UIComp* default_template = templates ? templates->FindCompNoCase(default_name) : nullptr;
        // A template named "Default" plus the type's name goes without saying and is not written.
        // With no template set loaded, default_template is null and the line is written for any
        // template. It comes ahead of the property lines, so that those can override what the
        // template gives.
        if (template_comp != default_template) w.Quoted("inherit", Escaped(template_comp->name.Get())());
    }
    // Written as the word true or false, where the other booleans of this block go through Flag.
    // SetProperty makes the same split, reading this one with Truth and those with Flag.
    if (inherit_scale != t->inherit_scale) w.Value("inherit_scale", inherit_scale ? "true" : "false");
    if (!required_features.IsEmpty() && !(required_features == t->required_features))
        w.Quoted("required_features", Escaped(required_features.Get())());
    if (localize != t->localize) w.Flag("localize", localize);
    if (can_be_accessed_with_gamepads != t->can_be_accessed_with_gamepads)
        w.Flag("can_be_accessed_with_gamepads", can_be_accessed_with_gamepads);
    if (cache_mode != t->cache_mode) w.Quoted("cache_mode", CacheModeName(cache_mode));
    if (visible != t->visible) w.Flag("visible", visible);
    if (active != t->active) w.Flag("active", active);
    if (hotkey != t->hotkey) w.Quoted("hotkey", KeyCodeToName(hotkey));
    if (Differs(time_cursor_over_multiplier, t->time_cursor_over_multiplier))
        w.Quoted("time_cursor_over_multiplier", FloatText(time_cursor_over_multiplier)());
    if (Differs(time_cursor_locked_multiplier, t->time_cursor_locked_multiplier))
        w.Quoted("time_cursor_locked_multiplier", FloatText(time_cursor_locked_multiplier)());
    if (interactive != t->interactive) w.Flag("interactive", interactive);
    if (Differs(expanded_hit_area, t->expanded_hit_area)) w.Number("expanded_hit_area", expanded_hit_area);
    if (scale_type != t->scale_type) w.Quoted("scale_type", ScaleTypeName(scale_type));
    if (blend_mode != t->blend_mode) w.Quoted("blend_mode", VQ_BlendModeToString(blend_mode));
    if (pixel_filter != t->pixel_filter) w.Quoted("pixel_filter", PixelFilterName(pixel_filter));
    if (draw_mode != t->draw_mode) w.Quoted("draw_mode", DrawModeName(draw_mode));
    if (custom_draw != t->custom_draw) w.Flag("custom_draw", custom_draw);
    if (control_mask != t->control_mask) w.Quoted("control_mask", ControlMaskName(control_mask));
    bool has_tags = tags && *tags;
    bool template_tags = t->tags && *t->tags;
    // Tags are written if either side has some. A component that emptied the tags of its template
    // has to write the empty text, or the template's tags would come back on loading.
    if (has_tags || template_tags) w.Quoted("tags", Escaped(tags)());
    // Written whenever there is a parent, without a look at the template. SetProperty finds the
    // parent by name, so the parent's own block has to stand earlier in the script.
    if (parent) w.Quoted("parent", Escaped(parent->name.Get())());
    if (screen_origin != t->screen_origin) w.Quoted("screen_origin", ScreenOriginName(screen_origin));
    // Without a parent the two relative types mean the same.
    if (!parent && position_type == UI_POSITION_RELATIVE_TO_SCREEN) position_type = UI_POSITION_RELATIVE_TO_PARENT;
    if (position_type != t->position_type) w.Quoted("position_type", GetPositionTypeAsString(position_type));
    // The script's "position" sets x and y together, so a difference in one of them writes both. z
    // has a name of its own and is compared separately.
    if (Differs(position[0], t->position[0]) || Differs(position[1], t->position[1])) {
        w.Begin("position");
        w.Put(FloatText(position[0])());
        w.Lit(", ");
        w.Put(FloatText(position[1])());
        w.Lit(");\n");
    }
    if (Differs(position[2], t->position[2])) w.Number("position.z", position[2]);
    const char* const color_names[4] = {"color.r", "color.g", "color.b", "color.a"};
    for (int i = 0; i < 4; ++i) {
        // Channels are compared exactly and written one by one, so a component that differs from
        // its template only in alpha gets a single "color.a" line.
        if (color[i] != t->color[i]) w.Number(color_names[i], color[i]);
    }
    // Maps the names to the array: "angle" is index 2, "angle.x" index 0 and "angle.y" index 1.
    // The two arrays must keep the same order.
    const int angle_order[3] = {2, 0, 1};
    const char* const angle_names[3] = {"angle", "angle.x", "angle.y"};
    for (int i = 0; i < 3; ++i) {
        float value = angle[angle_order[i]];
        // The template's value decides whether a line is needed; a remainder smaller than kEpsilon
        // is then written as plain 0. An angle turned back to almost 0 under a template with 30
        // thus gives a clean 0.
        if (Differs(value, t->angle[angle_order[i]])) w.Number(angle_names[i], fabsf(value) < kEpsilon ? 0 : value);
    }
    if (scale != t->scale) w.Number("scale", scale);
    // Handlers are written whenever they are set, even if the template has the same text. The
    // pointers and the names are matched by index, so a new handler goes into both arrays at the
    // same place.
    const nString* handlers[6] = {&on_load, &on_click, &on_enter, &on_leave, &on_draw, &on_update};
    const char* const handler_names[6] = {"OnLoad", "OnClick", "OnEnter", "OnLeave", "OnDraw", "OnUpdate"};
    for (int i = 0; i < 6; ++i) {
        if (!handlers[i]->IsEmpty()) w.Quoted(handler_names[i], Escaped(handlers[i]->Get())());
    }
    if (align != t->align) w.Quoted("align", AlignLayoutText(align).Get());
    if (bm_selector && bm_selector != t->bm_selector) {
        const char* bitmap_name = bm_selector->name;
        if (!bitmap_name || strncmp(bitmap_name, "http://", 7) == 0) bitmap_name = "!NONE";
        w.Quoted("bm_selector", Escaped(bitmap_name)());
    }
    // Failure is checked once, after all the appends, so a block that could not be built
    // completely is logged and dropped whole and the file gets no half-written base block.
    if (w.failed) {
        VQ_Log(2, "Out of memory writing the layout of '%s'.", name.Get());
        return;
    }
    // With a null file the block is still built, and the position type above still adjusted, but
    // nothing is written.
    if (file && w.length > 0) VQ_FileSystem_WriteFile(storage.data, (uint32_t)w.length, file);
}
