// The Squirrel manager: registries, machines, files, handler calls, reports and handle tables.
#include "script/SquirrelManager.h"

#include <malloc.h>
#include <stdarg.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include <atomic>
#include <unordered_map>

#include "core/EngineFlags.h"
#include "core/Log.h"
#include "core/TextBuffer.h"
#include "core/Threading.h"
#include "core/nArray.h"
#include "core/vq_api.h"
#include "audio/vq_sound.h"
#include "filesystem/FileSystemService.h"
#include "graphics/Fonts.h"
#include "graphics/GraphicsTypes.h"
#include "script/ScriptPaths.h"
#include "script/SquirrelFunctions.h"
#include "sqstdmath.h"
#include "sqstdstring.h"

namespace {

// Far above any shipped script: a stage file of 1024x1024 cells stays well below.
const int64_t kDefaultSteps = 200000000;
const int64_t kDefaultBytes = 512ll * 1024 * 1024;

struct MachineState {
    int depth = 0;
    bool close_pending = false;
};

struct Registry {
    HSQUIRRELVM main_vm = nullptr;
    nArray<SquirrelFunctionRecord*> functions;
    nArray<SquirrelConstantRecord*> constants;
    nArray<HSQUIRRELVM> live;
    nArray<vq_bitmap_t*> bitmaps;
    nArray<vq_sound_t*> sounds;
    nArray<vq_font_t*> fonts;
    std::unordered_map<HSQUIRRELVM, MachineState> states;
    int64_t steps = kDefaultSteps;
    int64_t bytes = kDefaultBytes;
};

// Never destroyed: records and machines stay reachable for the whole run (Shutdown frees them).
Registry& R() {
    static Registry* registry = new Registry;
    return *registry;
}

char* CopyText(const char* text) {
    size_t length = strlen(text);
    char* copy = static_cast<char*>(malloc(length + 1));
    memcpy(copy, text, length + 1);
    return copy;
}

const char* OrEmpty(const char* text) { return text ? text : ""; }

void OfferToConsole(const char* name) {
    if (vq && vq->CallExtension) vq->CallExtension("Console_AddCommand", name);
}

void BindFunction(HSQUIRRELVM vm, const SquirrelFunctionRecord* record) {
    sq_pushroottable(vm);
    sq_pushstring(vm, record->name, -1);
    sq_newclosure(vm, record->function, 0);
    sq_setnativeclosurename(vm, -1, record->name);
    sq_newslot(vm, -3, SQFalse);
    sq_pop(vm, 1);
}

// Constants go into the root table kept at the bottom of the machine's stack.
void BindConstant(HSQUIRRELVM vm, const SquirrelConstantRecord* record) {
    sq_pushstring(vm, record->name, -1);
    sq_pushinteger(vm, record->value);
    sq_newslot(vm, 1, SQFalse);
}

void CompilerError(HSQUIRRELVM, const SQChar* description, const SQChar* source, SQInteger line, SQInteger column) {
    VQ_Popup(1, "Squirrel compiler error in '%s' line %d column %d:\n\n%s\n", OrEmpty(source), (int)line, (int)column,
             OrEmpty(description));
}

// Squirrel's print and error hand the script's text as an argument of "%s"; the text itself is
// never a format.
void ReportScriptText(int level, const SQChar* format, va_list args) {
    char buffer[2048];
    vsnprintf(buffer, sizeof buffer, format, args);
    VQ_Popup(level, "<Squirrel> %s\n", buffer);
}

void PrintFunction(HSQUIRRELVM, const SQChar* format, ...) {
    va_list args;
    va_start(args, format);
    ReportScriptText(0, format, args);
    va_end(args);
}

void ErrorFunction(HSQUIRRELVM, const SQChar* format, ...) {
    va_list args;
    va_start(args, format);
    ReportScriptText(1, format, args);
    va_end(args);
}

// A report holds this many bytes at most: a longer one is cut at a line end, and the lines after
// the cut follow in the log.
const size_t kReportPiece = 3800;

void PopupInPieces(int level, const char* text) {
    bool first = true;
    while (*text) {
        size_t length = strlen(text);
        if (length > kReportPiece) {
            length = kReportPiece;
            while (length > 0 && text[length - 1] != '\n') --length;
            if (length == 0) length = kReportPiece;
        }
        if (first)
            VQ_Popup(level, "%.*s", (int)length, text);
        else
            VQ_Log(level, "%.*s", (int)length, text);
        first = false;
        text += length;
    }
}

SQInteger RuntimeErrorHandler(HSQUIRRELVM vm) {
    if (sq_gettop(vm) < 1) return 0;
    nString text;
    const SQChar* message = nullptr;
    if (sq_gettop(vm) >= 2 && SQ_SUCCEEDED(sq_getstring(vm, 2, &message)))
        text.AppendFormat("Squirrel run-time error: %.2000s\n\n", message);
    text.Append("Stack trace:\n");
    nString trace = SquirrelManager::PrintStackTrace(vm);
    text.Append(trace.Get());
    PopupInPieces(1, text.Get());
    return 0;
}

// A trace names the innermost and the outermost frames of a deep stack and counts the rest: a
// runaway recursion is reported at once, and the report stays readable.
const SQInteger kTraceFramesAtEachEnd = 50;

// Levels 1 .. n answer sq_stackinfos (level 0 is the native asking); found by doubling, then
// halving, so a deep stack costs a few dozen questions.
SQInteger CountStackLevels(HSQUIRRELVM vm) {
    SQStackInfos info;
    SQInteger known = 0;
    SQInteger step = 1;
    while (SQ_SUCCEEDED(sq_stackinfos(vm, known + step, &info))) {
        known += step;
        step *= 2;
    }
    while (step > 1) {
        step /= 2;
        if (SQ_SUCCEEDED(sq_stackinfos(vm, known + step, &info))) known += step;
    }
    return known;
}

// Files including each other (or themselves) stop here instead of exhausting the C stack.
const int kMaximumIncludeDepth = 16;
thread_local int t_includeDepth = 0;

SQInteger IncludeFunction(HSQUIRRELVM vm) {
    const SQChar* path = nullptr;
    if (SQ_FAILED(sq_getstring(vm, -1, &path))) return 0;
    if (t_includeDepth >= kMaximumIncludeDepth) {
        VQ_Popup(1, "Include of '%s' refused: includes nest more than %d deep.", path, kMaximumIncludeDepth);
        return 0;
    }
    nString copy(path);
    ++t_includeDepth;
    SquirrelManager::ExecFile(vm, copy.Get());
    --t_includeDepth;
    return 0;
}

// Seeds the machine's own rand() from the gameplay generator, so scripts never move the latter
// and a fixed gameplay seed gives fixed script draws.
void SeedMachineGenerator(HSQUIRRELVM vm) {
    SQInteger top = sq_gettop(vm);
    sq_pushroottable(vm);
    sq_pushstring(vm, "srand", -1);
    if (SQ_SUCCEEDED(sq_get(vm, -2))) {
        sq_pushroottable(vm);
        sq_pushinteger(vm, (SQInteger)rand());
        sq_call(vm, 2, SQFalse, SQFalse);
    }
    sq_settop(vm, top);
}

// The state of a machine of ours that is still open, or null (a holder may keep a pointer past
// a shutdown). Entries are erased only when a machine closes, so the pointer stays good while a
// call into the machine runs.
// The last machine asked about, per thread: a stage script's handlers are called many times in
// a row. Every close or shutdown starts a new epoch, which every thread's cache must match.
std::atomic<uint64_t> g_stateEpoch{1};
thread_local HSQUIRRELVM t_lastMachine = nullptr;
thread_local MachineState* t_lastState = nullptr;
thread_local uint64_t t_lastEpoch = 0;

MachineState* StateOf(HSQUIRRELVM vm) {
    if (!vm) return nullptr;
    uint64_t epoch = g_stateEpoch.load(std::memory_order_acquire);
    if (vm == t_lastMachine && epoch == t_lastEpoch) return t_lastState;
    auto it = R().states.find(vm);
    if (it == R().states.end() || (it->second.close_pending && it->second.depth == 0)) return nullptr;
    t_lastMachine = vm;
    t_lastState = &it->second;
    t_lastEpoch = epoch;
    return t_lastState;
}

// Called before machine states go (a close, the shutdown).
void ForgetStates() { g_stateEpoch.fetch_add(1, std::memory_order_release); }

bool Known(HSQUIRRELVM vm) { return StateOf(vm) != nullptr; }

// A machine that grew past this during a call (a script that ended at its memory cap, say) is
// collected when the call is over: the machine lives on, and its garbage would hold the memory
// until its next collection.
const SQUnsignedInteger kReclaimBytes = 64u << 20;

void ReclaimAfterCall(HSQUIRRELVM vm) {
    if (sq_getmemoryused(vm) < kReclaimBytes) return;
    sq_collectgarbage(vm);
    malloc_trim(0);
}

// Closes a machine and hands what it held back to the system: a script that grew to its memory
// cap leaves hundreds of megabytes of freed blocks that the C library would otherwise keep.
void CloseMachine(HSQUIRRELVM vm) {
    sq_close(vm);
    malloc_trim(0);
}

// Counts entries into a machine: the outermost one arms the limits, and the last one out closes
// a machine destroyed meanwhile.
class MachineEntry {
public:
    MachineEntry(HSQUIRRELVM vm, MachineState* state) : vm_(vm), state_(state) {
        if (state_->depth++ == 0) sq_setexecutionlimits(vm_, R().steps, R().bytes);
    }
    ~MachineEntry() {
        if (--state_->depth == 0 && !state_->close_pending) ReclaimAfterCall(vm_);
        if (state_->depth > 0 || !state_->close_pending) return;
        ForgetStates();
        R().states.erase(vm_);
        CloseMachine(vm_);
    }
    MachineEntry(const MachineEntry&) = delete;
    MachineEntry& operator=(const MachineEntry&) = delete;

private:
    HSQUIRRELVM vm_;
    MachineState* state_;
};

void ReportCallError(HSQUIRRELVM vm) {
    sq_getlasterror(vm);
    const SQChar* message = nullptr;
    if (SQ_SUCCEEDED(sq_getstring(vm, -1, &message)))
        VQ_Popup(1, "Squirrel Script error : %s", message);
    else
        VQ_Popup(1, "Squirrel Script error: unable to get error string");
    sq_pop(vm, 1);
}

// Pushes the function and `this`; the caller pushes the arguments and calls Finish. A missing
// slot is the one report of the failed call.
bool BeginCall(HSQUIRRELVM vm, const char* name) {
    sq_pushroottable(vm);
    sq_pushstring(vm, name, (SQInteger)strlen(name));
    if (SQ_FAILED(sq_get(vm, -2))) {
        VQ_Popup(1, "Squirrel Script error : the index '%s' does not exist", name);
        return false;
    }
    sq_pushroottable(vm);
    return true;
}

bool FinishCall(HSQUIRRELVM vm, int arguments) {
    if (SQ_FAILED(sq_call(vm, arguments + 1, SQTrue, SQTrue))) {
        ReportCallError(vm);
        return false;
    }
    return true;
}

}  // namespace

