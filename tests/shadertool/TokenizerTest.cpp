/*
 * Runs the tokenizer over short texts and compares the kind, spelling and position of the tokens,
 * along with the exact error text. Most tests go through one helper, which sets up a new
 * tokenizer, pulls tokens until TOKEN_END and returns copies. The rest call the tokenizer
 * directly, or check the functions around it: the keyword table, comment stripping and the
 * classing of value texts. Errors rarely stop the tokens, so many tests expect both a token and a
 * message.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "shadertool/driver/CompilerLog.h"
#include "shadertool/driver/ShaderDescription.h"
#include "shadertool/frontend/SyntaxTree.h"
#include "shadertool/frontend/Tokenizer.h"

using namespace ShaderTool;

namespace {

// A copy of one token with its packed position split into line and column, so that results can be
// compared after the tokenizer is gone.
struct Lexed {
    int32_t kind;
    std::string text;
    int32_t line;
    int32_t column;
};

// Options and struct names are set before the text, so they hold from the first token on. With
// types left null the tokenizer knows no struct names. The end token isn't part of the result.
std::vector<Lexed> Lex(const char* text, CompilerLog* log, const char* file = "test.vqsl", int32_t firstLine = 1,
                       bool underscoreCheck = true, const StructTable* types = nullptr) {
    Tokenizer tokenizer(log);
    tokenizer.SetUnderscoreCheck(underscoreCheck);
    tokenizer.SetTypeNames(types);
    tokenizer.SetText(file, text, firstLine);
    std::vector<Lexed> tokens;
    // The bound turns a tokenizer that never reaches the end into a failed comparison instead of a
    // hang. Texts here must stay below 10000 tokens.
    for (int guard = 0; guard < 10000; ++guard) {
        Token token;
        // Set anew for each token because NextToken can return without writing a kind, as it does
        // for an unterminated string. The string test relies on finding TOKEN_NONE there.
        token.kind = TOKEN_NONE;
        tokenizer.NextToken(&token);
        if (token.kind == TOKEN_END) break;
        tokens.push_back({token.kind, token.text, LocationLine(token.position), LocationColumn(token.position)});
    }
    return tokens;
}

}  // namespace

TEST(Tokenizer, TabCountsFourColumnsAndLinesCountFromFirstLine) {
    CompilerLog log;
    auto tokens = Lex("a\tb\n  c\n\n\t\td", &log, "t", 12);
    ASSERT_EQ(4u, tokens.size());
    EXPECT_EQ(12, tokens[0].line);
    EXPECT_EQ(1, tokens[0].column);
    // A tab moves on by four columns and not to the next tab stop: it covers columns 2 to 5 after
    // "a", so "b" is in column 6. Two tabs put "d" in column 9.
    EXPECT_EQ(6, tokens[1].column);
    EXPECT_EQ(13, tokens[2].line);
    EXPECT_EQ(3, tokens[2].column);
    EXPECT_EQ(15, tokens[3].line);
    EXPECT_EQ(9, tokens[3].column);
    EXPECT_FALSE(log.hasError);
}

TEST(Tokenizer, StepBackOverLineBreakKeepsLinesRight) {
    CompilerLog log;
    // Every number reads one character too far, here the line break.
    auto tokens = Lex("12\n\t34\nx", &log);
    ASSERT_EQ(3u, tokens.size());
    EXPECT_EQ(1, tokens[0].line);
    EXPECT_EQ(2, tokens[1].line);
    EXPECT_EQ(5, tokens[1].column);
    EXPECT_EQ(3, tokens[2].line);
    EXPECT_EQ(1, tokens[2].column);
}

// A leading zero means octal, but its digits can be judged only once the whole number is read:
// "08" is an error, while "08.5" and "09e1" are valid floats. A malformed number still gives one
// token of its kind, so parsing can go on. An exponent without digits is an error even when a
// suffix follows, as in "1ef".
TEST(Tokenizer, NumberLiteralsKindsTextsAndErrors) {
    struct Case {
        const char* source;
        int32_t kind;
        const char* text;
        const char* error;  // null: no error
    } cases[] = {
        {"0", VQSL_INT_CONSTANT, "0", nullptr},
        {"0u", VQSL_UINT_CONSTANT, "0u", nullptr},
        {"123", VQSL_INT_CONSTANT, "123", nullptr},
        {"123U", VQSL_UINT_CONSTANT, "123U", nullptr},
        {"017", VQSL_INT_CONSTANT, "017", nullptr},
        {"08", VQSL_INT_CONSTANT, "08", "unexpected digit in octal literal."},
        {"09u", VQSL_UINT_CONSTANT, "09u", "unexpected digit in octal literal."},
        {"08.5", VQSL_FLOAT_CONSTANT, "08.5", nullptr},
        {"09e1", VQSL_FLOAT_CONSTANT, "09e1", nullptr},
        {"0x", VQSL_INT_CONSTANT, "0x", nullptr},
        {"0xFFu", VQSL_UINT_CONSTANT, "0xFFu", nullptr},
        {"0X1aB", VQSL_INT_CONSTANT, "0X1aB", nullptr},
        {"1.5F", VQSL_FLOAT_CONSTANT, "1.5F", nullptr},
        {"2e-3f", VQSL_FLOAT_CONSTANT, "2e-3f", nullptr},
        {".5", VQSL_FLOAT_CONSTANT, ".5", nullptr},
        {"1.", VQSL_FLOAT_CONSTANT, "1.", nullptr},
        {"3E+10", VQSL_FLOAT_CONSTANT, "3E+10", nullptr},
        {"0.25", VQSL_FLOAT_CONSTANT, "0.25", nullptr},
        {"1e+ ", VQSL_FLOAT_CONSTANT, "1e+", "unexpected character in floating point literal."},
        {"1ef", VQSL_FLOAT_CONSTANT, "1ef", "unexpected character in floating point literal."},
    };
    for (const Case& c : cases) {
        // A new log per row keeps one row's error out of the next row's comparison.
        CompilerLog log;
        auto tokens = Lex(c.source, &log);
        ASSERT_EQ(1u, tokens.size()) << c.source;
        EXPECT_EQ(c.kind, tokens[0].kind) << c.source;
        EXPECT_EQ(c.text, tokens[0].text) << c.source;
        if (c.error) {
            // The error points to the start of the number, not to the digit or character that
            // broke it.
            EXPECT_EQ(std::string("test.vqsl(1:1) error: ") + c.error + "\n", log.text.Get()) << c.source;
        } else {
            // Stricter than testing hasError: a valid number must leave no text in the log at all.
            EXPECT_FALSE(log.hasText) << c.source << ": " << log.text.Get();
        }
    }
}

TEST(Tokenizer, FloatErrorRereadsOffendingCharacter) {
    CompilerLog log;
    // The semicolon ends the exponent too early. It is reported but not swallowed, so it comes
    // back as a token of its own.
    auto tokens = Lex("1e;", &log);
    ASSERT_EQ(2u, tokens.size());
    EXPECT_EQ("1e", tokens[0].text);
    EXPECT_EQ(VQSL_SEMICOLON, tokens[1].kind);
    EXPECT_TRUE(log.hasError);
}

// At each point the longest operator that fits is taken, and reading resumes right after it. So
// "&&&=&" splits into "&&", "&=" and "&", and "<<<" into "<<" and "<". A period followed by a
// digit starts a number, which makes "x.5" an identifier and a float. Characters with no meaning
// in the language come through with their own character code as kind, and without an error.
TEST(Tokenizer, OperatorsTakeTheLongestSpelling) {
    struct Case {
        const char* source;
        std::vector<int32_t> kinds;
    } cases[] = {
        {"<<=", {VQSL_ASSIGN_LEFT_SHIFT}},
        {"<<<", {VQSL_LEFT_SHIFT_OP, VQSL_LEFT_CHEVRON}},
        {"<=<", {VQSL_LESS_THAN_EQUAL_OP, VQSL_LEFT_CHEVRON}},
        {">>=>>", {VQSL_ASSIGN_RIGHT_SHIFT, VQSL_RIGHT_SHIFT_OP}},
        {">=>", {VQSL_GREATER_THAN_EQUAL_OP, VQSL_RIGHT_CHEVRON}},
        {"&&&=&", {VQSL_LOGICAL_AND_OP, VQSL_ASSIGN_AND, VQSL_AMPERSAND}},
        {"|||=|", {VQSL_LOGICAL_OR_OP, VQSL_ASSIGN_OR, VQSL_VERTICAL_BAR}},
        {"+++=+", {VQSL_INCREASE_OP, VQSL_ASSIGN_ADD, VQSL_PLUS}},
        {"---=-", {VQSL_DECREASE_OP, VQSL_ASSIGN_SUBTRACT, VQSL_DASH}},
        {"!=!", {VQSL_NOT_EQUAL_OP, VQSL_EXCLAMATION}},
        {"===", {VQSL_EQUAL_OP, VQSL_EQUAL}},
        {"%=%*=*/=/^=^",
         {VQSL_ASSIGN_MODULO, VQSL_PERCENT, VQSL_ASSIGN_MULTIPLY, VQSL_ASTERISK, VQSL_ASSIGN_DIVIDE, VQSL_SLASH,
          VQSL_ASSIGN_XOR, VQSL_CARET}},
        {"(){}[],;:?~.",
         {VQSL_LEFT_PARENTHESIS, VQSL_RIGHT_PARENTHESIS, VQSL_LEFT_BRACE, VQSL_RIGHT_BRACE, VQSL_LEFT_BRACKET,
          VQSL_RIGHT_BRACKET, VQSL_COMMA, VQSL_SEMICOLON, VQSL_COLON, VQSL_QUESTION, VQSL_TILDE, VQSL_PERIOD}},
        {"a.b", {VQSL_IDENTIFIER, VQSL_PERIOD, VQSL_IDENTIFIER}},
        {"x.5", {VQSL_IDENTIFIER, VQSL_FLOAT_CONSTANT}},
        {"#$\\", {'#', '$', '\\'}},
    };
    for (const Case& c : cases) {
        CompilerLog log;
        auto tokens = Lex(c.source, &log);
        std::vector<int32_t> kinds;
        for (const Lexed& t : tokens) kinds.push_back(t.kind);
        // Comparing whole vectors also catches a missing or an extra token.
        EXPECT_EQ(c.kinds, kinds) << c.source;
        EXPECT_FALSE(log.hasError) << c.source;
    }
}

