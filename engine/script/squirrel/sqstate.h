// The machine: shared state of a family of threads (objects, strings, tables), the thread itself
// (stack, call frames, try handlers), and the internal operations the compiler, interpreter, API
// and libraries share.
#pragma once

#include "sqobject.h"
#include "sqopcodes.h"

#include <string>
#include <unordered_map>
#include <vector>

enum {
    SQ_MAX_FRAMES = 20000,        // script call depth of one thread before "stack overflow"
    SQ_MAX_NATIVE_NESTING = 160,  // C-level re-entries (natives, metamethods, threads, generators) of
                                  // all the threads of a machine together before "stack overflow"
    SQ_HANDLER_RESERVE = 32       // frames and re-entries the error handler may use past both limits
};

// The least memory allocated between two collections.
const size_t kGcMinStep = 256u << 10;

struct SQStringTable {
    std::vector<SQString*> buckets;
    size_t count = 0;
};

struct SQSharedState {
    SQGCObject* objects = nullptr;
    size_t nobjects = 0;
    size_t bytes = 0;        // memory held by live objects (approximate)
    size_t peakBytes = 0;    // the most bytes ever reached (tests reset it to measure a run)
    size_t gcThreshold = 0;  // collect when bytes passes this
    size_t memLimit = 0;     // 0: unbounded
    int64_t stepLimit = 0;   // 0: unbounded
    int64_t steps = 0;
    SQINTERRUPTPOLL interruptPoll = nullptr;  // asked every kInterruptPollSteps steps while bounded
    bool interrupted = false;                 // the poll said stop; cleared by the next limits
    int nativeDepth = 0;                      // C-level re-entries running now, in every thread of this state
    bool collecting = false;
    bool gcStress = false;  // tests: collect at every safe point
    SQStringTable strings;
    Value constTable;
    Value registry;
    SQTable* delegates[20] = {};  // default delegates by type bit
    SQString* mmNames[MT_COUNT] = {};
    SQString* strConstructor = nullptr;
    SQString* strThis = nullptr;
    SQString* strVargv = nullptr;
    SQVM* mainVM = nullptr;
    std::vector<SQVM*> threads;  // every thread of this state (the main one first)
    SQCOMPILERERROR compilerErrorHandler = nullptr;
    SQPRINTFUNCTION printFn = nullptr;
    SQPRINTFUNCTION errorFn = nullptr;
    bool debugInfo = false;
    bool notifyAll = false;
    std::vector<char> scratch;
    uint64_t randState = 1;
    std::unordered_map<SQGCObject*, SQInteger> refs;  // sq_addref counts
    std::vector<SQGCObject*> grayStack;
};

struct CallFrame {
    SQClosure* closure;  // null for a native
    SQNativeClosure* native;
    const Instr* pc;
    SQInteger base;    // stack index of this
    SQInteger target;  // absolute stack index for the result, < 0: none
    SQGenerator* gen;
    int32_t trapBase;  // number of try handlers below this frame
    bool boundary;     // first frame of an execute() invocation
};

struct Trap {
    SQInteger frame;
    const Instr* pc;
    SQInteger reg;  // absolute stack index receiving the error
};

struct SQVM : SQGCObject {
    SQSharedState* ss;
    std::vector<Value> stack;
    SQInteger top;
    SQInteger stackbase;  // API index 1 of the running native (0 at top level)
    std::vector<CallFrame> frames;
    std::vector<Trap> traps;
    SQOuter* openOuters;
    Value lasterror;
    bool errorReported;
    Value errorHandler;
    Value roottable;
    int nativeNesting;  // C-level entries into this thread's interpreter running now
    bool raiseError;    // whether the running call reports errors to the handler
    bool inErrorHandler;
    SQUserPointer foreignptr;
    bool suspended;  // thread suspended by suspend()
    Value suspendValue;
    SQInteger suspendTarget;  // register receiving the value handed to wakeup()
    int threadState;
};

