// The C interface as the engine's script bridge uses it: stack indices, argument reading, natives,
// re-entrant calls, errors, stack traces and compile errors.
#include "SquirrelTestHost.h"

#include <gtest/gtest.h>

#include <string>
#include <thread>

namespace {

// The way the engine calls a named script function: remember the top, look the function up in the
// root table, push root as this and the arguments, call, restore the top.
bool CallNamed(HSQUIRRELVM v, const char* name, SQInteger arg, SQInteger* result) {
    // The saved top lets both exits drop whatever the lookup and the call left behind. The caller
    // may pass a null result when it does not need the return value.
    SQInteger top = sq_gettop(v);
    sq_pushroottable(v);
    sq_pushstring(v, name, -1);
    if (SQ_FAILED(sq_get(v, -2))) {
        sq_settop(v, top);
        return false;
    }
    sq_pushroottable(v);
    sq_pushinteger(v, arg);
    // The count of 2 takes in this as well as the argument. The first flag keeps the return value
    // on the stack, the second lets an uncaught error reach the error handler.
    bool ok = SQ_SUCCEEDED(sq_call(v, 2, SQTrue, SQTrue));
    // When a result is wanted, a function that returns null or a string counts as a failure here
    // even though the call itself succeeded.
    if (ok && result) ok = SQ_SUCCEEDED(sq_getinteger(v, -1, result));
    sq_settop(v, top);
    return ok;
}

// Leaves the stack as it found it: sq_newslot takes the name and the closure off, and the final
// pop removes the root table.
void RegisterNative(HSQUIRRELVM v, const char* name, SQFUNCTION f) {
    sq_pushroottable(v);
    sq_pushstring(v, name, -1);
    sq_newclosure(v, f, 0);
    // Stack traces show this name for the native. The slot key alone does not name the closure.
    sq_setnativeclosurename(v, -1, name);
    sq_newslot(v, -3, SQFalse);
    sq_pop(v, 1);
}

TEST(SquirrelApi, StackIndicesCountFromBottomAndTop) {
    SquirrelTestHost h;
    HSQUIRRELVM v = h.vm;
    ASSERT_EQ(0, sq_gettop(v));
    sq_pushinteger(v, 10);
    sq_pushinteger(v, 20);
    sq_pushinteger(v, 30);
    EXPECT_EQ(3, sq_gettop(v));
    struct Case {
        SQInteger idx;
        SQInteger value;
    };
    // With three values, index 1 and index -3 are the same slot, and so are 3 and -1. Index 0
    // belongs to neither direction.
    for (Case c : {Case{1, 10}, Case{2, 20}, Case{3, 30}, Case{-1, 30}, Case{-2, 20}, Case{-3, 10}}) {
        SQInteger got = 0;
        ASSERT_TRUE(SQ_SUCCEEDED(sq_getinteger(v, c.idx, &got))) << c.idx;
        EXPECT_EQ(c.value, got) << c.idx;
    }
    SQInteger dummy;
    // One step past either end is an error, not a read of a neighbouring slot.
    EXPECT_TRUE(SQ_FAILED(sq_getinteger(v, 4, &dummy)));
    EXPECT_TRUE(SQ_FAILED(sq_getinteger(v, -4, &dummy)));
    // Removing a slot from the middle moves those above it down, so 30 goes from index 3 to index
    // 2.
    sq_remove(v, 2);
    SQInteger second = 0;
    sq_getinteger(v, 2, &second);
    EXPECT_EQ(30, second);
    // Raising the top from 2 to 5 fills the new slots with null; lowering it discards values.
    sq_settop(v, 5);
    EXPECT_EQ(OT_NULL, sq_gettype(v, 5));
    sq_settop(v, 1);
    EXPECT_EQ(1, sq_gettop(v));
    sq_poptop(v);
    EXPECT_EQ(0, sq_gettop(v));
}

TEST(SquirrelApi, GetIntegerAndGetFloatConvertNumbersAndBools) {
    SquirrelTestHost h;
    HSQUIRRELVM v = h.vm;
    struct Case {
        const char* push;  // script expression
        bool intOk;
        SQInteger i;
        bool floatOk;
        SQFloat f;
    };
    // Floats are cut toward zero, so -2.9 gives -2 and not -3. Bools read as integers but not as
    // floats, and a string of digits is not converted at all.
    const Case cases[] = {
        {"7", true, 7, true, 7.0},    {"-2.9", true, -2, true, -2.9}, {"3.99", true, 3, true, 3.99},
        {"true", true, 1, false, 0},  {"false", true, 0, false, 0},   {"\"5\"", false, 0, false, 0},
        {"null", false, 0, false, 0},
    };
    for (const Case& c : cases) {
        std::string src = std::string("return ") + c.push;
        ASSERT_TRUE(SQ_SUCCEEDED(sq_compilebuffer(v, src.c_str(), (SQInteger)src.size(), "conv", SQTrue)));
        sq_pushroottable(v);
        ASSERT_TRUE(SQ_SUCCEEDED(sq_call(v, 1, SQTrue, SQTrue)));
        // The start values differ from every expected one, so a read that claims success without
        // storing anything is caught.
        SQInteger i = -100;
        SQFloat f = -100;
        EXPECT_EQ(c.intOk, SQ_SUCCEEDED(sq_getinteger(v, -1, &i))) << c.push;
        if (c.intOk) {
            EXPECT_EQ(c.i, i) << c.push;
        }
        EXPECT_EQ(c.floatOk, SQ_SUCCEEDED(sq_getfloat(v, -1, &f))) << c.push;
        if (c.floatOk) {
            EXPECT_DOUBLE_EQ(c.f, f) << c.push;
        }
        // Drops the compiled closure along with its result, so the next row starts from an empty
        // stack.
        sq_settop(v, 0);
    }
    sq_pushbool(v, SQTrue);
    SQBool b = SQFalse;
    EXPECT_TRUE(SQ_SUCCEEDED(sq_getbool(v, -1, &b)));
    EXPECT_EQ(SQTrue, b);
    // sq_getbool does not convert: integer 1 is refused, although true reads as integer 1 in the
    // other direction.
    sq_pushinteger(v, 1);
    EXPECT_TRUE(SQ_FAILED(sq_getbool(v, -1, &b)));
    const SQChar* s = nullptr;
    EXPECT_TRUE(SQ_FAILED(sq_getstring(v, -1, &s)));
}

// The return value of a native is the number of results on top of the stack, so returning 0 when
// an argument does not convert gives the script null, as in Sum("x", 1).
SQInteger NativeSum(HSQUIRRELVM v) {
    // reads by position: index 2 is the first argument after this
    SQInteger a = 0, b = 0;
    if (SQ_FAILED(sq_getinteger(v, 2, &a)) || SQ_FAILED(sq_getinteger(v, 3, &b))) return 0;
    sq_pushinteger(v, a + b);
    return 1;
}
// Index -1 is the last argument however many were passed: Last(1, 2, "end") finds "end", while
// Last(5) finds an integer and gives null.
SQInteger NativeLastArg(HSQUIRRELVM v) {
    const SQChar* s = nullptr;
    if (SQ_FAILED(sq_getstring(v, -1, &s))) return 0;
    sq_pushstring(v, s, -1);
    return 1;
}
SQInteger NativeNothing(HSQUIRRELVM v) {
    sq_pushinteger(v, 99);  // pushed but not returned: the script must see null
    return 0;
}
// After each float is pushed the array sits at -2. Appending pops the float, which leaves the
// array on top as the value to return.
SQInteger NativeArray(HSQUIRRELVM v) {
    sq_newarray(v, 0);
    sq_pushfloat(v, 1.5);
    sq_arrayappend(v, -2);
    sq_pushfloat(v, 2.5);
    sq_arrayappend(v, -2);
    return 1;
}

TEST(SquirrelApi, NativesReturnOneValueOrNothing) {
    SquirrelTestHost h;
    RegisterNative(h.vm, "Sum", NativeSum);
    RegisterNative(h.vm, "Last", NativeLastArg);
    RegisterNative(h.vm, "Nothing", NativeNothing);
    RegisterNative(h.vm, "Pair", NativeArray);
    ASSERT_TRUE(
        h.Run("print(Sum(2, 40)); print(Sum(\"x\", 1)); print(Last(1, 2, \"end\")); print(Last(5));"
              "print(Nothing()); local p = Pair(); print(p.len() + \" \" + p[1])"));
    EXPECT_EQ("42\nnull\nend\nnull\nnull\n2 2.5\n", h.out);
    EXPECT_EQ(0, sq_gettop(h.vm));
}

// Compiling pushes a closure, which is then called with the root table as its this, so the inner
// text shares globals with the script that called. The source pointer belongs to the string
// argument, which stays on the stack meanwhile.
SQInteger NativeRunBuffer(HSQUIRRELVM v) {
    const SQChar* src = nullptr;
    if (SQ_FAILED(sq_getstring(v, -1, &src))) return 0;
    if (SQ_FAILED(sq_compilebuffer(v, src, -1, "inner", SQTrue))) return 0;
    sq_pushroottable(v);
    if (SQ_FAILED(sq_call(v, 1, SQTrue, SQTrue))) return 0;
    return 1;
}
SQInteger NativeCallBack(HSQUIRRELVM v) {
    // calls the script function passed as the argument with 10, from inside a native
    sq_push(v, 2);
    // The function was copied to the top first because sq_call expects it directly below its
    // parameters. These are the root table as this and the number 10, hence the count of 2.
    sq_pushroottable(v);
    sq_pushinteger(v, 10);
    if (SQ_FAILED(sq_call(v, 2, SQTrue, SQTrue))) return SQ_ERROR;  // the script's error travels on
    return 1;
}

TEST(SquirrelApi, NativesCallBackIntoTheSameMachine) {
    SquirrelTestHost h;
    RegisterNative(h.vm, "Run", NativeRunBuffer);
    RegisterNative(h.vm, "CallBack", NativeCallBack);
    // Run raises counter from 1 to 2 and returns 200. The first callback then sees the new
    // counter, 10 + 2 = 12. The last one goes from script to native to script and down through
    // both again, for 10 * 3 = 30.
    ASSERT_TRUE(
        h.Run("counter <- 1\n"
              "print(Run(\"counter += 1; return counter * 100\"))\n"
              "print(CallBack(@(x) x + counter))\n"
              "print(CallBack(function(x) { return Run(\"return \" + x + \" * 3\") }))\n"));
    EXPECT_EQ("200\n12\n30\n", h.out);
    SQInteger r = 0;
    ASSERT_TRUE(h.Run("function Twice(x) { return CallBack(@(y) x * y) }"));
    // Here x is 7 from C and y is 10 from the native, so the closure has to keep x alive across
    // the nested call to give 70.
    ASSERT_TRUE(CallNamed(h.vm, "Twice", 7, &r));
    EXPECT_EQ(70, r);
    EXPECT_EQ(0, sq_gettop(h.vm));
}

TEST(SquirrelApi, CallingAScriptFunctionFromCManyTimesKeepsTheStack) {
    SquirrelTestHost h;
    ASSERT_TRUE(h.Run("total <- 0; function OnUpdate(dt) { total += dt; return total }"));
    SQInteger r = 0;
    // One slot left behind by each call would add up to 1000 by the end, which the check of the
    // top would show.
    for (int i = 0; i < 1000; i++) ASSERT_TRUE(CallNamed(h.vm, "OnUpdate", 1, &r));
    EXPECT_EQ(1000, r);
    EXPECT_EQ(0, sq_gettop(h.vm));
    // a name the script does not define fails in the lookup and leaves the stack as it was
    EXPECT_FALSE(CallNamed(h.vm, "NotDefined", 1, nullptr));
    EXPECT_EQ(0, sq_gettop(h.vm));
}

// The thrown value arrives unchanged, not turned into text, so C code can read fields from it.
TEST(SquirrelApi, AThrownTableReachesTheCallerAsLastError) {
    SquirrelTestHost h;
    ASSERT_TRUE(h.Run("function Fail(x) { throw { code = x, text = \"bad\" } }"));
    SQInteger top = sq_gettop(h.vm);
    sq_pushroottable(h.vm);
    sq_pushstring(h.vm, "Fail", -1);
    ASSERT_TRUE(SQ_SUCCEEDED(sq_get(h.vm, -2)));
    sq_pushroottable(h.vm);
    sq_pushinteger(h.vm, 17);
    EXPECT_TRUE(SQ_FAILED(sq_call(h.vm, 2, SQTrue, SQTrue)));
    // Pushes the thrown value above what the failed call left, so it is read at -1 and the saved
    // top clears everything later.
    sq_getlasterror(h.vm);
    ASSERT_EQ(OT_TABLE, sq_gettype(h.vm, -1));
    sq_pushstring(h.vm, "code", -1);
    ASSERT_TRUE(SQ_SUCCEEDED(sq_get(h.vm, -2)));
    SQInteger code = 0;
    sq_getinteger(h.vm, -1, &code);
    EXPECT_EQ(17, code);
    sq_settop(h.vm, top);
    // the handler saw a value that is not a string
    EXPECT_EQ("ERROR: (not a string)\n", h.out);
}

TEST(SquirrelApi, RunTimeErrorHandlerSeesTheFailingStackWithLines) {
    SquirrelTestHost h;
    EXPECT_FALSE(
        h.Run("function inner(t) {\n"
              "  return t.missing\n"
              "}\n"
              "function outer() {\n"
              "  local x = inner({})\n"
              "  return x\n"
              "}\n"
              "outer()\n",
              "stage.nut"));
    EXPECT_EQ("ERROR: the index 'missing' does not exist\n", h.out);
    // Entry 1 is the innermost frame. For the outer frames the line is that of the call still in
    // progress: 5 where outer calls inner, 8 where the main chunk calls outer.
    std::vector<std::string> expected = {
        "[1]: function [inner()] stage.nut line [2]",
        "[2]: function [outer()] stage.nut line [5]",
        "[3]: function [main()] stage.nut line [8]",
    };
    EXPECT_EQ(expected, h.stackTrace);
    EXPECT_EQ(0, sq_gettop(h.vm));
}

TEST(SquirrelApi, ErrorHandlerSeesNativesAndAnonymousFunctions) {
    SquirrelTestHost h;
    RegisterNative(h.vm, "CallBack", NativeCallBack);
    // The trace crosses the native between two script frames. A function without a name shows as
    // unknown_function, and a native has no source line, so it reports NATIVE and -1.
    EXPECT_FALSE(h.Run("CallBack(function(x) {\n  throw \"from callback\"\n})", "cb.nut"));
    EXPECT_EQ("ERROR: from callback\n", h.out);
    // The entries are indexed next, so a shorter trace has to end the test here.
    ASSERT_GE(h.stackTrace.size(), 3u);
    EXPECT_EQ("[1]: function [unknown_function()] cb.nut line [2]", h.stackTrace[0]);
    EXPECT_EQ("[2]: function [CallBack()] NATIVE line [-1]", h.stackTrace[1]);
    EXPECT_EQ("[3]: function [main()] cb.nut line [1]", h.stackTrace[2]);
}

// Runaway recursion ends in "stack overflow", reported once with the stack it overflowed, whether
// it recurses in one thread (up to the frame limit) or through threads calling threads (each a
// C-level entry: the limit counts those of every thread of the machine together).
TEST(SquirrelApi, StackOverflowIsReportedOnceWithTheFailingStack) {
    SquirrelTestHost deep;
    // The + 1 keeps the recursive call out of tail position. Squirrel reuses the frame for a plain
    // returned call, so without it the recursion would not pile up frames.
    EXPECT_FALSE(deep.Run("function forever(n) {\n  return forever(n + 1) + 1\n}\nforever(0)\n", "deep.nut"));
    EXPECT_EQ("ERROR: stack overflow\n", deep.out);
    ASSERT_GE(deep.stackTrace.size(), 20000u);
    EXPECT_EQ("[1]: function [forever()] deep.nut line [2]", deep.stackTrace[0]);
    // The outermost entry carries the size of the trace as its number, which shows that the list
    // is complete down to the main chunk.
    EXPECT_EQ("[" + std::to_string(deep.stackTrace.size()) + "]: function [main()] deep.nut line [4]",
              deep.stackTrace.back());

    SquirrelTestHost threads;
    // The same recursion runs twice: the caught overflow prints through the script alone, the
    // uncaught one reaches the handler. That the second gets just as far as an error, and a later
    // script still runs, shows that the machine recovers from each.
    EXPECT_FALSE(
        threads.Run("function rec2(n) {\n"
                    "  local t = newthread(function() { return rec2(n + 1); });\n"
                    "  return t.call();\n"
                    "}\n"
                    "try { rec2(0) } catch (e) { print(\"caught: \" + e) }\n"
                    "rec2(0)\n",
                    "threads.nut"));
    EXPECT_EQ("caught: stack overflow\nERROR: stack overflow\n", threads.out);
    ASSERT_FALSE(threads.stackTrace.empty());
    EXPECT_EQ("[1]: function [rec2()] threads.nut line [3]", threads.stackTrace[0]);
    EXPECT_TRUE(threads.Run("print(\"still running\")"));
}

// A script's own error handler runs on a budget of its own: one that loops for ever is stopped.
TEST(SquirrelApi, AScriptErrorHandlerCannotRunForEver) {
    SquirrelTestHost h;
    // The second argument limits instructions and the third limits memory in bytes; 0 means no
    // limit.
    sq_setexecutionlimits(h.vm, 100000, 0);
    EXPECT_FALSE(h.Run("seterrorhandler(function(e) { while (true) {} })\nthrow \"first\""));
    sq_setexecutionlimits(h.vm, 100000, 0);  // as the engine arms every outermost call
    EXPECT_TRUE(h.Run("print(\"still running\")"));
    // The first run adds nothing to the output, because the script replaced the host's error
    // handler with its own.
    EXPECT_EQ("still running\n", h.out);
}

// Every raised error costs the budget many steps: a script that fails and catches in a loop, or
// recurses through try and catch (each level retrying after a stack overflow), stops early instead
// of spending seconds on errors at one step each.
TEST(SquirrelApi, RaisedErrorsSpendTheBudgetFaster) {
    SquirrelTestHost h;
    sq_setexecutionlimits(h.vm, 100000, 0);
    EXPECT_FALSE(h.Run("caught <- 0\nwhile (true) { try { throw \"again\" } catch (e) { ::caught++ } }"));
    EXPECT_EQ("ERROR: instruction limit reached\n", h.out);
    h.out.clear();
    // The budget is used up by now, so the limit is lifted before the counter can be printed.
    sq_setexecutionlimits(h.vm, 0, 0);
    ASSERT_TRUE(h.Run("print(caught)"));
    int caught = std::stoi(h.out);
    // The lower bound shows that the loop really ran. The upper one is 100000 / 64 = 1562, so
    // staying below it means that a round of throw and catch cost more than 64 steps on average.
    EXPECT_GT(caught, 100);
    EXPECT_LT(caught, 100000 / 64);
}

// The error starts in a script function called by a native: x is the integer 10, which has no y.
// The native passes the failure on with SQ_ERROR, and the try around it catches it before the
// handler is told.
TEST(SquirrelApi, CaughtErrorsDoNotReachTheHandler) {
    SquirrelTestHost h;
    RegisterNative(h.vm, "CallBack", NativeCallBack);
    EXPECT_TRUE(h.Run("try { CallBack(@(x) x.y) } catch (e) { print(\"caught \" + e) }"));
    EXPECT_EQ("caught the index 'y' does not exist\n", h.out);
}

TEST(SquirrelApi, CompileErrorReportsSourceLineAndColumnAndRunsNothing) {
    struct Case {
        const char* text;
        const char* report;
    };
    // Lines and columns count from 1. In "local = 5" the '=' stands at column 7, and an unfinished
    // string is reported where it opens. Two texts begin with a valid print whose output must not
    // appear, since a text that fails to compile runs no part of itself.
    const Case cases[] = {
        {"print(1)\nlocal = 5", "COMPILE ERROR level.nut line 2 column 7: expected 'identifier'\n"},
        {"print(1)\n\n  x = (1 + ;", "COMPILE ERROR level.nut line 3 column 12: expression expected\n"},
        {"print(\"open", "COMPILE ERROR level.nut line 1 column 7: unfinished string\n"},
        {"break", "COMPILE ERROR level.nut line 1 column 1: 'break' has to be in a loop block\n"},
    };
    for (const Case& c : cases) {
        SquirrelTestHost h;
        EXPECT_FALSE(h.Run(c.text, "level.nut"));
        EXPECT_EQ(c.report, h.out) << c.text;
        EXPECT_EQ(0, sq_gettop(h.vm));
    }
}

TEST(SquirrelApi, SlotsArraysAndIterationThroughTheApi) {
    SquirrelTestHost h;
    HSQUIRRELVM v = h.vm;
    sq_newtable(v);
    sq_pushstring(v, "a", -1);
    sq_pushinteger(v, 1);
    ASSERT_TRUE(SQ_SUCCEEDED(sq_newslot(v, -3, SQFalse)));
    sq_pushstring(v, "a", -1);
    sq_pushinteger(v, 2);
    // sq_newslot creates a key, while sq_set changes one that exists. Setting "a" replaces 1 with
    // 2, and the unknown key "nope" is refused.
    ASSERT_TRUE(SQ_SUCCEEDED(sq_set(v, -3)));
    sq_pushstring(v, "nope", -1);
    sq_pushinteger(v, 2);
    EXPECT_TRUE(SQ_FAILED(sq_set(v, -3)));
    sq_pushstring(v, "a", -1);
    // The table is addressed at -2, just under the key, so this relies on the refused key and
    // value being off the stack again.
    ASSERT_TRUE(SQ_SUCCEEDED(sq_rawget(v, -2)));
    SQInteger a = 0;
    sq_getinteger(v, -1, &a);
    EXPECT_EQ(2, a);
    sq_pop(v, 1);
    // Still one slot: the second write to "a" replaced the value and "nope" was not added.
    EXPECT_EQ(1, sq_getsize(v, -1));
    sq_newarray(v, 0);
    for (int i = 0; i < 3; i++) {
        sq_pushinteger(v, i * 10);
        sq_arrayappend(v, -2);
    }
    EXPECT_EQ(3, sq_getsize(v, -1));
    SQInteger sum = 0;
    // Null starts the iteration. sq_next keeps its position in this slot, with the array below it
    // at -2, and pushes a key and a value on each step.
    sq_pushnull(v);
    while (SQ_SUCCEEDED(sq_next(v, -2))) {
        SQInteger x = 0;
        sq_getinteger(v, -1, &x);
        sum += x;
        // The key and the value have to go before the next step, or the iterator would no longer
        // be on top. The values 0, 10 and 20 give 30.
        sq_pop(v, 2);
    }
    sq_pop(v, 1);
    EXPECT_EQ(30, sum);
    sq_settop(v, 0);
}

// For AddBase(5) the stack holds this, 5 and then 1000, so index 2 is the argument, -1 is the free
// variable, and the sum is 1005.
SQInteger NativeWithFreeVar(HSQUIRRELVM v) {
    // the free variable comes after the arguments
    SQInteger base = 0, arg = 0;
    sq_getinteger(v, -1, &base);
    sq_getinteger(v, 2, &arg);
    sq_pushinteger(v, base + arg);
    return 1;
}

TEST(SquirrelApi, ParamsCheckAndFreeVariables) {
    SquirrelTestHost h;
    HSQUIRRELVM v = h.vm;
    sq_pushroottable(v);
    sq_pushstring(v, "AddBase", -1);
    sq_pushinteger(v, 1000);
    // Takes the 1000 off the stack as the closure's one free variable, which leaves the closure
    // above its name for the slot.
    sq_newclosure(v, NativeWithFreeVar, 1);
    // The count includes this, so 2 means exactly one argument. In the mask '.' accepts any this
    // and 'n' asks for an integer or a float. Error texts number the arguments without this, so
    // "x" is parameter 1.
    sq_setparamscheck(v, 2, ".n");
    sq_newslot(v, -3, SQFalse);
    sq_pop(v, 1);
    EXPECT_TRUE(h.Run("print(AddBase(5))"));
    EXPECT_FALSE(h.Run("AddBase(\"x\")"));
    EXPECT_FALSE(h.Run("AddBase(1, 2)"));
    EXPECT_EQ(
        "1005\nERROR: parameter 1 has an invalid type 'string' ; expected: 'integer|float'\nERROR: wrong number of "
        "parameters\n",
        h.out);
}

TEST(SquirrelApi, MachinesAreIndependentAndMayMoveBetweenThreads) {
    SquirrelTestHost a, b;
    ASSERT_TRUE(a.Run("value <- 1"));
    ASSERT_TRUE(b.Run("value <- 2"));
    // Each join comes before the next use, so a machine is never entered by two threads at once.
    // The script continues with the value set on the main thread, 1 + 10 = 11, and the other
    // machine keeps its 2.
    std::thread t([&] { a.Run("value += 10; print(value)"); });
    t.join();
    std::thread u([&] { b.Run("print(value)"); });
    u.join();
    EXPECT_EQ("11\n", a.out);
    EXPECT_EQ("2\n", b.out);
}

TEST(SquirrelApi, ExecutionLimitsStopRunawayScripts) {
    SquirrelTestHost h;
    sq_setexecutionlimits(h.vm, 100000, 0);
    EXPECT_FALSE(h.Run("while (true) {}"));
    EXPECT_EQ("ERROR: instruction limit reached\n", h.out);
    SquirrelTestHost m;
    // No instruction limit here, so the 4 MiB memory limit is what ends the loop, through many
    // small arrays that are kept.
    sq_setexecutionlimits(m.vm, 0, 4 << 20);
    EXPECT_FALSE(m.Run("local keep = []; while (true) keep.append(array(1000))"));
    EXPECT_EQ("ERROR: out of memory\n", m.out);
    SquirrelTestHost s;
    sq_setexecutionlimits(s.vm, 0, 4 << 20);
    // Doubling reaches the limit through a few large strings: from 2 characters, 21 doublings make
    // 4 MiB.
    EXPECT_FALSE(s.Run("local x = \"ab\"; while (true) x += x"));
    EXPECT_EQ("ERROR: out of memory\n", s.out);
    // work inside library functions counts too, so few script steps cannot hide long runs
    const char* heavy[] = {
        "local a = array(200000, 0); while (true) a.find(1)",
        "local s = \"a\"; for (local i = 0; i < 20; i++) s += s; while (true) s.find(\"b\")",
        "local r = regexp(\"(a|aa)*c\"); while (true) r.match(\"aaaaaaaaaaaaaaaaaaab\")",
        "local t = {}; for (local i = 0; i < 50000; i++) t[i] <- i; while (true) local c = clone t",
    };
    // Each round of these loops takes few script steps but much library work, such as scanning
    // 200000 zeros for a 1 that is not there. If library work cost nothing, the budget would last
    // for a very long time.
    for (const char* text : heavy) {
        SquirrelTestHost w;
        sq_setexecutionlimits(w.vm, 100000, 0);
        EXPECT_FALSE(w.Run(text)) << text;
        EXPECT_EQ("ERROR: instruction limit reached\n", w.out) << text;
    }
}

}  // namespace

