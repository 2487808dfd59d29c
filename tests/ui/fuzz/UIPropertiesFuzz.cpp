// Bytes decoded as property calls on one component: SetProperty with names from the base's
// vocabulary and Lua values of every type (nil, booleans, NaN, infinities, 1e300, long texts,
// tables), GetProperty, and each descriptor's FromString and FromLuaValue. Then the component's
// layout block is written, run on a fresh component in a fresh Lua state and written again: the
// two blocks must be the same bytes, and nothing may crash.
#include <math.h>
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include <string>

#include <lua5.1/lua.hpp>

#include "RecordingRenderer.h"
#include "UIScriptSupport.h"
#include "core/EngineFlags.h"
#include "core/Log.h"
#include "core/Threading.h"
#include "filesystem/FileSystemService.h"
#include "filesystem/FileSystemSetup.h"
#include "graphics/GraphicsStartup.h"
#include "renderer_vulkan/BuiltinShaderHook.h"
#include "script/LuaManager.h"
#include "ui/components/UIValue.h"

namespace {

// A byte modulo the table's size picks the name, so adding, removing or moving entries changes
// what existing inputs do. The table has to stay within 256 entries for one byte to reach them
// all.
const char* const kNames[] = {"alpha",
                              "position_offset",
                              "position_offset.x",
                              "position_offset.y",
                              "position_offset.z",
                              "angle_offset",
                              "angle_offset.z",
                              "angle_offset.x",
                              "angle_offset.y",
                              "angle",
                              "angle.z",
                              "angle.x",
                              "angle.y",
                              "position",
                              "position.x",
                              "position.y",
                              "position.z",
                              "scale_multiplier",
                              "scale",
                              "color",
                              "color.r",
                              "color.g",
                              "color.b",
                              "color.a",
                              "tags",
                              "required_features",
                              "width",
                              "height",
                              "active",
                              "interactive",
                              "visible",
                              "draw_mode",
                              "fading",
                              "fading_akey",
                              "fading_time_multiplier",
                              "inherit_scale",
                              "inherit_angle",
                              "snap_position_to_pixels",
                              "blend_mode",
                              "pixel_filter",
                              "control_mask",
                              "screen_origin",
                              "parent",
                              "inherit",
                              "localize",
                              "scale_type",
                              "expanded_hit_area",
                              "name",
                              "align",
                              "custom_draw",
                              "snd_over",
                              "snd_press",
                              "snd_release",
                              "bm_selector",
                              "OnLoad",
                              "OnClick",
                              "OnEnter",
                              "OnLeave",
                              "OnDraw",
                              "OnUpdate",
                              "cache_mode",
                              "time_cursor_over_multiplier",
                              "time_cursor_locked_multiplier",
                              "hotkey",
                              "position_type",
                              "user_string",
                              "dynamic",
                              "selector_draw_order",
                              "can_be_accessed_with_gamepads",
                              "static_position",
                              "static_position.x",
                              "aligned_position.y",
                              "center_position",
                              "is_in_view",
                              "dynamic_scale",
                              "static_alpha",
                              "time_cursor_over",
                              "no_such_property"};

// Texts scripts would use, the names of the set's components and templates, and some trouble.
const char* const kTexts[] = {"holder",
                              "other",
                              "fuzzed",
                              "Fancy",
                              "DefaultUnknown",
                              "",
                              "CENTER",
                              "BOTTOMRIGHT",
                              "RIGHTVCENTERHCENTER",
                              "NULL",
                              "ADDITIVE",
                              "PRELOAD",
                              "LOAD_ON_ENTER",
                              "IGNORE_LOADING",
                              "ACTUAL_SIZE",
                              "FIT_INSIDE_SCREEN",
                              "RELATIVE_TO_SCREEN",
                              "PLAYER_2",
                              "NONE",
                              "VIRTUAL",
                              "POINT",
                              "MIRRORED_VERTICAL",
                              "BEFORE_UICOMP",
                              "F5",
                              "GAMEPAD_3_BUTTON_TOUCHPAD",
                              "BACK",
                              "A,!B",
                              "A,",
                              "sfx/click",
                              "ui/frame.png",
                              "!NONE",
                              "http://example.org/x.png",
                              "a\"b\\c\n\t\r\b",
                              "]] os.exit() --[[",
                              "nan",
                              "-inf",
                              "1e300",
                              "0x10",
                              "3.5ab"};

// Hands out the input front to back. Once it is used up, Byte gives 0 without moving, so the
// decoders below need no length checks of their own and still finish: a missing kind byte in
// PushValue, for example, means nil.
struct Reader {
    const uint8_t* data;
    size_t size;
    size_t at = 0;
    bool More() const { return at < size; }
    uint8_t Byte() { return at < size ? data[at++] : 0; }
    double Double() {
        uint64_t bits = 0;
        // The first byte becomes the lowest, whatever the host's byte order, so the bytes 00 00 00
        // 00 00 00 F0 3F give 1.0. Any bit pattern can come out, including NaNs with odd payloads
        // and denormals.
        for (int i = 0; i < 8; ++i) bits |= (uint64_t)Byte() << (8 * i);
        double d;
        memcpy(&d, &bits, sizeof d);
        return d;
    }
    std::string Bytes(size_t n) {
        std::string text;
        while (n-- && More()) {
            char c = (char)Byte();
            // Zero bytes are consumed but dropped, since the texts are passed on as C strings and
            // would be cut there. The result can thus be shorter than n.
            if (c) text += c;
        }
        return text;
    }
    std::string Text() {
        uint8_t kind = Byte();
        // About a third of the kinds take raw bytes, at most 23 of them; the rest pick from
        // kTexts. Kind 3 and length byte 30 read six bytes, since 30 % 24 is 6.
        if (kind % 3 == 0) return Bytes(Byte() % 24);
        return kTexts[Byte() % (sizeof kTexts / sizeof kTexts[0])];
    }
};

// Each case pushes exactly one value, which Apply relies on when it counts arguments and reads
// index 1. Cases 7 to 9 fall to the default, so texts are the most frequent kind.
void PushValue(lua_State* L, Reader& r) {
    switch (r.Byte() % 10) {
        case 0:
            lua_pushnil(L);
            break;
        case 1:
            lua_pushboolean(L, r.Byte() & 1);
            break;
        case 2:
            lua_pushnumber(L, r.Double());
            break;
        case 3:
            // Small values from -16 to 15.875 in steps of 0.125, which a float holds exactly.
            lua_pushnumber(L, (double)(int8_t)r.Byte() / 8.0);
            break;
        case 4: {
            // 3e38 still fits a float while 1e39 and 1e300 do not, so both sides of the narrowing
            // limit are tried, along with a value too small for a float and both zeros.
            const double specials[] = {NAN, INFINITY, -INFINITY, 1e300, -1e300, 1e-300, 0.0, -0.0, 3e38, 1e39};
            lua_pushnumber(L, specials[r.Byte() % 10]);
            break;
        }
        case 5:
            // Lengths run from 300 to 1320 characters, in steps of four.
            lua_pushstring(L, std::string(300 + r.Byte() * 4, 'x').c_str());
            break;
        case 6:
            lua_newtable(L);
            break;
        default:
            lua_pushstring(L, r.Text().c_str());
            break;
    }
}

// Lives from the first input to the end of the process and is never deleted, because the template
// set is used by the components of each run.
struct World {
    vqtest::RecordingRenderer* renderer = nullptr;
    UISet templates{"ui/templates.lua"};
    std::string res;
};

// Null until Start has run; the entry point tests it to set up only once.
World* g_world = nullptr;

void Display(vq_graphics_display_t* display) {
    display->back_buffer_width = 1280;
    display->back_buffer_height = 720;
}

void Start() {
    g_world = new World();
    VQI_InitMainThread();
    VQI_CreateEngineMutexes();
    VQI_SetConsoleEnabled(false);
    char folder[] = "/tmp/vq-ui-fuzz-XXXXXX";
    if (!mkdtemp(folder)) abort();
    g_world->res = folder;
    VQFileSystem::Initialize(folder);
    vqtest::RecordingCaps caps;
    caps.default_shader = [] { return VQR_CreateBuiltinDefaultShader(64, 32); };
    caps.distance_field_shader = [] { return VQR_CreateBuiltinDistanceFieldShader(64, 32); };
    g_world->renderer = new vqtest::RecordingRenderer(caps);
    VQG_SetDisplaySource(Display);
    VQG_SetRenderer(g_world->renderer);
    VQG_StartShaderTranslator(g_world->renderer, false);
    VQG_CreateBufferManager(g_world->renderer);
    VQG_RestoreGraphics(g_world->renderer);
    VQI_SetUIMetrics(MakeTestMetrics());
    CreateTestComp(&g_world->templates, nullptr, "Unknown", "DefaultUnknown");
    UIComp* fancy = CreateTestComp(&g_world->templates, nullptr, "Unknown", "Fancy");
    // This template carries its own scale, tags and align. As kTexts holds both template names, a
    // decoded text can name either one.
    fancy->scale = 2;
    fancy->tags = strdup("fancy");
    fancy->align = 12;
    VQI_SetUITemplates(&g_world->templates);
    // Gives the feature lists in kTexts, such as "A,!B", a set of features to be judged against.
    VQI_SetFeatureText(VQ_FEATURES_PROGRAM, "A,MOBILE");
}

// The other components of the set, then a fresh state whose owner is the set.
lua_State* MakeState(UISet* set) {
    // Both passes get the same two companions, so a text naming holder or other meets the same set
    // each time. They are made before the tested component, which keeps that one last in the list.
    CreateTestComp(set, &g_world->templates, "Unknown", "holder");
    CreateTestComp(set, &g_world->templates, "Unknown", "other");
    lua_State* L = luaL_newstate();
    // Only the base library is opened here, so this call supplies no os table for the kTexts entry
    // that tries to break out of its string and call os.exit.
    luaopen_base(L);
    RegisterTestUIFunctions(L, &g_world->templates);
    LuaManager::SetStateUserData(L, set);
    return L;
}

void CloseState(lua_State* L) {
    // The link to the set is cleared while the state still exists, so that no entry is left for a
    // closed state whose address a later one may reuse. Both callers close the state before their
    // set is destroyed.
    LuaManager::SetStateUserData(L, nullptr);
    lua_close(L);
}

// Both passes write the same virtual file, so the text is returned as a string of its own and the
// second write cannot change the first result. The file is closed before it is read back.
std::string WriteBlock(UIComp* component) {
    vq_file_t* file = VQ_FileSystem_OpenFile("mem://fuzz.lua", "w");
    if (!file) abort();
    component->WriteScript(file);
    VQ_FileSystem_CloseFile(file);
    return ReadVirtualFile("mem://fuzz.lua");
}

// Runs at most 64 operations. The bytes 00 00 01 03 08 decode as operation 0, name "alpha", one
// value, kind 3 and 8 / 8, which makes SetProperty("alpha", 1.0).
void Apply(Reader& r, lua_State* L, UIComp* c) {
    for (int step = 0; step < 64 && r.More(); ++step) {
        uint8_t op = r.Byte() % 4;
        // Each operation starts on an empty stack, so the name or the single value is at index 1
        // and leftovers of the last call cannot pass for arguments.
        lua_settop(L, 0);
        if (op == 0 || op == 1) {
            const char* name = kNames[r.Byte() % (sizeof kNames / sizeof kNames[0])];
            lua_pushstring(L, name);
            // SetProperty gets zero to four values after the name, so missing and surplus
            // arguments are both tried. GetProperty gets the name alone.
            int values = op == 0 ? r.Byte() % 5 : 0;
            for (int i = 0; i < values; ++i) PushValue(L, r);
            if (op == 0)
                c->SetProperty(name, L);
            else
                c->GetProperty(name, L);
        } else {
            // Needs a component with at least one property, as the count is the divisor.
            UIValue* descriptor = c->properties[r.Byte() % c->properties.Count()];
            // Read-only descriptors are not written directly. The byte that picked one is spent,
            // but no value is read for it, so the next byte is the next operation. SetProperty
            // above is still tried with any name.
            if (descriptor->flag & UIVALUE_FLAG_READ_ONLY) continue;
            if (op == 2) {
                descriptor->FromString(r.Text().c_str());
            } else {
                PushValue(L, r);
                descriptor->FromLuaValue(L, 1);
            }
            // The text is discarded; the call is there to run the formatting on whatever value was
            // just set.
            descriptor->ToString();
        }
    }
    lua_settop(L, 0);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (!g_world) Start();
    Reader reader{data, size};
    std::string first;
    {
        // The inner scope ends the first set, after its state is closed, before a second set with
        // the same path is made. Only the written text passes from one to the other.
        UISet set("ui/fuzz.lua");
        lua_State* L = MakeState(&set);
        UIComp* fuzzed = CreateTestComp(&set, &g_world->templates, "Unknown", "fuzzed");
        Apply(reader, L, fuzzed);
        first = WriteBlock(fuzzed);
        CloseState(L);
    }
    // This set gets the two companions but no tested component: the written block has to create
    // that itself when it runs.
    UISet fresh("ui/fuzz.lua");
    lua_State* L = MakeState(&fresh);
    // A block that fails to run means the writer produced broken Lua, for instance through a badly
    // escaped text, so it counts as a failure. The message is read from the top of the stack while
    // the state is open.
    if (luaL_dostring(L, first.c_str()) != 0) {
        fprintf(stderr, "The written block does not run: %s\n%s", lua_tostring(L, -1), first.c_str());
        abort();
    }
    // The block's component was added after holder and other, so it is the last one.
    std::string second = WriteBlock(fresh.components.Last());
    CloseState(L);
    // The first block need not hold the values exactly as they were set, since a setter may reject
    // or alter them. What must hold is that one write and load settles them: writing again gives
    // the same bytes.
    if (first != second) {
        fprintf(stderr, "Written again, the block differs.\nFirst:\n%sSecond:\n%s", first.c_str(), second.c_str());
        abort();
    }
    // Texts may rightly contain these letters, "nan" and "-inf" being in kTexts, so a hit here
    // only starts the closer look at lines of numeric properties.
    if (first.find("nan") != std::string::npos || first.find("inf") != std::string::npos) {
        // Only texts may hold those letters; a number never does.
        for (const char* number_line : {"position\", ", "color.", "angle", "scale\", ", "position.z"}) {
            // Only the first occurrence of each fragment is examined, and a property that was not
            // written is passed over.
            size_t at = first.find(number_line);
            if (at == std::string::npos) continue;
            // Cuts from the fragment to the end of its line, so letters earlier in the line do not
            // count. Without a newline the length is huge and substr stops at the end of the text.
            std::string line = first.substr(at, first.find('\n', at) - at);
            if (line.find("nan") != std::string::npos || line.find("inf") != std::string::npos) {
                fprintf(stderr, "A number was written as '%s'.\n", line.c_str());
                abort();
            }
        }
    }
    return 0;
}
