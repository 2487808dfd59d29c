/*
 * Builds the table of operator signatures and checks it from three sides: the size of each list,
 * chosen rows at fixed positions, and the signature that a lookup returns for given operand types.
 * Order inside a list matters, because the lookup returns the first signature that fits, with or
 * without conversion. A fixture gives each of these tests a newly built table and frees it
 * afterwards. The last test uses a ParserContext instead, which brings its own table, and follows
 * how its set of built-in functions changes from parse to parse.
 */
#include <gtest/gtest.h>

#include <string>

#include "shadertool/driver/CompilerLog.h"
#include "shadertool/driver/ShaderDescription.h"
#include "shadertool/driver/ShaderTargets.h"
#include "shadertool/frontend/ParserContext.h"
#include "shadertool/tables/OperatorTable.h"

using namespace ShaderTool;

namespace {

// "int" -> int scalar, "float3" -> vector, "float3x3" -> matrix, "bool", "void".
TypeInfo T(const std::string& text) {
    if (text == "void") return MakeVectorType(BASE_VOID, 1);
    if (text == "bool") return MakeVectorType(BASE_BOOL, 1);
    // An x marks a matrix and is tested before the base type. Only the digit behind it is read, as
    // the matrices are square: "float3x3" gives 3.
    size_t x = text.find('x');
    if (x != std::string::npos) return MakeMatrixType(text[x + 1] - '0');
    int32_t base = BASE_FLOAT;
    std::string rest;
    if (text.compare(0, 4, "uint") == 0) {
        base = BASE_UINT;
        rest = text.substr(4);
    } else if (text.compare(0, 3, "int") == 0) {
        base = BASE_INT;
        rest = text.substr(3);
    } else {
        // Whatever is neither uint nor int is taken as float, so five characters are skipped.
        rest = text.substr(5);
    }
    // What is left is the component count as one digit: "int3" leaves "3", and "int" leaves
    // nothing and counts as 1.
    return MakeVectorType(base, rest.empty() ? 1 : rest[0] - '0');
}

// Prints a signature in the form the expected rows use. Operators with one operand show void on
// the right, as in (int, void -> int) for negation.
std::string Row(const OperatorSignature& s) {
    return "(" + std::string(GetTypeText(s.left).Get()) + ", " + GetTypeText(s.right).Get() + " -> " +
           GetTypeText(s.result).Get() + ")";
}

// GoogleTest creates a new fixture object for each test, so SetUp and TearDown pair up once per
// test and no test sees a table that another has used.
class OperatorTableTest : public ::testing::Test {
protected:
    void SetUp() override { BuildOperatorTable(&table_); }
    void TearDown() override { FreeOperatorTable(&table_); }
    OperatorTable table_;
};

}  // namespace

TEST_F(OperatorTableTest, ListSizesSumTo577) {
    // Indexed by operator code, so the order of the codes is part of what is checked. A 0 marks an
    // operator without signatures, for which no lookup can succeed.
    const int32_t sizes[OPERATOR_SIGNATURE_LISTS] = {8, 0,  1,  11, 4, 15, 15, 15, 15, 39, 16, 27, 8,  27,
                                                     8, 14, 30, 8,  8, 27, 8,  8,  8,  8,  36, 16, 3,  3,
                                                     8, 3,  3,  1,  1, 0,  14, 42, 16, 8,  24, 39, 16, 16};
    // Has to hold before the loop, which indexes the table by the constant and not by its real
    // count.
    ASSERT_EQ(OPERATOR_SIGNATURE_LISTS, table_.Count());
    int32_t total = 0;
    for (int32_t code = 0; code < OPERATOR_SIGNATURE_LISTS; ++code) {
        EXPECT_EQ(sizes[code], table_[code].Count()) << "code " << code;
        total += table_[code].Count();
        for (int32_t i = 0; i < table_[code].Count(); ++i) {
            const OperatorSignature& s = table_[code][i];
            // Signatures hold neither array sizes nor struct names. Arrays get through a lookup by
            // a flag of the call instead, and structs do not match at all, as a later test shows.
            EXPECT_EQ(0, s.left.arraySize + s.right.arraySize + s.result.arraySize);
            EXPECT_EQ(0, s.left.name.Length() + s.right.name.Length() + s.result.name.Length());
        }
    }
    EXPECT_EQ(577, total);
}

