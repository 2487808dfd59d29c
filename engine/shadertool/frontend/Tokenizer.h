// The hand-written lexer of the shading language. The grammar pulls tokens through
// NextToken; the preprocessor derives from it and replaces the top of NextToken and the
// keyword table. Positions count columns from 1, a tab as four columns.
#pragma once

#include <stdint.h>

#include "core/nArray.h"
#include "core/nString.h"
#include "shadertool/frontend/Token.h"

namespace ShaderTool {

struct BuiltinTables;
struct CompilerLog;
struct ShaderSource;
class FunctionTable;
class StructTable;

struct KeywordEntry {
    nString name;
    int32_t kind;
};

// Keywords of one tokenizer class: filled once, searched from the first entry.
class KeywordTable {
public:
    ~KeywordTable();
    // The kind slot of the entry with that name, appended when missing.
    int32_t* Get(const char* name);
    // The entry with exactly that name, or null.
    const KeywordEntry* Find(const char* name) const;
    int32_t Count() const { return entries_.Count(); }
    const KeywordEntry* At(int32_t index) const { return entries_[index]; }

private:
    nArray<KeywordEntry*> entries_;
};

void FillKeywordTable(KeywordTable* table);

class Tokenizer {
public:
    explicit Tokenizer(CompilerLog* log = nullptr);
    Tokenizer(const Tokenizer&) = delete;
    Tokenizer& operator=(const Tokenizer&) = delete;
    ~Tokenizer();

    // Reads the source's text (or a comment-stripped private copy) from its first line.
    virtual void SetSource(const ShaderSource* source, bool privateCopy);
    virtual void Reset();
    // Fills the token; its kind stays as the caller set it when nothing was read.
    virtual void NextToken(Token* token);
    virtual KeywordTable* GetKeywords();

    // Points the tokenizer at a text without copying it (the caller keeps it alive).
    void SetText(const char* fileName, const char* text, int32_t firstLine);

    // The built-in function tables of the language (kept in the built-in tables code).
    // Starts both tables empty and appends the 270 permanent entries: the constructors of the
    // sixteen numeric types, then the intrinsic functions.
    static void AddBuiltinTypesAndFunctions(BuiltinTables* tables);
    // Before a parse: the entries of the stage, then every permanent and stage entry entered
    // into the function table (not defined, not referenced; a present signature keeps its
    // entry). The caller has emptied stageFunctions and the function table before.
    static void AddStageFunctions(BuiltinTables* tables, int32_t stage, uint32_t version, FunctionTable* functionTable);
    // Releases both tables for good.
    static void FreeBuiltins(BuiltinTables* tables);

    void SetUnderscoreCheck(bool on) { underscoreCheck_ = on; }
    void SetTypeNames(const StructTable* typeNames) { typeNames_ = typeNames; }
    void SetLog(CompilerLog* log) { log_ = log; }

    const char* FileName() const { return fileName_.Get(); }
    int32_t Line() const { return line_; }
    uint64_t TokenPosition() const { return tokenPosition_; }
    // Reported column of the reading position (a tab counts four).
    int32_t Column() const { return column_ + 3 * tabCount_; }

protected:
    int ReadChar();
    void StepBack(int c);
    void AppendChar(Token* token, int c);
    void ReportError(const char* message);

    void ReadIdentifier(Token* token, int first);
    void ReadNumber(Token* token, int first);
    void ReadFloatRest(Token* token, int c);
    // Reads up to the closing quote; false when a line break or the end came first.
    bool ReadString(Token* token);
    void ReadOperator(Token* token, int c);
    void ReadFileMarker();

    nString fileName_;
    const char* text_ = nullptr;
    nString privateCopy_;
    int32_t column_ = 0;
    int32_t line_ = 0;
    int32_t length_ = 0;
    int32_t position_ = 0;
    int32_t tabCount_ = 0;
    uint64_t tokenPosition_ = 0;
    bool underscoreCheck_ = false;
    bool lengthErrorAllowed_ = true;
    CompilerLog* log_ = nullptr;
    const StructTable* typeNames_ = nullptr;
};

// A copy of the text without comments; line breaks and the columns of code after block
// comments are kept.
nString StripComments(const char* text);

// Kind of a value text's first token: 0 boolean, 1 float, 2 integer, 7 anything else.
int32_t ClassifyValueText(const char* text);

}  // namespace ShaderTool