bool SQS_IsOnMainThread() { return VQ_Threading_IsMainThread() != 0; }

bool SquirrelManager::Init() {
    vq_bitmap_t* none = vq && vq->graphics && vq->graphics->GetBitmap ? vq->graphics->GetBitmap("!NONE") : nullptr;
    if (R().bitmaps.IsEmpty()) R().bitmaps.Add(none);
    AddFunction("Include", IncludeFunction, "", "string filename",
                "Includes given Squirrel file by running it in virtual machine.");
    SQS_RegisterEngineFunctions();
    SQS_RegisterDataManagerFunctions();
    if (!R().main_vm) R().main_vm = CreateVM();
    return true;
}

void SquirrelManager::AddFunctions(const SquirrelFunctionRow* rows, size_t count) {
    for (size_t i = 0; rows && i < count; ++i)
        AddFunction(rows[i].name, rows[i].function, rows[i].returns, rows[i].parameters, rows[i].help);
}

void SquirrelManager::AddFunction(const char* name, SQFUNCTION function, const char* returnType, const char* parameters,
                                  const char* help) {
    if (!name || FindFunction(name)) return;
    SquirrelFunctionRecord* record = new SquirrelFunctionRecord;
    record->name = CopyText(name);
    record->function = function;
    record->return_type = returnType && returnType[0] ? returnType : "void";
    record->parameters = OrEmpty(parameters);
    record->help = OrEmpty(help);
    R().functions.Add(record);
    OfferToConsole(name);
    if (!function) return;
    for (int i = 0; i < R().live.Count(); ++i)
        if (R().live[i]) BindFunction(R().live[i], record);
}

