// Precompiled shader code under "shaders/": one file per target, level and stage, named after
// the Shader XML. The engine's shader loader takes it before it asks for a translation.
#pragma once

#include <stdint.h>

#include "core/nString.h"
#include "shadertool/driver/ShaderCodeSet.h"
#include "shadertool/driver/ShaderDescription.h"

namespace ShaderTool {

enum PrecompiledResult : int32_t {
    PRECOMPILED_LOADED = 0,   // every source's stage was found (pixel files may be missing)
    PRECOMPILED_MISSING = 1,  // no precompiled code to take: translate instead
    PRECOMPILED_FAILED = 2,   // a file was there but could not be read whole (reported)
};

// "shaders/<target>/[bin/]<name without extension><level suffix>." for a path under
// "shaders/"; false (empty prefix) for any other path or an unknown target.
bool PrecompiledCodePrefix(const char* path, uint32_t target, uint32_t level, nString* prefix);

// Reads the code of every source stage, in the description's order, into the code set (text
// targets get a terminating zero). A missing pixel file is skipped; a missing file of another
// stage means there is no precompiled code.
PrecompiledResult ReadPrecompiledCode(const char* path, uint32_t target, uint32_t level,
                                      const ShaderDescription& description, ShaderCodeSet* code);

}  // namespace ShaderTool
