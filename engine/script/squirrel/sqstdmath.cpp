// Math library: the C math functions over script numbers, and a random generator per machine.
#include "sqstdmath.h"

#include "sqstate.h"

#include <cmath>

namespace {

// This is both the mask in math_rand and the RAND_MAX that scripts read. It must keep the form 2^n
// - 1, or the mask would drop values inside the range.
const SQInteger kRandMax = 0x7fffffff;

SQFloat argf(HSQUIRRELVM v, SQInteger i) {
    SQFloat f = 0;
    sq_getfloat(v, i, &f);
    return f;
}

// Index 1 is this, so the script's argument is at index 2. Returning 1 tells the caller to take
// the top of the stack as the result.
#define MATH1(name, fn)                           \
    SQInteger math_##name(HSQUIRRELVM v) {        \
        sq_pushfloat(v, (SQFloat)fn(argf(v, 2))); \
        return 1;                                 \
    }
MATH1(sqrt, sqrt)
MATH1(sin, sin)
MATH1(cos, cos)
MATH1(asin, asin)
MATH1(acos, acos)
MATH1(log, log)
MATH1(log10, log10)
MATH1(tan, tan)
MATH1(atan, atan)
MATH1(floor, floor)
MATH1(ceil, ceil)
MATH1(exp, exp)
MATH1(fabs, fabs)

SQInteger math_atan2(HSQUIRRELVM v) {
    sq_pushfloat(v, atan2(argf(v, 2), argf(v, 3)));
    return 1;
}
SQInteger math_pow(HSQUIRRELVM v) {
    sq_pushfloat(v, pow(argf(v, 2), argf(v, 3)));
    return 1;
}
SQInteger math_abs(HSQUIRRELVM v) {
    SQInteger n = 0;
    sq_getinteger(v, 2, &n);
    // Negating through the unsigned type avoids signed overflow: -5 gives 5, and the most negative
    // integer wraps back to itself.
    sq_pushinteger(v, n < 0 ? (SQInteger)(0 - (SQUnsignedInteger)n) : n);
    return 1;
}
// Park-Miller style generator kept in the machine, so machines do not share a sequence.
SQInteger math_srand(HSQUIRRELVM v) {
    SQInteger seed = 0;
    sq_getinteger(v, 2, &seed);
    v->ss->randState = (uint64_t)seed;
    return 0;
}
SQInteger math_rand(HSQUIRRELVM v) {
    uint64_t& s = v->ss->randState;
    // A linear congruential step modulo 2^64. s is a reference, so the new state stays in the
    // machine for the next call.
    s = s * 6364136223846793005ULL + 1442695040888963407ULL;
    // The high bits are used because the low bits of such a generator repeat with short periods.
    // Shifting by 33 leaves 64 - 33 = 31 bits, as many as the mask holds.
    sq_pushinteger(v, (SQInteger)((s >> 33) & (uint64_t)kRandMax));
    return 1;
}

struct MathReg {
    const char* name;
    SQFUNCTION f;
    SQInteger nparams;
    const char* mask;
};
// nparams counts this as well, so 2 means one script argument and rand's 1 means none.
const MathReg kMath[] = {
    {"sqrt", math_sqrt, 2, ".n"},    {"sin", math_sin, 2, ".n"},   {"cos", math_cos, 2, ".n"},
    {"asin", math_asin, 2, ".n"},    {"acos", math_acos, 2, ".n"}, {"log", math_log, 2, ".n"},
    {"log10", math_log10, 2, ".n"},  {"tan", math_tan, 2, ".n"},   {"atan", math_atan, 2, ".n"},
    {"atan2", math_atan2, 3, ".nn"}, {"pow", math_pow, 3, ".nn"},  {"floor", math_floor, 2, ".n"},
    {"ceil", math_ceil, 2, ".n"},    {"exp", math_exp, 2, ".n"},   {"srand", math_srand, 2, ".n"},
    {"rand", math_rand, 1, nullptr}, {"fabs", math_fabs, 2, ".n"}, {"abs", math_abs, 2, ".n"},
};

}  // namespace

SQRESULT sqstd_register_mathlib(HSQUIRRELVM v) {
    for (const MathReg& r : kMath) {
        // Expects the target table on top of the stack. With the name and closure pushed above it,
        // the table is at -3, and sq_newslot pops both again.
        sq_pushstring(v, r.name, -1);
        sq_newclosure(v, r.f, 0);
        sq_setparamscheck(v, r.nparams, r.mask);
        sq_setnativeclosurename(v, -1, r.name);
        sq_newslot(v, -3, SQFalse);
    }
    sq_pushstring(v, "RAND_MAX", -1);
    sq_pushinteger(v, kRandMax);
    sq_newslot(v, -3, SQFalse);
    sq_pushstring(v, "PI", -1);
    sq_pushfloat(v, 3.14159265358979323846);
    sq_newslot(v, -3, SQFalse);
    return SQ_OK;
}
