// Tokenizer: identifiers and keywords, numbers (decimal, hex, octal, scientific), strings with
// escapes, verbatim strings, character literals, comments (//, /* */, #) and operators.
#include "sqlexer.h"

#include <cstdlib>
#include <cstring>

namespace {
// Turns script text into tokens, one for each call of next(). That call skips blanks and comments,
// notes where the token starts, then picks a path by its first byte: a word looked up in the
// keyword table, a number, a quoted literal, or an operator matched by the longest spelling. The
// readers all advance the same pos, line and lineStart, and leave the token's value in sval, ival
// or fval. The first error is kept and ends the stream: from then on next() answers TK_EOF, so a
// caller must look at failed to tell an error from the real end.
struct Keyword {
    const char* name;
    int tok;
};
// Searched from the front in both directions: next() goes from spelling to token, tokenText() from
// token to spelling. Matching is case-sensitive, so "While" is an identifier. A new word needs a
// code in SQToken as well as an entry here.
const Keyword kKeywords[] = {
    {"while", TK_WHILE},
    {"do", TK_DO},
    {"if", TK_IF},
    {"else", TK_ELSE},
    {"break", TK_BREAK},
    {"continue", TK_CONTINUE},
    {"return", TK_RETURN},
    {"null", TK_NULL},
    {"function", TK_FUNCTION},
    {"local", TK_LOCAL},
    {"for", TK_FOR},
    {"foreach", TK_FOREACH},
    {"in", TK_IN},
    {"typeof", TK_TYPEOF},
    {"base", TK_BASE},
    {"delete", TK_DELETE},
    {"try", TK_TRY},
    {"catch", TK_CATCH},
    {"throw", TK_THROW},
    {"clone", TK_CLONE},
    {"yield", TK_YIELD},
    {"resume", TK_RESUME},
    {"switch", TK_SWITCH},
    {"case", TK_CASE},
    {"default", TK_DEFAULT},
    {"this", TK_THIS},
    {"class", TK_CLASS},
    {"extends", TK_EXTENDS},
    {"constructor", TK_CONSTRUCTOR},
    {"instanceof", TK_INSTANCEOF},
    {"true", TK_TRUE},
    {"false", TK_FALSE},
    {"static", TK_STATIC},
    {"enum", TK_ENUM},
    {"const", TK_CONST},
    {"__LINE__", TK___LINE__},
    {"__FILE__", TK___FILE__},
    {"rawcall", TK_RAWCALL},
};

// Takes an int so that the -1 peekc() gives at the end of the text fails the test and stops the
// scanning loops. Bytes from 0x80 up fail too, so identifiers are plain ASCII.
bool isIdStart(int c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '_'; }
bool isIdChar(int c) { return isIdStart(c) || (c >= '0' && c <= '9'); }
// The -1 for anything but a hex digit also covers the end of the text, so digit loops need no
// bounds check of their own.
int hexVal(int c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}
// Writes one to three bytes, so cp must not exceed 0xFFFF; the caller sees to that. Example: 0xE9
// gives C3 A9, and 0x20AC gives E2 82 AC.
void appendUtf8(std::string& s, unsigned cp) {
    if (cp < 0x80)
        s += (char)cp;
    else if (cp < 0x800) {
        s += (char)(0xC0 | (cp >> 6));
        s += (char)(0x80 | (cp & 0x3F));
    } else {
        s += (char)(0xE0 | (cp >> 12));
        s += (char)(0x80 | ((cp >> 6) & 0x3F));
        s += (char)(0x80 | (cp & 0x3F));
    }
}
}  // namespace

// Keeps the first error, whose position is the useful one; later calls change nothing. It does not
// stop the scan by itself: the caller still has to return TK_EOF or false.
void SQLexer::fail(const std::string& msg, SQInteger l, SQInteger c) {
    if (failed) return;
    failed = true;
    error = msg;
    errLine = l;
    errCol = c;
}

std::string SQLexer::tokenText(int t) {
    if (t == TK_EOF) return "end of script";
    // Single-character tokens are their own character code, which is why the named ones start at
    // 256.
    if (t > 0 && t < 256) return std::string(1, (char)t);
    for (const Keyword& k : kKeywords)
        if (k.tok == t) return k.name;
    switch (t) {
        case TK_IDENTIFIER:
            return "identifier";
        case TK_STRING_LITERAL:
            return "string literal";
        case TK_INTEGER:
            return "integer";
        case TK_FLOAT:
            return "float";
        case TK_EQ:
            return "==";
        case TK_NE:
            return "!=";
        case TK_LE:
            return "<=";
        case TK_GE:
            return ">=";
        case TK_AND:
            return "&&";
        case TK_OR:
            return "||";
        case TK_NEWSLOT:
            return "<-";
        case TK_DOUBLE_COLON:
            return "::";
        case TK_PLUSEQ:
            return "+=";
        case TK_MINUSEQ:
            return "-=";
        case TK_MULEQ:
            return "*=";
        case TK_DIVEQ:
            return "/=";
        case TK_MODEQ:
            return "%=";
        case TK_PLUSPLUS:
            return "++";
        case TK_MINUSMINUS:
            return "--";
        case TK_SHIFTL:
            return "<<";
        case TK_SHIFTR:
            return ">>";
        case TK_USHIFTR:
            return ">>>";
        case TK_3WAYSCMP:
            return "<=>";
        case TK_ATTR_OPEN:
            return "</";
        case TK_ATTR_CLOSE:
            return "/>";
        case TK_VARPARAMS:
            return "...";
        default:
            return "?";
    }
}

