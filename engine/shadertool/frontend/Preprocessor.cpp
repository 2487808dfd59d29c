/*
 * Runs the directives of a shader source for one target and stage and produces the text the
 * compiler front end reads. Preprocess fills the macro table (target names, description entries,
 * then additional definitions), after which the directive parser pulls tokens through
 * NextDirectiveToken and calls the directive methods. These keep the state of nested conditions in
 * conditions_ and append active lines to text_, while an include is inserted into the source still
 * being read. Macro names are replaced in a single pass over the finished text. Once stopped_ is
 * set, by too many errors or too much text, the token stream ends and further messages are
 * suppressed.
 */
#include "shadertool/frontend/Preprocessor.h"

#include <limits.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include "filesystem/FileSystemService.h"
#include "filesystem/VirtualPath.h"
#include "shadertool/driver/CompilerLog.h"
#include "shadertool/driver/ShaderDescription.h"
#include "shadertool/driver/ShaderTargets.h"

namespace ShaderTool {

namespace {

bool IsNameCharacter(int c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_';
}

// Letters, digits and "_" only, not beginning with "_" (and not empty).
bool IsPlainName(const char* text) {
    if (!text || !text[0] || text[0] == '_') return false;
    for (const char* p = text; *p; ++p) {
        if (!IsNameCharacter((unsigned char)*p)) return false;
    }
    return true;
}

// The group of a target as its "_TARGET_%s" name ends.
const char* TargetGroupName(uint32_t targetBit) {
    switch (targetBit) {
        case TARGET_ESSL20:
        case TARGET_ESSL30:
            return "ESSL";
        case TARGET_GLSL31:
            return "GLSL";
        case TARGET_HLSL11:
        case TARGET_HLSL12:
            return "HLSL";
        case TARGET_PSSL:
            return "PSSL";
        case TARGET_SPIRV:
            return "SPIRV";
        default:
            return "";
    }
}

struct RayFlag {
    const char* name;
    int32_t value;
};

// Each flag after the first is a bit of its own, so different flags can be added in an expression:
// RAY_FLAGS_OPAQUE + RAY_FLAGS_TERMINATE_ON_FIRST_HIT is 1 + 4 = 5.
const RayFlag kRayFlags[] = {
    {"RAY_FLAGS_NONE", 0},
    {"RAY_FLAGS_OPAQUE", 1},
    {"RAY_FLAGS_NO_OPAQUE", 2},
    {"RAY_FLAGS_TERMINATE_ON_FIRST_HIT", 4},
    {"RAY_FLAGS_SKIP_CLOSEST_HIT_SHADER", 8},
    {"RAY_FLAGS_CULL_BACK_FACING_TRIANGLES", 16},
    {"RAY_FLAGS_CULL_FRONT_FACING_TRIANGLES", 32},
    {"RAY_FLAGS_CULL_OPAQUE", 64},
    {"RAY_FLAGS_CULL_NO_OPAQUE", 128},
};

// Expects a resolved value: for a text value it would read number, which says nothing about the
// text.
bool IsNonZero(const MacroValue& value) {
    return value.kind == MACRO_INTEGER ? value.integer != 0 : value.number != 0.0f;
}

// A float holds integers exactly up to 2^24, so 16777217 becomes 16777216. That is why Binary
// compares two integers as integers and converts only mixed operands.
float AsFloat(const MacroValue& value) { return value.kind == MACRO_INTEGER ? (float)value.integer : value.number; }

// Integer arithmetic of directive expressions wraps in 32 bits.
int32_t Wrap(uint32_t value) { return (int32_t)value; }

nString ReplacementOf(const Macro& macro) {
    switch (macro.kind) {
        case MACRO_INTEGER:
            return nString::CreateFormatted("%i", macro.integer);
        case MACRO_FLOAT:
            return nString::CreateFormatted("%f", (double)macro.number);
        default:
            if (macro.stringLiteral) return nString::CreateFormatted("\"%s\"", macro.text.Get());
            return macro.text;
    }
}

}  // namespace

// Stores the first two arguments but counts further ones too, so Call can reject a call with
// three.
void AddArgument(DirectiveValue* call, const MacroValue& argument) {
    if (call->argumentCount < 2) call->arguments[call->argumentCount] = argument;
    if (call->argumentCount < INT_MAX) ++call->argumentCount;
}

// Reads optional white space, a sign and decimal digits, ignoring what follows: "12abc" gives 12,
// and null or text without digits gives 0.
int32_t ParseDecimalSaturating(const char* text) {
    if (!text) return 0;
    const char* p = text;
    while (*p == ' ' || (*p >= '\t' && *p <= '\r')) ++p;
    bool negative = false;
    if (*p == '+' || *p == '-') negative = *p++ == '-';
    int64_t value = 0;
    for (; *p >= '0' && *p <= '9'; ++p) {
        value = value * 10 + (*p - '0');
        // Clamped to one above INT32_MAX, the size of the most negative value. So "-2147483648" is
        // exact, "2147483648" gives 2147483647, and value cannot overflow however many digits
        // follow.
        if (value > (int64_t)INT32_MAX + 1) value = (int64_t)INT32_MAX + 1;
    }
    if (negative) return (int32_t)(-value);
    return value > INT32_MAX ? INT32_MAX : (int32_t)value;
}

Preprocessor::Preprocessor(CompilerLog* log) : log_(log), tokenizer_(log) {
    tokenizer_.SetUnderscoreCheck(false);
    tokenizer_.SetTypeNames(nullptr);
    AddText("_HALF_PI", "1.5707963268f", false);
    AddText("_PI", "3.1415926536f", false);
    AddText("_TWO_PI", "6.2831853072f", false);
    // Walks the target bits by doubling, so the targets from TARGET_ESSL20 to TARGET_SPIRV must be
    // consecutive single bits with TARGET_SPIRV last.
    for (uint32_t bit = TARGET_ESSL20; bit <= TARGET_SPIRV; bit <<= 1) {
        nString name = nString::CreateFormatted("_TARGET_%s", TargetName(bit));
        AddInteger(name.Get(), (int32_t)bit);
    }
    // The group names repeat the numbering from 1; the PSSL and SPIRV entries stand behind
    // the target entries of the same name, which are the ones found.
    static const char* const kGroups[] = {"ESSL", "GLSL", "HLSL", "PSSL", "SPIRV"};
    // Gives ESSL 1, GLSL 2, HLSL 4, PSSL 8 and SPIRV 16.
    int32_t value = 1;
    for (const char* group : kGroups) {
        nString name = nString::CreateFormatted("_TARGET_%s", group);
        AddInteger(name.Get(), value);
        value <<= 1;
    }
    // Marks the end of the macros that survive a Reset; whatever is added later is dropped by
    // DropUserMacros.
    predefinedCount_ = macros_.Count();
}

// emplace does not replace an existing key, so the first macro of a name is the one FindMacro
// returns, and later ones remain in macros_ behind it. The index is taken before Add, when Count()
// is still the position of the new entry.
void Preprocessor::AddMacro(const Macro& macro) {
    firstMacro_.emplace(std::string(macro.name.Get()), macros_.Count());
    macros_.Add(macro);
}

void Preprocessor::AddInteger(const char* name, int32_t value) {
    Macro macro;
    macro.name.Set(name);
    macro.kind = MACRO_INTEGER;
    macro.integer = value;
    AddMacro(macro);
}

void Preprocessor::AddText(const char* name, const char* text, bool stringLiteral) {
    Macro macro;
    macro.name.Set(name);
    macro.kind = MACRO_TEXT;
    macro.text.Set(text);
    macro.stringLiteral = stringLiteral;
    AddMacro(macro);
}

const Macro* Preprocessor::FindMacro(const char* name) const {
    // The scratch text keeps its storage, so a lookup allocates nothing once warmed up.
    scratch_.assign(name ? name : "");
    // Although the method is const, it writes scratch_, so one preprocessor must not be used from
    // two threads. The result points into macros_: copy the macro before adding another.
    auto found = firstMacro_.find(scratch_);
    return found == firstMacro_.end() ? nullptr : &macros_[found->second];
}

void Preprocessor::DropUserMacros() {
    while (macros_.Count() > predefinedCount_) macros_.RemoveLast();
    // The index is rebuilt rather than trimmed. Going through the table in ascending order again
    // makes the first of several equal names win.
    firstMacro_.clear();
    for (int32_t i = 0; i < macros_.Count(); ++i) firstMacro_.emplace(std::string(macros_[i].name.Get()), i);
}

// Returns to the state after construction while keeping the predefined macros. Text indexes held
// by older values become invalid because pool_ is emptied.
void Preprocessor::Reset() {
    DropUserMacros();
    output_.Clear();
    text_.clear();
    text_.shrink_to_fit();
    tokenizer_.Reset();
    depth_ = 0;
    memset(conditions_, 0, sizeof conditions_);
    // Level 0 is the source outside any if and is permanently active, so Elif and Else can look at
    // the level below theirs without a special case at depth 1.
    conditions_[0] = 1;
    pool_.clear();
    result_ = true;
    stopped_ = false;
    errorCount_ = 0;
    includeCount_ = 0;
}

// The description and the dependency list are borrowed and must outlive the run. Reset comes
// first, since it would also reset the tokenizer's new source.
void Preprocessor::BeginSource(const ShaderDescription* description, const ShaderSource* source,
                               nArray<nString>* dependencies) {
    Reset();
    dependencies_ = dependencies;
    description_ = description;
    tokenizer_.SetSource(source, true);
    directiveFile_.Set(tokenizer_.FileName());
}

// Needs BeginSource to have set description_. As the first macro of a name wins, the names added
// here take precedence over equal names in the description, and those over additional definitions.
void Preprocessor::AddTargetMacros(uint32_t targetBit, int32_t stage) {
    const char* target = TargetName(targetBit);
    nString name = nString::CreateFormatted("_TARGET_%s", target ? target : "");
    // _TARGET holds the name of another macro, not a number. In an expression Resolve follows it,
    // for instance from _TARGET to _TARGET_%s filled with the target's name, and ends at that
    // target's bit.
    AddText("_TARGET", name.Get(), false);
    // Works the same way: for either ESSL target the group is _TARGET_ESSL, which resolves to 1,
    // so comparing _TARGET_GROUP with _TARGET_ESSL gives true.
    name = nString::CreateFormatted("_TARGET_%s", TargetGroupName(targetBit));
    AddText("_TARGET_GROUP", name.Get(), false);
    bool pointsUp = targetBit == TARGET_ESSL20 || targetBit == TARGET_ESSL30 || targetBit == TARGET_GLSL31;
    AddInteger("_TEXTURE_COORDINATE_AXIS_V_POINTS_UP", pointsUp ? 1 : 0);
    if (description_) {
        for (int32_t i = 0; i < description_->definitions.Count(); ++i) {
            const DefinitionEntry& definition = description_->definitions[i];
            switch (definition.type) {
                case DEFINITION_BOOLEAN:
                case DEFINITION_INTEGER:
                    AddInteger(definition.id.Get(), ParseDecimalSaturating(definition.value.Get()));
                    break;
                case DEFINITION_OTHER:
                    AddText(definition.id.Get(), definition.value.Get(), true);
                    break;
                default: {
                    Macro macro;
                    macro.name = definition.id;
                    macro.kind = MACRO_FLOAT;
                    macro.number = strtof(definition.value.Get(), nullptr);
                    AddMacro(macro);
                    break;
                }
            }
        }
    }
    // In other stages these names are not added, and an undefined name counts as 0 in an
    // expression.
    if (stage == STAGE_RCHIT || stage == STAGE_RGEN) {
        for (const RayFlag& flag : kRayFlags) AddInteger(flag.name, flag.value);
    }
}

void Preprocessor::AddAdditionalDefinitions(const nArray<nString>& definitions) {
    // The list alternates names and values; a last name without a value is ignored. A rejected
    // pair is logged and the loop goes on with the next.
    for (int32_t i = 0; i + 1 < definitions.Count(); i += 2) {
        const char* name = definitions[i].Get();
        const char* value = definitions[i + 1].Get();
        if (!IsPlainName(name)) {
            if (log_) log_->ErrorFormat("invalid additional preprocessor definition '%s=%s' specified.", name, value);
            continue;
        }
        int32_t kind = ClassifyValueText(value);
        size_t length = strlen(value);
        // Kind 2 is handled as an integer and kind 1 as a float; the remaining texts are a quoted
        // string, a macro name or empty.
        if (kind == 2) {
            AddInteger(name, ParseDecimalSaturating(value));
        } else if (kind == 1) {
            Macro macro;
            macro.name.Set(name);
            macro.kind = MACRO_FLOAT;
            macro.number = strtof(value, nullptr);
            AddMacro(macro);
        } else if (value[0] == '"') {
            // The length test rejects a single quote character, which would otherwise count as
            // both the opening and the closing one. A valid "ab" in quotes has length 4, and the
            // two characters between the quotes are kept.
            if (length < 2 || value[length - 1] != '"') {
                if (log_) {
                    log_->ErrorFormat("invalid additional preprocessor definition '%s=%s' specified.", name, value);
                }
                continue;
            }
            std::string text(value + 1, length - 2);
            AddText(name, text.c_str(), true);
        } else {
            if (value[0] != 0 && !IsPlainName(value)) {
                if (log_) {
                    log_->ErrorFormat("invalid additional preprocessor definition '%s=%s' specified.", name, value);
                }
                continue;
            }
            // A name is replaced by its value at this moment, so order matters: B=3 followed by
            // A=B makes A 3, while A=B given first makes A 0. An empty value also ends up as 0.
            const Macro* source = FindMacro(value);
            if (source) {
                Macro copy = *source;
                copy.name.Set(name);
                AddMacro(copy);
            } else {
                AddInteger(name, 0);
            }
        }
    }
}

void Preprocessor::ListMacros() {
    if (!log_) return;
    int32_t width = 0;
    // A first pass finds the longest name so that the values line up in one column.
    for (int32_t i = 0; i < macros_.Count(); ++i) {
        if (macros_[i].name.Length() > width) width = macros_[i].name.Length();
    }
    for (int32_t i = 0; i < macros_.Count(); ++i) {
        const Macro& macro = macros_[i];
        nString value;
        if (macro.kind == MACRO_INTEGER) {
            value.Format("%i", macro.integer);
        } else if (macro.kind == MACRO_FLOAT) {
            value.Format("%f", (double)macro.number);
        } else {
            value = macro.text;
        }
        nString line = nString::CreateFormatted("%-*s %s", width, macro.name.Get(), value.Get());
        log_->Info(line.Get());
    }
}

bool Preprocessor::Preprocess(const ShaderDescription* description, uint32_t targetBit, const ShaderSource* source,
                              const nArray<nString>& definitions, bool listOnly, nArray<nString>* dependencies) {
    BeginSource(description, source, dependencies);
    AddTargetMacros(targetBit, source ? source->stage : STAGE_NONE);
    AddAdditionalDefinitions(definitions);
    // Listing ends before the source is parsed, so it succeeds with an empty output_.
    if (listOnly) {
        ListMacros();
        return true;
    }
    bool accepted = RunDirectiveParser(this) == 0;
    // On failure output_ stays empty from the Reset. An error that was in the log before this run
    // counts as well.
    if (!accepted || stopped_ || (log_ && log_->hasError)) return false;
    if (depth_ > 0) Error(tokenizer_.TokenPosition(), "expected endif directive.");
    if (!SubstituteMacros()) return false;
    output_.Set(text_.c_str());
    return true;
}

// ---- directive lexer interface ----

int32_t Preprocessor::AddText(const char* text, size_t length) {
    // Unlike the macro overload of the same name, this stores the text of a token and returns its
    // index. Values carry the index because it stays correct while pool_ grows.
    pool_.emplace_back(text, length);
    return (int32_t)pool_.size() - 1;
}

const char* Preprocessor::Text(const MacroValue& value) const {
    if (value.text < 0 || value.text >= (int32_t)pool_.size()) return "";
    return pool_[(size_t)value.text].c_str();
}

int32_t Preprocessor::NextDirectiveToken(DirectiveValue* value) {
    memset(value, 0, sizeof *value);
    // Zero is a valid index into pool_, so after the memset a missing text has to be marked with
    // -1, for which Text returns an empty string.
    value->value.text = -1;
    value->callee.text = -1;
    // Ends the parser's input early: after a stop the parser sees the end of the source, whatever
    // remains of it.
    if (stopped_) return TOKEN_END;
    Token token;
    token.kind = TOKEN_NONE;
    tokenizer_.NextToken(&token);
    value->value.position = token.position;
    switch (token.kind) {
        case PPK_HASH:
            // Remembers the file in which the directive begins. Error reports under this name even
            // if the tokenizer has moved on to another file by the time the directive is carried
            // out.
            directiveFile_.Set(tokenizer_.FileName());
            break;
        case PPK_NON_PREPROCESSOR_LINE:
            // An ordinary line is passed as a pair of offsets into the tokenizer's buffer;
            // OrdinaryLine copies the text from there.
            value->lineStart = tokenizer_.LineStart();
            value->lineEnd = tokenizer_.LineEnd();
            break;
        case VQSL_IDENTIFIER:
            value->value.kind = MACRO_TEXT;
            value->value.text = AddText(token.text, (size_t)token.length);
            break;
        case VQSL_STRING_LITERAL: {
            const std::string& text = tokenizer_.LastString();
            value->value.kind = MACRO_TEXT;
            value->value.isString = true;
            value->value.text = AddText(text.data(), text.size());
            break;
        }
        case VQSL_INT_CONSTANT:
            value->value.kind = MACRO_INTEGER;
            value->value.integer = ParseDecimalSaturating(token.text);
            break;
        case VQSL_FLOAT_CONSTANT:
            value->value.kind = MACRO_FLOAT;
            value->value.number = strtof(token.text, nullptr);
            break;
        default:
            break;
    }
    return token.kind;
}

void Preprocessor::Error(uint64_t position, const char* message) {
    if (stopped_) return;
    if (log_) log_->SourceError(directiveFile_.Get(), LocationLine(position), LocationColumn(position), message);
    CountError();
}

// Reports at the tokenizer's current file and position, whereas Error uses the position it is
// given and the file of the directive.
void Preprocessor::GrammarError(const char* message) {
    if (stopped_) return;
    uint64_t position = tokenizer_.TokenPosition();
    if (log_) log_->SourceError(tokenizer_.FileName(), LocationLine(position), LocationColumn(position), message);
    CountError();
}

void Preprocessor::CountError() {
    result_ = false;
    // A source this broken (or an include tree repeating one error) is not read further.
    if (++errorCount_ >= MAX_ERRORS) stopped_ = true;
}

// Reports once: stopped_ is set first, so later calls return at the top, Append refuses more text
// and NextDirectiveToken delivers the end.
void Preprocessor::TooLarge() {
    if (stopped_) return;
    stopped_ = true;
    uint64_t position = tokenizer_.TokenPosition();
    if (log_) {
        log_->SourceError(tokenizer_.FileName(), LocationLine(position), LocationColumn(position),
                          "preprocessed text is too large.");
    }
    result_ = false;
}

bool Preprocessor::Append(const char* text, size_t length) {
    if (stopped_) return false;
    // Text is added whole or not at all, and a result of exactly MAX_OUTPUT bytes still fits.
    if (text_.size() + length > (size_t)MAX_OUTPUT) {
        TooLarge();
        return false;
    }
    text_.append(text, length);
    return true;
}

MacroValue Preprocessor::IntegerValue(int32_t value, uint64_t position) const {
    MacroValue result;
    memset(&result, 0, sizeof result);
    result.position = position;
    result.kind = MACRO_INTEGER;
    result.integer = value;
    result.text = -1;
    return result;
}

// Turns a value into a number for use in an expression. An undefined name is 0, and a string
// literal is reported and also becomes 0. The result keeps the position of the use, not of the
// macro's definition.
MacroValue Preprocessor::Resolve(const MacroValue& value) {
    if (value.kind != MACRO_TEXT) return value;
    if (value.isString) {
        Error(value.position, "expression evaluating to a string literal is not allowed.");
        return IntegerValue(0, value.position);
    }
    const char* name = Text(value);
    // A chain of names is followed at most once round the table: a longer one is a cycle
    // (A defined as B, B as A) and stays an unresolved name.
    for (int32_t step = 0; step <= macros_.Count(); ++step) {
        const Macro* macro = FindMacro(name);
        if (!macro) return IntegerValue(0, value.position);
        if (macro->kind == MACRO_INTEGER) return IntegerValue(macro->integer, value.position);
        if (macro->kind == MACRO_FLOAT) {
            MacroValue result = IntegerValue(0, value.position);
            result.kind = MACRO_FLOAT;
            result.number = macro->number;
            return result;
        }
        if (macro->stringLiteral) {
            Error(value.position, "expression evaluating to a string literal is not allowed.");
            return IntegerValue(0, value.position);
        }
        name = macro->text.Get();
    }
    // The result is still MACRO_TEXT in this case alone, and the callers take that as their cue to
    // report a non-numeric operand.
    return value;
}

// ---- directives ----

void Preprocessor::OrdinaryLine(const DirectiveValue& line) {
    if (!Active()) {
        NewLine();
        return;
    }
    int32_t start = line.lineStart;
    int32_t end = line.lineEnd;
    // The offsets are checked against the current source before they are used on the buffer; a
    // pair that does not fit drops the line.
    if (start < 0 || end > tokenizer_.SourceLength() || end < start) return;
    Append(tokenizer_.Buffer() + start, (size_t)(end - start));
}

void Preprocessor::Define(const MacroValue& name, const MacroValue* value) {
    const char* text = Text(name);
    // Tested before Active(), so such a name is reported in skipped text as well. Names with a
    // leading underscore are left to the predefined macros.
    if (text[0] == '_') {
        Error(name.position, "identifiers must not start with an underscore.");
    } else if (Active()) {
        // Any second definition is an error, even with the same value, and the first one stays in
        // force.
        if (FindMacro(text)) {
            nString message = nString::CreateFormatted("redefinition of '%s'.", text);
            Error(name.position, message.Get());
        } else {
            Macro macro;
            macro.name.Set(text);
            macro.position = name.position;
            if (!value) {
                // A macro without a value is the integer 0: Defined gives 1 for it, yet an if on
                // its bare name is false.
                macro.kind = MACRO_INTEGER;
                macro.integer = 0;
            } else {
                macro.kind = value->kind;
                macro.integer = value->integer;
                macro.number = value->number;
                macro.position = value->position;
                if (value->kind == MACRO_TEXT) {
                    // A name given as the value is stored unresolved. With A defined as B and B
                    // defined as 3 later on, A evaluates to 3 from then on.
                    macro.text.Set(Text(*value));
                    macro.stringLiteral = value->isString;
                }
            }
            AddMacro(macro);
        }
    }
    NewLine();
}

void Preprocessor::If(uint64_t position, const MacroValue& value) {
    if (depth_ >= MAX_CONDITION_DEPTH) {
        Error(position, "too many nested if directives.");
        NewLine();
        return;
    }
    // The operand is resolved in skipped text too, so a string literal is reported there as well.
    MacroValue resolved = Resolve(value);
    uint32_t state = 0;
    if (resolved.kind == MACRO_TEXT) {
        Error(value.position, "expression must be of numeric type.");
    } else {
        state = (Active() && IsNonZero(resolved)) ? 1 : 0;
    }
    // A level holds 0 while no branch has been taken, 1 while the current branch is active and 2
    // once an earlier branch was taken. An if inside skipped text starts at 0 and stays there,
    // because Elif and Else change a level only when the one below it is 1.
    conditions_[++depth_] = state;
    NewLine();
}

void Preprocessor::Elif(uint64_t position, const MacroValue& value) {
    if (depth_ == 0) {
        Error(position, "unexpected elif directive.");
        NewLine();
        return;
    }
    MacroValue resolved = Resolve(value);
    bool numeric = resolved.kind != MACRO_TEXT;
    if (!numeric) Error(value.position, "expression must be of numeric type.");
    if (conditions_[depth_ - 1] == 1) {
        uint32_t& state = conditions_[depth_];
        if (state == 1) {
            // Leaving a taken branch gives 2, which no later elif or else turns back into 1. For
            // an if with 0 followed by two elif with 1, the state goes 0, 1, 2, so only the first
            // elif is active.
            state = 2;
        } else if (state == 0 && numeric && IsNonZero(resolved)) {
            state = 1;
        }
    }
    NewLine();
}

void Preprocessor::Else(uint64_t position) {
    if (depth_ == 0) {
        Error(position, "unexpected else directive.");
    } else if (conditions_[depth_ - 1] == 1) {
        uint32_t& state = conditions_[depth_];
        // After an else the state is 1 or 2, never 0, so a following elif cannot open another
        // branch.
        state = state == 0 ? 1 : 2;
    }
    NewLine();
}

void Preprocessor::Endif(uint64_t position) {
    if (depth_ == 0) {
        Error(position, "unexpected endif directive.");
    } else {
        // Clears the level being closed and then steps down to the enclosing one.
        conditions_[depth_--] = 0;
    }
    NewLine();
}

// Tells a missing file from one that exists but cannot be used, since Include treats them
// differently. The text is empty unless INCLUDE_READ is returned.
int32_t Preprocessor::ReadInclude(const char* path, std::string* text) {
    text->clear();
    vq_file_t* file = VQ_FileSystem_OpenFile(path, "r");
    if (!file) return INCLUDE_NOT_FOUND;
    int64_t size = file->size;
    // The size is checked before the buffer is allocated, which also guards the conversion to
    // uint32_t below. An empty file is accepted without a read.
    bool ok = size >= 0 && size <= (int64_t)MAX_OUTPUT;
    if (ok) {
        text->resize((size_t)size);
        uint32_t read = size > 0 ? VQ_FileSystem_ReadFile(&(*text)[0], (uint32_t)size, file) : 0;
        ok = read == (uint32_t)size;
    }
    VQ_FileSystem_CloseFile(file);
    // A NUL byte would cut the text short of its size: such a file is not shader text.
    if (ok && memchr(text->data(), 0, text->size())) ok = false;
    if (ok) return INCLUDE_READ;
    text->clear();
    return INCLUDE_UNREADABLE;
}

void Preprocessor::Include(uint64_t position, const MacroValue& operand) {
    // An include in skipped text opens no file and adds no dependency.
    if (!Active()) {
        NewLine();
        return;
    }
    const char* name = nullptr;
    if (operand.kind == MACRO_TEXT && operand.isString) {
        name = Text(operand);
    } else if (operand.kind == MACRO_TEXT) {
        // A name is followed through the table to a string macro.
        const char* current = Text(operand);
        // Bounded like the loop in Resolve: names that refer to each other in a ring run out of
        // steps and leave name null, which is reported below.
        for (int32_t step = 0; step <= macros_.Count() && current; ++step) {
            const Macro* macro = FindMacro(current);
            if (!macro || macro->kind != MACRO_TEXT) {
                current = nullptr;
            } else if (macro->stringLiteral) {
                name = macro->text.Get();
                break;
            } else {
                current = macro->text.Get();
            }
        }
    }
    if (!name) {
        Error(operand.position, "expression must evaluate to a string literal.");
        NewLine();
        return;
    }
    if (tokenizer_.OpenIncludes() >= MAX_INCLUDE_DEPTH) {
        Error(position, "too many nested include directives.");
        NewLine();
        return;
    }
    // The path is relative to the directory of the file containing the directive, not of the
    // outermost source: "lib/b" included from "shaders/a" is looked up as "shaders/lib/b".
    nString directory = PathGetDirectory(tokenizer_.FileName());
    nString joined = directory;
    if (joined.Length() > 0 && joined.Get()[joined.Length() - 1] != '/') joined.Append("/");
    joined.Append(name);
    nString path = ResolveRelativePath(joined.Get());

    std::string content;
    int32_t read = ReadInclude(path.Get(), &content);
    if (read == INCLUDE_NOT_FOUND) {
        Error(operand.position, "include file was not found.");
        NewLine();
        return;
    }
    // Unlike a missing file, this does not return: the path is still recorded as a dependency and
    // an empty text is inserted.
    if (read == INCLUDE_UNREADABLE) Error(operand.position, "include file could not be read.");
    if (dependencies_) {
        bool present = false;
        // The resolved paths are compared, so a file included several times is listed once.
        for (int32_t i = 0; i < dependencies_->Count() && !present; ++i) present = (*dependencies_)[i] == path;
        if (!present) dependencies_->Add(path);
    }
    nString stripped = StripComments(content.c_str());
    std::string inserted;
    inserted.reserve((size_t)stripped.Length() + 2 * (size_t)path.Length() + 40);
    inserted += "\n@f \"";
    inserted += path.Get();
    inserted += "\" 1\n";
    inserted.append(stripped.Get(), (size_t)stripped.Length());
    inserted += "\n@f \"";
    inserted += tokenizer_.FileName();
    inserted += "\" ";
    inserted += std::to_string((long long)LocationLine(position) + 1);
    // The source being read is bounded like the output, so include trees cannot grow it
    // without end, nor repeat small files without end.
    if ((size_t)tokenizer_.SourceLength() + inserted.size() > (size_t)MAX_OUTPUT * 2 ||
        ++includeCount_ > MAX_INCLUDES) {
        TooLarge();
        return;
    }
    // Comes last because the file name and position used above are those of the including file,
    // before the source changes.
    tokenizer_.Insert(inserted);
}

// ---- expressions ----

MacroValue Preprocessor::Binary(DirectiveOperator op, const MacroValue& left, const MacroValue& right,
                                uint64_t position) {
    MacroValue a = Resolve(left);
    MacroValue b = Resolve(right);
    // String literals and undefined names have already become 0 in Resolve, so what is still text
    // here is a ring of names.
    if (a.kind == MACRO_TEXT || b.kind == MACRO_TEXT) {
        Error(position, "operands must be of numeric type.");
        return IntegerValue(0, left.position);
    }
    bool integers = a.kind == MACRO_INTEGER && b.kind == MACRO_INTEGER;
    MacroValue result = IntegerValue(0, left.position);
    switch (op) {
        case DirectiveOperator::Or:
            // Both operands were resolved beforehand, so there is no short circuit: an error in
            // the right operand is reported even if the left one decides the result.
            result.integer = (IsNonZero(a) || IsNonZero(b)) ? 1 : 0;
            return result;
        case DirectiveOperator::And:
            result.integer = (IsNonZero(a) && IsNonZero(b)) ? 1 : 0;
            return result;
        case DirectiveOperator::Equal:
            result.integer = integers ? a.integer == b.integer : AsFloat(a) == AsFloat(b);
            return result;
        case DirectiveOperator::NotEqual:
            result.integer = integers ? a.integer != b.integer : AsFloat(a) != AsFloat(b);
            return result;
        case DirectiveOperator::Less:
            result.integer = integers ? a.integer < b.integer : AsFloat(a) < AsFloat(b);
            return result;
        case DirectiveOperator::Greater:
            result.integer = integers ? a.integer > b.integer : AsFloat(a) > AsFloat(b);
            return result;
        case DirectiveOperator::LessEqual:
            result.integer = integers ? a.integer <= b.integer : AsFloat(a) <= AsFloat(b);
            return result;
        case DirectiveOperator::GreaterEqual:
            result.integer = integers ? a.integer >= b.integer : AsFloat(a) >= AsFloat(b);
            return result;
        default:
            break;
    }
    if (integers) {
        // Unsigned arithmetic wraps, where signed overflow would be undefined: 2147483647 + 1
        // gives -2147483648.
        uint32_t x = (uint32_t)a.integer;
        uint32_t y = (uint32_t)b.integer;
        switch (op) {
            case DirectiveOperator::Add:
                result.integer = Wrap(x + y);
                break;
            case DirectiveOperator::Subtract:
                result.integer = Wrap(x - y);
                break;
            case DirectiveOperator::Multiply:
                result.integer = Wrap(x * y);
                break;
            default:  // Divide
                // Division by zero yields 0 without an error. Division by -1 is done as a negation
                // because -2147483648 / -1 does not fit in 32 bits; wrapped, it stays -2147483648.
                // Other quotients are cut towards zero, so -7 / 2 is -3.
                if (b.integer == 0) {
                    result.integer = 0;
                } else if (b.integer == -1) {
                    result.integer = Wrap(0u - x);
                } else {
                    result.integer = a.integer / b.integer;
                }
                break;
        }
        return result;
    }
    // Reached when at least one operand is a float, so 7 / 2.0 gives 3.5 where 7 / 2 gives 3.
    float x = AsFloat(a);
    float y = AsFloat(b);
    result.kind = MACRO_FLOAT;
    switch (op) {
        case DirectiveOperator::Add:
            result.number = x + y;
            break;
        case DirectiveOperator::Subtract:
            result.number = x - y;
            break;
        case DirectiveOperator::Multiply:
            result.number = x * y;
            break;
        default:
            result.number = x / y;
            break;
    }
    return result;
}

MacroValue Preprocessor::Negate(const MacroValue& operand, uint64_t position) {
    MacroValue value = Resolve(operand);
    if (value.kind == MACRO_TEXT) {
        Error(position, "operands must be of numeric type.");
        return IntegerValue(0, position);
    }
    value.position = position;
    if (value.kind == MACRO_INTEGER) {
        // Negating through unsigned leaves -2147483648 unchanged instead of overflowing.
        value.integer = Wrap(0u - (uint32_t)value.integer);
    } else {
        value.number = -value.number;
    }
    return value;
}

MacroValue Preprocessor::Not(const MacroValue& operand, uint64_t position) {
    MacroValue value = Resolve(operand);
    if (value.kind == MACRO_TEXT) {
        Error(position, "operands must be of numeric type.");
        return IntegerValue(0, position);
    }
    // The result is an integer even for a float operand: not 0.5 gives 0.
    return IntegerValue(IsNonZero(value) ? 0 : 1, position);
}

MacroValue Preprocessor::Defined(const MacroValue& name) {
    // Looks up the name itself without resolving it, so a macro whose value is 0 still counts as
    // defined.
    return IntegerValue(FindMacro(Text(name)) ? 1 : 0, name.position);
}

bool Preprocessor::ArrayHasEntry(const char* array, const char* name, bool* validArray) const {
    *validArray = true;
    const ShaderDescription* d = description_;
    // The texture array is called "textures" in versions above 0x20004 and "pixel_textures" up to
    // that version. The spelling of the other version matches nothing below and is an invalid
    // array name.
    bool newTextures = d && d->version > 0x20004u;
    auto has = [&](auto& list, auto idOf) {
        for (int32_t i = 0; i < list.Count(); ++i) {
            if (strcmp(idOf(list[i]), name) == 0) return true;
        }
        return false;
    };
    auto byId = [](const auto& entry) { return entry.id.Get(); };
    // A known array name without a description gives false but leaves validArray true, so Call
    // returns 0 instead of reporting an error.
    if (strcmp(array, "buffers") == 0) return d && has(d->buffers, byId);
    if (strcmp(array, "constant_buffers") == 0) return d && has(d->constantBuffers, byId);
    if (strcmp(array, "constants") == 0) return d && has(d->constants.entries, byId);
    if (strcmp(array, "definitions") == 0) return d && has(d->definitions, byId);
    if (strcmp(array, "pixel_constants") == 0) return d && has(d->pixelConstants.entries, byId);
    if (strcmp(array, "pixel_output") == 0) {
        // The pixel outputs are plain strings without an id, so they need an accessor of their
        // own.
        return d && has(d->pixelOutputs, [](const nString& entry) { return entry.Get(); });
    }
    if (strcmp(array, newTextures ? "textures" : "pixel_textures") == 0) return d && has(d->textures, byId);
    if (strcmp(array, "vertex_constants") == 0) return d && has(d->vertexConstants.entries, byId);
    if (strcmp(array, "vertex_input") == 0) return d && has(d->vertexInputs, byId);
    if (strcmp(array, "vertex_output") == 0) return d && has(d->vertexOutputs, byId);
    *validArray = false;
    return false;
}

MacroValue Preprocessor::Call(const DirectiveValue& call) {
    const char* callee = Text(call.callee);
    MacroValue result = IntegerValue(0, call.callee.position);
    // This is the one function-like macro there is. The errors below give 0, so the surrounding
    // expression can still be evaluated.
    if (strcmp(callee, "_IS_ARRAY_NODE_DEFINED") != 0) {
        nString message = nString::CreateFormatted("undeclared function-like macro '%s'.", callee);
        Error(call.callee.position, message.Get());
        return result;
    }
    // argumentCount keeps counting past the two stored arguments, so extra ones are caught here.
    // Both must be string literals; a macro name that stands for a string is not followed.
    if (call.argumentCount != 2 || call.arguments[0].kind != MACRO_TEXT || !call.arguments[0].isString ||
        call.arguments[1].kind != MACRO_TEXT || !call.arguments[1].isString) {
        Error(call.callee.position, "invalid arguments.");
        return result;
    }
    bool validArray = false;
    bool found = ArrayHasEntry(Text(call.arguments[0]), Text(call.arguments[1]), &validArray);
    if (!validArray) {
        Error(call.arguments[0].position, "invalid array name.");
        return result;
    }
    result.integer = found ? 1 : 0;
    return result;
}

// ---- substitution ----

bool Preprocessor::SubstituteMacros() {
    // Runs once, after the whole source has been read, with the complete table. The replacements
    // carry no position, so a define also applies to lines that stand above it.
    std::vector<MacroText> texts;
    texts.reserve((size_t)macros_.Count());
    for (int32_t i = 0; i < macros_.Count(); ++i) {
        MacroText entry;
        entry.name = macros_[i].name.Get();
        entry.replacement = ReplacementOf(macros_[i]).Get();
        texts.push_back(std::move(entry));
    }
    // The same limit as in Append applies to the replaced text, since replacements can be longer
    // than the names they stand for.
    if (!SubstituteMacroTexts(texts, &text_, (size_t)MAX_OUTPUT)) {
        TooLarge();
        return false;
    }
    return true;
}

}  // namespace ShaderTool
