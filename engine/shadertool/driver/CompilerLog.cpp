/*
 * Builds the log text message by message; the kinds differ in their prefix and in the flags they
 * set. The Format variants build the whole message first and hand it to Info or Error, so percent
 * signs in it are not read as formats again.
 */
#include "shadertool/driver/CompilerLog.h"

#include <stdarg.h>
#include <stdio.h>
#include <stdlib.h>

namespace ShaderTool {

namespace {

// Formats into a heap text the caller frees; never returns null.
char* FormatV(const char* format, va_list args) {
    // The measuring call uses up its va_list, so it gets a copy and args is left for the second
    // call.
    va_list copy;
    va_copy(copy, args);
    int length = vsnprintf(nullptr, 0, format, copy);
    va_end(copy);
    if (length < 0) length = 0;
    char* text = (char*)malloc((size_t)length + 1);
    if (!text) return nullptr;
    if (length > 0) {
        vsnprintf(text, (size_t)length + 1, format, args);
    } else {
        text[0] = 0;
    }
    return text;
}

}  // namespace

void CompilerLog::Info(const char* message) {
    // An empty string padded to 2 x indent gives the indentation: indent 3 puts six spaces before
    // the message.
    text.AppendFormat("%*s%s\n", 2 * indent, "", message ? message : "");
    hasText = true;
}

void CompilerLog::InfoFormat(const char* format, ...) {
    va_list args;
    va_start(args, format);
    char* message = FormatV(format, args);
    va_end(args);
    Info(message ? message : "");
    free(message);
}

void CompilerLog::Error(const char* message) {
    text.AppendFormat("%*sError: %s\n", 2 * indent, "", message ? message : "");
    hasText = true;
    hasError = true;
}

void CompilerLog::ErrorFormat(const char* format, ...) {
    va_list args;
    va_start(args, format);
    char* message = FormatV(format, args);
    va_end(args);
    Error(message ? message : "");
    free(message);
}

void CompilerLog::SourceError(const char* file, int32_t line, int32_t column, const char* message) {
    text.AppendFormat("%*s%s(%i:%i) error: %s\n", 2 * indent, "", file ? file : "", line, column,
                      message ? message : "");
    hasText = true;
    hasError = true;
}

void CompilerLog::Append(const CompilerLog& source) {
    text.Append(source.text.Get());
    if (source.hasText) hasText = true;
    if (source.hasError) hasError = true;
}

// The indent is reset too, so a caller working at a deeper level must set it again.
void CompilerLog::Clear() {
    text.Set("");
    indent = 0;
    hasText = false;
    hasError = false;
}

}  // namespace ShaderTool