// Returns false just for an unclosed block comment. The end of the text counts as success, because
// -1 matches none of the cases, and next() then sees it for itself.
bool SQLexer::skipSpaceAndComments() {
    for (;;) {
        int c = peekc();
        if (c == '\n') {
            // The line break must be passed before newline() runs, since that takes the current
            // pos as the start of the new line.
            pos++;
            newline();
            newlineBefore = true;
            continue;
        }
        if (c == ' ' || c == '\t' || c == '\r' || c == '\f' || c == '\v') {
            pos++;
            continue;
        }
        // The line break that ends the comment is left in place, so the next turn of the loop
        // counts it and sets newlineBefore.
        if (c == '#' || (c == '/' && peekc(1) == '/')) {
            while (pos < len && src[pos] != '\n') pos++;
            continue;
        }
        if (c == '/' && peekc(1) == '*') {
            // The opening position is saved because an unclosed comment is reported where it
            // began, not at the end of the text.
            SQInteger l = line, col = pos - lineStart + 1;
            pos += 2;
            for (;;) {
                if (pos >= len) {
                    fail("missing \"*/\" in comment", l, col);
                    return false;
                }
                // Block comments do not nest: the first closing mark ends the comment.
                if (src[pos] == '*' && peekc(1) == '/') {
                    pos += 2;
                    break;
                }
                if (src[pos] == '\n') {
                    pos++;
                    newline();
                    newlineBefore = true;
                    continue;
                }
                pos++;
            }
            continue;
        }
        return true;
    }
}