TEST(Tokenizer, KeywordsReservedWordsAndBooleans) {
    CompilerLog log;
    auto tokens = Lex("float4x4 uint3 void while true false struct Texture2D in", &log, "k.vqsl");
    ASSERT_EQ(9u, tokens.size());
    EXPECT_EQ(VQSL_FLOAT4X4, tokens[0].kind);
    EXPECT_EQ(VQSL_UINT3, tokens[1].kind);
    EXPECT_EQ(VQSL_VOID, tokens[2].kind);
    EXPECT_EQ(VQSL_WHILE, tokens[3].kind);
    // Both boolean words share one kind; the token's text tells true from false.
    EXPECT_EQ(VQSL_BOOL_CONSTANT, tokens[4].kind);
    EXPECT_EQ(VQSL_BOOL_CONSTANT, tokens[5].kind);
    EXPECT_EQ(VQSL_STRUCT, tokens[6].kind);
    // A reserved word is reported but still returned as a token, so the word after it is examined
    // too and gets its own error.
    EXPECT_EQ(VQSL_RESERVED, tokens[7].kind);
    EXPECT_EQ(VQSL_RESERVED, tokens[8].kind);
    EXPECT_STREQ(
        "k.vqsl(1:45) error: 'Texture2D' is a reserved word.\n"
        "k.vqsl(1:55) error: 'in' is a reserved word.\n",
        log.text.Get());
}