namespace {

// Counting from the top fits only a call with exactly three arguments. The reads convert where
// they can, so 2 becomes 2.0 and true becomes 1, but a number in place of the name gives null.
SQInteger NativeTakesMixed(HSQUIRRELVM v) {
    // reads from the top, the last argument at -1: (string name, float x, integer n)
    const SQChar* name = nullptr;
    SQFloat x = 0;
    SQInteger n = 0;
    if (SQ_FAILED(sq_getstring(v, -3, &name)) || SQ_FAILED(sq_getfloat(v, -2, &x)) ||
        SQ_FAILED(sq_getinteger(v, -1, &n)))
        return 0;
    char buf[128];
    // 1.25 is exact in binary and lies halfway between two results, so it rounds to the even digit
    // and prints 1.2. The cast makes the integer match the format whatever the width of SQInteger.
    snprintf(buf, sizeof(buf), "%s:%.1f:%lld", name, x, (long long)n);
    sq_pushstring(v, buf, -1);
    return 1;
}

// A machine laid out as the engine keeps it: the root table stays at the bottom of the stack for
// the machine's whole life; functions and integer constants are added as root slots.
TEST(SquirrelApi, RootTableKeptAtTheBottomLikeTheEngine) {
    SquirrelTestHost h;
    HSQUIRRELVM v = h.vm;
    sq_pushroottable(v);  // stays at index 1
    sq_pushstring(v, "Mixed", -1);
    sq_newclosure(v, NativeTakesMixed, 0);
    sq_newslot(v, -3, SQFalse);
    sq_pushstring(v, "VQ_ALIGN_CENTER", -1);
    sq_pushinteger(v, 12);
    // Index 1 names the same root table as -3 did above, but holds however much lies on top of it.
    sq_newslot(v, 1, SQFalse);
    ASSERT_EQ(1, sq_gettop(v));
    ASSERT_TRUE(
        h.Run("print(Mixed(\"a\", 2, true)); print(Mixed(\"b\", 1.25, 7.9)); print(Mixed(1, 2, 3));"
              "print(VQ_ALIGN_CENTER)"));
    EXPECT_EQ("a:2.0:1\nb:1.2:7\nnull\n12\n", h.out);
    // The run must remove only what it pushed itself; clearing the whole stack would take the root
    // table away too.
    EXPECT_EQ(1, sq_gettop(v));
    EXPECT_EQ(OT_TABLE, sq_gettype(v, 1));
}

TEST(SquirrelApi, FloatResultOfAScriptFunction) {
    SquirrelTestHost h;
    HSQUIRRELVM v = h.vm;
    ASSERT_TRUE(h.Run("function GetSpeed() { return 2.5 } function GetCount() { return 3 } function Nothing() {}"));
    struct Case {
        const char* fn;
        bool ok;
        SQFloat value;
    };
    // An integer result converts to a float. A function without a return statement gives null,
    // which does not, so its call succeeds and only the read fails.
    for (Case c : {Case{"GetSpeed", true, 2.5}, Case{"GetCount", true, 3.0}, Case{"Nothing", false, 0}}) {
        SQInteger top = sq_gettop(v);
        sq_pushroottable(v);
        sq_pushstring(v, c.fn, -1);
        ASSERT_TRUE(SQ_SUCCEEDED(sq_get(v, -2)));
        sq_pushroottable(v);
        ASSERT_TRUE(SQ_SUCCEEDED(sq_call(v, 1, SQTrue, SQTrue)));
        // The value is compared even after a failed read, so it has to start at the 0 that the row
        // for Nothing expects.
        SQFloat f = 0;
        EXPECT_EQ(c.ok, SQ_SUCCEEDED(sq_getfloat(v, -1, &f))) << c.fn;
        EXPECT_DOUBLE_EQ(c.value, f) << c.fn;
        sq_settop(v, top);
    }
}

}  // namespace

