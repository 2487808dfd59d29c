// Tokenizer of the script language.
#pragma once

#include "squirrel.h"

#include <string>

// Defines the token codes and the lexer that produces them one at a time. A single-character token
// is its own character code, so the named codes start above that range and 0 is left for the end.
// After init(), repeated calls of next() overwrite the current-token fields, so a caller must copy
// what it wants to keep.
enum SQToken {
    TK_EOF = 0,
    TK_IDENTIFIER = 256,
    TK_STRING_LITERAL,
    TK_INTEGER,
    TK_FLOAT,
    TK_EQ,
    TK_NE,
    TK_LE,
    TK_GE,
    TK_AND,
    TK_OR,
    TK_NEWSLOT,
    TK_DOUBLE_COLON,
    TK_PLUSEQ,
    TK_MINUSEQ,
    TK_MULEQ,
    TK_DIVEQ,
    TK_MODEQ,
    TK_PLUSPLUS,
    TK_MINUSMINUS,
    TK_SHIFTL,
    TK_SHIFTR,
    TK_USHIFTR,
    TK_3WAYSCMP,
    TK_ATTR_OPEN,
    TK_ATTR_CLOSE,
    TK_VARPARAMS,
    // keywords
    TK_WHILE,
    TK_DO,
    TK_IF,
    TK_ELSE,
    TK_BREAK,
    TK_CONTINUE,
    TK_RETURN,
    TK_NULL,
    TK_FUNCTION,
    TK_LOCAL,
    TK_FOR,
    TK_FOREACH,
    TK_IN,
    TK_TYPEOF,
    TK_BASE,
    TK_DELETE,
    TK_TRY,
    TK_CATCH,
    TK_THROW,
    TK_CLONE,
    TK_YIELD,
    TK_RESUME,
    TK_SWITCH,
    TK_CASE,
    TK_DEFAULT,
    TK_THIS,
    TK_CLASS,
    TK_EXTENDS,
    TK_CONSTRUCTOR,
    TK_INSTANCEOF,
    TK_TRUE,
    TK_FALSE,
    TK_STATIC,
    TK_ENUM,
    TK_CONST,
    TK___LINE__,
    TK___FILE__,
    TK_RAWCALL
};

struct SQLexer {
    // Borrowed, not copied: the text must outlive the lexer. It needs no terminator, as peekc()
    // checks len.
    const char* src = nullptr;
    SQInteger len = 0;
    SQInteger pos = 0;
    SQInteger line = 1;
    // Offset in src of the current line's first byte; columns are derived from it.
    SQInteger lineStart = 0;

    // current token
    int tok = TK_EOF;
    std::string sval;
    SQInteger ival = 0;
    SQFloat fval = 0;
    SQInteger tokLine = 1, tokCol = 1;
    bool newlineBefore = false;  // a line break separates this token from the previous one

    bool failed = false;
    std::string error;
    SQInteger errLine = 0, errCol = 0;

    void init(const char* s, SQInteger n) {
        src = s;
        len = n;
        pos = 0;
        line = 1;
        lineStart = 0;
    }
    int next();
    void fail(const std::string& msg, SQInteger l, SQInteger c);
    static std::string tokenText(int t);

private:
    // The cast keeps bytes from 0x80 up distinct from the -1 that marks the end.
    int peekc(SQInteger off = 0) const { return pos + off < len ? (unsigned char)src[pos + off] : -1; }
    void newline() {
        line++;
        lineStart = pos;
    }
    int readString(int delim, bool verbatim);
    int readNumber();
    bool skipSpaceAndComments();
};