void SquirrelManager::AddConstant(const char* name, int32_t value, const char* help) {
    if (!name || FindConstant(name)) return;
    SquirrelConstantRecord* record = new SquirrelConstantRecord;
    record->name = CopyText(name);
    record->value = value;
    record->help = OrEmpty(help);
    R().constants.Add(record);
    OfferToConsole(name);
    for (int i = 0; i < R().live.Count(); ++i)
        if (R().live[i]) BindConstant(R().live[i], record);
}

// A shutdown request (a signal, the close button) stops any running script, as it does for Lua.
static SQBool StopForShutdown() { return VQI_IsShutdownPending() ? SQTrue : SQFalse; }

HSQUIRRELVM SquirrelManager::CreateVM() {
    HSQUIRRELVM vm = sq_open(1024);
    if (!vm) return nullptr;
    sq_setinterruptpoll(vm, StopForShutdown);
    sq_setcompilererrorhandler(vm, CompilerError);
    sq_setprintfunc(vm, PrintFunction, ErrorFunction);
    sq_newclosure(vm, RuntimeErrorHandler, 0);
    sq_seterrorhandler(vm);
    if (VQ_IsDeveloperModeEnabled()) sq_enabledebuginfo(vm, SQTrue);
    sq_pushroottable(vm);
    sqstd_register_mathlib(vm);
    sqstd_register_stringlib(vm);
    SeedMachineGenerator(vm);
    R().live.Add(vm);
    R().states[vm] = MachineState{};
    for (int i = 0; i < R().functions.Count(); ++i)
        if (R().functions[i]->function) BindFunction(vm, R().functions[i]);
    for (int i = 0; i < R().constants.Count(); ++i) BindConstant(vm, R().constants[i]);
    return vm;
}