namespace {

TEST(SquirrelApi, ClassesInstancesAndWeakRefsThroughTheApi) {
    SquirrelTestHost h;
    HSQUIRRELVM v = h.vm;
    ASSERT_TRUE(
        h.Run("class Base </ kind = \"base\" /> { function f() { return 1 } }\n"
              "class Thing extends Base { </ help = \"x\" /> x = 5 }"));
    // Only the address matters: it serves as a unique type tag and, further down, as the user
    // pointer of the instance.
    static int tag;
    sq_pushroottable(v);
    sq_pushstring(v, "Thing", -1);
    ASSERT_TRUE(SQ_SUCCEEDED(sq_get(v, -2)));
    ASSERT_TRUE(SQ_SUCCEEDED(sq_settypetag(v, -1, &tag)));
    // The instance lands above its class. The tag was set on the class, yet it is read back
    // through the instance.
    ASSERT_TRUE(SQ_SUCCEEDED(sq_createinstance(v, -1)));
    SQUserPointer got = nullptr;
    ASSERT_TRUE(SQ_SUCCEEDED(sq_gettypetag(v, -1, &got)));
    EXPECT_EQ(&tag, got);
    ASSERT_TRUE(SQ_SUCCEEDED(sq_setinstanceup(v, -1, &tag)));
    SQUserPointer up = nullptr;
    // The last argument asks for a type check against the tag, so the pointer is handed over only
    // for an instance of the tagged class.
    EXPECT_TRUE(SQ_SUCCEEDED(sq_getinstanceup(v, -1, &up, &tag)));
    EXPECT_EQ(&tag, up);
    sq_pushstring(v, "x", -1);
    ASSERT_TRUE(SQ_SUCCEEDED(sq_get(v, -2)));
    SQInteger x = 0;
    sq_getinteger(v, -1, &x);
    EXPECT_EQ(5, x);
    sq_pop(v, 2);  // x, instance
    sq_pushstring(v, "x", -1);
    // The attribute table replaces the member name on the stack. Attributes belong to the class,
    // which is on top again now that the instance is gone.
    ASSERT_TRUE(SQ_SUCCEEDED(sq_getattributes(v, -2)));
    sq_pushstring(v, "help", -1);
    ASSERT_TRUE(SQ_SUCCEEDED(sq_get(v, -2)));
    const SQChar* help = nullptr;
    sq_getstring(v, -1, &help);
    EXPECT_STREQ("x", help);
    sq_pop(v, 2);
    ASSERT_TRUE(SQ_SUCCEEDED(sq_getbase(v, -1)));
    // A null key asks for the attributes of the class itself instead of those of a member.
    sq_pushnull(v);
    ASSERT_TRUE(SQ_SUCCEEDED(sq_getattributes(v, -2)));
    sq_pushstring(v, "kind", -1);
    ASSERT_TRUE(SQ_SUCCEEDED(sq_get(v, -2)));
    const SQChar* kind = nullptr;
    sq_getstring(v, -1, &kind);
    EXPECT_STREQ("base", kind);
    sq_settop(v, 0);
    sq_newtable(v);
    sq_weakref(v, -1);
    // Reading the target pushes an ordinary reference, which keeps the table alive as well, so it
    // has to be popped before the table can go.
    ASSERT_TRUE(SQ_SUCCEEDED(sq_getweakrefval(v, -1)));
    EXPECT_EQ(OT_TABLE, sq_gettype(v, -1));
    sq_remove(v, 1);  // drop the table itself: only the weak reference and its value remain
    sq_pop(v, 1);
    sq_collectgarbage(v);
    ASSERT_TRUE(SQ_SUCCEEDED(sq_getweakrefval(v, -1)));
    EXPECT_EQ(OT_NULL, sq_gettype(v, -1));
    sq_settop(v, 0);
}

}  // namespace

