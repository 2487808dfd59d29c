/*
 * Exercises the parser's building blocks one at a time: type spellings and type codes, operator
 * texts, signatures, node builders, and the tables of symbols, structs and functions. Most tests
 * make a CompilerLog, hand its address to a ParserContext, call the context with hand-made tokens,
 * then compare the nodes that come back and the text left in the log. The log is declared before
 * the context so that it is destroyed after it. The last test runs a whole parse from source text,
 * to check what a parse clears and what it leaves behind.
 */
#include <gtest/gtest.h>

#include <string.h>

#include <string>

#include "shadertool/driver/CompilerLog.h"
#include "shadertool/driver/ShaderDescription.h"
#include "shadertool/frontend/ParserContext.h"

using namespace ShaderTool;

namespace {

// Builds the token that the tokenizer would otherwise supply. Names must be shorter than
// TOKEN_MAX_LENGTH, because strncpy itself adds no terminator at that length and strlen reads up
// to one.
Token NameToken(const char* name, int32_t line = 1, int32_t column = 1, int32_t kind = VQSL_IDENTIFIER) {
    Token token;
    strncpy(token.text, name, TOKEN_MAX_LENGTH);
    token.length = (int32_t)strlen(token.text);
    token.position = MakeLocation(line, column);
    token.kind = kind;
    return token;
}

}  // namespace

TEST(SyntaxTree, TypeTextsLongAndShort) {
    // The short text drops a vector size of 1, so bool is "b" but float3 is "f3". A matrix puts an
    // x before its size, and a struct name gets a leading underscore, which keeps a struct called
    // f3 apart from the built-in f3.
    struct Case {
        TypeInfo type;
        const char* text;
        const char* shortText;
    } cases[] = {
        {MakeVectorType(BASE_BOOL, 1), "bool", "b"},
        {MakeVectorType(BASE_FLOAT, 3), "float3", "f3"},
        {MakeMatrixType(2), "float2x2", "fx2"},
        {MakeMatrixType(4), "float4x4", "fx4"},
        {MakeVectorType(BASE_UINT, 2), "uint2", "u2"},
        {MakeVectorType(BASE_VOID, 1), "void", "v"},
        {MakeTextureType(TEXTURE_KIND_2D), "Texture2D", "t2"},
        {MakeTextureType(TEXTURE_KIND_3D), "Texture3D", "t3"},
        {MakeTextureType(TEXTURE_KIND_CUBE), "TextureCube", "tc"},
        {MakeTextureType(TEXTURE_KIND_NONE), "", ""},
        {MakeStructType("Light"), "Light", "_Light"},
        {TypeInfo(), "", ""},
    };
    for (const Case& c : cases) {
        EXPECT_STREQ(c.text, GetTypeText(c.type).Get()) << c.text;
        EXPECT_STREQ(c.shortText, GetShortTypeText(c.type).Get()) << c.text;
    }
    // An array adds "[" and its size after the element's short text, with no closing bracket: four
    // int3 values give "i3[4".
    TypeInfo lights = MakeStructType("Light");
    lights.arraySize = 4;
    EXPECT_STREQ("_Light[4", GetShortTypeText(lights).Get());
    TypeInfo ints = MakeVectorType(BASE_INT, 3);
    ints.arraySize = 4;
    EXPECT_STREQ("i3[4", GetShortTypeText(ints).Get());
}

TEST(SyntaxTree, FreshTypeIsNoneAndMatricesHaveNoVectorSize) {
    TypeInfo none;
    EXPECT_EQ(BASE_NONE, none.baseType);
    EXPECT_EQ(0, none.vectorSize);
    EXPECT_EQ(TEXTURE_KIND_NONE, none.textureKind);
    EXPECT_FALSE(none.isConstant);
    // Vector and matrix sizes exclude each other: float2x2 has matrixSize 2 and leaves vectorSize
    // at 0.
    TypeInfo matrix = TypeFromCode(TYPE_CODE_FLOAT2X2);
    EXPECT_EQ(0, matrix.vectorSize);
    EXPECT_EQ(2, matrix.matrixSize);
    // Converts every code in the range to a type and back. The loop depends on these codes being
    // consecutive, so a code added between the two ends must work in both directions.
    for (int32_t code = TYPE_CODE_BOOL; code <= TYPE_CODE_UINT4; ++code) {
        EXPECT_EQ(code, TypeCodeOf(TypeFromCode(code))) << code;
    }
    // Structs and bool vectors share one catch-all code, so that code alone can't tell which type
    // it came from.
    EXPECT_EQ(TYPE_CODE_OTHER, TypeCodeOf(MakeStructType("S")));
    EXPECT_EQ(TYPE_CODE_OTHER, TypeCodeOf(MakeVectorType(BASE_BOOL, 2)));
}

