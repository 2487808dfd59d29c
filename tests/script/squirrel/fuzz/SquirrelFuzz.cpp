// Compiles and runs arbitrary text in a fresh machine with a step budget and a memory bound.
#include "squirrel.h"
#include "sqstdmath.h"
#include "sqstdstring.h"

#include <cstddef>
#include <cstdint>
#include <string>

namespace {
void Quiet(HSQUIRRELVM, const SQChar*, ...) {}
void QuietCompile(HSQUIRRELVM, const SQChar*, const SQChar*, SQInteger, SQInteger) {}
SQInteger QuietError(HSQUIRRELVM v) {
    SQStackInfos si;
    for (SQInteger level = 1; SQ_SUCCEEDED(sq_stackinfos(v, level, &si)); level++) {}
    return 0;
}
}  // namespace

// AddressSanitizer holds freed memory in a quarantine (256 MB by default) to catch late uses; every
// input here may free up to the machine's 64 MB bound, so a smaller quarantine keeps the resident
// memory of a long run a measure of the library's own (leaks are still reported).
extern "C" const char* __asan_default_options() { return "quarantine_size_mb=64"; }

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::string text(reinterpret_cast<const char*>(data), size);
    HSQUIRRELVM v = sq_open(1024);
    sq_setexecutionlimits(v, 50000, 64 << 20);
    sq_setprintfunc(v, Quiet, Quiet);
    sq_setcompilererrorhandler(v, QuietCompile);
    sq_newclosure(v, QuietError, 0);
    sq_seterrorhandler(v);
    sq_pushroottable(v);
    sqstd_register_mathlib(v);
    sqstd_register_stringlib(v);
    if (SQ_SUCCEEDED(sq_compilebuffer(v, text.c_str(), (SQInteger)text.size(), "fuzz", SQTrue))) {
        sq_pushroottable(v);
        sq_call(v, 1, SQFalse, SQTrue);
        sq_pop(v, 1);
    }
    sq_pop(v, 1);
    sq_collectgarbage(v);
    sq_close(v);
    return 0;
}