TEST(Tokenizer, KeywordTableHoldsEveryEntryOnce) {
    Tokenizer tokenizer;
    KeywordTable* table = tokenizer.GetKeywords();
    // Entries run from index 0 to 46. A new keyword changes this count, and the two names checked
    // below if it goes in first or last.
    EXPECT_EQ(47, table->Count());
    EXPECT_STREQ("bool", table->At(0)->name.Get());
    EXPECT_STREQ("viewport_dimensions", table->At(46)->name.Get());
    // Filling again changes nothing; lookups are case-sensitive.
    FillKeywordTable(table);
    EXPECT_EQ(47, table->Count());
    EXPECT_EQ(nullptr, table->Find("Float"));
    ASSERT_NE(nullptr, table->Find("inout"));
    EXPECT_EQ(VQSL_INOUT, table->Find("inout")->kind);
}

TEST(Tokenizer, IdentifiersUnderscoresAndStructNames) {
    // Struct names are known to the tokenizer only through this table. The match is
    // case-sensitive: "Light" is a type and "light" an ordinary identifier.
    StructTable types;
    types.Add("Light");
    CompilerLog log;
    auto tokens = Lex("Light light _hidden x_1", &log, "s", 1, true, &types);
    ASSERT_EQ(4u, tokens.size());
    EXPECT_EQ(VQSL_USER_TYPE, tokens[0].kind);
    EXPECT_EQ(VQSL_IDENTIFIER, tokens[1].kind);
    // The leading underscore costs an error but doesn't change the token's kind.
    EXPECT_EQ(VQSL_IDENTIFIER, tokens[2].kind);
    EXPECT_EQ(VQSL_IDENTIFIER, tokens[3].kind);
    EXPECT_STREQ("s(1:13) error: identifiers must not start with an underscore.\n", log.text.Get());

    // Needs its own log, since the first one already holds an error. With the check switched off
    // the same name leaves no message.
    CompilerLog quiet;
    Lex("_hidden", &quiet, "s", 1, false);
    EXPECT_FALSE(quiet.hasText);
}

