// What the layout-script writers and property setters of the components share: reading Lua
// arguments of SetProperty, float and escaped text forms that read back to the same values, and
// the block writer that collects a component's lines in one buffer.
#pragma once

#include <math.h>
#include <stdlib.h>
#include <string.h>

#include <charconv>

#include <lua5.1/lua.hpp>

#include "core/Log.h"
#include "core/StringUtil.h"
#include "graphics/Bitmaps.h"
#include "filesystem/FileSystemService.h"
#include "script/LuaManager.h"
#include "ui/UISet.h"
#include "ui/components/UIComp.h"

namespace uilayout {

const float kEpsilon = 0.000001f;

// ---- Reading Lua arguments (index 2 on; missing arguments read 0, false or no text) ----

struct Args {
    lua_State* L;
    UIComp* comp;
    const char* property;

    // A number (lua_tonumber rules); not finite as a float: fallback with one report.
    float Number(int index, float fallback) const {
        double value = lua_tonumber(L, index);
        if (isfinite((float)value)) return (float)value;
        VQ_Popup(1, "In '%s' property '%s' of '%s' is not a finite number; using %g.", VQI_ScriptUIFileName(L),
                 property, comp->name.Get(), (double)fallback);
        return fallback;
    }
    // An integer (lua_tointeger rules, saturating); not finite: fallback with one report.
    int Integer(int index, int fallback) const {
        double value = lua_tonumber(L, index);
        if (isfinite(value)) return VQS_LuaToInt(L, index);
        VQ_Popup(1, "In '%s' property '%s' of '%s' is not a finite number; using %d.", VQI_ScriptUIFileName(L),
                 property, comp->name.Get(), fallback);
        return fallback;
    }
    // A side in pixels, 0 to kMaxSide (truncated): anything else keeps `current` with one report.
    static constexpr double kMaxSide = 1000000;
    float Side(int index, float current) const {
        double value = lua_tonumber(L, index);
        if (value >= 0 && value <= kMaxSide) return (float)(int)value;
        if (!isfinite(value)) {
            VQ_Popup(1, "In '%s' property '%s' of '%s' is not a finite number; using %g.", VQI_ScriptUIFileName(L),
                     property, comp->name.Get(), (double)current);
            return current;
        }
        VQ_Popup(1, "In '%s' property '%s' of '%s' is %g, outside 0 to %g; kept at %g.", VQI_ScriptUIFileName(L),
                 property, comp->name.Get(), value, kMaxSide, (double)current);
        return current;
    }
    // A boolean as it is, anything else its integer value.
    bool Flag(int index) const {
        if (lua_type(L, index) == LUA_TBOOLEAN) return lua_toboolean(L, index) != 0;
        return Integer(index, 0) != 0;
    }
    bool Truth(int index) const { return lua_toboolean(L, index) != 0; }
    // lua_tostring of a string or number, else null.
    const char* Text(int index) const { return lua_isstring(L, index) ? lua_tostring(L, index) : nullptr; }
};

// A float as "%g" when that reads back to the same float, else with as many digits as needed,
// so that a saved layout reads back to the values it was saved from. Zero is written without its
// sign: Lua reads "-0" as 0.
struct FloatText {
    char text[40];
    explicit FloatText(float value) {
        if (value == 0) value = 0;
        for (int digits = 6; digits <= 9; ++digits) {
            std::to_chars_result end =
                std::to_chars(text, text + sizeof text - 1, value, std::chars_format::general, digits);
            *end.ptr = '\0';
            float back = 0;
            std::from_chars(text, end.ptr, back);
            if (back == value) return;
        }
    }
    const char* operator()() const { return text; }
};

// A text escaped as a C and Lua string literal body (a copy only when something needs escaping).
struct Escaped {
    const char* raw;
    char* text = nullptr;
    explicit Escaped(const char* original) : raw(original ? original : "") {
        if (raw[strcspn(raw, "\b\t\n\r\"\\")]) text = EscapeCString(raw);
    }
    ~Escaped() { free(text); }
    Escaped(const Escaped&) = delete;
    Escaped& operator=(const Escaped&) = delete;
    const char* operator()() const { return text ? text : raw; }
};

inline bool Differs(float a, float b) { return fabsf(a - b) >= kEpsilon; }

// The layout text of align flags. "CENTER" stands for both centre flags only where nothing else
// is set: with RIGHT or BOTTOM both centres are spelled out, so that the text reads back.
inline nString AlignLayoutText(int32_t flags) {
    if ((flags & 12) == 12 && (flags & 3)) {
        nString text("");
        if (flags & UI_ALIGN_BOTTOM) text.Append("BOTTOM");
        if (flags & UI_ALIGN_RIGHT) text.Append("RIGHT");
        text.Append("VCENTERHCENTER");
        return text;
    }
    return GetAlignFlagsAsString(flags);
}

// The lines of a block, appended to one buffer: `SetProperty ("<name>", <value>);`. The buffer
// belongs to the thread and is kept for its next block.
struct BlockWriter {
    struct Storage {
        char* data = nullptr;
        size_t capacity = 0;
        ~Storage() { free(data); }
    };
    Storage* storage;
    size_t length = 0;
    bool failed = false;

