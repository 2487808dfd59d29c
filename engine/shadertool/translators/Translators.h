// The translator of each target, made by the Driver once per enabled target.
#pragma once

#include <stdint.h>

#include "shadertool/translators/Translator.h"

namespace ShaderTool {

// A new translator for exactly one target bit, or null for a target without one. The
// caller deletes it.
Translator* CreateTranslator(uint32_t targetBit, CompilerLog* log);

}  // namespace ShaderTool
