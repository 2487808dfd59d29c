/* Math library for our Squirrel machines: sin, cos, ..., rand, srand, PI, RAND_MAX. */
#ifndef SQSTDMATH_H
#define SQSTDMATH_H
#include "squirrel.h"
#ifdef __cplusplus
extern "C" {
#endif
/* Registers the functions into the table at the top of the stack. */
SQRESULT sqstd_register_mathlib(HSQUIRRELVM v);
#ifdef __cplusplus
}
#endif
#endif