// The token is both returned and stored in tok. Of sval, ival and fval, just the one that belongs
// to the token is meaningful; the others may still hold values of earlier tokens.
int SQLexer::next() {
    newlineBefore = false;
    if (failed) return tok = TK_EOF;
    if (!skipSpaceAndComments()) return tok = TK_EOF;
    tokLine = line;
    // Columns count bytes from 1: with lineStart 5 and pos 7 the column is 3.
    tokCol = pos - lineStart + 1;
    int c = peekc();
    if (c < 0) return tok = TK_EOF;
    if (isIdStart(c)) {
        SQInteger s = pos;
        while (isIdChar(peekc())) pos++;
        // The word is stored before the keyword search, so sval holds the spelling of a keyword
        // too.
        sval.assign(src + s, (size_t)(pos - s));
        for (const Keyword& k : kKeywords)
            if (sval == k.name) return tok = k.tok;
        return tok = TK_IDENTIFIER;
    }
    // A number has to begin with a digit: ".5" is read as '.' and then the integer 5. A leading
    // minus is likewise a token of its own.
    if (c >= '0' && c <= '9') return tok = readNumber();
    switch (c) {
        case '"':
            pos++;
            return tok = readString('"', false);
        case '\'':
            pos++;
            return tok = readString('\'', false);
        // An '@' directly before a double quote opens a verbatim string; anywhere else it is a
        // token by itself.
        case '@':
            if (peekc(1) == '"') {
                pos += 2;
                return tok = readString('"', true);
            }
            pos++;
            return tok = '@';
        case '=':
            pos++;
            if (peekc() == '=') {
                pos++;
                return tok = TK_EQ;
            }
            return tok = '=';
        // The longest spelling wins, so "<=>" is tried inside "<=". Because "<-" is one token,
        // "a<-1" reads as a, TK_NEWSLOT, 1; a comparison with a negative number needs a space
        // after '<'.
        case '<':
            pos++;
            if (peekc() == '=') {
                pos++;
                if (peekc() == '>') {
                    pos++;
                    return tok = TK_3WAYSCMP;
                }
                return tok = TK_LE;
            }
            if (peekc() == '-') {
                pos++;
                return tok = TK_NEWSLOT;
            }
            if (peekc() == '<') {
                pos++;
                return tok = TK_SHIFTL;
            }
            if (peekc() == '/') {
                pos++;
                return tok = TK_ATTR_OPEN;
            }
            return tok = '<';
        case '>':
            pos++;
            if (peekc() == '=') {
                pos++;
                return tok = TK_GE;
            }
            if (peekc() == '>') {
                pos++;
                if (peekc() == '>') {
                    pos++;
                    return tok = TK_USHIFTR;
                }
                return tok = TK_SHIFTR;
            }
            return tok = '>';
        case '!':
            pos++;
            if (peekc() == '=') {
                pos++;
                return tok = TK_NE;
            }
            return tok = '!';
        case '&':
            pos++;
            if (peekc() == '&') {
                pos++;
                return tok = TK_AND;
            }
            return tok = '&';
        case '|':
            pos++;
            if (peekc() == '|') {
                pos++;
                return tok = TK_OR;
            }
            return tok = '|';
        case ':':
            pos++;
            if (peekc() == ':') {
                pos++;
                return tok = TK_DOUBLE_COLON;
            }
            return tok = ':';
        case '*':
            pos++;
            if (peekc() == '=') {
                pos++;
                return tok = TK_MULEQ;
            }
            return tok = '*';
        case '%':
            pos++;
            if (peekc() == '=') {
                pos++;
                return tok = TK_MODEQ;
            }
            return tok = '%';
        // Comments are already gone at this point, so a '/' here is a division, "/=" or the
        // closing mark of attributes.
        case '/':
            pos++;
            if (peekc() == '=') {
                pos++;
                return tok = TK_DIVEQ;
            }
            if (peekc() == '>') {
                pos++;
                return tok = TK_ATTR_CLOSE;
            }
            return tok = '/';
        case '+':
            pos++;
            if (peekc() == '=') {
                pos++;
                return tok = TK_PLUSEQ;
            }
            if (peekc() == '+') {
                pos++;
                return tok = TK_PLUSPLUS;
            }
            return tok = '+';
        case '-':
            pos++;
            if (peekc() == '=') {
                pos++;
                return tok = TK_MINUSEQ;
            }
            if (peekc() == '-') {
                pos++;
                return tok = TK_MINUSMINUS;
            }
            return tok = '-';
        // Three dots are checked before any is consumed, so two dots alone come out as two '.'
        // tokens.
        case '.':
            if (peekc(1) == '.' && peekc(2) == '.') {
                pos += 3;
                return tok = TK_VARPARAMS;
            }
            pos++;
            return tok = '.';
        case '{':
        case '}':
        case '(':
        case ')':
        case '[':
        case ']':
        case ';':
        case ',':
        case '?':
        case '^':
        case '~':
            pos++;
            return tok = c;
        default:
            // Control characters and bytes outside ASCII are shown as '?' in the message. pos
            // stays on the character, which cannot loop because failed makes next() return at
            // once.
            fail(std::string("unexpected character '") + (c >= 32 && c < 127 ? std::string(1, (char)c) : "?") + "'",
                 tokLine, tokCol);
            return tok = TK_EOF;
    }
}

// Entered with pos just past the opening quote, while tokLine and tokCol still point at the start
// of the token. The decoded text builds up in sval; the result is a string token, an integer for
// single quotes, or TK_EOF after an error.
int SQLexer::readString(int delim, bool verbatim) {
    sval.clear();
    for (;;) {
        int c = peekc();
        if (c < 0) {
            fail("unfinished string", tokLine, tokCol);
            return TK_EOF;
        }
        if (c == '\n') {
            if (!verbatim) {
                fail("newline in a constant", line, pos - lineStart + 1);
                return TK_EOF;
            }
            // A verbatim string may span lines, so the line count has to be kept up here as well,
            // or later positions would be wrong.
            pos++;
            newline();
            sval += '\n';
            continue;
        }
        if (c == delim) {
            // In a verbatim string a doubled quote stands for one quote: @"a""b" holds a"b.
            if (verbatim && peekc(1) == delim) {
                sval += (char)delim;
                pos += 2;
                continue;
            }
            pos++;
            break;
        }
        if (c == '\\' && !verbatim) {
            pos++;
            int e = peekc();
            // The escape letter is consumed before it is examined. If the text ends after the
            // backslash, e is -1 and falls into the default case.
            pos++;
            switch (e) {
                case 't':
                    sval += '\t';
                    break;
                case 'a':
                    sval += '\a';
                    break;
                case 'b':
                    sval += '\b';
                    break;
                case 'n':
                    sval += '\n';
                    break;
                case 'r':
                    sval += '\r';
                    break;
                case 'v':
                    sval += '\v';
                    break;
                case 'f':
                    sval += '\f';
                    break;
                case '0':
                    // The escape is a single 0, not an octal number: "\012" gives a zero byte
                    // followed by '1' and '2'. Since sval can contain zero bytes, its length must
                    // come from size().
                    sval += '\0';
                    break;
                case '\\':
                    sval += '\\';
                    break;
                case '"':
                    sval += '"';
                    break;
                case '\'':
                    sval += '\'';
                    break;
                case 'x':
                case 'u':
                case 'U': {
                    // These are upper limits, and fewer digits are accepted: "\x41B" is 'A' then
                    // 'B', and "\x4G" is the byte 4 then 'G'. Eight hex digits fit in 32 bits, so
                    // v cannot overflow.
                    int maxd = e == 'x' ? 2 : (e == 'u' ? 4 : 8);
                    unsigned v = 0;
                    int n = 0;
                    while (n < maxd && hexVal(peekc()) >= 0) {
                        v = v * 16 + (unsigned)hexVal(peekc());
                        pos++;
                        n++;
                    }
                    if (n == 0) {
                        fail("hexadecimal number expected", line, pos - lineStart + 1);
                        return TK_EOF;
                    }
                    if (e == 'x')
                        sval += (char)v;
                    else
                        appendUtf8(sval, v > 0xFFFF ? 0xFFFD : v);
                    break;
                }
                default:
                    // No 1 is added here: pos is already past the letter, so the difference is the
                    // letter's own column.
                    fail("unrecognised escaper char", line, pos - lineStart);
                    return TK_EOF;
            }
            continue;
        }
        sval += (char)c;
        pos++;
    }
    if (delim == '\'') {
        // The size is counted in bytes after decoding, so a character that takes several UTF-8
        // bytes is rejected, as is an empty literal.
        if (sval.size() != 1) {
            fail("invalid character", tokLine, tokCol);
            return TK_EOF;
        }
        // The cast keeps the value between 0 and 255: '\xFF' is 255, not -1.
        ival = (unsigned char)sval[0];
        return TK_INTEGER;
    }
    return TK_STRING_LITERAL;
}

