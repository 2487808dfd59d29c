/*
 * Turns shader text into tokens, one per NextToken call. SetSource or SetText comes first and
 * points text_ at the characters. NextToken then skips blanks and file markers, looks at one
 * character and hands over to the reader for identifiers, numbers, strings or operators. Those
 * readers take characters with ReadChar, collect them with AppendChar and undo a character read
 * too far with StepBack, which together keep position, line, column and tab count in step. The
 * lexer itself knows no comments, so StripComments has to remove them beforehand.
 */
#include "shadertool/frontend/Tokenizer.h"

#include <ctype.h>
#include <string.h>

#include "shadertool/driver/CompilerLog.h"
#include "shadertool/driver/ShaderDescription.h"
#include "shadertool/frontend/SyntaxTree.h"

namespace ShaderTool {

namespace {

// Line numbers from file markers stay far from the int32 limit so that counting lines on
// cannot overflow.
const int64_t kMaxMarkerLine = 1 << 30;

// Plain ASCII tests that do not depend on the locale. The 0 that ReadChar returns at the end of
// input fails all three, which is what ends the scanning loops there.
bool IsDigit(int c) { return c >= '0' && c <= '9'; }
bool IsLetter(int c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
bool IsHexDigit(int c) { return IsDigit(c) || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F'); }

// Built on the first call and shared from then on. The table is never deleted, so it stays usable
// while other static objects are being destroyed.
KeywordTable& LanguageKeywords() {
    static KeywordTable* table = [] {
        KeywordTable* t = new KeywordTable();
        FillKeywordTable(t);
        return t;
    }();
    return *table;
}

}  // namespace

// The table owns its entries, so pointers obtained from Get, Find or At end with it.
KeywordTable::~KeywordTable() {
    for (int32_t i = 0; i < entries_.Count(); ++i) delete entries_[i];
}

// Entries are allocated one by one and not moved when the array grows, so the returned slot stays
// valid for the life of the table. A new entry has kind 0 until the caller writes the slot; asking
// for a present name returns its old slot, so writing it replaces the kind.
int32_t* KeywordTable::Get(const char* name) {
    for (int32_t i = 0; i < entries_.Count(); ++i) {
        if (strcmp(entries_[i]->name.Get(), name) == 0) return &entries_[i]->kind;
    }
    KeywordEntry* entry = new KeywordEntry();
    entry->name.Set(name);
    entry->kind = 0;
    entries_.Add(entry);
    return &entry->kind;
}

const KeywordEntry* KeywordTable::Find(const char* name) const {
    for (int32_t i = 0; i < entries_.Count(); ++i) {
        if (strcmp(entries_[i]->name.Get(), name) == 0) return entries_[i];
    }
    return nullptr;
}

// Words marked VQSL_RESERVED are found like keywords but make ReadIdentifier report an error.
// "true" and "false" share one kind, so a reader has to tell them apart by the token's text.
void FillKeywordTable(KeywordTable* table) {
    static const struct {
        const char* name;
        int32_t kind;
    } kEntries[] = {
        {"bool", VQSL_BOOL},
        {"float", VQSL_FLOAT},
        {"float2", VQSL_FLOAT2},
        {"float2x2", VQSL_FLOAT2X2},
        {"float3", VQSL_FLOAT3},
        {"float3x3", VQSL_FLOAT3X3},
        {"float4", VQSL_FLOAT4},
        {"float4x4", VQSL_FLOAT4X4},
        {"int", VQSL_INT},
        {"int2", VQSL_INT2},
        {"int3", VQSL_INT3},
        {"int4", VQSL_INT4},
        {"uint", VQSL_UINT},
        {"uint2", VQSL_UINT2},
        {"uint3", VQSL_UINT3},
        {"uint4", VQSL_UINT4},
        {"void", VQSL_VOID},
        {"break", VQSL_BREAK},
        {"const", VQSL_CONST},
        {"continue", VQSL_CONTINUE},
        {"discard", VQSL_DISCARD},
        {"do", VQSL_DO},
        {"else", VQSL_ELSE},
        {"false", VQSL_BOOL_CONSTANT},
        {"for", VQSL_FOR},
        {"if", VQSL_IF},
        {"inout", VQSL_INOUT},
        {"out", VQSL_OUT},
        {"return", VQSL_RETURN},
        {"struct", VQSL_STRUCT},
        {"true", VQSL_BOOL_CONSTANT},
        {"while", VQSL_WHILE},
        {"bool2", VQSL_RESERVED},
        {"bool3", VQSL_RESERVED},
        {"bool4", VQSL_RESERVED},
        {"Buffer", VQSL_RESERVED},
        {"case", VQSL_RESERVED},
        {"default", VQSL_RESERVED},
        {"Image2D", VQSL_RESERVED},
        {"in", VQSL_RESERVED},
        {"sample", VQSL_RESERVED},
        {"switch", VQSL_RESERVED},
        {"Texture2D", VQSL_RESERVED},
        {"Texture3D", VQSL_RESERVED},
        {"TextureCube", VQSL_RESERVED},
        {"triangle", VQSL_RESERVED},
        {"viewport_dimensions", VQSL_RESERVED},
    };
    // A table with any entry counts as filled, so a second call changes nothing. Entries of a
    // caller's own must therefore be added after this call, not before.
    if (table->Count() > 0) return;
    for (const auto& entry : kEntries) *table->Get(entry.name) = entry.kind;
}

Tokenizer::Tokenizer(CompilerLog* log) : log_(log) {}

Tokenizer::~Tokenizer() {}

KeywordTable* Tokenizer::GetKeywords() { return &LanguageKeywords(); }

// Without a private copy the text is borrowed: the source must outlive the reading and its code
// must already be free of comments and of '\r', which NextToken does not skip as a blank. A null
// source leaves the tokenizer in the Reset state.
void Tokenizer::SetSource(const ShaderSource* source, bool privateCopy) {
    // In this class the first call builds the shared keyword table; the result is not needed here.
    GetKeywords();
    if (!source) {
        Reset();
        return;
    }
    fileName_.Set(source->file.Get());
    if (privateCopy) {
        // The copy has to be stored before its address is taken, and must stay unchanged for as
        // long as text_ points into it.
        privateCopy_ = StripComments(source->code.Get());
        text_ = privateCopy_.Get();
    } else {
        text_ = source->code.Get();
    }
    line_ = source->line;
    length_ = (int32_t)strlen(text_);
    column_ = 1;
    position_ = 0;
    tabCount_ = 0;
    tokenPosition_ = 0;
}

// A null text is read as an empty one, so the first NextToken gives TOKEN_END.
void Tokenizer::SetText(const char* fileName, const char* text, int32_t firstLine) {
    GetKeywords();
    fileName_.Set(fileName);
    text_ = text ? text : "";
    length_ = (int32_t)strlen(text_);
    line_ = firstLine;
    column_ = 1;
    position_ = 0;
    tabCount_ = 0;
    tokenPosition_ = 0;
}

// With text_ null, ReadChar returns 0 and NextToken gives TOKEN_END. The file name, log, type
// names and underscore check are kept.
void Tokenizer::Reset() {
    text_ = nullptr;
    column_ = 0;
    line_ = 0;
    length_ = 0;
    position_ = 0;
    tabCount_ = 0;
    tokenPosition_ = 0;
}

// Returns 0 at the end without moving, so it can be called there repeatedly. Bytes go through
// unsigned char, so values above 127 stay positive and cannot be taken for the end.
int Tokenizer::ReadChar() {
    if (!text_ || position_ >= length_) return 0;
    int c = (unsigned char)text_[position_];
    if (c == 0) return 0;
    ++position_;
    ++column_;
    if (c == '\n') {
        ++line_;
        column_ = 1;
        tabCount_ = 0;
    } else if (c == '\t') {
        // column_ counts the tab once and the other three columns are added on reporting: after
        // one tab at the start of a line column_ is 2 and the reported column is 2 + 3 * 1 = 5.
        ++tabCount_;
    }
    return c;
}

// Undoes one ReadChar. The argument only tells whether a character was consumed at all; which one
// it was is read again from the text.
void Tokenizer::StepBack(int c) {
    // The end of input was never consumed, so there is nothing to undo.
    if (c == 0 || position_ <= 0) return;
    --position_;
    --column_;
    int back = (unsigned char)text_[position_];
    if (back == '\t') {
        --tabCount_;
    } else if (back == '\n') {
        // ReadChar dropped the column of the earlier line at the break, so column and tabs are
        // counted anew from that line's start. With "ab\n" position_ goes back to 2, start to 0,
        // and the column becomes 3, the place of the break itself.
        --line_;
        int32_t start = position_;
        while (start > 0 && text_[start - 1] != '\n') --start;
        column_ = position_ - start + 1;
        tabCount_ = 0;
        for (int32_t i = start; i < position_; ++i) {
            if (text_[i] == '\t') ++tabCount_;
        }
    }
}

// Uses the start of the current token, not the reading position. Without a log the message is
// dropped, which lets ClassifyValueText run silently.
void Tokenizer::ReportError(const char* message) {
    if (!log_) return;
    log_->SourceError(fileName_.Get(), LocationLine(tokenPosition_), LocationColumn(tokenPosition_), message);
}

// Keeps the text terminated after each character. Past 128 characters the rest is still consumed
// by the caller but not stored, so two longer names with the same first 128 characters look equal.
void Tokenizer::AppendChar(Token* token, int c) {
    if (token->length < TOKEN_MAX_LENGTH) {
        token->text[token->length++] = (char)c;
        token->text[token->length] = 0;
        return;
    }
    // One report per token; NextToken sets the flag again.
    if (lengthErrorAllowed_) {
        lengthErrorAllowed_ = false;
        char message[80];
        snprintf(message, sizeof message, "too many characters in token (maximum is %i).", (int)TOKEN_MAX_LENGTH);
        ReportError(message);
    }
}

// An unterminated string returns without touching the kind, so a caller that wants to notice this
// must set the kind before the call.
void Tokenizer::NextToken(Token* token) {
    lengthErrorAllowed_ = true;
    token->length = 0;
    token->text[0] = 0;
    for (;;) {
        // Taken again in each round, because blanks and file markers move the line and column
        // before the token starts.
        tokenPosition_ = MakeLocation(line_, column_ + 3 * tabCount_);
        token->position = tokenPosition_;
        int c = ReadChar();
        if (c == ' ' || c == '\t' || c == '\n') continue;
        // '@' never becomes a token here: followed by 'f' it starts a file marker, which changes
        // the file name and line for the tokens after it.
        if (c == '@') {
            if (position_ < length_ && text_[position_] != 0) {
                int next = ReadChar();
                if (next == 'f') ReadFileMarker();
            }
            continue;
        }
        if (c == '"') {
            if (ReadString(token)) token->kind = VQSL_STRING_LITERAL;
            return;
        }
        if (IsDigit(c)) {
            ReadNumber(token, c);
            return;
        }
        if (IsLetter(c) || c == '_') {
            ReadIdentifier(token, c);
            return;
        }
        ReadOperator(token, c);
        return;
    }
}

// Reads the longest run of letters, digits and underscores, then looks it up. Keywords come before
// type names, and the comparison is case-sensitive, so "True" is no keyword.
void Tokenizer::ReadIdentifier(Token* token, int first) {
    AppendChar(token, first);
    int c = ReadChar();
    while (IsLetter(c) || IsDigit(c) || c == '_') {
        AppendChar(token, c);
        c = ReadChar();
    }
    StepBack(c);
    // GetKeywords is virtual, so a derived class has its own table searched here.
    const KeywordEntry* keyword = GetKeywords()->Find(token->text);
    if (keyword) {
        token->kind = keyword->kind;
        // The token keeps the kind VQSL_RESERVED after the report.
        if (keyword->kind == VQSL_RESERVED) {
            nString message = nString::CreateFormatted("'%s' is a reserved word.", token->text);
            ReportError(message.Get());
        }
        return;
    }
    // Whether a name is a type depends on the struct table at this moment, so a struct must be
    // entered before the token that uses its name is read.
    token->kind = (typeNames_ && typeNames_->Find(token->text)) ? VQSL_USER_TYPE : VQSL_IDENTIFIER;
    if (underscoreCheck_ && token->text[0] == '_') {
        ReportError("identifiers must not start with an underscore.");
    }
}

// Only finds the kind and collects the spelling; no value is computed, so the range is not checked
// here. The suffix 'u' stays in the text.
void Tokenizer::ReadNumber(Token* token, int first) {
    AppendChar(token, first);
    int c;
    if (first != '0') {
        c = ReadChar();
        while (IsDigit(c)) {
            AppendChar(token, c);
            c = ReadChar();
        }
        if (c == '.' || c == 'e' || c == 'E') {
            ReadFloatRest(token, c);
            return;
        }
        if (c == 'u' || c == 'U') {
            AppendChar(token, c);
            token->kind = VQSL_UINT_CONSTANT;
            return;
        }
        StepBack(c);
        token->kind = VQSL_INT_CONSTANT;
        return;
    }
    // After a leading 0 the number may be hexadecimal, octal, a float such as "0.5", or just 0.
    c = ReadChar();
    if (c == 'x' || c == 'X') {
        AppendChar(token, c);
        c = ReadChar();
        // 'e' is a hex digit here, so "0x1e" is one integer and not a float with an exponent.
        while (IsHexDigit(c)) {
            AppendChar(token, c);
            c = ReadChar();
        }
        if (c == 'u' || c == 'U') {
            AppendChar(token, c);
            token->kind = VQSL_UINT_CONSTANT;
            return;
        }
        StepBack(c);
        token->kind = VQSL_INT_CONSTANT;
        return;
    }
    bool badDigit = false;
    while (c >= '0' && c <= '7') {
        AppendChar(token, c);
        c = ReadChar();
    }
    // Digits 8 and 9 are collected before judging them, because "09.5" is a valid float. "089" is
    // reported below once no '.' or exponent follows, and still becomes an integer token.
    while (IsDigit(c)) {
        badDigit = true;
        AppendChar(token, c);
        c = ReadChar();
    }
    if (c == '.' || c == 'e' || c == 'E') {
        ReadFloatRest(token, c);
        return;
    }
    if (badDigit) ReportError("unexpected digit in octal literal.");
    if (c == 'u' || c == 'U') {
        AppendChar(token, c);
        token->kind = VQSL_UINT_CONSTANT;
        return;
    }
    StepBack(c);
    token->kind = VQSL_INT_CONSTANT;
}

// c is the character read after the digits: ".", "e" or "E".
void Tokenizer::ReadFloatRest(Token* token, int c) {
    // Entered after the digits of "12.5" or "1e3", and from ReadOperator for ".5". Digits after
    // the point may be missing, so "1." is a float too.
    token->kind = VQSL_FLOAT_CONSTANT;
    if (c == '.') {
        AppendChar(token, c);
        c = ReadChar();
        while (IsDigit(c)) {
            AppendChar(token, c);
            c = ReadChar();
        }
    }
    if (c == 'e' || c == 'E') {
        AppendChar(token, c);
        c = ReadChar();
        if (c == '+' || c == '-') {
            AppendChar(token, c);
            c = ReadChar();
        }
        // An exponent without digits, as in "1e+;", is reported, and the token stays a float. The
        // ';' is stepped back over and becomes the next token.
        if (!IsDigit(c)) {
            ReportError("unexpected character in floating point literal.");
            if (c == 'f' || c == 'F') {
                AppendChar(token, c);
            } else {
                StepBack(c);
            }
            return;
        }
        while (IsDigit(c)) {
            AppendChar(token, c);
            c = ReadChar();
        }
    }
    if (c == 'f' || c == 'F') {
        AppendChar(token, c);
    } else {
        StepBack(c);
    }
}

// The quotes are not stored, and a backslash has no special meaning. A line break that ends the
// text early has been consumed.
bool Tokenizer::ReadString(Token* token) {
    for (;;) {
        int c = ReadChar();
        if (c == '"') return true;
        if (c == 0 || c == '\n') return false;
        AppendChar(token, c);
    }
}

// Also the last resort of NextToken: the end of input and characters that start no token arrive
// here.
void Tokenizer::ReadOperator(Token* token, int c) {
    struct Follow {
        int next;
        int32_t kind;
    };
    // Longest spelling first: peek one more character and step back when it does not extend.
    auto take = [&](int32_t single, std::initializer_list<Follow> follows) {
        AppendChar(token, c);
        int next = ReadChar();
        for (const Follow& follow : follows) {
            if (next == follow.next) {
                AppendChar(token, next);
                token->kind = follow.kind;
                return true;
            }
        }
        StepBack(next);
        token->kind = single;
        return false;
    };
    switch (c) {
        case 0:
            token->kind = TOKEN_END;
            return;
        case '!':
            take(VQSL_EXCLAMATION, {{'=', VQSL_NOT_EQUAL_OP}});
            return;
        case '%':
            take(VQSL_PERCENT, {{'=', VQSL_ASSIGN_MODULO}});
            return;
        case '&':
            take(VQSL_AMPERSAND, {{'&', VQSL_LOGICAL_AND_OP}, {'=', VQSL_ASSIGN_AND}});
            return;
        case '*':
            take(VQSL_ASTERISK, {{'=', VQSL_ASSIGN_MULTIPLY}});
            return;
        case '+':
            take(VQSL_PLUS, {{'+', VQSL_INCREASE_OP}, {'=', VQSL_ASSIGN_ADD}});
            return;
        case '-':
            take(VQSL_DASH, {{'-', VQSL_DECREASE_OP}, {'=', VQSL_ASSIGN_SUBTRACT}});
            return;
        case '/':
            take(VQSL_SLASH, {{'=', VQSL_ASSIGN_DIVIDE}});
            return;
        case '=':
            take(VQSL_EQUAL, {{'=', VQSL_EQUAL_OP}});
            return;
        case '^':
            take(VQSL_CARET, {{'=', VQSL_ASSIGN_XOR}});
            return;
        case '|':
            take(VQSL_VERTICAL_BAR, {{'|', VQSL_LOGICAL_OR_OP}, {'=', VQSL_ASSIGN_OR}});
            return;
        case '<':
            // take returns true for "<=" as well, hence the second test: only "<<" may grow by a
            // third character. "<<=" thus becomes one token, while "<==" gives "<=" and "=".
            if (take(VQSL_LEFT_CHEVRON, {{'=', VQSL_LESS_THAN_EQUAL_OP}, {'<', VQSL_LEFT_SHIFT_OP}}) &&
                token->kind == VQSL_LEFT_SHIFT_OP) {
                int next = ReadChar();
                if (next == '=') {
                    AppendChar(token, next);
                    token->kind = VQSL_ASSIGN_LEFT_SHIFT;
                } else {
                    StepBack(next);
                }
            }
            return;
        case '>':
            if (take(VQSL_RIGHT_CHEVRON, {{'=', VQSL_GREATER_THAN_EQUAL_OP}, {'>', VQSL_RIGHT_SHIFT_OP}}) &&
                token->kind == VQSL_RIGHT_SHIFT_OP) {
                int next = ReadChar();
                if (next == '=') {
                    AppendChar(token, next);
                    token->kind = VQSL_ASSIGN_RIGHT_SHIFT;
                } else {
                    StepBack(next);
                }
            }
            return;
        case '.': {
            // Peeks without consuming, so that ".5" goes to ReadFloatRest as a number while the
            // point in "a.x" stays an operator.
            int next = ReadChar();
            StepBack(next);
            if (IsDigit(next)) {
                ReadFloatRest(token, c);
                return;
            }
            AppendChar(token, c);
            token->kind = VQSL_PERIOD;
            return;
        }
        default:
            break;
    }
    static const struct {
        char c;
        int32_t kind;
    } kSingles[] = {
        {'(', VQSL_LEFT_PARENTHESIS},
        {')', VQSL_RIGHT_PARENTHESIS},
        {',', VQSL_COMMA},
        {':', VQSL_COLON},
        {';', VQSL_SEMICOLON},
        {'?', VQSL_QUESTION},
        {'[', VQSL_LEFT_BRACKET},
        {']', VQSL_RIGHT_BRACKET},
        {'{', VQSL_LEFT_BRACE},
        {'}', VQSL_RIGHT_BRACE},
        {'~', VQSL_TILDE},
    };
    // Characters left over here never combine with the next one, so nothing is peeked.
    AppendChar(token, c);
    for (const auto& single : kSingles) {
        if (single.c == c) {
            token->kind = single.kind;
            return;
        }
    }
    token->kind = c;  // no token: the grammar reports a syntax error
}

// Reads the rest of a marker of the form @f "name" line, after NextToken has consumed "@f". Token
// serves as a buffer, which limits the name to 128 characters.
void Tokenizer::ReadFileMarker() {
    ReadChar();  // the blank
    int quote = ReadChar();
    Token name;
    name.length = 0;
    name.text[0] = 0;
    if (quote != 0) ReadString(&name);
    fileName_.Set(name.text);
    ReadChar();  // the blank
    int64_t value = 0;
    int c = ReadChar();
    while (IsDigit(c)) {
        // The value is below 2^30 whenever it is multiplied, so it stays under 1.1e10 and fits
        // int64 however many digits follow. The clamp below then brings it into int32 range.
        if (value < kMaxMarkerLine) value = value * 10 + (c - '0');
        c = ReadChar();
    }
    if (value > kMaxMarkerLine) value = kMaxMarkerLine;
    if (c == '\n') {
        line_ = (int32_t)value;
        return;
    }
    while (c != 0 && c != '\n') c = ReadChar();
    if (c == '\n') line_ = (int32_t)value + 1;
}

// Null gives an empty result. An unclosed block comment runs to the end of the text.
nString StripComments(const char* text) {
    nString result;
    if (!text) return result;
    size_t length = strlen(text);
    // No input character yields more than one output character, so length + 1 is enough with the
    // terminator.
    char* out = new char[length + 1];
    size_t o = 0;
    enum { CODE, LINE_COMMENT, BLOCK_COMMENT } state = CODE;
    for (size_t i = 0; i < length; ++i) {
        char c = text[i];
        switch (state) {
            case CODE:
                if (c == '\r') break;
                if (c == '/' && i + 1 < length && (text[i + 1] == '/' || text[i + 1] == '*')) {
                    state = text[i + 1] == '/' ? LINE_COMMENT : BLOCK_COMMENT;
                    out[o++] = ' ';
                    out[o++] = ' ';
                    ++i;
                    break;
                }
                out[o++] = c;
                break;
            case LINE_COMMENT:
                if (c == '\n') {
                    out[o++] = c;
                    state = CODE;
                }
                break;
            case BLOCK_COMMENT:
                if (c == '*' && i + 1 < length && text[i + 1] == '/') {
                    out[o++] = ' ';
                    out[o++] = ' ';
                    ++i;
                    state = CODE;
                } else if (c == '\t' || c == '\n') {
                    out[o++] = c;
                } else if (c != '\r') {
                    out[o++] = ' ';
                }
                break;
        }
    }
    out[o] = 0;
    result.Set(out);
    delete[] out;
    return result;
}

// Looks at the first token only, so "1 2" is an integer. "1u" is an unsigned constant and gives 7.
int32_t ClassifyValueText(const char* text) {
    Tokenizer tokenizer(nullptr);
    tokenizer.SetText("", text, 1);
    Token token;
    // A text with an unclosed quote leaves this value in place and so falls to 7.
    token.kind = TOKEN_NONE;
    tokenizer.NextToken(&token);
    switch (token.kind) {
        case VQSL_BOOL_CONSTANT:
            return 0;
        case VQSL_FLOAT_CONSTANT:
            return 1;
        case VQSL_INT_CONSTANT:
            return 2;
        default:
            return 7;
    }
}

}  // namespace ShaderTool
