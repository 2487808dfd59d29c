// The names each target language reserves: its keywords, words reserved for later, built-in
// types, functions and variables, and the names of the interface its translator writes. A user
// name a target reserves is written under another spelling (ReservedUserName).
#pragma once

#include <stdint.h>

#include "core/nString.h"

namespace ShaderTool {

struct ReservedNameTable {
    const char* const* names;  // sorted by strcmp
    int32_t count;
};

// The target's tables and their count: its own, after the table of the language it extends
// (SPIRV extends GLSL31; HLSL12 and PSSL extend HLSL11). Null and 0 for anything but one target
// bit.
const ReservedNameTable* ReservedNameTables(uint32_t targetBit, int32_t* count);
// True when the target reserves the name: listed in its table, or of a form the target keeps for
// itself ("__" anywhere in every target; a "gl_" start in the GLSL family).
bool IsReservedForTarget(uint32_t targetBit, const char* name);
// The spelling of a reserved user name: "_u_", then the name with each "_" written "_0". User
// names never start with "_", so the result meets no user name, holds no "__", and two names
// never meet in one spelling.
nString ReservedUserName(const char* name);

}  // namespace ShaderTool