// Pins rows whose position tells how a list is laid out. After the scalar rows, addition runs
// through the sizes first, (int, int2), (int, int3), (int, int4), while subtraction finishes one
// size first, (int, int2), (int2, int), (int2, int2). Since the first fit wins, a reordered list
// can change the result type of an expression.
TEST_F(OperatorTableTest, TellingRows) {
    struct Case {
        int32_t code;
        int32_t index;  // negative: from the end
        const char* row;
    } cases[] = {
        {OP_ADD, 0, "(int, int -> int)"},
        {OP_ADD, 1, "(uint, uint -> uint)"},
        {OP_ADD, 2, "(float, float -> float)"},
        {OP_ADD, 3, "(int, int2 -> int2)"},
        {OP_ADD, 4, "(int, int3 -> int3)"},
        {OP_ADD, 5, "(int, int4 -> int4)"},
        {OP_SUBTRACT, 3, "(int, int2 -> int2)"},
        {OP_SUBTRACT, 4, "(int2, int -> int2)"},
        {OP_SUBTRACT, 5, "(int2, int2 -> int2)"},
        {OP_MULTIPLY, 21, "(float, float2 -> float2)"},
        {OP_MULTIPLY, 22, "(float2, float -> float2)"},
        {OP_MULTIPLY, 23, "(float2, float2 -> float2)"},
        {OP_MULTIPLY, 24, "(float2, float2x2 -> float2)"},
        {OP_SUBSCRIPT, 0, "(int2, int -> int)"},
        {OP_SUBSCRIPT, 1, "(int2, uint -> int)"},
        {OP_SUBSCRIPT, -2, "(float4x4, int -> float4)"},
        {OP_SUBSCRIPT, -1, "(float4x4, uint -> float4)"},
        {OP_NEGATE, 0, "(int, void -> int)"},
        {OP_ASSIGN_MULTIPLY, 17, "(float2, float2x2 -> float2)"},
        {OP_CONDITIONAL, 0, "(bool, bool -> bool)"},
        {OP_EQUAL, 15, "(float4x4, float4x4 -> bool)"},
        {OP_DIVIDE, -1, "(float4x4, float4x4 -> float4x4)"},
        {OP_DIVIDE, -5, "(float2x2, float2x2 -> float2x2)"},
    };
    for (const Case& c : cases) {
        const OperatorSignatureList& list = table_[c.code];
        // Negative indexes count back from the end, so in a list of 16 signatures -1 reads index
        // 15 and -5 reads index 11.
        int32_t index = c.index < 0 ? list.Count() + c.index : c.index;
        ASSERT_LT(index, list.Count());
        EXPECT_EQ(c.row, Row(list[index])) << OperatorText(c.code) << " " << c.index;
    }
}