TEST(SyntaxTree, OperatorTexts) {
    EXPECT_STREQ("~", OperatorText(OP_BITWISE_NOT));
    EXPECT_STREQ("<<=", OperatorText(OP_ASSIGN_LEFT_SHIFT));
    EXPECT_STREQ("[]", OperatorText(OP_SUBSCRIPT));
    EXPECT_STREQ(":", OperatorText(OP_BRANCHES));
    EXPECT_STREQ("", OperatorText(OP_UNUSED));
    EXPECT_STREQ("return", OperatorText(OP_RETURN));
    // A number without an operator text gives an empty string, not null; EXPECT_STREQ tells the
    // two apart.
    EXPECT_STREQ("", OperatorText(47));
    EXPECT_STREQ("", OperatorText(-1));
}

TEST(SyntaxTree, SignatureTextOfUserFunctions) {
    CompilerLog log;
    ParserContext context(&log);
    FunctionNode* blend = context.MakeFunction(NODE_FUNCTION, NameToken("blend"), 0);
    TypeInfo lights = MakeStructType("Light");
    lights.arraySize = 4;
    TypeInfo types[] = {MakeVectorType(BASE_FLOAT, 3), MakeMatrixType(4), lights};
    for (const TypeInfo& type : types) {
        // The variables are appended as parameters without being declared as symbols, so using the
        // name "p" three times is no redeclaration. Parameter names don't enter the signature,
        // only their types do.
        blend->Parameters()->children.Add(context.MakeVariable(type, NameToken("p")));
    }
    EXPECT_STREQ("blend,f3,fx4,_Light[4", FormatSignature("blend", blend).Get());
    // The comma after the name stays even without parameters. It marks where the name ends, and
    // keys in the function table have the same form.
    FunctionNode* main = context.MakeFunction(NODE_FUNCTION, NameToken("main"), 0);
    EXPECT_STREQ("main,", FormatSignature("main", main).Get());
}

TEST(SyntaxTree, BuildersFillTheirRecords) {
    CompilerLog log;
    ParserContext context(&log);
    // Taken first so that the total below counts just the nodes made in this test.
    int32_t before = context.NodeCount();

    // A first argument of 1 makes a float literal, 2 an integer one. A float without a suffix
    // gains an f, so "1.5" becomes "1.5f", while "2.0F" and the integer keep their text.
    LiteralNode* plain = context.MakeLiteral(1, NameToken("1.5"), MakeLocation(3, 4));
    LiteralNode* suffixed = context.MakeLiteral(1, NameToken("2.0F"), 0);
    LiteralNode* integer = context.MakeLiteral(2, NameToken("7"), 0);
    EXPECT_STREQ("1.5f", plain->text.Get());
    EXPECT_STREQ("2.0F", suffixed->text.Get());
    EXPECT_STREQ("7", integer->text.Get());
    EXPECT_TRUE(plain->type.isConstant);
    EXPECT_EQ(BASE_FLOAT, plain->type.baseType);
    // The position comes from the location argument; the token itself says 1:1.
    EXPECT_EQ(3, plain->line);
    EXPECT_EQ(4, plain->column);

    // The token's kind decides what sort of call this is. A type keyword gives a built-in
    // constructor with the type code as its op, whereas a plain identifier gives OP_FUNCTION.
    FunctionNode* constructor = context.MakeCall(NameToken("float3", 1, 1, VQSL_FLOAT3), MakeLocation(2, 2));
    EXPECT_EQ(NODE_CALL, constructor->kind);
    EXPECT_EQ(TYPE_CODE_FLOAT3, constructor->op);
    EXPECT_TRUE(constructor->builtin);
    EXPECT_STREQ("float3", constructor->name.Get());
    FunctionNode* call = context.MakeCall(NameToken("shade"), 0);
    EXPECT_EQ(OP_FUNCTION, call->op);
    EXPECT_FALSE(call->builtin);
    ASSERT_NE(nullptr, call->Parameters());
    EXPECT_EQ(OP_BLOCK, call->Parameters()->op);

    // A null body is replaced by an empty scoped block, so code that walks the tree finds a node
    // there.
    LoopNode* loop = context.MakeLoop(LOOP_WHILE, nullptr, plain, nullptr, nullptr);
    ASSERT_NE(nullptr, loop->body);
    EXPECT_EQ(NODE_DECLARATION, loop->body->kind);
    EXPECT_TRUE(static_cast<DeclarationNode*>(loop->body)->scoped);
    IfNode* branch = context.MakeIf(plain, nullptr, nullptr);
    ASSERT_NE(nullptr, branch->thenBranch);
    // Unlike the missing then branch, a missing else stays null, which keeps "no else" distinct
    // from an empty one.
    EXPECT_EQ(nullptr, branch->elseBranch);
    EXPECT_EQ(0, branch->line);
    JumpNode* jump = context.MakeJump(OP_RETURN, integer, MakeLocation(9, 1));
    EXPECT_EQ(integer, jump->value);
    OperatorNode* add = context.MakeOperator(OP_ADD, 0);
    EXPECT_EQ(BASE_NONE, add->type.baseType);

    // Every node, including the blocks made for calls and empty bodies, belongs to the list.
    EXPECT_EQ(before + 13, context.NodeCount());
    // Empties the whole list, so the count falls to 0 whatever it was at the start. The node
    // pointers above aren't used after this.
    context.ClearProgram();
    EXPECT_EQ(0, context.NodeCount());
}

