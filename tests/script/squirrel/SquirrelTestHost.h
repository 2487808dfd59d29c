// A machine set up the way the engine sets one up (math and string libraries, print, compile and
// run-time error handlers), recording everything the script and the handlers report.
#pragma once

#include "squirrel.h"
#include "sqstdmath.h"
#include "sqstdstring.h"

#include <cstdarg>
#include <cstdio>
#include <string>
#include <vector>

struct SquirrelTestHost {
    HSQUIRRELVM vm = nullptr;
    std::string out;
    std::vector<std::string> stackTrace;  // lines captured by the last run-time error

    static SquirrelTestHost* From(HSQUIRRELVM v) { return static_cast<SquirrelTestHost*>(sq_getforeignptr(v)); }

    static void Print(HSQUIRRELVM v, const SQChar* fmt, ...) {
        char buf[2048];
        va_list ap;
        va_start(ap, fmt);
        vsnprintf(buf, sizeof(buf), fmt, ap);
        va_end(ap);
        From(v)->out += buf;
        From(v)->out += "\n";
    }
    static void CompileError(HSQUIRRELVM v, const SQChar* desc, const SQChar* source, SQInteger line,
                             SQInteger column) {
        char buf[1024];
        snprintf(buf, sizeof(buf), "COMPILE ERROR %s line %lld column %lld: %s\n", source, (long long)line,
                 (long long)column, desc);
        From(v)->out += buf;
    }
    static SQInteger RuntimeError(HSQUIRRELVM v) {
        SquirrelTestHost* h = From(v);
        const SQChar* msg = nullptr;
        if (sq_gettop(v) >= 2 && SQ_SUCCEEDED(sq_getstring(v, 2, &msg)))
            h->out += std::string("ERROR: ") + msg + "\n";
        else
            h->out += "ERROR: (not a string)\n";
        h->stackTrace.clear();
        SQStackInfos si;
        for (SQInteger level = 1; SQ_SUCCEEDED(sq_stackinfos(v, level, &si)); level++) {
            char buf[512];
            snprintf(buf, sizeof(buf), "[%lld]: function [%s()] %s line [%lld]", (long long)level,
                     si.funcname ? si.funcname : "unknown_function", si.source ? si.source : "unknown_source_file",
                     (long long)si.line);
            h->stackTrace.push_back(buf);
        }
        return 0;
    }

    SquirrelTestHost() {
        vm = sq_open(1024);
        sq_setforeignptr(vm, this);
        sq_setprintfunc(vm, Print, Print);
        sq_setcompilererrorhandler(vm, CompileError);
        sq_newclosure(vm, RuntimeError, 0);
        sq_seterrorhandler(vm);
        sq_enabledebuginfo(vm, SQTrue);
        sq_pushroottable(vm);
        sqstd_register_mathlib(vm);
        sqstd_register_stringlib(vm);
        sq_pop(vm, 1);
    }
    ~SquirrelTestHost() { sq_close(vm); }

    // Compiles and runs text with the root table as this; false on a compile or run-time error.
    bool Run(const std::string& text, const char* name = "test.nut") {
        SQInteger top = sq_gettop(vm);
        if (SQ_FAILED(sq_compilebuffer(vm, text.c_str(), (SQInteger)text.size(), name, SQTrue))) {
            sq_settop(vm, top);
            return false;
        }
        sq_pushroottable(vm);
        bool ok = SQ_SUCCEEDED(sq_call(vm, 1, SQFalse, SQTrue));
        sq_settop(vm, top);
        return ok;
    }
};