void SquirrelManager::DestroyVM(HSQUIRRELVM vm) {
    // Only machines of ours, once: a holder may outlive the manager's shutdown.
    auto it = vm ? R().states.find(vm) : R().states.end();
    if (it == R().states.end() || it->second.close_pending) return;
    R().live.Remove(vm);
    if (vm == R().main_vm) R().main_vm = nullptr;
    if (it->second.depth > 0) {
        it->second.close_pending = true;
        return;
    }
    ForgetStates();
    R().states.erase(it);
    CloseMachine(vm);
}

HSQUIRRELVM SquirrelManager::GetMainVM() { return R().main_vm; }

bool SquirrelManager::ExecText(HSQUIRRELVM vm, const char* text, size_t length, const char* source_name) {
    MachineState* state = text ? StateOf(vm) : nullptr;
    if (!state) return false;
    MachineEntry entry(vm, state);
    SQInteger top = sq_gettop(vm);
    if (SQ_FAILED(sq_compilebuffer(vm, text, (SQInteger)length, OrEmpty(source_name), SQTrue))) {
        sq_settop(vm, top);
        return false;
    }
    sq_pushroottable(vm);
    bool ran = SQ_SUCCEEDED(sq_call(vm, 1, SQFalse, SQTrue));
    sq_settop(vm, top);
    return ran;
}