TEST(SyntaxTree, SymbolsHaveNoShadowingAndScopesPopTheirOwn) {
    CompilerLog log;
    ParserContext context(&log);
    TypeInfo f = MakeVectorType(BASE_FLOAT, 1);
    VariableNode* global = context.MakeVariable(f, NameToken("color", 1, 7));
    EXPECT_TRUE(context.DeclareSymbol(global));
    EXPECT_EQ(1, context.ScopeDepth());

    context.PushScope();
    VariableNode* local = context.MakeVariable(f, NameToken("color", 4, 9));
    // A name taken in an enclosing scope can't be declared again in an inner one. The error gives
    // the position of the second declaration, 4:9, and the first one stays in force.
    EXPECT_FALSE(context.DeclareSymbol(local));
    EXPECT_STREQ("(4:9) error: symbol 'color' already has a declaration.\n", log.text.Get());
    EXPECT_FALSE(context.Succeeded());
    VariableNode* other = context.MakeVariable(f, NameToken("other", 5, 1));
    EXPECT_TRUE(context.DeclareSymbol(other));
    EXPECT_EQ(global, context.LookupSymbol("color", 0));
    EXPECT_EQ(other, context.LookupSymbol("other", 0));
    // Only the global and "other" are counted; the refused local never entered the table.
    EXPECT_EQ(2, context.SymbolCount());
    context.PopScope();

    EXPECT_EQ(1, context.SymbolCount());
    EXPECT_EQ(1, context.ScopeDepth());
    // Unnamed variables are never declared.
    EXPECT_FALSE(context.DeclareSymbol(context.MakeVariable(f, NameToken(""))));
    EXPECT_EQ(1, context.SymbolCount());
}

TEST(SyntaxTree, UndeclaredNameGivesFreshNoneVariable) {
    CompilerLog log;
    ParserContext context(&log);
    // An unknown name is reported, yet the caller still gets a usable variable, with no type. It
    // isn't added to the table, so the next lookup of the same name builds another one.
    VariableNode* missing = context.LookupSymbol("ghost", MakeLocation(7, 3));
    ASSERT_NE(nullptr, missing);
    EXPECT_STREQ("ghost", missing->name.Get());
    EXPECT_EQ(BASE_NONE, missing->type.baseType);
    EXPECT_STREQ("(7:3) error: undeclared identifier 'ghost'.\n", log.text.Get());
    VariableNode* again = context.LookupSymbol("ghost", MakeLocation(8, 3));
    EXPECT_NE(missing, again);
    EXPECT_EQ(0, context.SymbolCount());
}

TEST(SyntaxTree, PopScopeOnEmptyStackIsHarmless) {
    CompilerLog log;
    ParserContext context(&log);
    context.PopScope();
    // Two pops make sure that at least one meets an empty stack; the depth must stop at 0 and not
    // go negative.
    context.PopScope();
    EXPECT_EQ(0, context.ScopeDepth());
    VariableNode* v = context.MakeVariable(MakeVectorType(BASE_INT, 1), NameToken("v"));
    EXPECT_TRUE(context.DeclareSymbol(v));
    // Clearing leaves one open scope with no symbols, even though the pops above had closed them
    // all.
    context.ClearProgram();
    EXPECT_EQ(1, context.ScopeDepth());
    EXPECT_EQ(0, context.SymbolCount());
}

