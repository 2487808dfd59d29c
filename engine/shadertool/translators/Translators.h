// The translator of each target, made by the Driver once per enabled target.
#pragma once

#include <stdint.h>

#include "shadertool/translators/Translator.h"

namespace ShaderTool {

// A new translator for exactly one target bit, or null for a target without one. The
// caller deletes it.
Translator* CreateTranslator(uint32_t targetBit, CompilerLog* log);

// Translators write no version line: a compiler of the text puts this in front ("#version"
// and a "#line" that keeps reported lines equal to the translator's), or "" for a target
// whose texts need none. Ray-tracing stages take 460, the version of their extension.
const char* TargetVersionPrefix(uint32_t targetBit, int32_t stage);

}  // namespace ShaderTool
