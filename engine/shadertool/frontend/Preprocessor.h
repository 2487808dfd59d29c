// The shader preprocessor: turns one stage source into plain shader text for one target. It
// strips comments, follows include directives (framing included text with file markers the
// shader lexer reads back), evaluates if/elif/else/endif, collects macros from define
// directives, predefined names, the target and stage, the Shader XML description and the
// caller, and finally replaces every macro name in the text by its value. Directive lines are
// read by PreprocessorTokenizer and parsed by a bison-generated grammar (ppparse).
#pragma once

#include <stdint.h>

#include <string>
#include <unordered_map>
#include <vector>

#include "core/nArray.h"
#include "core/nString.h"
#include "shadertool/frontend/Tokenizer.h"

namespace ShaderTool {

struct CompilerLog;
struct ShaderDescription;
struct ShaderSource;

// Token kinds of directive lines beyond the language's own.
enum DirectiveTokenKind : int32_t {
    PPK_HASH = 1000,
    PPK_DEFINE,
    PPK_ELIF,
    PPK_ELSE,
    PPK_ENDIF,
    PPK_IF,
    PPK_INCLUDE,
    PPK_DEFINED,
    PPK_NON_PREPROCESSOR_LINE,
};

void FillDirectiveTable(KeywordTable* table);

enum MacroKind : int32_t { MACRO_FLOAT = 0, MACRO_INTEGER = 1, MACRO_TEXT = 2 };

// A macro's value and the value of every directive expression. Plain data: texts live in the
// preprocessor's text pool for the length of one source and are referred to by index.
struct MacroValue {
    uint64_t position;  // line << 32 | column where the value was written
    int32_t kind;       // MacroKind
    int32_t integer;
    float number;
    int32_t text;   // pool index of a kind-2 text, -1 otherwise
    bool isString;  // the text is a string literal, not a name
};

// The semantic record of the directive grammar (plain data, moved by memcpy).
struct DirectiveValue {
    MacroValue value;
    MacroValue callee;
    MacroValue arguments[2];  // arguments beyond the second are counted, not kept
    int32_t argumentCount;
    int32_t lineStart;  // an ordinary line: its first character and the end (after its break)
    int32_t lineEnd;
};

void AddArgument(DirectiveValue* call, const MacroValue& argument);

enum class DirectiveOperator {
    Or,
    And,
    Equal,
    NotEqual,
    Less,
    Greater,
    LessEqual,
    GreaterEqual,
    Add,
    Subtract,
    Multiply,
    Divide
};

struct Macro {
    nString name;
    nString text;  // kind 2: the name or string text, never cut
    int32_t kind = MACRO_INTEGER;
    int32_t integer = 0;
    float number = 0.0f;
    uint64_t position = 0;
    bool stringLiteral = false;
};

// One macro as the substitution pass sees it: a name and its replacement text.
struct MacroText {
    std::string name;
    std::string replacement;
};

// Replaces, macro by macro in order, every whole-word occurrence of the macro's name in the
// text by its replacement; the search goes on after inserted text, and inserted text is seen
// by the later macros only. False (text unspecified) when the text would pass the limit.
// Done in one pass over the words of the text, each macro's replacement expanded once.
bool SubstituteMacroTexts(const std::vector<MacroText>& macros, std::string* text, size_t limit);
// The same, one scan of the whole text per macro: the plain form, kept as a reference.
bool SubstituteMacroTextsInOrder(const std::vector<MacroText>& macros, std::string* text, size_t limit);

// Decimal text to int32 the way atoi reads it (blanks, sign, digits), saturating instead of
// overflowing.
int32_t ParseDecimalSaturating(const char* text);

// The directive lexer: the language's readers under a line-start / directive / skip mode.
class PreprocessorTokenizer : public Tokenizer {
public:
    explicit PreprocessorTokenizer(CompilerLog* log = nullptr);

    // Reads a comment-stripped copy of the source kept in a buffer that include directives
    // can insert into.
    void SetSource(const ShaderSource* source, bool privateCopy) override;
    void Reset() override;
    void NextToken(Token* token) override;
    KeywordTable* GetKeywords() override;

    // Inserts text right at the reading position; it is read next.
    void Insert(const std::string& text);
    // Includes whose inserted text the reading position is still inside.
    int32_t OpenIncludes();
    int32_t SourceLength() const { return (int32_t)buffer_.size(); }
    const char* Buffer() const { return buffer_.c_str(); }
    // The full text of the last string literal (the token keeps at most 128 characters).
    const std::string& LastString() const { return lastString_; }
    // The range of the last ordinary line.
    int32_t LineStart() const { return lineStart_; }
    int32_t LineEnd() const { return lineEnd_; }

private:
    void ReadLineStart(Token* token);
    void ReadDirective(Token* token);
    bool ReadLongString(Token* token);

