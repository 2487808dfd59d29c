// The indented text log of the shader compiler. Every stage of the compiler writes its
// information and error lines here; callers decide success by results, never by the flags.
#pragma once

#include <stdint.h>

#include "core/nString.h"

namespace ShaderTool {

struct CompilerLog {
    nString text;
    int32_t indent = 0;
    bool hasText = false;
    bool hasError = false;

    // "%*s%s\n" with width 2 x indent.
    void Info(const char* message);
    void InfoFormat(const char* format, ...) __attribute__((format(printf, 2, 3)));
    // "%*sError: %s\n" with width 2 x indent.
    void Error(const char* message);
    void ErrorFormat(const char* format, ...) __attribute__((format(printf, 2, 3)));
    // The front end's form: "%*s%s(%i:%i) error: %s\n" with the file, line and column.
    void SourceError(const char* file, int32_t line, int32_t column, const char* message);
    // Appends another log's text and carries over its flags.
    void Append(const CompilerLog& source);
    // Empty text, indent 0, both flags false.
    void Clear();
};

}  // namespace ShaderTool