// ---- allocation (sqobject.cpp) ----
SQString* sqNewString(SQSharedState* ss, const char* s, SQInteger len);
inline SQString* sqNewString(SQSharedState* ss, const std::string& s) {
    return sqNewString(ss, s.data(), (SQInteger)s.size());
}
// a followed by b, copied once into the new string
SQString* sqNewStringConcat(SQSharedState* ss, const char* a, SQInteger alen, const char* b, SQInteger blen);
SQTable* sqNewTable(SQSharedState* ss, SQInteger capacity);
SQArray* sqNewArray(SQSharedState* ss, SQInteger size);
SQFuncProto* sqNewFuncProto(SQSharedState* ss);
SQClosure* sqNewClosure(SQSharedState* ss, SQFuncProto* p);
SQNativeClosure* sqNewNativeClosure(SQSharedState* ss, SQFUNCTION f);
SQClass* sqNewClass(SQVM* v, SQClass* base);
SQInstance* sqNewInstance(SQSharedState* ss, SQClass* c);
SQWeakRef* sqNewWeakRef(SQSharedState* ss, const Value& o);
SQGenerator* sqNewGenerator(SQSharedState* ss, SQClosure* c);
SQOuter* sqNewOuter(SQSharedState* ss);
SQVM* sqNewThread(SQSharedState* ss, SQInteger stacksize);
void sqFreeObject(SQSharedState* ss, SQGCObject* o);
// Accounts for growth of container memory; false (with an error raised) past the memory limit.
bool sqReserveBytes(SQVM* v, size_t more);
inline void sqAccount(SQSharedState* ss, ptrdiff_t delta) {
    if (delta < 0 && (size_t)(-delta) > ss->bytes)
        ss->bytes = 0;
    else
        ss->bytes += delta;
    if (ss->bytes > ss->peakBytes) ss->peakBytes = ss->bytes;
}

// ---- garbage collection (sqgc.cpp) ----
SQInteger sqCollect(SQSharedState* ss);
inline void sqMaybeCollect(SQSharedState* ss) {
    if (ss->bytes > ss->gcThreshold && !ss->collecting) sqCollect(ss);
}
void sqDestroyState(SQSharedState* ss);
// Tests: with on, the collector runs at every safe point, which exposes objects left unreachable
// while still in use.
void sqSetGcStress(SQVM* v, bool on);

// ---- errors ----
// Steps of the budget every raised error costs.
const int64_t kErrorSteps = 64;
bool vmThrow(SQVM* v, const Value& err);
bool vmError(SQVM* v, const char* fmt, ...) __attribute__((format(printf, 2, 3)));
const char* typeName(SQObjectType t);
const char* typeNameOf(const Value& v);
std::string typeMaskText(SQInteger mask);  // "integer|float" for a parameter type mask

// Steps between two questions to the interrupt poll (a power of two).
const int64_t kInterruptPollSteps = 1024;

// Whether the step count moved past a multiple of the poll interval. Work charged outside the
// dispatch loop moves the count in jumps: a poll asked only on an exact multiple would be skipped.
inline bool sqCrossedPoll(int64_t before, int64_t after) {
    return before / kInterruptPollSteps != after / kInterruptPollSteps;
}

// The step bound's slow path, after the count moved on from `before`: true when the budget is
// spent or the poll asks the script to stop, with the error raised. An interrupt holds until the
// next limits are set: the bound drops to one step so that every later step fails too, and no
// try/catch can swallow it.
inline bool sqStepStops(SQVM* v, int64_t before) {
    SQSharedState* ss = v->ss;
    if (!ss->interrupted && ss->interruptPoll && sqCrossedPoll(before, ss->steps) && ss->interruptPoll()) {
        ss->interrupted = true;
        ss->stepLimit = 1;
    }
    if (ss->interrupted) return !vmError(v, "interrupted");
    if (ss->steps > ss->stepLimit) return !vmError(v, "instruction limit reached");
    return false;
}

// Charges work done outside the dispatch loop (long strings, big containers, regex backtracking)
// to the step budget, 64 units per step; false with an error raised once the budget is spent or
// the poll, asked whenever the charge crosses a multiple of its interval, says stop.
inline bool sqCharge(SQVM* v, size_t work) {
    SQSharedState* ss = v->ss;
    if (!ss->stepLimit) return true;
    const int64_t before = ss->steps;
    ss->steps += (int64_t)(work >> 6);
    if (ss->steps > ss->stepLimit || sqCrossedPoll(before, ss->steps)) return !sqStepStops(v, before);
    return true;
}

// ---- depth ----
// Every C-level entry into an interpreter loop (a native, a metamethod, a thread, a generator)
// runs on the one C stack, whichever thread of the machine it enters: the limit counts them all.
// The error handler gets a small reserve past both limits, so a stack overflow is reported too.
inline bool vmTooDeep(const SQVM* v) {
    int reserve = v->inErrorHandler ? SQ_HANDLER_RESERVE : 0;
    return v->ss->nativeDepth >= SQ_MAX_NATIVE_NESTING + reserve ||
           v->frames.size() >= (size_t)(SQ_MAX_FRAMES + reserve);
}
inline bool vmFramesFull(const SQVM* v) {
    return v->frames.size() >= (size_t)(SQ_MAX_FRAMES + (v->inErrorHandler ? SQ_HANDLER_RESERVE : 0));
}
inline void vmEnterNative(SQVM* v) {
    v->nativeNesting++;
    v->ss->nativeDepth++;
}
inline void vmLeaveNative(SQVM* v) {
    v->nativeNesting--;
    v->ss->nativeDepth--;
}

