/*
 * Feeds small pixel-stage programs to the parser and checks the tree it builds, printed as text
 * with operators in prefix form, so that a - b - c reads (- (- a b) c). Further tests look at what
 * surrounds the tree: scopes that close, syntax errors that end the parse, limits on nesting, and
 * a context that is emptied again. Each source gets its own ParseRun, and the tree, log and
 * counters are read only after its Parse call.
 */
#include <gtest/gtest.h>

#include <string.h>

#include <string>

#include "ParserTestSupport.h"
#include "shadertool/driver/ShaderTargets.h"

namespace ShaderTool {
namespace {

// The shape shows grouping that the source leaves implicit. "a = b = c" nests to the right as (= a
// (= b c)), while the two minus signs group to the left. Parts that a statement lacks print as
// null, such as the else of a plain if.
struct ShapeCase {
    const char* statements;  // inside main of a pixel stage, after the locals below
    const char* shape;       // the last statement of main's body
};

// These eight declarations come first in main's body, and the test below strips their printed form
// by an exact prefix. A local added, removed or moved here needs the same change in that prefix.
const char* const kLocals = "float a; float b; float c; float d; float e; bool p; bool q; int i;\n";

TEST(Grammar, ExpressionAndStatementShapes) {
    static const ShapeCase kCases[] = {
        {"a = b = c;", "(= a (= b c))"},
        {"a - b - c;", "(- (- a b) c)"},
        {"a = p ? b : q ? d : e;", "(= a (? p (: b (? q (: d e)))))"},
        {"a = f(b, c);", "(= a f(b; c))"},
        {"a = g();", "(= a g())"},
        {"float3 v = float3(1, 2, 3);", "decl((= v float3(1; 2; 3)))"},
        {"int x, y = 2;", "decl(x; (= y 2))"},
        {"a = (b + c) * d;", "(= a (* (() (+ b c)) d))"},
        {"a = -b + c * d;", "(= a (+ (- b) (* c d)))"},
        {"i++;", "(++ i)"},
        {"if (p) a = 1.0; else a = 2.0;", "if(p; (= a 1.0f); (= a 2.0f))"},
        {"if (p) { a = 1.0; }", "if(p; {(= a 1.0f)}; null)"},
        {"if (p) {}", "if(p; {}; null)"},
        {"while (p) { a = b; }", "while(null; p; null; {(= a b)})"},
        {"for (int k = 0; k < 4; k++) a += b;", "for(decl((= k 0)); (< k 4); (++ k); (+= a b))"},
        {"do a = b; while (p);", "do(null; p; null; (= a b))"},
        {"float arr[] = {1.0, 2.0}; a = arr[1];", "(= a ([] arr 1))"},
    };
    for (const ShapeCase& row : kCases) {
        ParseRun run;
        // f and g are declared ahead of main so that the rows with calls resolve.
        std::string source = std::string("float f(float x, float y) { return x; }\nfloat g() { return 1.0; }\n") +
                             "void main() {\n" + kLocals + row.statements + "\n}\n";
        EXPECT_TRUE(run.Parse(source.c_str(), STAGE_PIXEL)) << row.statements << "\n" << run.Log();
        const std::string prefix = "{decl(a); decl(b); decl(c); decl(d); decl(e); decl(p); decl(q); decl(i); ";
        std::string body = run.MainBody();
        // ASSERT ends the test here, since the substr below relies on the prefix being there and
        // throws if the body is shorter than it.
        ASSERT_EQ(0u, body.find(prefix)) << body;
        // Drops the printed locals in front and the closing brace at the end: "{decl(a); ...
        // decl(i); (= a (= b c))}" leaves "(= a (= b c))".
        std::string statements = body.substr(prefix.size(), body.size() - prefix.size() - 1);
        // Only this row has two statements of its own, so the array declaration is cut off at the
        // last "; ". Other rows must not take this path: float3(1; 2; 3) contains the same
        // separator inside one statement.
        if (strncmp(row.statements, "float arr", 9) == 0) statements = statements.substr(statements.rfind("; ") + 2);
        EXPECT_EQ(row.shape, statements) << row.statements;
    }
}

// Compares the tree of the whole program, not just main's body. A struct declared together with a
// variable gives a nested list, [struct(T); decl(t)], and a function prototype prints without
// braces, which tells it from its definition.
TEST(Grammar, ProgramShapes) {
    struct ProgramCase {
        const char* source;
        const char* root;
    } kCases[] = {
        {"struct S { float4 x; };\nvoid main() {}", "[struct(S); fn main() {}]"},
        {"struct T { float4 v; } t : cb;\nvoid main() {}", "[[struct(T); decl(t)]; fn main() {}]"},
        {"float h(float x);\nfloat h(float x) { return x; }\nvoid main() {}",
         "[fn h(x); fn h(x) {return x}; fn main() {}]"},
        {"const float k = 2.0, m = 3.0;\nvoid main() {}", "[decl((= k 2.0f); (= m 3.0f)); fn main() {}]"},
    };
    for (const ProgramCase& row : kCases) {
        ParseRun run;
        EXPECT_TRUE(run.Parse(row.source, STAGE_PIXEL)) << row.source << "\n" << run.Log();
        EXPECT_EQ(row.root, PrintTree(run.context.Root())) << row.source;
    }
}

// Both branches declare a k without clashing, and the k after the if is unknown, so neither branch
// scope outlives its statement.
TEST(Grammar, BranchScopesCloseAfterTheirStatement) {
    ParseRun run;
    EXPECT_FALSE(
        run.Parse("void main() {\n  bool p = true;\n  if (p) { float k = 1.0; } else { float k = 2.0; }\n"
                  "  float m = k;\n}\n",
                  STAGE_PIXEL));
    // The undeclared name has no type, so its use finds no operator either.
    EXPECT_EQ(
        "test.vqsl(4:13) error: undeclared identifier 'k'.\n"
        "test.vqsl(4:11) error: no operator '=' matches the operands.\n",
        run.Log());
    // Only the global scope is left: the stage objects and nothing of main.
    EXPECT_EQ(1, run.context.ScopeDepth());
}

// In the first row the line after the bad # uses an undeclared name. Its message is missing from
// the expected log, which shows that nothing after the failing token is processed.
TEST(Grammar, SyntaxErrorsEndTheParseAtTheirToken) {
    struct ErrorCase {
        const char* source;
        const char* log;
    } kCases[] = {
        {"void main() {\n  # x\n  undeclared = 1;\n}\n", "test.vqsl(2:3) error: syntax error\n"},
        {"void main() {\n  float a = 1.0 +;\n}\n", "test.vqsl(2:18) error: syntax error\n"},
        {"", "test.vqsl(1:1) error: syntax error\n"},
    };
    for (const ErrorCase& row : kCases) {
        ParseRun run;
        EXPECT_FALSE(run.Parse(row.source, STAGE_PIXEL));
        EXPECT_EQ(row.log, run.Log()) << row.source;
    }
}

TEST(Grammar, DeepNestingIsReportedNotWalked) {
    ParseRun run;
    std::string sum = "a";
    // 601 operands joined by 600 plus signs; as sums group to the left, the tree becomes a chain
    // 600 levels deep without a single parenthesis.
    for (int i = 0; i < 600; ++i) sum += " + a";
    std::string source = "void main() {\n  float a = 1.0;\n  float b = " + sum + ";\n}\n";
    EXPECT_FALSE(run.Parse(source.c_str(), STAGE_PIXEL));
    EXPECT_NE(std::string::npos, run.Log().find("error: nesting is too deep.\n")) << run.Log();
    std::string open(600, '('), close(600, ')');
    ParseRun nested;
    EXPECT_FALSE(nested.Parse(("void main() { float a = " + open + "1.0" + close + "; }").c_str(), STAGE_PIXEL));
    EXPECT_NE(std::string::npos, nested.Log().find("error: nesting is too deep.\n")) << nested.Log();
    // Twenty times as many parentheses, never closed, end in a different message from the 600
    // above.
    std::string parens(12000, '(');
    ParseRun deep;
    EXPECT_FALSE(deep.Parse(("void main() { float a = " + parens + "1.0").c_str(), STAGE_PIXEL));
    EXPECT_NE(std::string::npos, deep.Log().find("memory exhausted")) << deep.Log().substr(0, 300);
}

TEST(Grammar, ClearProgramLeavesNoNodeAndOneEmptyScope) {
    ParseRun run;
    EXPECT_TRUE(run.Parse("void main() { float a = 1.0; }", STAGE_PIXEL));
    // Makes sure there was something to remove, so the zero after ClearProgram means something.
    EXPECT_GT(run.context.NodeCount(), 0);
    run.context.ClearProgram();
    EXPECT_EQ(0, run.context.NodeCount());
    EXPECT_EQ(1, run.context.ScopeDepth());
    EXPECT_EQ(0, run.context.SymbolCount());
    EXPECT_TRUE(run.context.Succeeded());
}

}  // namespace
}  // namespace ShaderTool
