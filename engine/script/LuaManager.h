// The owner of every Lua 5.1 state: the registry of functions the program offers to Lua, the
// making and closing of states, running script files and texts, one owner pointer per state and
// protected calls of named Lua handlers with typed arguments.
//
// States open only the base, math, string and table libraries; dofile, loadfile and newproxy are
// removed, precompiled chunks are refused wherever text is loaded, and math.random/math.randomseed
// use a generator of the state's own, so scripts neither read host files nor move the gameplay
// generator. Scripts are untrusted: each state's memory is capped (Lua's "not enough memory"
// past it), every call runs under an instruction budget (library work included; xpcall's handler
// runs in a coroutine of its own, where the budget reaches it), pattern matching is bounded, and
// a shutdown request (VQI_IsShutdownPending) stops a running script with an error. Main thread
// only, except AddLuaFunction under the engine lock.
#pragma once

#include <stddef.h>

#include "core/nString.h"

struct lua_State;
typedef int (*lua_CFunction)(lua_State* L);

class LuaManager {
public:
    // Registers the engine group, then the game group, then makes the main state. True.
    static bool Init();
    // Closes the main state only (its finalizers run); other states belong to their makers. The
    // registry stays.
    static void Shutdown();

    // A new state with every registered function, or null when Lua cannot make one.
    static lua_State* NewState();
    static void CloseState(lua_State* state);
    static lua_State* GetMainState();

    // Offers the name to the console, checks engine access, refuses duplicates, and binds the
    // function in every open state at once.
    static void AddLuaFunction(const char* name, lua_CFunction function);

    static bool ExecLuaFile(lua_State* state, const char* path);
    static bool ExecLuaString(lua_State* state, const char* text);

    static void SetStateUserData(lua_State* state, void* owner);
    static void* GetStateUserData(lua_State* state);

    static bool HasFunction(lua_State* state, const char* name);
    // The CallFunction family calls a global handler by name, protected. A handler whose
    // outermost call ends at the instruction budget or the memory cap is switched off for the
    // state's life, with one report: later calls of that name on that state return 0 at once.
    // (A screen's handlers live in its own state, so a looping OnUpdate stops only there.)
    static double CallFunction(lua_State* state, const char* name);
    static double CallFunctionWithString(lua_State* state, const char* name, const char* text);
    static double CallFunctionWithStrings(lua_State* state, const char* name, const char* text1, const char* text2);
    static double CallFunctionWith3Strings(lua_State* state, const char* name, const char* text1, const char* text2,
                                           const char* text3);
    static double CallFunctionWith3StringsAndNumber(lua_State* state, const char* name, const char* text1,
                                                    const char* text2, const char* text3, double number);
    static double CallFunctionWithNumber(lua_State* state, const char* name, double number);
    // Pushes the text and the number: data-made names reach the handler as values, never as code.
    static double CallFunctionWithStringAndNumber(lua_State* state, const char* name, const char* text, double number);
    // Pushes x, y, the text and the integer, in that order.
    static double CallFunctionWithNumbersStringInteger(lua_State* state, const char* name, const char* text,
                                                       int integer, double x, double y);
    static nString CallFunctionReturningString(lua_State* state, const char* name, const char* text);

    // Registry, in registration order (tests and the console help).
    static int GetNumberOfFunctions();
    static const char* GetFunctionName(int index);
    static int GetNumberOfOpenStates();

    // The limits of states made from now on (0: none): bytes of Lua memory (default 256 MiB) and
    // VM instructions per outermost call, pattern-matching work included (default 100,000,000).
    // A script past a limit gets a Lua error: "not enough memory", "instruction limit reached".
    static void SetStateLimits(size_t memory_bytes, int instructions);

    // Back to the zero state of program load (tests): closes every open state, empties the
    // registry, restores the default limits.
    static void ResetForTests();
};

// Reads a Lua number as an int, saturating at the int range (NaN reads 0): lua_tointeger of a
// number outside the range is undefined in Lua 5.1.
int VQS_LuaToInt(lua_State* state, int index);