// Reads an unsigned number starting at pos. Hexadecimal is handled first and apart; the rest is
// scanned as digits, fraction and exponent, and the collected text is then converted as float,
// octal or decimal.
int SQLexer::readNumber() {
    SQInteger s = pos;
    if (peekc() == '0' && (peekc(1) == 'x' || peekc(1) == 'X')) {
        pos += 2;
        uint64_t v = 0;
        int n = 0;
        while (hexVal(peekc()) >= 0) {
            v = v * 16 + (uint64_t)hexVal(peekc());
            pos++;
            n++;
        }
        // Sixteen hex digits fill 64 bits. The loop has already consumed any excess, so v may have
        // wrapped, but it is then discarded. Leading zeros count as digits.
        if (n == 0 || n > 16) {
            fail(n ? "too many digits for an Hex number" : "expected hex digits", tokLine, tokCol);
            return TK_EOF;
        }
        ival = (SQInteger)v;
        return TK_INTEGER;
    }
    bool isFloat = false;
    while (peekc() >= '0' && peekc() <= '9') pos++;
    // A dot followed by another dot is not a decimal point, so "1..." gives 1 and then
    // TK_VARPARAMS. "1." is a float.
    if (peekc() == '.' && peekc(1) != '.') {
        isFloat = true;
        pos++;
        while (peekc() >= '0' && peekc() <= '9') pos++;
    }
    if (peekc() == 'e' || peekc() == 'E') {
        SQInteger save = pos;
        pos++;
        if (peekc() == '+' || peekc() == '-') pos++;
        if (peekc() >= '0' && peekc() <= '9') {
            isFloat = true;
            while (peekc() >= '0' && peekc() <= '9') pos++;
        } else {
            // Reported before pos goes back, so that the column shows where the digit was
            // expected.
            fail("exponent expected", line, pos - lineStart + 1);
            pos = save;
            return TK_EOF;
        }
    }
    // Copied so that strtod() gets a terminated string and cannot read on past the token.
    std::string text(src + s, (size_t)(pos - s));
    // A letter or underscore right after the digits is an error, so "12abc" is not split into 12
    // and abc.
    if (isIdStart(peekc())) {
        fail("invalid number", tokLine, tokCol);
        return TK_EOF;
    }
    // Floats leave before the octal test, so "010.5" is 10.5 in spite of its leading zero.
    if (isFloat) {
        fval = strtod(text.c_str(), nullptr);
        return TK_FLOAT;
    }
    uint64_t v = 0;
    // A lone "0" counts as decimal. "017" goes 0, 1, 15, while "08" is an error.
    bool octal = text.size() > 1 && text[0] == '0';
    for (char ch : text) {
        if (octal) {
            if (ch > '7') {
                fail("invalid octal number", tokLine, tokCol);
                return TK_EOF;
            }
            v = v * 8 + (uint64_t)(ch - '0');
        } else {
            v = v * 10 + (uint64_t)(ch - '0');
        }
    }
    ival = (SQInteger)v;
    return TK_INTEGER;
}
