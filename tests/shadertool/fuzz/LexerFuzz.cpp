// Feeds arbitrary text to the lexer (raw and comment-stripped) and to the value classifier.
#include <stddef.h>
#include <stdint.h>

#include <string>

#include "shadertool/driver/CompilerLog.h"
#include "shadertool/driver/ShaderDescription.h"
#include "shadertool/frontend/Tokenizer.h"

// Each pass gets a fresh Tokenizer, while the log is shared by both. The text is passed as a C
// string, so bytes after the first zero are not seen.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::string text(reinterpret_cast<const char*>(data), size);
    ShaderTool::CompilerLog log;
    for (int privateCopy = 0; privateCopy < 2; ++privateCopy) {
        ShaderTool::ShaderSource source;
        source.file.Set("fuzz.vqsl");
        source.code.Set(text.c_str());
        source.line = 1;
        ShaderTool::Tokenizer tokenizer(&log);
        tokenizer.SetUnderscoreCheck(true);
        tokenizer.SetSource(&source, privateCopy != 0);
        // Allows at most size + 2 calls, 5 for a 3-byte input, so a missing TOKEN_END can't hang
        // the run.
        for (size_t guard = 0; guard <= size + 1; ++guard) {
            ShaderTool::Token token;
            token.kind = ShaderTool::TOKEN_NONE;
            tokenizer.NextToken(&token);
            if (token.kind == ShaderTool::TOKEN_END) break;
            // The end token has already left the loop, so its length is not checked.
            if (token.length < 0 || token.length > ShaderTool::TOKEN_MAX_LENGTH) __builtin_trap();
        }
    }
    ShaderTool::ClassifyValueText(text.c_str());
    return 0;
}
