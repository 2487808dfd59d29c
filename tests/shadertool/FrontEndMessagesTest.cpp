/*
 * Parses small shader sources and compares the complete log of each with an exact expected text,
 * message order and positions included. The sources and their logs sit in one table, and a single
 * test walks it, picks the stage from the row's letter and gives every row its own ParseRun. The
 * return value of the parse is checked against the log too: success has to go with an empty log
 * and failure with a message. When the environment variable VQ_PRINT_LOGS is set, the logs
 * actually produced are also printed, escaped so that they can stand inside a C string literal.
 */
#include <gtest/gtest.h>

#include <stdio.h>
#include <stdlib.h>

#include <string>

#include "ParserTestSupport.h"
#include "shadertool/driver/ShaderTargets.h"

namespace ShaderTool {
namespace {

// One source with the log it must give. An empty log states that the source parses, so a few rows
// hold valid programs next to failing ones, such as the struct of two float2 and a float4 that
// fills 32 bytes without a gap.
struct LogCase {
    char stage;  // V vertex, P pixel, G ray generation, R ray generation with a payload of an unknown struct
    // Positions in the log are line and column of this text, both counted from 1. In "void main()
    // {\n  float a[0];\n}" the name a is the ninth character of the second line, hence (2:9). A
    // tab at the start of a line takes four columns, so in "\tb;" the b is at column 5. Messages
    // that belong to no place in the source, such as a missing main(), carry (0:0).
    const char* source;
    // Messages stand in the order they are reported, which need not be source order. For "float a
    // = true + 1.0;" the failed '+' at 2:18 comes first and the '=' at 2:11, which takes its
    // result, second. A change that types an expression in another order therefore breaks rows
    // even if the set of messages stays the same.
    const char* log;  // the whole log of the parse
};

// Every message of the grammar, the declaration checks, expression typing and the stage
// objects, each with the exact log its source gives.
const LogCase kCases[] = {
    {'P', "void main() {\n  float f(float x);\n}",
     "test.vqsl(2:9) error: local function declarations are not allowed.\n"},
    {'P', "Texture2D t;\nvoid main() {}",
     "test.vqsl(1:1) error: 'Texture2D' is a reserved word.\n"
     "test.vqsl(1:1) error: syntax error\n"},
    {'P', "void f(const float x) {}\nvoid main() {}",
     "test.vqsl(1:20) error: 'const' is not allowed in function declarations.\n"},
    {'P', "void f(float texture) {}\nvoid main() {}",
     "test.vqsl(1:14) error: parameter can not have the same name as built-in variable 'texture'.\n"
     "test.vqsl(1:14) error: symbol 'texture' already has a declaration.\n"},
    {'P', "void f(void x) {}\nvoid main() {}", "test.vqsl(1:13) error: invalid type specifier.\n"},
    {'P', "float4 main() { return float4(0.0); }",
     "test.vqsl(1:8) error: main() must be defined only and can not have overloads.\n"
     "test.vqsl(1:17) error: returning from main() is not allowed.\n"},
    {'P', "void main(float x) {}", "test.vqsl(1:6) error: main() must be defined only and can not have overloads.\n"},
    {'P', "void main();\nvoid main() {}",
     "test.vqsl(1:6) error: main() must be defined only and can not have overloads.\n"},
    {'P', "void f() {}\nvoid f() {}\nvoid main() {}", "test.vqsl(2:6) error: function 'f' already has a definition.\n"},
    {'P', "void f() {}\nvoid f();\nvoid main() {}", "test.vqsl(2:6) error: function 'f' already has a declaration.\n"},
    {'P', "float f() { }\nvoid main() {}", "test.vqsl(1:7) error: function 'f' must return a value.\n"},
    {'P', "void main() { return; }", "test.vqsl(1:15) error: returning from main() is not allowed.\n"},
    {'P', "int f() { return 1.5; }\nvoid main() {}",
     "test.vqsl(1:11) error: return value type does not match the function type.\n"},
    {'P', "void f() { return 1; }\nvoid main() {}",
     "test.vqsl(1:12) error: return value type does not match the function type.\n"},
    {'P', "float f() { return; }\nvoid main() {}",
     "test.vqsl(1:13) error: return value type does not match the function type.\n"},
    {'P', "struct S { float x; float x; };\nvoid main() {}",
     "test.vqsl(1:27) error: struct 'S' already has member 'x'.\n"},
    {'P', "float;\nvoid main() {}", "test.vqsl(1:6) error: invalid declaration.\n"},
    {'P', "const struct S { float4 x; };\nvoid main() {}",
     "test.vqsl(1:29) error: type qualifiers are not allowed in struct declarations.\n"},
    {'P', "void main() {\n  struct S { float4 x; };\n}",
     "test.vqsl(2:25) error: structs must be declared in global scope.\n"},
    {'P', "out float g = 1.0;\nvoid main() {}", "test.vqsl(1:11) error: invalid type qualifier(s).\n"},
    {'P', "void main() {\n  float input = 1.0;\n}",
     "test.vqsl(2:9) error: variable can not have the same name as built-in variable 'input'.\n"
     "test.vqsl(2:9) error: symbol 'input' already has a declaration.\n"},
    {'P', "float g;\nvoid main() {}",
     "test.vqsl(1:7) error: global variables must be initialized at declaration with a constant expression.\n"},
    {'P', "float h = 1.0;\nfloat g = h;\nvoid main() {}",
     "test.vqsl(2:7) error: initializer of a global variable must be a constant expression.\n"},
    {'P', "void main() {\n  const float k;\n}", "test.vqsl(2:15) error: 'const' variable must be initialized.\n"},
    {'P', "void main() {\n  float v = 1.0;\n  const float k = v;\n}",
     "test.vqsl(2:9) error: initializer of 'const' variable must be a constant expression.\n"},
    {'P', "void main() {\n  const float k[] = {1.0};\n}",
     "test.vqsl(2:15) error: 'const' is not allowed in array declarations.\n"},
    {'P', "void main() {\n  float a[];\n}",
     "test.vqsl(2:9) error: array size is required when the initializer list is omitted.\n"},
    {'P', "void main() {\n  float a[0];\n}", "test.vqsl(2:9) error: array size must be larger than 0.\n"},
    {'P', "void main() {\n  float a[3] = {1.0, 2.0};\n}",
     "test.vqsl(2:9) error: array size does not match with the number of items in the initializer list.\n"
     "test.vqsl(2:14) error: no operator '=' matches the operands.\n"},
    {'P', "void main() {\n  float a[2] = {1.0, 2};\n}",
     "test.vqsl(2:22) error: member in initializer list does not match the list type. NOTE: implicit conversion is not "
     "allowed.\n"},
    {'P', "void main() {\n  float a[70000];\n}", "test.vqsl(2:11) error: array size is too large.\n"},
    {'P', "struct S { float4 x; };\nvoid main() {\n  S s : cb;\n}",
     "test.vqsl(3:9) error: semantics can only be declared for global variables.\n"},
    {'P', "float4 s : cb;\nvoid main() {}",
     "test.vqsl(1:12) error: semantics can only be declared for struct variables.\n"},
    {'P', "struct S { float4 x; };\nS s : buffer;\nvoid main() {}", "test.vqsl(2:7) error: invalid semantic.\n"},
    {'P', "struct S { float4 a; float b; float3 c; };\nS s : cb;\nvoid main() {}",
     "test.vqsl(2:3) error: 'S::c' must be aligned to 16 bytes (currently aligned to 4 bytes).\n"},
    {'P', "struct S { float2 a; float2 b; float4 c; };\nS s : cb;\nvoid main() {}", ""},
    {'P', "struct S { float3 a; float b; };\nS s : cb;\nvoid main() {}", ""},
    {'P', "struct S { float a; };\nS s : cb;\nvoid main() {}",
     "test.vqsl(2:3) error: size of struct 'S' must be a multiple of 16 bytes.\n"},
    {'P', "struct S { float3x3 m; float4 a; };\nS s : cb;\nvoid main() {}",
     "test.vqsl(2:3) error: type 'float' is not allowed in constant buffers.\n"},
    {'P', "struct S { float a[4]; };\nS s : cb;\nvoid main() {}",
     "test.vqsl(2:3) error: 'float' array is not allowed in constant buffers.\n"
     "test.vqsl(2:3) error: size of struct 'S' must be a multiple of 16 bytes.\n"},
    {'P', "struct S { float4 a[65535]; };\nstruct T { S a[65535]; };\nT t : cb;\nvoid main() {}",
     "test.vqsl(3:3) error: array size is too large.\n"},
    {'P', "void f() {}", "test.vqsl(0:0) error: main() has no definition.\n"},
    {'P', "void f();\nvoid main() {\n  f();\n}",
     "test.vqsl(1:6) error: function 'f' is referenced but has no definition.\n"},
    {'P', "void main() {\n  float a = true + 1.0;\n}",
     "test.vqsl(2:18) error: no operator '+' matches the operands.\n"
     "test.vqsl(2:11) error: no operator '=' matches the operands.\n"},
    {'P', "void main() {\n  1.0 = 2.0;\n}", "test.vqsl(2:7) error: expression must be a modifiable l-value.\n"},
    {'P', "void main() {\n  float4 v = constants.tint.xyzq;\n}",
     "test.vqsl(2:28) error: 'float4' has no member 'xyzq'.\n"
     "test.vqsl(2:12) error: no operator '=' matches the operands.\n"},
    {'P', "void main() {\n  float a = nothing(1.0);\n}",
     "test.vqsl(2:13) error: undeclared function 'nothing'.\n"
     "test.vqsl(2:11) error: no operator '=' matches the operands.\n"},
    {'P', "float f(float x) { return x; }\nvoid main() {\n  float a = f(true);\n}",
     "test.vqsl(3:13) error: no instance of function 'f' matches the argument list.\n"
     "test.vqsl(3:11) error: no operator '=' matches the operands.\n"},
    {'P', "void main() {\n  float a = 1.0;\n  if (a) {}\n}",
     "test.vqsl(2:9) error: expression must be a boolean expression.\n"},
    {'V', "void main() {\n  output.position = float4(0.0);\n  discard;\n}",
     "test.vqsl(3:3) error: expression is only allowed in pixel shader.\n"},
    {'P', "void main() {\n  float a = b;\n}",
     "test.vqsl(2:13) error: undeclared identifier 'b'.\n"
     "test.vqsl(2:11) error: no operator '=' matches the operands.\n"},
    {'G',
     "void main() {\n  uint x = 1u;\n  trace(x, 0u, 255u, 0u, float3(0.0), 0.0, float3(0.0, 0.0, 1.0), 100.0, x);\n}",
     "test.vqsl(3:3) error: the last argument of trace() must be a literal.\n"},
    {'G', "void main() {\n}", ""},
    {'V', "void main() {\n}", "test.vqsl(0:0) error: vertex shader output 'position' is not set.\n"},
    {'P', "void main() {\n  float a = 1.0 @ 2.0;\n}", "test.vqsl(2:19) error: syntax error\n"},
    {'P', "void main() {\n\tb;\n  d;\n  f;\n  h;\n  j;\n}",
     "test.vqsl(2:5) error: undeclared identifier 'b'.\n"
     "test.vqsl(3:3) error: undeclared identifier 'd'.\n"
     "test.vqsl(4:3) error: undeclared identifier 'f'.\n"
     "test.vqsl(5:3) error: undeclared identifier 'h'.\n"
     "test.vqsl(6:3) error: undeclared identifier 'j'.\n"},
    {'R', "void main() {\n}",
     "test.vqsl(1:6) error: can not declare ray payload variable 'hit' as its type 'Missing' is invalid.\n"},
};

// Walks the text once and replaces newline, tab, double quote and backslash by two-character
// escapes, so the result fits on one line and between the quotes of a table row. Other bytes, a
// carriage return among them, are copied as they are. The five messages of the row with the
// undeclared b, d, f, h and j come out as one line with five visible \n marks.
std::string Escape(const std::string& text) {
    std::string out;
    for (char c : text) {
        // A real line break would split one log over several output lines, and the LOG: prefix
        // would then mark only the first of them.
        if (c == '\n') {
            out += "\\n";
        } else if (c == '\t') {
            out += "\\t";
        } else if (c == '"' || c == '\\') {
            // Quote and backslash keep their own character behind an added backslash: a"b, three
            // characters, becomes a\"b, four. The backslash needs this as much as the quote,
            // because otherwise a backslash followed by n in the text could not be told from an
            // escaped newline.
            out += '\\';
            out += c;
        } else {
            out += c;
        }
    }
    return out;
}

// Runs the table from top to bottom. The checks are EXPECT, not ASSERT, so a row that differs does
// not stop the rows after it, and one run shows all the rows a changed message affects. The source
// is attached to each failure because the rows have no names.
TEST(FrontEndMessages, EachSourceGivesItsExactLog) {
    // Only the presence of the variable counts: getenv returns null when it is unset, so an empty
    // value or "0" switches printing on as well.
    bool print = getenv("VQ_PRINT_LOGS") != nullptr;
    for (const LogCase& row : kCases) {
        // The run lives for one row, so messages and declarations of an earlier row cannot show up
        // in the log compared here. Many rows reuse names such as f, S and main and depend on
        // that.
        ParseRun run;
        // Pixel is the fallback: 'P' is not tested for, and a letter without a branch below would
        // also run as a pixel stage.
        int32_t stage = STAGE_PIXEL;
        if (row.stage == 'V') stage = STAGE_VERTEX;
        if (row.stage == 'G' || row.stage == 'R') stage = STAGE_RGEN;
        // This has to happen before Parse, which reads the description. No struct named Missing is
        // declared in the row's source, so the payload variable 'hit' gets a type that cannot be
        // resolved, and the parse must report it at main.
        if (row.stage == 'R') run.description.rayPayloads[0].type = MakeStructType("Missing");
        bool ok = run.Parse(row.source, stage);
        // Printing covers rows that pass as well, so the output holds one LOG: line per table row,
        // in table order.
        if (print) printf("LOG:%s\n", Escape(run.Log()).c_str());
        // One side is a std::string, so the contents are compared, not the pointers. The whole log
        // has to agree: an extra follow-up message fails the row just as a missing one does.
        EXPECT_EQ(row.log, run.Log()) << row.source;
        // Checks both directions: a parse that fails without a message is caught here, and so is
        // one that logs an error but returns true.
        EXPECT_EQ(run.Log().empty(), ok) << row.source;
    }
}

}  // namespace
}  // namespace ShaderTool