bool SquirrelManager::ExecFile(HSQUIRRELVM vm, const char* path, bool* ran) {
    if (ran) *ran = false;
    if (!path || !Known(vm)) return false;
    if (!VQS_CheckScriptFile(path)) return false;
    vq_file_t* file = VQ_FileSystem_OpenFile(path, "rb");
    if (!file) {
        VQ_Popup(1, "WARNING: SquirrelManager::ExecFile: File '%s' not found.\n", path);
        return false;
    }
    nArray<char> text;
    char piece[4096];
    for (;;) {
        uint32_t got = VQ_FileSystem_ReadFile(piece, sizeof piece, file);
        if (got == 0) break;
        for (uint32_t i = 0; i < got; ++i) text.Add(piece[i]);
    }
    VQ_FileSystem_CloseFile(file);
    size_t length = (size_t)text.Count();
    text.Add('\0');
    // The path is copied: running the file may free the text it came from.
    nString source(path);
    bool succeeded = ExecText(vm, text.Data(), length, source.Get());
    if (ran) *ran = succeeded;
    return true;
}

const SquirrelFunctionRecord* SquirrelManager::FindFunction(const char* name) {
    if (!name) return nullptr;
    for (int i = 0; i < R().functions.Count(); ++i)
        if (strcmp(R().functions[i]->name, name) == 0) return R().functions[i];
    return nullptr;
}

const SquirrelConstantRecord* SquirrelManager::FindConstant(const char* name) {
    if (!name) return nullptr;
    for (int i = 0; i < R().constants.Count(); ++i)
        if (strcmp(R().constants[i]->name, name) == 0) return R().constants[i];
    return nullptr;
}

int SquirrelManager::GetNumberOfFunctions() { return R().functions.Count(); }
const SquirrelFunctionRecord* SquirrelManager::GetFunction(int index) {
    return index >= 0 && index < R().functions.Count() ? R().functions[index] : nullptr;
}
int SquirrelManager::GetNumberOfConstants() { return R().constants.Count(); }
const SquirrelConstantRecord* SquirrelManager::GetConstant(int index) {
    return index >= 0 && index < R().constants.Count() ? R().constants[index] : nullptr;
}
int SquirrelManager::GetNumberOfLiveVMs() { return R().live.Count(); }

void SquirrelManager::SetGlobalInteger(HSQUIRRELVM vm, const char* name, int32_t value) {
    if (!name || !Known(vm)) return;
    sq_pushstring(vm, name, -1);
    sq_pushinteger(vm, value);
    sq_newslot(vm, 1, SQFalse);
}

nString SquirrelManager::PrintStackTrace(HSQUIRRELVM vm) {
    if (!vm) return nString();
    SQInteger levels = CountStackLevels(vm);
    TextBuffer text;
    for (SQInteger level = 1; level <= levels; ++level) {
        if (levels > 2 * kTraceFramesAtEachEnd && level == kTraceFramesAtEachEnd + 1) {
            SQInteger skipped = levels - 2 * kTraceFramesAtEachEnd;
            FormatAppend(&text, "... %lld frames left out ...\n", (long long)skipped);
            level += skipped - 1;
            continue;
        }
        SQStackInfos info;
        if (SQ_FAILED(sq_stackinfos(vm, level, &info))) break;
        FormatAppend(&text, "[%d]: function [%s()] %s line [%d]\n", (int)level,
                     info.funcname ? info.funcname : "unknown_function",
                     info.source ? info.source : "unknown_source_file", (int)info.line);
    }
    text.AppendBytes("", 1);
    return nString(text.data);
}