    void Put(const char* text) { Put(text, strlen(text)); }
    // Literal pieces, their lengths known when compiled.
    template <size_t N>
    void Lit(const char (&text)[N]) {
        Put(text, N - 1);
    }
    void Put(const char* text, size_t n) {
        if (length + n > storage->capacity) {
            size_t capacity = (length + n) * 2 + 1024;
            char* grown = static_cast<char*>(realloc(storage->data, capacity));
            if (!grown) {
                failed = true;
                return;
            }
            storage->data = grown, storage->capacity = capacity;
        }
        memcpy(storage->data + length, text, n);
        length += n;
    }
    template <class Name>
    void Begin(const Name& property) {
        Lit("SetProperty (\"");
        PutName(property);
        Lit("\", ");
    }
    template <size_t N>
    void PutName(const char (&property)[N]) {
        Lit(property);
    }
    void PutName(const char* property) { Put(property); }
    template <class Name>
    void Value(const Name& property, const char* value) {
        Begin(property);
        Put(value);
        Lit(");\n");
    }
    template <class Name>
    void Quoted(const Name& property, const char* value) {
        Begin(property);
        Lit("\"");
        Put(value);
        Lit("\");\n");
    }
    template <class Name>
    void Flag(const Name& property, bool value) {
        Value(property, value ? "1" : "0");
    }
    template <class Name>
    void Number(const Name& property, float value) {
        Value(property, FloatText(value)());
    }
};

// A bitmap's name for a layout line: "!NONE" without a name or for bitmaps read over HTTP.
inline const char* LayoutBitmapName(const char* name) {
    return !name || strncmp(name, "http://", 7) == 0 ? "!NONE" : name;
}

// A widget's lines after the base block: collected in the thread's buffer and written at once.
struct WidgetBlock : BlockWriter {
    WidgetBlock() : BlockWriter{ThreadStorage()} {}
    static Storage* ThreadStorage() {
        thread_local Storage storage;
        return &storage;
    }
    // A bitmap's line when the widget has one that is not the template's.
    void Bitmap(const char* property, const vq_bitmap_t* own, const vq_bitmap_t* theirs);
    // Writes the lines; reports and writes nothing when the buffer could not grow.
    void Flush(vq_file_t* file, const char* component_name) {
        if (failed) {
            VQ_Log(2, "Out of memory writing the layout of '%s'.", component_name);
            return;
        }
        if (file && length > 0) VQ_FileSystem_WriteFile(storage->data, (uint32_t)length, file);
    }
};

inline void WidgetBlock::Bitmap(const char* property, const vq_bitmap_t* own, const vq_bitmap_t* theirs) {
    if (own && own != theirs) Quoted(property, Escaped(LayoutBitmapName(own->name))());
}

}  // namespace uilayout
