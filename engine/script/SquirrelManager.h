// The owner of the Squirrel side of the script bridges: the registry of native functions and
// integer constants offered to scripts (each with return, parameter and help texts), the machines
// that carry them all, running files and calling named handlers with typed arguments, error
// reports with stack traces, and the bitmap, sound and font handle tables scripts refer to.
//
// Machines open only the math and string libraries. Every outermost entry into a machine (a file
// run, a handler call) runs under the execution limits, so an endless loop is reported and the
// game goes on. A machine destroyed while it runs (a handler replacing its own stage script) is
// closed when its outermost call returns. Registration runs during start-up before scripts run;
// a machine is used by one thread at a time.
#pragma once

#include <stdint.h>

#include "core/nString.h"
#include "squirrel.h"

struct vq_bitmap_t;
struct vq_font_t;
struct vq_sound_t;

struct SquirrelFunctionRecord {
    char* name;
    SQFUNCTION function;
    const char* return_type;  // "void" when registered empty
    const char* parameters;
    const char* help;
};

struct SquirrelConstantRecord {
    char* name;
    int32_t value;
    const char* help;
};

// One script function as a registration table lists it: its name, code, and the texts scripts and
// the console's help show.
struct SquirrelFunctionRow {
    const char* name;
    SQFUNCTION function;
    const char* returns;
    const char* parameters;
    const char* help;
};

class SquirrelManager {
public:
    // Handle 0 := "!NONE", then Include, the engine and data-manager groups, then the main machine.
    static bool Init();
    // A second registration of a name is ignored; a new one reaches every live machine at once.
    static void AddFunction(const char* name, SQFUNCTION function, const char* returnType, const char* parameters,
                            const char* help);
    // Each row of a table through AddFunction, in order.
    static void AddFunctions(const SquirrelFunctionRow* rows, size_t count);
    template <size_t N>
    static void AddFunctions(const SquirrelFunctionRow (&rows)[N]) {
        AddFunctions(rows, N);
    }
    static void AddConstant(const char* name, int32_t value, const char* help);

    static HSQUIRRELVM CreateVM();
    // Null: nothing. A running machine leaves the live list now and is closed when its outermost
    // call returns.
    static void DestroyVM(HSQUIRRELVM vm);
    static HSQUIRRELVM GetMainVM();

    // True when the file was found (also after a compile or run-time error); ran (may be null)
    // tells whether it compiled and ran without error.
    static bool ExecFile(HSQUIRRELVM vm, const char* path, bool* ran = nullptr);
    // Runs text as a script named `source_name` (pasted scripts, tests). True when it compiled and ran.
    static bool ExecText(HSQUIRRELVM vm, const char* text, size_t length, const char* source_name);

    static const SquirrelFunctionRecord* FindFunction(const char* name);
    static const SquirrelConstantRecord* FindConstant(const char* name);
    static int GetNumberOfFunctions();
    static const SquirrelFunctionRecord* GetFunction(int index);
    static int GetNumberOfConstants();
    static const SquirrelConstantRecord* GetConstant(int index);
    static int GetNumberOfLiveVMs();

    static void SetGlobalInteger(HSQUIRRELVM vm, const char* name, int32_t value);
    static nString PrintStackTrace(HSQUIRRELVM vm);
    static bool HasFunction(HSQUIRRELVM vm, const char* name);

    static void CallFunction(HSQUIRRELVM vm, const char* name);
    static void CallFunctionWithString(HSQUIRRELVM vm, const char* name, const char* text);
    static void CallFunctionWithStrings(HSQUIRRELVM vm, const char* name, const char* text1, const char* text2);
    static void CallFunctionWithFloat(HSQUIRRELVM vm, const char* name, float value);
    static void CallFunctionWithInteger(HSQUIRRELVM vm, const char* name, int32_t value);
    static void CallFunctionWithIntegerAndString(HSQUIRRELVM vm, const char* name, int32_t value, const char* text);
    static void CallFunctionWithIntegers(HSQUIRRELVM vm, const char* name, int32_t value1, int32_t value2);
    static void CallFunctionWithIntegersAndString(HSQUIRRELVM vm, const char* name, int32_t value1, int32_t value2,
                                                  const char* text);
    static float CallFunctionReturningFloat(HSQUIRRELVM vm, const char* name);

    // Handle tables; entries are never removed.
    static int32_t FindOrAddBitmap(vq_bitmap_t* bitmap);
    static int32_t AddBitmapEntry(vq_bitmap_t* bitmap);  // appends (null included), gives the handle
    static vq_bitmap_t* GetLoadedBitmapByIndex(int32_t index);
    static int GetNumberOfBitmaps();
    static bool IsBitmapHandle(int32_t index);
    static int32_t AddFontEntry(vq_font_t* font);
    static int32_t FindFontByName(const char* name);  // -1 when none
    static vq_font_t* GetLoadedFontByIndex(int32_t index);
    static int GetNumberOfFonts();
    static int32_t AddSoundEntry(vq_sound_t* sound);
    static int32_t FindSoundByName(const char* name);  // -1 when none
    static vq_sound_t* GetLoadedSoundByIndex(int32_t index);
    static int GetNumberOfSounds();

    // The console's help for one command text: a constant prints "%s, %s", a function
    // "%s %s(%s)" and its help line. False when the text names neither.
    static bool PrintConsoleHelp(const char* command);

    // Bounds of every outermost entry (0: none): backward jumps and calls, and bytes. Defaults
    // are far above any shipped script.
    static void SetExecutionLimits(int64_t steps, int64_t bytes);

    // Closes every machine and empties the registries and the handle tables (program end, and
    // back to the zero state of program load for tests, fuzzers and benchmarks).
    static void Shutdown();
    static void ResetForTests() { Shutdown(); }
};

// Calls that must run on the main thread (stage flow, UI) when a script runs elsewhere (stage
// loading) go through the main-thread queue; true when the call may run here and now.
bool SQS_IsOnMainThread();