// ---- stack ----
bool vmEnsureStack(SQVM* v, SQInteger needed);
inline void vmPush(SQVM* v, const Value& val) {
    if ((size_t)v->top >= v->stack.size()) vmEnsureStack(v, v->top + 1);
    v->stack[(size_t)v->top++] = val;
}
void vmCloseOuters(SQVM* v, SQInteger fromIdx);
SQOuter* vmFindOuter(SQVM* v, SQInteger idx);

// ---- operations (sqvm.cpp) ----
enum { GET_RAW = 1, GET_NOTHROW = 2, GET_NODEFAULT = 4 };
// Returns false on error; with GET_NOTHROW a missing key returns false with no error raised (check
// v->lasterror / the return value of vmGetEx for the difference).
int vmGetEx(SQVM* v, Value obj, Value key, Value& out, int flags);  // 1 found, 0 missing, -1 error
bool vmGet(SQVM* v, Value obj, Value key, Value& out);
// Looks key up in the default delegate of obj's type only (len, rawset, tointeger, ...).
bool vmDefaultDelegateGet(SQSharedState* ss, const Value& obj, const Value& key, Value& out);
bool vmSet(SQVM* v, Value obj, Value key, Value val, bool raw);
bool vmNewSlot(SQVM* v, Value obj, Value key, Value val, Value attrs, bool bstatic, bool raw);
// Sets without metamethods; a table or a class gains the slot when it has none.
bool vmRawSet(SQVM* v, Value obj, Value key, Value val);
bool vmDeleteSlot(SQVM* v, Value obj, Value key, Value& out, bool raw);
// Calls fn with nargs values from stack index argBase (this first). The result goes to result.
bool vmCall(SQVM* v, Value fn, SQInteger argBase, SQInteger nargs, Value& result, bool raiseerror);
// Pushes fn's arguments itself: this + args.
bool vmCallWith(SQVM* v, Value fn, const Value* args, SQInteger nargs, Value& result, bool raiseerror);
bool vmToString(SQVM* v, Value o, Value& out);
bool vmCompare(SQVM* v, Value a, Value b, SQInteger& res);
bool vmEqual(const Value& a, const Value& b);
bool vmArith(SQVM* v, int op, Value a, Value b, Value& out);
bool vmClone(SQVM* v, Value o, Value& out);
bool vmTypeOf(SQVM* v, Value o, Value& out);
bool vmInstanceOf(const Value& inst, const Value& cls);
bool vmResume(SQVM* v, SQGenerator* g, Value& out);
bool vmExists(SQVM* v, Value obj, Value key);
bool vmGetMeta(SQVM* v, const Value& obj, SQMetaMethod mm, Value& out);
bool vmTableMeta(SQSharedState* ss, SQTable* t, SQMetaMethod mm, Value& out);  // from t's delegates
bool vmMissingIndex(SQVM* v, const Value& key);  // raises "the index '...' does not exist"
bool vmNeg(SQVM* v, Value a, Value& out);
inline SQInteger iwrap(uint64_t x) { return (SQInteger)x; }  // two's complement wrap-around
bool vmCallMeta(SQVM* v, const Value& mm, const Value& self, const Value* args, int nargs, Value& out);
void vmCallErrorHandler(SQVM* v, const Value& err);
std::string vmPlainString(const Value& o);  // number/string/bool/null to text, no metamethods
SQInteger vmStringLen(const Value& v);
// Continues a suspended thread from its saved frames until it returns or suspends again; with
// throwIt, val is thrown at the point where the thread suspended instead of being returned there.
bool vmWakeup(SQVM* t, Value val, Value& result, bool raiseerror, bool throwIt = false);

// ---- compiler (sqcompiler.cpp) ----
// Compiles source into a closure; on error reports through the compiler error handler (when
// raiseerror) and returns null with lasterror set to the message.
SQClosure* sqCompile(SQVM* v, const char* src, SQInteger len, const char* sourcename, bool raiseerror);

// ---- libraries ----
void sqRegisterBaseLib(SQVM* v);  // base functions into the root table
void sqInitDelegates(SQSharedState* ss, SQVM* v);
bool sqArraySort(SQVM* v, SQArray* a, Value cmp);
