/* String library for our Squirrel machines: format, split, strip, escape, regexp, ... */
#ifndef SQSTDSTRING_H
#define SQSTDSTRING_H
#include "squirrel.h"
#ifdef __cplusplus
extern "C" {
#endif
/* Registers the functions and the regexp class into the table at the top of the stack. */
SQRESULT sqstd_register_stringlib(HSQUIRRELVM v);
/* Formats like the script's format(): the format string at nformatstringidx, the values after it. */
SQRESULT sqstd_format(HSQUIRRELVM v, SQInteger nformatstringidx, SQInteger* outlen, SQChar** output);
#ifdef __cplusplus
}
#endif
#endif
