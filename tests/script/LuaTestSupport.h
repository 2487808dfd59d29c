// Fakes for the Lua bridge tests, the fuzzer and the benchmarks: a service table whose graphics
// and audio slots record what they are asked, an extension call that records its calls, and a
// script-file filter that records the files scripts reach (mem:// files made by the test). Log
// lines are read back from the console history.
#pragma once

#include <map>
#include <string>
#include <vector>

#include "core/vq_api.h"

struct lua_State;

namespace luatest {

struct FakeEngine {
    std::vector<std::string> calls;             // "SetColor 1 0 0", "DrawRect 20 30 10 10", ...
    std::vector<std::string> extension_calls;   // "name|parameter"
    std::vector<std::string> opened_paths;      // every path the file slots were asked to open
    std::map<std::string, int> loaded_bitmaps;  // name -> width (height the same)
    bool developer_mode = false;
    bool low_initial_volume = false;
    vq_sound_t* music = nullptr;  // what GetMusic answers
    bool Called(const std::string& prefix) const;
    std::string Last(const std::string& prefix) const;  // last call starting with prefix, or ""
};

// Installs the fake table as `vq` (replacing a previous one) and returns its recorder.
FakeEngine& InstallFakeEngine();
// A fake sound entry of that name (kept for the whole run).
vq_sound_t* FakeSound(const char* name);
// Forgets the fake bitmaps and sounds and the recorded calls (pointers handed out die).
void ResetFakeResources();
// Writes a mem:// file.
void WriteMemFile(const char* path, const std::string& text);

// Console history since the last LogMark().
void LogMark();
std::vector<std::string> LogSince();
bool LogContains(const std::string& text);
int LogCount(const std::string& text);

// Runs `text` in the state and returns global `name` as a string ("nil" for nil, numbers as %.14g,
// booleans as true/false).
std::string Eval(lua_State* state, const char* expression);

// Logging and engine mutexes for a test program (idempotent).
void StartTestEngine();

}  // namespace luatest