TEST(SyntaxTree, StructTableMembersAndUse) {
    CompilerLog log;
    ParserContext context(&log);
    StructMemberList* members = context.AddStruct("Light");
    StructMember position;
    position.name.Set("position");
    position.type = MakeVectorType(BASE_FLOAT, 3);
    members->Add(position);
    // Adding a name that exists returns the same member list, so members already added are kept.
    EXPECT_EQ(members, context.AddStruct("Light"));
    // Names must match in full: neither a longer struct name nor the start of a member name is
    // accepted.
    EXPECT_EQ(nullptr, context.FindStruct("Lights"));
    EXPECT_EQ(nullptr, context.FindStructMember("Light", "pos"));
    StructMember* found = context.FindStructMember("Light", "position");
    ASSERT_NE(nullptr, found);
    // The test never sets this flag itself; a successful lookup marks the member as used.
    EXPECT_TRUE(found->used);
    EXPECT_EQ(nullptr, context.FindStructMember("Other", "position"));
}

TEST(SyntaxTree, FunctionTableKeepsFirstEntryAndFindsOverloadsByWholeName) {
    FunctionTable table;
    FunctionNode atan, atan2, other;
    atan.name.Set("atan");
    atan2.name.Set("atan2");
    FunctionEntry first{&atan, true, false};
    FunctionEntry second{&other, false, false};
    EXPECT_TRUE(table.Insert("atan,f", first));
    // A second insert under the same signature returns false and leaves the first entry in place.
    EXPECT_FALSE(table.Insert("atan,f", second));
    EXPECT_EQ(&atan, table.Find("atan,f")->function);
    table.Insert("atan,f2", FunctionEntry{&atan, true, false});
    table.Insert("atan2,f,f", FunctionEntry{&atan2, true, false});
    // Overloads are matched on the whole name before the comma. "atan" therefore finds "atan,f"
    // and "atan,f2" but not "atan2,f,f", and "ata" finds nothing.
    EXPECT_EQ(2, table.FindOverloads("atan").Count());
    EXPECT_EQ(1, table.FindOverloads("atan2").Count());
    EXPECT_EQ(0, table.FindOverloads("ata").Count());

    FunctionNode helper;
    helper.name.Set("helper");
    // Both entries share one node and differ in the last flag, which marks a function as
    // referenced. Just the referenced one is listed, by its name without the signature's comma.
    table.Insert("helper,", FunctionEntry{&helper, false, true});
    table.Insert("unused,", FunctionEntry{&helper, false, false});
    nArray<nString> missing = table.ListReferencedUndefined();
    ASSERT_EQ(1, missing.Count());
    EXPECT_STREQ("helper", missing[0].Get());
}

TEST(SyntaxTree, ParseStartsFromEmptyTablesAndReportsLexicalErrors) {
    CompilerLog log;
    ParserContext context(&log);
    ShaderSource source;
    source.file.Set("water.xml");
    source.code.Set("void main() {\n  float _x = 08;\n}");
    source.line = 12;
    source.stage = 1;
    ShaderDescription description;
    // Added before the parse to show that Parse clears the struct table first.
    context.AddStruct("Leftover");
    // The statement is well formed, so the two lexical errors alone make the parse fail.
    EXPECT_FALSE(context.Parse(&description, &source));
    EXPECT_EQ(nullptr, context.FindStruct("Leftover"));
    EXPECT_EQ(1, context.StageNumber());
    EXPECT_EQ(&description, context.Description());
    ASSERT_NE(nullptr, context.Placeholder());
    EXPECT_STREQ("_dummy", context.Placeholder()->name.Get());
    EXPECT_EQ(QUALIFIER_CONST, context.Placeholder()->type.qualifier);
    // The built-in constructors are in the function table for the parse.
    EXPECT_NE(nullptr, context.Functions().Find("float4,f2,f2"));
    EXPECT_STREQ(
        "water.xml(13:9) error: identifiers must not start with an underscore.\n"
        "water.xml(13:14) error: unexpected digit in octal literal.\n",
        log.text.Get());
}
