// The directive lexer of the preprocessor: line-start and directive modes over the language
// lexer's readers, and a source buffer that include directives insert into.
#include <string.h>

#include "shadertool/driver/ShaderDescription.h"
#include "shadertool/frontend/Preprocessor.h"

namespace ShaderTool {

namespace {

KeywordTable& DirectiveKeywords() {
    static KeywordTable* table = [] {
        KeywordTable* t = new KeywordTable();
        FillDirectiveTable(t);
        return t;
    }();
    return *table;
}

bool IsDigit(int c) { return c >= '0' && c <= '9'; }
bool IsLetter(int c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }

}  // namespace

void FillDirectiveTable(KeywordTable* table) {
    static const struct {
        const char* name;
        int32_t kind;
    } kEntries[] = {
        {"define", PPK_DEFINE}, {"elif", PPK_ELIF},       {"else", PPK_ELSE},       {"endif", PPK_ENDIF},
        {"if", PPK_IF},         {"include", PPK_INCLUDE}, {"defined", PPK_DEFINED},
    };
    if (table->Count() > 0) return;
    for (const auto& entry : kEntries) *table->Get(entry.name) = entry.kind;
}

PreprocessorTokenizer::PreprocessorTokenizer(CompilerLog* log) : Tokenizer(log) {}

KeywordTable* PreprocessorTokenizer::GetKeywords() { return &DirectiveKeywords(); }

void PreprocessorTokenizer::SetSource(const ShaderSource* source, bool privateCopy) {
    Tokenizer::SetSource(source, privateCopy);
    GetKeywords();
    // The buffer grows with every include, so the text is read from it rather than from the
    // base's private copy.
    buffer_.assign(text_ ? text_ : "", text_ ? (size_t)length_ : 0);
    privateCopy_.Clear();
    text_ = buffer_.c_str();
    length_ = (int32_t)buffer_.size();
    includeEnds_.clear();
    lineMode_ = 0;
}

void PreprocessorTokenizer::Reset() {
    Tokenizer::Reset();
    buffer_.clear();
    buffer_.shrink_to_fit();
    includeEnds_.clear();
    lineMode_ = 0;
    lineStart_ = lineEnd_ = 0;
}

void PreprocessorTokenizer::Insert(const std::string& text) {
    if (!text_ || text.empty()) return;
    int32_t at = position_;
    buffer_.insert((size_t)at, text);
    text_ = buffer_.c_str();
    length_ = (int32_t)buffer_.size();
    int32_t added = (int32_t)text.size();
    for (int32_t& end : includeEnds_) {
        if (end >= at) end += added;
    }
    includeEnds_.push_back(at + added);
}

int32_t PreprocessorTokenizer::OpenIncludes() {
    while (!includeEnds_.empty() && includeEnds_.back() <= position_) includeEnds_.pop_back();
    return (int32_t)includeEnds_.size();
}

void PreprocessorTokenizer::NextToken(Token* token) {
    lengthErrorAllowed_ = true;
    token->length = 0;
    token->text[0] = 0;
    for (;;) {
        if (lineMode_ == 0) {
            ReadLineStart(token);
            return;
        }
        tokenPosition_ = MakeLocation(line_, column_ + 3 * tabCount_);
        token->position = tokenPosition_;
        int c = ReadChar();
        if (c == ' ' || c == '\t') continue;
        if (c == '\n') {
            // A directive ends with its line; there is no line continuation.
            lineMode_ = 0;
            continue;
        }
        if (c == '"') {
            if (ReadLongString(token)) token->kind = VQSL_STRING_LITERAL;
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

void PreprocessorTokenizer::ReadLineStart(Token* token) {
    lineStart_ = position_;
    int c;
    for (;;) {
        tokenPosition_ = MakeLocation(line_, column_ + 3 * tabCount_);
        token->position = tokenPosition_;
        c = ReadChar();
        if (c != ' ' && c != '\t') break;
    }
    if (c == 0 || c == '#') {
        token->kind = c == 0 ? (int32_t)TOKEN_END : (int32_t)PPK_HASH;
        if (c == '#') {
            token->text[0] = '#';
            token->text[1] = 0;
            token->length = 1;
        }
        lineMode_ = 1;
        return;
    }
    // Anything else is an ordinary line, copied whole (from its first character through its
    // line break) when its region is active. A file marker line is one too, but its file
    // name and line number are taken over first.
    tokenPosition_ = MakeLocation(line_, 1);
    token->position = tokenPosition_;
    token->kind = PPK_NON_PREPROCESSOR_LINE;
    if (c == '@' && position_ < length_ && text_[position_] == 'f') {
        ReadChar();
        ReadFileMarker();
        lineEnd_ = position_;
        return;
    }
    if (c != '\n') {
        const char* end = (const char*)memchr(text_ + position_, '\n', (size_t)(length_ - position_));
        if (end) {
            position_ = (int32_t)(end - text_) + 1;
            ++line_;
        } else {
            position_ = length_;
        }
        column_ = 1;
        tabCount_ = 0;
    }
    lineEnd_ = position_;
}

bool PreprocessorTokenizer::ReadLongString(Token* token) {
    lastString_.clear();
    for (;;) {
        int c = ReadChar();
        if (c == '"') break;
        if (c == 0 || c == '\n') return false;
        lastString_.push_back((char)c);
    }
    size_t kept = lastString_.size() < (size_t)TOKEN_MAX_LENGTH ? lastString_.size() : (size_t)TOKEN_MAX_LENGTH;
    memcpy(token->text, lastString_.data(), kept);
    token->text[kept] = 0;
    token->length = (int32_t)kept;
    return true;
}

}  // namespace ShaderTool
