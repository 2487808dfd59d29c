/*
 * Stands in for the engine in script tests: the fake service slots write requests as lines of text
 * into one FakeEngine, which a test then searches by prefix. InstallFakeEngine starts the shared
 * engine parts once, clears the recorder, refills the tables and points vq at them, so it comes
 * before any script call. The slots are plain function pointers and reach the recorder through
 * g_fake. Fake bitmaps and sounds are made on first request and outlive a new install until
 * ResetFakeResources. LogMark stores the console's line counter, and LogSince returns the lines
 * numbered above it.
 */
#include "LuaTestSupport.h"

#include <lua5.1/lua.hpp>
#include <stdarg.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include <deque>

#include "audio/vq_sound.h"
#include "core/CoreServices.h"
#include "core/EngineFlags.h"
#include "core/Log.h"
#include "core/Threading.h"
#include "filesystem/FileSystemService.h"
#include "filesystem/FileSystemSetup.h"
#include "graphics/GraphicsTypes.h"
#include "script/ScriptPaths.h"

namespace luatest {

namespace {

// Null until the first InstallFakeEngine; afterwards it points at that function's static recorder.
FakeEngine* g_fake;
vq_api_t g_table;
vq_graphics_api_t g_graphics;
vq_audio_api_t g_audio;
// Console line counter at the last LogMark; LogSince takes lines numbered strictly above it.
uint32_t g_mark;
// Entries own their names; deques keep the entries where they are while more are added.
struct FakeBitmap {
    std::string name;
    vq_bitmap_t bitmap;
};
struct FakeSoundEntry {
    std::string name;
    vq_sound_t sound;
};
std::deque<FakeBitmap> g_bitmaps;
std::deque<FakeSoundEntry> g_sounds;

// Uses %g, so whole numbers carry no decimals: 1.0f is recorded as "1" and 0.5f as "0.5". Expected
// strings in tests must follow that form.
std::string Num(float v) {
    char b[32];
    snprintf(b, sizeof(b), "%g", (double)v);
    return b;
}

void Record(const std::string& call) {
    if (g_fake) g_fake->calls.push_back(call);
}

// Finds a bitmap only if its name is in loaded_bitmaps, and builds the entry on the first hit. The
// size is read at that moment, so changing the map later does not resize an entry that already
// exists. Repeated lookups return the same pointer.
vq_bitmap_t* FindBitmap(const char* name) {
    if (!name || !g_fake) return nullptr;
    auto found = g_fake->loaded_bitmaps.find(name);
    if (found == g_fake->loaded_bitmaps.end()) return nullptr;
    for (FakeBitmap& entry : g_bitmaps) {
        if (entry.name == name) return &entry.bitmap;
    }
    g_bitmaps.emplace_back();
    g_bitmaps.back().name = name;
    vq_bitmap_t& b = g_bitmaps.back().bitmap;
    b = vq_bitmap_t{};
    // Points into the entry's own string, so it is taken after the entry sits in the deque; a
    // short string moved afterwards would leave its characters at another address.
    b.name = (char*)g_bitmaps.back().name.c_str();
    b.width = b.height = found->second;
    b.ref_count = 1;
    b.has_texture = 1;
    b.u_max = b.v_max = 1;
    return &b;
}

// Makes a name known before looking it up. A width the test put into loaded_bitmaps beforehand is
// kept; other names become 8 by 8. Needs an installed fake, because g_fake is used without a
// check.
vq_bitmap_t* MakeBitmap(const char* name) {
    if (!name) return nullptr;
    if (!g_fake->loaded_bitmaps.count(name)) g_fake->loaded_bitmaps[name] = 8;
    return FindBitmap(name);
}

// Formats the text as the real call would and records the result, cut to 255 characters by the
// buffer. The position is not recorded, and the returned 7.9 does not depend on the text.
float FakeDrawText(vq_font_t*, float* x, float* y, const char* fmt, ...) {
    va_list args;
    va_start(args, fmt);
    char text[256];
    vsnprintf(text, sizeof(text), fmt, args);
    va_end(args);
    Record(std::string("DrawText ") + text);
    return 7.9f;
}

// Fixed fractional sizes: a caller that truncates gets 42 and 12, one that rounds gets 43 and 12.
float FakeTextWidth(vq_font_t*, const char* fmt, ...) { return 42.7f; }
float FakeTextHeight(vq_font_t*, const char* fmt, ...) { return 12.2f; }

// The lambdas capture nothing, which is what lets them convert to the table's function pointers.
// Slots not assigned here keep the null that InstallFakeEngine gave them, so a test must fill such
// a slot before a script reaches it.
void FillGraphics() {
    g_graphics.ClearScreen = [](float r, float g, float b) {
        Record("ClearScreen " + Num(r) + " " + Num(g) + " " + Num(b));
    };
    g_graphics.SetColor = [](const float* r, const float* g, const float* b) {
        Record("SetColor " + Num(*r) + " " + Num(*g) + " " + Num(*b));
    };
    // Answers white whatever SetColor was given; the fake keeps no drawing state.
    g_graphics.GetColor = []() { return vq_color_t{1, 1, 1, 1}; };
    g_graphics.SetAlpha = [](const float* a) { Record("SetAlpha " + Num(*a)); };
    g_graphics.DrawRect = [](const float* x, const float* y, const float* w, const float* h) {
        Record("DrawRect " + Num(*x) + " " + Num(*y) + " " + Num(*w) + " " + Num(*h));
    };
    g_graphics.DrawLine = [](const float* x0, const float* y0, const float* x1, const float* y1) {
        Record("DrawLine " + Num(*x0) + " " + Num(*y0) + " " + Num(*x1) + " " + Num(*y1));
    };
    g_graphics.DrawBitmap = [](vq_bitmap_t* b, const float* x, const float* y) {
        Record(std::string("DrawBitmap ") + b->name + " " + Num(*x) + " " + Num(*y));
    };
    g_graphics.DrawBitmapRS = [](vq_bitmap_t* b, const float* x, const float* y, const float* a, const float* s) {
        Record(std::string("DrawBitmapRS ") + b->name + " " + Num(*x) + " " + Num(*y) + " " + Num(*a) + " " + Num(*s) +
               " u " + Num(b->u_min) + " " + Num(b->u_max));
    };
    g_graphics.DrawSubBitmap = [](vq_bitmap_t* b, const float*, const float*, const float*, const float*, const float*,
                                  const float*) { Record(std::string("DrawSubBitmap ") + b->name); };
    // Only the third vertex goes into the record, so the array needs at least three.
    g_graphics.DrawBitmapQuad = [](vq_bitmap_t* b, const vq_vertex_t* v) {
        Record(std::string("DrawBitmapQuad ") + b->name + " " + Num(v[2].x) + " " + Num(v[2].y));
    };
    g_graphics.DrawText = FakeDrawText;
    g_graphics.GetTextWidth = FakeTextWidth;
    g_graphics.GetTextHeight = FakeTextHeight;
    g_graphics.GetFont = [](const char* name) -> vq_font_t* {
        Record(std::string("GetFont ") + (name ? name : ""));
        // A non-null address used purely as an opaque handle. The text fakes ignore their font
        // argument, so nothing reads it as a font.
        return (vq_font_t*)&g_graphics;
    };
    g_graphics.LoadBitmap = [](const char* name, int32_t mode) -> vq_bitmap_t* {
        Record(std::string("LoadBitmap ") + name + " " + std::to_string(mode));
        return MakeBitmap(name);
    };
    g_graphics.GetBitmap = [](const char* name) -> vq_bitmap_t* {
        Record(std::string("GetBitmap ") + name);
        return MakeBitmap(name);
    };
    // Unlike GetBitmap, this one neither records nor creates: a name absent from loaded_bitmaps
    // gives null, so a test can play a bitmap that is not loaded.
    g_graphics.GetBitmapWithCacheMode = [](const char* name, int32_t mode) -> vq_bitmap_t* { return FindBitmap(name); };
    g_graphics.CreateBitmap = [](const char* name, const vq_bitmap_desc_t* d) -> vq_bitmap_t* {
        Record(std::string("CreateBitmap ") + name + " " + std::to_string(d->width) + "x" + std::to_string(d->height) +
               " mips " + std::to_string(d->mip_levels) + " rt " + std::to_string(d->render_target));
        return MakeBitmap(name);
    };
    // Release is only recorded; the entry and pointers to it stay valid until ResetFakeResources.
    g_graphics.ReleaseBitmap = [](vq_bitmap_t* b) { Record(std::string("ReleaseBitmap ") + b->name); };
    g_graphics.RefreshBitmap = [](vq_bitmap_t* b) { Record(std::string("RefreshBitmap ") + b->name); };
    g_graphics.SetBitmapCacheMode = [](vq_bitmap_t* b, int32_t m) -> vq_bitmap_t* {
        Record(std::string("SetBitmapCacheMode ") + b->name + " " + std::to_string(m));
        return b;
    };
    g_graphics.SetBitmapFrame = [](vq_bitmap_t* b, int32_t f) -> vq_bitmap_t* {
        Record("SetBitmapFrame " + std::to_string(f));
        return b;
    };
    g_graphics.SetPixelFilter = [](int32_t m) { Record("SetPixelFilter " + std::to_string(m)); };
    g_graphics.SetBlend = [](int32_t m) { Record("SetBlend " + std::to_string(m)); };
    g_graphics.SetTextAlign = [](const int32_t* a) { Record("SetTextAlign " + std::to_string(*a)); };
    g_graphics.SetTextboxWidth = [](const float* w) { Record("SetTextboxWidth " + Num(*w)); };
    g_graphics.SetTextTransform = [](const float*, const float*, const float*) { Record("SetTextTransform"); };
    g_graphics.PushWorldTransform = [](const float* m) {
        // Records elements 0, 1, 3, 5 and 7, so the matrix must hold at least eight floats.
        Record("PushWorldTransform " + Num(m[0]) + " " + Num(m[1]) + " " + Num(m[3]) + " " + Num(m[5]) + " " +
               Num(m[7]));
    };
    g_graphics.PopWorldTransform = []() { Record("PopWorldTransform"); };
    g_graphics.PushScissorRectangle = [](int32_t x, int32_t y, int32_t w, int32_t h) {
        Record("PushScissorRectangle " + std::to_string(x) + " " + std::to_string(y) + " " + std::to_string(w) + " " +
               std::to_string(h));
    };
    g_graphics.PopScissorRectangle = []() { Record("PopScissorRectangle"); };
}

void FillAudio() {
    g_audio.GetSound = [](const char* name) -> vq_sound_t* { return FakeSound(name); };
    g_audio.LoadSound = [](const char* name) -> vq_sound_t* {
        Record(std::string("LoadSound ") + name);
        return FakeSound(name);
    };
    g_audio.GetSoundWithCacheMode = [](const char* name, int mode) -> vq_sound_t* { return FakeSound(name); };
    g_audio.ReleaseSound = [](vq_sound_t* s) { Record(std::string("ReleaseSound ") + s->name); };
    g_audio.PlaySound = [](vq_sound_t* s, float v, float p, float f) -> int32_t {
        Record(std::string("PlaySound ") + (s ? s->name : "null") + " " + Num(v) + " " + Num(p) + " " + Num(f));
        // Handle 5 is the one IsChannelAlive accepts. PlaySoundEx returns 6, so a sound started
        // that way reads as already finished.
        return 5;
    };
    g_audio.PlaySoundEx = [](vq_sound_t* s, bool l, float v, float p, float f, float d) -> int32_t {
        Record(std::string("PlaySoundEx ") + s->name + " " + (l ? "1" : "0") + " " + Num(v) + " " + Num(p) + " " +
               Num(f) + " " + Num(d));
        return 6;
    };
    g_audio.PlayMusic = [](vq_sound_t* s, float v, float fade) {
        Record(std::string("PlayMusic ") + (s ? s->name : "null") + " " + Num(v) + " " + Num(fade));
        // Remembered so that GetMusic can answer it; a null sound is accepted and makes GetMusic
        // answer null. StopMusic records its call and leaves this value alone.
        if (g_fake) g_fake->music = s;
    };
    g_audio.StopMusic = [](float fade) { Record("StopMusic " + Num(fade)); };
    g_audio.SlideMusicVolume = [](float v, float t) { Record("SlideMusicVolume " + Num(v) + " " + Num(t)); };
    g_audio.SetMasterVolume = [](float v) { Record("SetMasterVolume " + Num(v)); };
    g_audio.GetMusic = []() -> vq_sound_t* { return g_fake ? g_fake->music : nullptr; };
    g_audio.SetChannelFrequency = [](int32_t h, float f) { Record("SetChannelFrequency " + Num(f)); };
    g_audio.SetChannelLooping = [](int32_t h, bool l) { Record(std::string("SetChannelLooping ") + (l ? "1" : "0")); };
    g_audio.SetChannelPaused = [](int32_t h, bool p) { Record(std::string("SetChannelPaused ") + (p ? "1" : "0")); };
    g_audio.StopChannel = [](int32_t h) { Record("StopChannel " + std::to_string(h)); };
    g_audio.SlideChannelVolume = [](int32_t h, float v, float t) { Record("SlideChannelVolume " + Num(v)); };
    g_audio.IsChannelAlive = [](int32_t h) -> bool { return h == 5; };
}

// Keeps the path in the order asked and answers true for each one.
bool RecordScriptFile(const char* path) {
    if (g_fake) g_fake->opened_paths.push_back(path);
    return true;
}

}  // namespace

// An empty answer from Last means no match, so this relies on recorded calls never being empty
// strings.
bool FakeEngine::Called(const std::string& prefix) const { return !Last(prefix).empty(); }

std::string FakeEngine::Last(const std::string& prefix) const {
    // Walks backwards so the newest match wins. The match is a plain prefix: "DrawBitmap" also
    // finds "DrawBitmapRS a ...", while "DrawBitmap " with the space does not.
    for (auto it = calls.rbegin(); it != calls.rend(); ++it) {
        if (it->compare(0, prefix.size(), prefix) == 0) return *it;
    }
    return "";
}

// Returns the same static recorder each time, so a reference from an earlier install stays valid
// but sees the cleared values. The tables are emptied before they are filled, which also undoes
// slots a test replaced. vq is set last, once the tables are complete.
FakeEngine& InstallFakeEngine() {
    StartTestEngine();
    static FakeEngine fake;
    fake = FakeEngine{};
    g_fake = &fake;
    g_table = vq_api_t{};
    g_graphics = vq_graphics_api_t{};
    g_audio = vq_audio_api_t{};
    FillGraphics();
    FillAudio();
    VQS_SetScriptFileFilter(RecordScriptFile);
    g_table.graphics = &g_graphics;
    g_table.audio = &g_audio;
    g_table.CallExtension = [](const char* name, const char* parameter) -> const char* {
        // The parameter is appended to a string, so it must not be null. Names other than the two
        // below are recorded and answered with null.
        if (g_fake) g_fake->extension_calls.push_back(std::string(name) + "|" + parameter);
        if (strcmp(name, "GetOverlayZoom") == 0) return "1.5";
        if (strcmp(name, "GetLanguage") == 0) return "en";
        return nullptr;
    };
    g_table.HasFeature = [](const char* token) -> bool {
        return g_fake && g_fake->low_initial_volume && strcmp(token, "LOW_INITIAL_VOLUME") == 0;
    };
    g_table.IsDeveloperModeEnabled = []() -> bool { return g_fake && g_fake->developer_mode; };
    g_table.GetTime = []() -> uint32_t { return 1234; };
    // Echoes the index, so a test can tell which key a script's request was turned into.
    g_table.GetKeyState = [](int index) -> uint32_t { return (uint32_t)index; };
    g_table.SignalShutdown = []() { Record("SignalShutdown"); };
    vq = &g_table;
    return fake;
}

// Returns the same pointer for the same name and null for a null name. The search is linear, and
// the name is bound only after the entry is in the deque, as for bitmaps.
vq_sound_t* FakeSound(const char* name) {
    if (!name) return nullptr;
    for (FakeSoundEntry& entry : g_sounds) {
        if (entry.name == name) return &entry.sound;
    }
    g_sounds.emplace_back();
    g_sounds.back().name = name;
    g_sounds.back().sound = vq_sound_t{};
    g_sounds.back().sound.name = (char*)g_sounds.back().name.c_str();
    return &g_sounds.back().sound;
}

// Clears what was recorded but leaves the developer mode and volume flags as the test set them.
void ResetFakeResources() {
    if (g_fake) {
        g_fake->calls.clear();
        g_fake->extension_calls.clear();
        g_fake->opened_paths.clear();
        g_fake->loaded_bitmaps.clear();
        // May point into g_sounds, which is emptied below, so it must not survive this call.
        g_fake->music = nullptr;
    }
    g_bitmaps.clear();
    g_sounds.clear();
}

// Replaces an earlier file of that path. If it cannot be opened nothing is written and no error is
// returned, so the test then meets a missing file. The length is passed explicitly, so zero bytes
// in the text are kept.
void WriteMemFile(const char* path, const std::string& text) {
    VQ_FileSystem_DeleteFile(path);
    vq_file_t* file = VQ_FileSystem_OpenFile(path, "w");
    if (!file) return;
    VQ_FileSystem_WriteFile(text.data(), (uint32_t)text.size(), file);
    VQ_FileSystem_CloseFile(file);
}

namespace {
// Whether mem:// has its file system: a fixture of another kind in the same program may have shut
// the file systems down when it ended (the actor world's does), and the tests' scripts live there.
bool MemoryFilesUp() {
    // Opening for writing is the test itself; the probe file is closed and deleted again so that
    // it leaves no trace.
    vq_file_t* probe = VQ_FileSystem_OpenFile("mem://.fake-engine-probe", "w");
    if (!probe) return false;
    VQ_FileSystem_CloseFile(probe);
    VQ_FileSystem_DeleteFile("mem://.fake-engine-probe");
    return true;
}
}  // namespace

void StartTestEngine() {
    static bool started = false;
    // mkdtemp replaces the X characters in place, so later calls hand the same folder to
    // Initialize. It is static because it must keep that name between calls.
    static char res[] = "/tmp/vqlua-XXXXXX";
    if (started) {
        // Only the file systems are brought back on a repeated call; the thread, mutex and console
        // setup below runs once per program.
        if (!MemoryFilesUp()) VQFileSystem::Initialize(res);
        return;
    }
    started = true;
    VQI_InitMainThread();
    VQI_CreateEngineMutexes();
    VQI_SetConsoleEnabled(true);
    VQI_SetLoggingEnabled(false);
    VQI_SetVerbosity(0);
    VQI_GetConsole()->Start(nullptr);
    // The file systems with an empty data folder: the tests' scripts live under mem://.
    if (mkdtemp(res)) VQFileSystem::Initialize(res);
}

void LogMark() { g_mark = VQI_GetConsole()->line_counter; }

std::vector<std::string> LogSince() {
    std::vector<std::string> out;
    VQConsole* console = VQI_GetConsole();
    // Held for the whole walk because other threads may log meanwhile. The texts are copied, so
    // the result stays usable after the unlock.
    console->Lock();
    for (int i = 0; i < console->HistoryCount(); ++i) {
        const ConsoleLine* line = console->HistoryLine(i);
        if (line && line->line_number > g_mark && line->text) out.emplace_back(line->text);
    }
    console->Unlock();
    return out;
}

// Counts lines that contain the text, not occurrences: a line holding it twice counts once.
int LogCount(const std::string& text) {
    int n = 0;
    for (const std::string& line : LogSince()) {
        if (line.find(text) != std::string::npos) ++n;
    }
    return n;
}

bool LogContains(const std::string& text) { return LogCount(text) > 0; }

std::string Eval(lua_State* L, const char* expression) {
    int top = lua_gettop(L);
    // The prefix turns the argument into a chunk, so it must be an expression, not a statement.
    // One result is asked for, so of "1, 2" only 1 is kept.
    std::string chunk = std::string("return ") + expression;
    std::string result;
    // Compile and run-time failures both leave the error value on top, so one branch serves them.
    // An error value that is no string or number gives just "error: ".
    if (luaL_loadstring(L, chunk.c_str()) != 0 || lua_pcall(L, 0, 1, 0) != 0) {
        result = std::string("error: ") + (lua_tostring(L, -1) ? lua_tostring(L, -1) : "");
    } else if (lua_isnil(L, -1)) {
        result = "nil";
    } else if (lua_isboolean(L, -1)) {
        // The type is compared directly because lua_isnumber also accepts numeric strings: the
        // string "007" must come back as "007", not as 7.
        result = lua_toboolean(L, -1) ? "true" : "false";
    } else if (lua_type(L, -1) == LUA_TNUMBER) {
        char b[64];
        snprintf(b, sizeof(b), "%.14g", lua_tonumber(L, -1));
        result = b;
    } else {
        size_t length = 0;
        const char* s = lua_tolstring(L, -1, &length);
        // Tables, functions and other values without a string form give "?". The length keeps zero
        // bytes inside strings.
        result = s ? std::string(s, length) : "?";
    }
    // Drops the result or the error message alike, so Eval leaves the caller's stack as it found
    // it.
    lua_settop(L, top);
    return result;
}

}  // namespace luatest