bool SquirrelManager::HasFunction(HSQUIRRELVM vm, const char* name) {
    if (!name || !Known(vm)) return false;
    SQInteger top = sq_gettop(vm);
    sq_pushroottable(vm);
    sq_pushstring(vm, name, -1);
    bool found = SQ_SUCCEEDED(sq_get(vm, -2));
    sq_settop(vm, top);
    return found;
}

#define VQ_SQ_CALL(PUSHES, COUNT)                       \
    MachineState* state = name ? StateOf(vm) : nullptr; \
    if (!state) return;                                 \
    MachineEntry entry(vm, state);                      \
    SQInteger top = sq_gettop(vm);                      \
    if (BeginCall(vm, name)) {                          \
        PUSHES;                                         \
        FinishCall(vm, COUNT);                          \
    }                                                   \
    sq_settop(vm, top)

void SquirrelManager::CallFunction(HSQUIRRELVM vm, const char* name) { VQ_SQ_CALL((void)0, 0); }

void SquirrelManager::CallFunctionWithString(HSQUIRRELVM vm, const char* name, const char* text) {
    VQ_SQ_CALL(sq_pushstring(vm, OrEmpty(text), -1), 1);
}

void SquirrelManager::CallFunctionWithStrings(HSQUIRRELVM vm, const char* name, const char* text1, const char* text2) {
    VQ_SQ_CALL((sq_pushstring(vm, OrEmpty(text1), -1), sq_pushstring(vm, OrEmpty(text2), -1)), 2);
}

void SquirrelManager::CallFunctionWithFloat(HSQUIRRELVM vm, const char* name, float value) {
    VQ_SQ_CALL(sq_pushfloat(vm, value), 1);
}

void SquirrelManager::CallFunctionWithInteger(HSQUIRRELVM vm, const char* name, int32_t value) {
    VQ_SQ_CALL(sq_pushinteger(vm, value), 1);
}

void SquirrelManager::CallFunctionWithIntegerAndString(HSQUIRRELVM vm, const char* name, int32_t value,
                                                       const char* text) {
    VQ_SQ_CALL((sq_pushinteger(vm, value), sq_pushstring(vm, OrEmpty(text), -1)), 2);
}

void SquirrelManager::CallFunctionWithIntegers(HSQUIRRELVM vm, const char* name, int32_t value1, int32_t value2) {
    VQ_SQ_CALL((sq_pushinteger(vm, value1), sq_pushinteger(vm, value2)), 2);
}

void SquirrelManager::CallFunctionWithIntegersAndString(HSQUIRRELVM vm, const char* name, int32_t value1,
                                                        int32_t value2, const char* text) {
    VQ_SQ_CALL((sq_pushinteger(vm, value1), sq_pushinteger(vm, value2), sq_pushstring(vm, OrEmpty(text), -1)), 3);
}

#undef VQ_SQ_CALL

float SquirrelManager::CallFunctionReturningFloat(HSQUIRRELVM vm, const char* name) {
    MachineState* state = name ? StateOf(vm) : nullptr;
    if (!state) return 0.0f;
    MachineEntry entry(vm, state);
    SQInteger top = sq_gettop(vm);
    float result = 0.0f;
    if (BeginCall(vm, name) && FinishCall(vm, 0)) {
        SQFloat value = 0.0;
        if (SQ_SUCCEEDED(sq_getfloat(vm, -1, &value)))
            result = (float)value;
        else
            VQ_Popup(1, "Unable to get '%s' return value.", name);
    }
    sq_settop(vm, top);
    return result;
}

int32_t SquirrelManager::FindOrAddBitmap(vq_bitmap_t* bitmap) {
    if (!bitmap) return 0;
    for (int i = 0; i < R().bitmaps.Count(); ++i)
        if (R().bitmaps[i] == bitmap) return i;
    return AddBitmapEntry(bitmap);
}

int32_t SquirrelManager::AddBitmapEntry(vq_bitmap_t* bitmap) {
    R().bitmaps.Add(bitmap);
    return R().bitmaps.Count() - 1;
}