    std::string buffer_;
    std::string lastString_;
    std::vector<int32_t> includeEnds_;  // end offsets of inserted include texts, innermost last
    int32_t lineMode_ = 0;              // 0 line start, 1 inside a directive
    int32_t lineStart_ = 0;
    int32_t lineEnd_ = 0;
};

class Preprocessor {
public:
    // Limits on malformed or hostile sources.
    enum {
        MAX_INCLUDE_DEPTH = 16,
        MAX_INCLUDES = 4096,  // include directives followed in one source
        MAX_OUTPUT = 4 * 1024 * 1024,
        MAX_CONDITION_DEPTH = 7,
        MAX_ERRORS = 100,  // reading stops at the hundredth error
    };

    explicit Preprocessor(CompilerLog* log);
    Preprocessor(const Preprocessor&) = delete;
    Preprocessor& operator=(const Preprocessor&) = delete;

    // Preprocesses one stage source for one target bit; definitions are (name, value) pairs.
    // With listOnly the macros are listed into the log and the source is not read. On
    // success the text is in Output().
    bool Preprocess(const ShaderDescription* description, uint32_t targetBit, const ShaderSource* source,
                    const nArray<nString>& definitions, bool listOnly, nArray<nString>* dependencies);
    // Back to the predefined macros, empty output, cleared position and conditions.
    void Reset();

    const nString& Output() const { return output_; }
    const nArray<Macro>& Macros() const { return macros_; }
    int32_t PredefinedCount() const { return predefinedCount_; }
    // The first macro of that name, or null.
    const Macro* FindMacro(const char* name) const;

    // Called by the directive grammar.
    int32_t NextDirectiveToken(DirectiveValue* value);
    void GrammarError(const char* message);
    void OrdinaryLine(const DirectiveValue& line);
    void Define(const MacroValue& name, const MacroValue* value);
    void If(uint64_t position, const MacroValue& value);
    void Elif(uint64_t position, const MacroValue& value);
    void Else(uint64_t position);
    void Endif(uint64_t position);
    void Include(uint64_t position, const MacroValue& operand);
    MacroValue Binary(DirectiveOperator op, const MacroValue& left, const MacroValue& right, uint64_t position);
    MacroValue Negate(const MacroValue& operand, uint64_t position);
    MacroValue Not(const MacroValue& operand, uint64_t position);
    MacroValue Defined(const MacroValue& name);
    MacroValue Call(const DirectiveValue& call);

private:
    void AddMacro(const Macro& macro);
    void AddInteger(const char* name, int32_t value);
    void AddText(const char* name, const char* text, bool stringLiteral);
    void DropUserMacros();
    void BeginSource(const ShaderDescription* description, const ShaderSource* source, nArray<nString>* dependencies);
    void AddTargetMacros(uint32_t targetBit, int32_t stage);
    void AddAdditionalDefinitions(const nArray<nString>& definitions);
    void ListMacros();
    bool SubstituteMacros();

    int32_t AddText(const char* text, size_t length);
    const char* Text(const MacroValue& value) const;
    MacroValue Resolve(const MacroValue& value);
    MacroValue IntegerValue(int32_t value, uint64_t position) const;
    bool Active() const { return conditions_[depth_] == 1; }
    bool Append(const char* text, size_t length);
    void NewLine() { Append("\n", 1); }
    void Error(uint64_t position, const char* message);
    void TooLarge();
    void CountError();
    enum { INCLUDE_NOT_FOUND, INCLUDE_READ, INCLUDE_UNREADABLE };
    // Reads a whole include file; an unreadable one (short read, NUL byte) gives no text.
    int32_t ReadInclude(const char* path, std::string* text);
    bool ArrayHasEntry(const char* array, const char* name, bool* validArray) const;

    nArray<Macro> macros_;
    std::unordered_map<std::string, int32_t> firstMacro_;
    nArray<nString>* dependencies_ = nullptr;
    CompilerLog* log_;
    const ShaderDescription* description_ = nullptr;
    nString output_;
    std::string text_;  // the output while it is built
    PreprocessorTokenizer tokenizer_;
    int32_t predefinedCount_ = 0;
    int32_t depth_ = 0;
    uint32_t conditions_[MAX_CONDITION_DEPTH + 1] = {1};
    bool result_ = true;
    bool stopped_ = false;  // a limit was passed: no further token is read
    int32_t errorCount_ = 0;
    int32_t includeCount_ = 0;
    std::vector<std::string> pool_;
    nString directiveFile_;
    mutable std::string scratch_;
};

// The bison-generated parser over a preprocessor's directive tokens; 0 when accepted.
int RunDirectiveParser(Preprocessor* pp);

}  // namespace ShaderTool