// Checks the chosen result type and which operands need a conversion. For int + uint the first
// signature, (int, int), is passed over because uint does not convert to int; the second, (uint,
// uint), fits once the left operand is converted, hence the result uint with convertLeft set.
TEST_F(OperatorTableTest, LookupPicksTheFirstFittingSignature) {
    struct Case {
        int32_t code;
        const char* left;
        const char* right;   // null: one operand
        const char* result;  // null: nothing fits
        bool convertLeft;
        bool convertRight;
    } cases[] = {
        {OP_ADD, "int", "uint", "uint", true, false},
        {OP_ADD, "uint", "int", "uint", false, true},
        {OP_ADD, "int", "float", "float", true, false},
        {OP_MULTIPLY, "int", "float3", "float3", true, false},
        {OP_MULTIPLY, "float3", "float3x3", "float3", false, false},
        {OP_MULTIPLY, "float3x3", "float3", nullptr, false, false},
        {OP_SUBTRACT, "float", "float4x4", "float4x4", false, false},
        {OP_DIVIDE, "float", "float4x4", nullptr, false, false},
        {OP_DIVIDE, "float4x4", "float", "float4x4", false, false},
        {OP_NEGATE, "uint", nullptr, "float", true, false},
        {OP_UNARY_PLUS, "float", nullptr, nullptr, false, false},
        {OP_UNARY_PLUS, "uint", nullptr, nullptr, false, false},
        {OP_UNARY_PLUS, "int3", nullptr, "int3", false, false},
        {OP_BITWISE_NOT, "float", nullptr, nullptr, false, false},
        {OP_LOGICAL_NOT, "int", nullptr, nullptr, false, false},
        {OP_EQUAL, "float3", "float3", "bool", false, false},
        {OP_LESS, "float2", "float2", nullptr, false, false},
        {OP_ASSIGN_ADD, "float3", "int", "float3", false, true},
        {OP_ASSIGN_ADD, "int3", "float", nullptr, false, false},
        {OP_LEFT_SHIFT, "int", "uint", "uint", true, false},
        {OP_ASSIGN_LEFT_SHIFT, "int", "uint", nullptr, false, false},
        {OP_SUBSCRIPT, "float4", "uint", "float", false, false},
        {OP_SUBSCRIPT, "float4", "float", nullptr, false, false},
        {OP_SUBSCRIPT, "float2x2", "int", "float2", false, false},
        {OP_SUBSCRIPT, "float", "int", nullptr, false, false},
        {OP_BRANCHES, "int", "float", "float", true, false},
        {OP_CONDITIONAL, "bool", "float", "float", false, false},
        {OP_CONDITIONAL, "int", "float", nullptr, false, false},
        {OP_BRANCHES, "float3", "float", nullptr, false, false},
        {OP_PARENTHESES, "float", nullptr, nullptr, false, false},
        {OP_MEMBER, "float4", "float", nullptr, false, false},
    };
    for (const Case& c : cases) {
        TypeInfo left = T(c.left);
        // For one operand this is only a placeholder: the lookup gets a null pointer then, not
        // this value.
        TypeInfo right = c.right ? T(c.right) : TypeInfo();
        // The left side of an assignment is the target and cannot be converted. That is why int <<
        // uint finds (uint, uint) by converting the left operand, while the assigning form of the
        // same shift finds nothing. The range test relies on the assignment codes being contiguous
        // from OP_ASSIGN to OP_ASSIGN_XOR.
        bool leftExact = c.code >= OP_ASSIGN && c.code <= OP_ASSIGN_XOR;
        OperatorMatch match = FindOperatorSignature(table_, c.code, left, c.right ? &right : nullptr, leftExact, false);
        std::string what = std::string(c.left) + " " + OperatorText(c.code) + " " + (c.right ? c.right : "");
        if (!c.result) {
            EXPECT_EQ(nullptr, match.signature) << what;
            // Without a signature there is no result type or conversion to compare.
            continue;
        }
        // ASSERT, because the next line reads through the pointer.
        ASSERT_NE(nullptr, match.signature) << what;
        EXPECT_STREQ(c.result, GetTypeText(match.signature->result).Get()) << what;
        EXPECT_EQ(c.convertLeft, match.convertLeft) << what;
        EXPECT_EQ(c.convertRight, match.convertRight) << what;
    }
}