namespace {

TEST(SquirrelApi, HeldReferencesKeepObjectsAliveOutsideTheStack) {
    SquirrelTestHost h;
    HSQUIRRELVM v = h.vm;
    ASSERT_TRUE(h.Run("function Make() { return { hits = 0, function hit() { return ++hits } } }"));
    HSQOBJECT held;
    // A handle has to be set to null before its first use, since a local HSQOBJECT starts with
    // undefined contents.
    sq_resetobject(&held);
    sq_pushroottable(v);
    sq_pushstring(v, "Make", -1);
    ASSERT_TRUE(SQ_SUCCEEDED(sq_get(v, -2)));
    sq_pushroottable(v);
    ASSERT_TRUE(SQ_SUCCEEDED(sq_call(v, 1, SQTrue, SQTrue)));
    ASSERT_TRUE(SQ_SUCCEEDED(sq_getstackobj(v, -1, &held)));
    // Copying an object into the handle does not keep it alive; this does, and it has to happen
    // while the stack still holds the table.
    sq_addref(v, &held);
    // The table is also on the stack at this point, yet the count is 1: it covers the references
    // added from C, not those inside the machine.
    EXPECT_EQ(1u, sq_getrefcount(v, &held));
    sq_settop(v, 0);
    // Creates garbage and collects it while nothing but the held reference protects the table.
    ASSERT_TRUE(h.Run("for (local i = 0; i < 1000; i++) { local junk = [i, {}] } collectgarbage()"));
    EXPECT_EQ(SQ_VMSTATE_IDLE, sq_getvmstate(v));
    for (int i = 1; i <= 3; i++) {
        sq_pushobject(v, held);
        sq_pushstring(v, "hit", -1);
        ASSERT_TRUE(SQ_SUCCEEDED(sq_get(v, -2)));
        // The table goes on again as this, so that hits inside the function means its own slot.
        // The count rises from 1 to 3 because each round reaches the same table.
        sq_pushobject(v, held);
        ASSERT_TRUE(SQ_SUCCEEDED(sq_call(v, 1, SQTrue, SQTrue)));
        SQInteger n = 0;
        sq_getinteger(v, -1, &n);
        EXPECT_EQ(i, n);
        sq_settop(v, 0);
    }
    // Balances the one sq_addref and returns true because no held reference is left.
    EXPECT_TRUE(sq_release(v, &held));
    EXPECT_EQ(0u, sq_getrefcount(v, &held));
}

}  // namespace