TEST(Tokenizer, LongTokenIsCutAt128CharactersWithOneError) {
    std::string name(200, 'q');
    CompilerLog log;
    auto tokens = Lex((name + " next").c_str(), &log);
    // The 72 characters beyond the limit are dropped. Were they read as a further token, there
    // would be three tokens here, and "next" would not be the second.
    ASSERT_EQ(2u, tokens.size());
    EXPECT_EQ(std::string(128, 'q'), tokens[0].text);
    EXPECT_EQ("next", tokens[1].text);
    EXPECT_STREQ("test.vqsl(1:1) error: too many characters in token (maximum is 128).\n", log.text.Get());
}

TEST(Tokenizer, StringLiteralsAndUnterminatedStrings) {
    CompilerLog log;
    auto tokens = Lex("\"common.vqsl\" \"open\nx", &log);
    ASSERT_EQ(3u, tokens.size());
    EXPECT_EQ(VQSL_STRING_LITERAL, tokens[0].kind);
    // The quotes aren't part of the token's text.
    EXPECT_EQ("common.vqsl", tokens[0].text);
    // A line break ends the string without a kind: the caller's value stays.
    EXPECT_EQ(TOKEN_NONE, tokens[1].kind);
    EXPECT_EQ("x", tokens[2].text);
    EXPECT_EQ(2, tokens[2].line);
}

TEST(Tokenizer, FileMarkersRenameFileAndRenumberLines) {
    CompilerLog log;
    // Directly followed by a line break: the next line has the given number.
    Lex("a\n@f \"common\" 5\nTexture3D", &log, "main.vqsl");
    EXPECT_STREQ("common(5:1) error: 'Texture3D' is a reserved word.\n", log.text.Get());

    // Anything after the number: the rest of the line is skipped, the next line is one higher.
    CompilerLog after;
    auto tokens = Lex("@f \"back\" 7 junk junk\nz", &after, "main.vqsl");
    // Neither the marker nor the skipped rest of its line gives a token; "z" is the first one.
    ASSERT_EQ(1u, tokens.size());
    EXPECT_EQ("z", tokens[0].text);
    EXPECT_EQ(8, tokens[0].line);

    // "@" followed by a line break counts as that line break; "@" and another character vanish.
    CompilerLog escapes;
    tokens = Lex("@\nb @x c", &escapes);
    ASSERT_EQ(2u, tokens.size());
    EXPECT_EQ(2, tokens[0].line);
    EXPECT_EQ("c", tokens[1].text);
}