TEST_F(OperatorTableTest, ArraysAndStructsFitOnlyWhereAllowed) {
    TypeInfo array3 = MakeVectorType(BASE_FLOAT, 1);
    array3.arraySize = 3;
    TypeInfo array4 = array3;
    array4.arraySize = 4;
    // Only the "=" of a declaration's initialisation allows arrays, of one size.
    OperatorMatch init = FindOperatorSignature(table_, OP_ASSIGN, array3, &array3, true, true);
    ASSERT_NE(nullptr, init.signature);
    // The match is an ordinary scalar signature, so its result names the element type and carries
    // no array size.
    EXPECT_STREQ("float", GetTypeText(init.signature->result).Get());
    // The same operands fail as soon as the last argument, which admits arrays, is false; the next
    // line keeps it true and fails on the sizes, 3 against 4.
    EXPECT_EQ(nullptr, FindOperatorSignature(table_, OP_ASSIGN, array3, &array3, true, false).signature);
    EXPECT_EQ(nullptr, FindOperatorSignature(table_, OP_ASSIGN, array3, &array4, true, true).signature);
    TypeInfo scalar = MakeVectorType(BASE_FLOAT, 1);
    EXPECT_EQ(nullptr, FindOperatorSignature(table_, OP_ADD, array3, &scalar, false, false).signature);

    TypeInfo light = MakeStructType("Light");
    // Even a struct assigned to its own type finds nothing here, since no signature names a
    // struct.
    EXPECT_EQ(nullptr, FindOperatorSignature(table_, OP_ASSIGN, light, &light, true, false).signature);
    // A code without a list yields a null signature.
    EXPECT_EQ(nullptr, FindOperatorSignature(table_, 99, scalar, &scalar, false, false).signature);

    // A const value never meets an output parameter; names compare whole.
    TypeInfo output = MakeVectorType(BASE_FLOAT, 2);
    output.qualifier = QUALIFIER_OUT;
    TypeInfo constant = MakeVectorType(BASE_FLOAT, 2);
    constant.qualifier = QUALIFIER_CONST;
    EXPECT_FALSE(TypesMatch(output, constant, true, false));
    // The same constant does fit an unqualified type, so it is the out qualifier above that rules
    // it out.
    EXPECT_TRUE(TypesMatch(MakeVectorType(BASE_FLOAT, 2), constant, true, false));
    EXPECT_FALSE(TypesMatch(MakeStructType("Light"), MakeStructType("Lights"), true, false));
    EXPECT_TRUE(TypesMatch(MakeStructType("Light"), MakeStructType("Light"), false, false));
    // The first type is the target. An int converts to uint, as the lookups show, but not the
    // other way round, and an int does not become a bool.
    EXPECT_FALSE(TypesMatch(MakeVectorType(BASE_INT, 1), MakeVectorType(BASE_UINT, 1), true, false));
    EXPECT_FALSE(TypesMatch(MakeVectorType(BASE_BOOL, 1), MakeVectorType(BASE_INT, 1), true, false));
}

// One context runs three parses with different stages. The function count must go up and down with
// the stage, which shows that entries of the previous stage are removed and not piled up. The
// return values of Parse are ignored: the sources are empty, which is a syntax error, yet the
// built-in functions are registered all the same.
TEST(OperatorTableContext, ParserContextOwnsTheTableAndStageEntriesFollowEachParse) {
    CompilerLog log;
    ParserContext context(&log);
    // The table is there right after construction, before any parse.
    EXPECT_EQ(OPERATOR_SIGNATURE_LISTS, context.Operators().Count());
    ShaderDescription description;
    description.version = 0x20005;
    ShaderSource pixel;
    pixel.file.Set("pixel.vqsl");
    pixel.code.Set("");
    pixel.stage = STAGE_PIXEL;
    ShaderSource rgen = pixel;
    rgen.stage = STAGE_RGEN;
    context.Parse(&description, &pixel);
    // 270 entries are present in all three parses; the second number is what the stage adds, 13
    // for pixel and 11 for ray generation.
    EXPECT_EQ(270 + 13, context.Functions().Count());
    EXPECT_NE(nullptr, context.Functions().Find("sampleTexture,t2,f2"));
    context.Parse(&description, &rgen);
    EXPECT_EQ(270 + 11, context.Functions().Count());
    EXPECT_EQ(nullptr, context.Functions().Find("sampleTexture,t2,f2"));
    // A key is the function name followed by its parameter types, u for uint, f for float and f3
    // for float3, so overloads get separate keys. This one spells out the nine arguments of trace.
    EXPECT_NE(nullptr, context.Functions().Find("trace,u,u,u,u,f3,f,f3,f,u"));
    // Version 2.4 vertex stage: no sampling at all.
    description.version = 0x20004;
    ShaderSource vertex = pixel;
    vertex.stage = STAGE_VERTEX;
    context.Parse(&description, &vertex);
    EXPECT_EQ(270, context.Functions().Count());
}