bool SquirrelManager::IsBitmapHandle(int32_t index) { return index >= 0 && index < R().bitmaps.Count(); }

vq_bitmap_t* SquirrelManager::GetLoadedBitmapByIndex(int32_t index) {
    if (!IsBitmapHandle(index)) {
        VQ_Popup(1, "SquirrelManager::GetLoadedBitmapByIndex index %d out of bounds.", index);
        return nullptr;
    }
    return R().bitmaps[index];
}

int SquirrelManager::GetNumberOfBitmaps() { return R().bitmaps.Count(); }

int32_t SquirrelManager::AddFontEntry(vq_font_t* font) {
    R().fonts.Add(font);
    return R().fonts.Count() - 1;
}

int32_t SquirrelManager::FindFontByName(const char* name) {
    if (!name) return -1;
    for (int i = 0; i < R().fonts.Count(); ++i) {
        vq_font_t* font = R().fonts[i];
        if (font && font->name && strcmp(font->name, name) == 0) return i;
    }
    return -1;
}

vq_font_t* SquirrelManager::GetLoadedFontByIndex(int32_t index) {
    if (index < 0 || index >= R().fonts.Count()) {
        VQ_Popup(1, "SquirrelManager::GetLoadedFontByIndex index %d out of bounds.", index);
        return nullptr;
    }
    return R().fonts[index];
}

int SquirrelManager::GetNumberOfFonts() { return R().fonts.Count(); }

int32_t SquirrelManager::AddSoundEntry(vq_sound_t* sound) {
    R().sounds.Add(sound);
    return R().sounds.Count() - 1;
}

int32_t SquirrelManager::FindSoundByName(const char* name) {
    if (!name) return -1;
    for (int i = 0; i < R().sounds.Count(); ++i) {
        vq_sound_t* sound = R().sounds[i];
        if (sound && sound->name && strcmp(sound->name, name) == 0) return i;
    }
    return -1;
}

vq_sound_t* SquirrelManager::GetLoadedSoundByIndex(int32_t index) {
    if (index < 0 || index >= R().sounds.Count()) {
        VQ_Popup(1, "SquirrelManager::GetLoadedSoundByIndex index %d out of bounds.", index);
        return nullptr;
    }
    return R().sounds[index];
}

int SquirrelManager::GetNumberOfSounds() { return R().sounds.Count(); }

bool SquirrelManager::PrintConsoleHelp(const char* command) {
    if (const SquirrelConstantRecord* constant = FindConstant(command)) {
        VQ_Print("%s, %s", constant->name, constant->help);
        return true;
    }
    if (const SquirrelFunctionRecord* function = FindFunction(command)) {
        VQ_Print("%s %s(%s)", function->return_type, function->name, function->parameters);
        VQ_Print("%s", function->help);
        return true;
    }
    return false;
}

void SquirrelManager::SetExecutionLimits(int64_t steps, int64_t bytes) {
    R().steps = steps;
    R().bytes = bytes;
}

void SquirrelManager::Shutdown() {
    Registry& r = R();
    for (auto& entry : r.states)
        if (entry.second.close_pending) sq_close(entry.first);
    for (int i = 0; i < r.live.Count(); ++i) sq_close(r.live[i]);
    r.live.Clear();
    malloc_trim(0);
    ForgetStates();
    r.states.clear();
    r.main_vm = nullptr;
    for (int i = 0; i < r.functions.Count(); ++i) {
        free(r.functions[i]->name);
        delete r.functions[i];
    }
    for (int i = 0; i < r.constants.Count(); ++i) {
        free(r.constants[i]->name);
        delete r.constants[i];
    }
    r.functions.Clear();
    r.constants.Clear();
    r.bitmaps.Clear();
    r.sounds.Clear();
    r.fonts.Clear();
    r.steps = kDefaultSteps;
    r.bytes = kDefaultBytes;
}