TEST(Tokenizer, MarkerWithHugeLineNumberStaysBounded) {
    CompilerLog log;
    // Twenty digits don't fit a 32-bit line number. The test leaves the resulting value open and
    // asks only that it stay positive.
    auto tokens = Lex("@f \"x\" 99999999999999999999\na", &log);
    ASSERT_EQ(1u, tokens.size());
    EXPECT_GT(tokens[0].line, 0);
}

TEST(Tokenizer, StripCommentsKeepsLinesAndColumns) {
    struct Case {
        const char* text;
        const char* stripped;
    } cases[] = {
        {"a /* c */ y", "a         y"},
        {"a // note\nb", "a   \nb"},
        {"a\r\nb", "a\nb"},
        {"/* one\n\ttwo\r\n */x", "      \n\t   \n   x"},
        {"a /* open", "a        "},
        {"a // end", "a   "},
        {"\"//not a string\"", "\"  "},
        {"x/", "x/"},
    };
    for (const Case& c : cases) EXPECT_STREQ(c.stripped, StripComments(c.text).Get()) << c.text;
    // Null is accepted and gives an empty text.
    EXPECT_STREQ("", StripComments(nullptr).Get());
}

TEST(Tokenizer, CommentStrippedSourceKeepsTokenPositions) {
    ShaderSource source;
    source.file.Set("shader.vqsl");
    source.code.Set("a // note\n/* x */ y");
    source.line = 3;
    Tokenizer tokenizer;
    // The second argument has comments stripped before the first token is read.
    tokenizer.SetSource(&source, true);
    Token first, second;
    tokenizer.NextToken(&first);
    tokenizer.NextToken(&second);
    EXPECT_STREQ("a", first.text);
    EXPECT_STREQ("y", second.text);
    EXPECT_EQ(4, LocationLine(second.position));
    // The comment fills columns 1 to 7 and a space follows, so "y" keeps column 9, just as in the
    // unstripped source.
    EXPECT_EQ(9, LocationColumn(second.position));
    EXPECT_STREQ("shader.vqsl", tokenizer.FileName());
}

// Kind 0 is a boolean, 1 a float, 2 an integer and 7 anything else, unsigned numbers included. The
// first token decides: " 12 34" counts as an integer, while "-1" starts with a dash and gives 7. A
// malformed float such as "1e" still counts as a float.
TEST(Tokenizer, ClassifyValueText) {
    struct Case {
        const char* text;
        int32_t kind;
    } cases[] = {
        {"true", 0}, {"false", 0}, {"4.0", 1}, {".5", 1},     {"4", 2},  {"0x10", 2},
        {"4u", 7},   {"abc", 7},   {"", 7},    {" 12 34", 2}, {"-1", 7}, {"1e", 1},
    };
    for (const Case& c : cases) EXPECT_EQ(c.kind, ClassifyValueText(c.text)) << c.text;
    // Null is treated like an empty text.
    EXPECT_EQ(7, ClassifyValueText(nullptr));
}

TEST(Tokenizer, ResetForgetsTheText) {
    Tokenizer tokenizer;
    tokenizer.SetText("f", "abc", 1);
    tokenizer.Reset();
    Token token;
    // Starting from TOKEN_NONE proves that NextToken itself wrote TOKEN_END. Had Reset kept the
    // text, "abc" would come back as an identifier.
    token.kind = TOKEN_NONE;
    tokenizer.NextToken(&token);
    EXPECT_EQ(TOKEN_END, token.kind);
}
