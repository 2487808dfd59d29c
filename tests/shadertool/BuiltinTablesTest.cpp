#include <gtest/gtest.h>

#include <map>
#include <set>
#include <string>

#include "shadertool/driver/ShaderTargets.h"
#include "shadertool/frontend/SyntaxTree.h"
#include "shadertool/frontend/Tokenizer.h"
#include "shadertool/tables/BuiltinTables.h"

using namespace ShaderTool;

namespace {

class BuiltinTablesTest : public ::testing::Test {
protected:
    void SetUp() override { Tokenizer::AddBuiltinTypesAndFunctions(&tables_); }
    void TearDown() override { Tokenizer::FreeBuiltins(&tables_); }

    const FunctionNode* FindSignature(const char* signature) const {
        for (int32_t i = 0; i < tables_.functions.Count(); ++i) {
            if (strcmp(tables_.functions[i].signature.Get(), signature) == 0) {
                return &tables_.functions[i];
            }
        }
        return nullptr;
    }

    BuiltinTables tables_;
};

}  // namespace

TEST_F(BuiltinTablesTest, SixteenTypesHaveTheirConstructorCountsInTypeOrder) {
    struct Case {
        const char* name;
        int32_t id;
        int32_t overloads;
    } cases[] = {
        {"bool", 100, 4},   {"float", 101, 4},    {"float2", 102, 5},   {"float3", 103, 6},
        {"float4", 104, 9}, {"float2x2", 105, 5}, {"float3x3", 106, 4}, {"float4x4", 107, 3},
        {"int", 108, 4},    {"int2", 109, 5},     {"int3", 110, 6},     {"int4", 111, 9},
        {"uint", 112, 4},   {"uint2", 113, 5},    {"uint3", 114, 6},    {"uint4", 115, 9},
    };
    ASSERT_EQ(270, tables_.functions.Count());
    EXPECT_EQ(0, tables_.stageFunctions.Count());
    int32_t index = 0;
    for (const Case& c : cases) {
        TypeInfo self = TypeFromCode(c.id);
        for (int32_t k = 0; k < c.overloads; ++k, ++index) {
            const FunctionNode& entry = tables_.functions[index];
            EXPECT_STREQ(c.name, entry.name.Get()) << index;
            EXPECT_EQ(c.id, entry.op) << index;
            EXPECT_TRUE(entry.builtin);
            EXPECT_TRUE(entry.defined);
            EXPECT_EQ(NODE_FUNCTION, entry.kind);
            EXPECT_EQ(0, entry.line);
            EXPECT_TRUE(SameType(self, entry.type)) << entry.signature.Get();
            ASSERT_EQ(1, entry.children.Count());
            EXPECT_EQ(OP_BLOCK, entry.Parameters()->op);
            std::string prefix = std::string(c.name) + ",";
            EXPECT_EQ(0, strncmp(entry.signature.Get(), prefix.c_str(), prefix.size())) << entry.signature.Get();
        }
    }
}

TEST_F(BuiltinTablesTest, ConstructorSignatureTexts) {
    const char* expected[] = {
        "bool,b",           "bool,i",
        "bool,u",           "bool,f",
        "float,b",          "float2,f",
        "float2,f,f",       "float2,f2",
        "float2,f3",        "float2,f4",
        "float3,f,f2",      "float3,f2,f",
        "float4,f,f,f,f",   "float4,f,f,f2",
        "float4,f,f2,f",    "float4,f,f3",
        "float4,f2,f,f",    "float4,f2,f2",
        "float4,f3,f",      "float4,f4",
        "float2x2,f,f,f,f", "float2x2,f2,f2",
        "float2x2,fx2",     "float2x2,fx3",
        "float2x2,fx4",     "float3x3,f3,f3,f3",
        "float3x3,fx4",     "float4x4,f4,f4,f4,f4",
        "float4x4,fx4",     "int3,i,i2",
        "uint4,u,u,u2",     "uint,f",
    };
    for (const char* signature : expected) {
        EXPECT_NE(nullptr, FindSignature(signature)) << signature;
    }
    std::string sixteen = "float4x4";
    for (int i = 0; i < 16; ++i) sixteen += ",f";
    EXPECT_NE(nullptr, FindSignature(sixteen.c_str()));
    // Matrices are built only from equal or larger matrices; vectors from no smaller vector alone.
    EXPECT_EQ(nullptr, FindSignature("float3x3,fx2"));
    EXPECT_EQ(nullptr, FindSignature("float4,f3"));
    EXPECT_EQ(nullptr, FindSignature("float3,f2"));
}

TEST_F(BuiltinTablesTest, EverySignatureIsDistinct) {
    std::set<std::string> seen;
    for (int32_t i = 0; i < tables_.functions.Count(); ++i) {
        EXPECT_TRUE(seen.insert(tables_.functions[i].signature.Get()).second) << tables_.functions[i].signature.Get();
    }
}

TEST_F(BuiltinTablesTest, ParameterNodesCarryTheirTypes) {
    const FunctionNode* split = FindSignature("int4,i,i3");
    ASSERT_NE(nullptr, split);
    const DeclarationNode* parameters = split->Parameters();
    ASSERT_EQ(2, parameters->children.Count());
    const VariableNode* first = static_cast<const VariableNode*>(parameters->children[0]);
    const VariableNode* second = static_cast<const VariableNode*>(parameters->children[1]);
    EXPECT_EQ(NODE_VARIABLE, first->kind);
    EXPECT_EQ(BASE_INT, first->type.baseType);
    EXPECT_EQ(1, first->type.vectorSize);
    EXPECT_EQ(3, second->type.vectorSize);
    EXPECT_STREQ("", second->name.Get());
}

TEST_F(BuiltinTablesTest, EnteringIntoFunctionTableKeepsFirstEntry) {
    FunctionTable table;
    Tokenizer::AddStageFunctions(&tables_, STAGE_NONE, 0x20005, &table);
    EXPECT_EQ(270, table.Count());
    FunctionEntry* entry = table.Find("float,b");
    ASSERT_NE(nullptr, entry);
    EXPECT_FALSE(entry->defined);
    EXPECT_FALSE(entry->referenced);
    EXPECT_EQ(&tables_.functions[4], entry->function);
    EXPECT_EQ(4, table.FindOverloads("float").Count());
    EXPECT_EQ(9, table.FindOverloads("float4").Count());
    EXPECT_EQ(4, table.FindOverloads("atan").Count());  // atan2 does not count as atan
    // Entering the same texts again keeps the first entries.
    Tokenizer::AddStageFunctions(&tables_, STAGE_NONE, 0x20005, &table);
    EXPECT_EQ(270, table.Count());
    EXPECT_EQ(&tables_.functions[4], table.Find("float,b")->function);
}

TEST_F(BuiltinTablesTest, VectorFamilyAndRepeatedParameters) {
    nArray<FunctionNode>* stage = &tables_.stageFunctions;
    BuiltinTables::AddVectorFamily(stage, BASE_FLOAT, "lerp", 71, 3, TypeInfo());
    BuiltinTables::AddVectorFamily(stage, BASE_FLOAT, "dot", 65, 2, MakeVectorType(BASE_FLOAT, 1));
    BuiltinTables::AddVectorFamily(stage, BASE_INT, "any", 54, 1, MakeVectorType(BASE_BOOL, 2));
    BuiltinTables::AddRepeatedParameters(stage, "cross", 62, MakeVectorType(BASE_FLOAT, 3),
                                         MakeVectorType(BASE_FLOAT, 3), 2);
    ASSERT_EQ(13, stage->Count());
    EXPECT_STREQ("lerp,f,f,f", (*stage)[0].signature.Get());
    EXPECT_STREQ("lerp,f4,f4,f4", (*stage)[3].signature.Get());
    EXPECT_EQ(4, (*stage)[3].type.vectorSize);  // the unset return type takes the parameter's
    EXPECT_STREQ("dot,f3,f3", (*stage)[6].signature.Get());
    EXPECT_EQ(1, (*stage)[6].type.vectorSize);
    // A bool vector is no complete type: the parameter type is used instead.
    EXPECT_EQ(BASE_INT, (*stage)[9].type.baseType);
    EXPECT_EQ(2, (*stage)[9].type.vectorSize);
    EXPECT_STREQ("cross,f3,f3", (*stage)[12].signature.Get());
    EXPECT_EQ(62, (*stage)[12].op);

    FunctionNode* empty = BuiltinTables::NewFunction("noArgs", 97, stage);
    BuiltinTables::AddFunction("noArgs", MakeVectorType(BASE_VOID, 1), empty);
    EXPECT_STREQ("noArgs,", empty->signature.Get());
    FunctionNode* texture = BuiltinTables::NewFunction("sample", 83, stage);
    BuiltinTables::AddFunction("sample", MakeVectorType(BASE_FLOAT, 4), texture, MakeTextureType(TEXTURE_KIND_NONE),
                               BASE_FLOAT);
    EXPECT_STREQ("sample,,f", texture->signature.Get());

    BuiltinTables::ClearTable(stage);
    EXPECT_EQ(0, stage->Count());
    BuiltinTables::NewFunction("again", 51, stage);
    EXPECT_EQ(1, stage->Count());
}

TEST_F(BuiltinTablesTest, RebuildingStartsFromEmptyTables) {
    BuiltinTables::NewFunction("extra", 51, &tables_.stageFunctions);
    Tokenizer::AddBuiltinTypesAndFunctions(&tables_);
    EXPECT_EQ(270, tables_.functions.Count());
    EXPECT_EQ(0, tables_.stageFunctions.Count());
}

TEST_F(BuiltinTablesTest, IntrinsicsFollowTheConstructorsInTableOrder) {
    struct Run {
        const char* name;
        int32_t id;
        int32_t count;
    } runs[] = {
        {"abs", 51, 8},
        {"acos", 52, 4},
        {"all", 53, 8},
        {"any", 54, 8},
        {"asin", 55, 4},
        {"atan", 56, 4},
        {"atan2", 57, 4},
        {"ceil", 59, 4},
        {"clamp", 60, 8},
        {"cos", 61, 4},
        {"cross", 62, 1},
        {"degrees", 63, 4},
        {"distance", 64, 4},
        {"dot", 65, 4},
        {"exp", 66, 4},
        {"exp2", 67, 4},
        {"floatBitsToUint", 58, 1},
        {"floor", 68, 4},
        {"frac", 69, 4},
        {"length", 70, 4},
        {"lerp", 71, 4},
        {"log", 72, 4},
        {"log2", 73, 4},
        {"max", 74, 8},
        {"min", 75, 8},
        {"normalize", 76, 4},
        {"pow", 78, 4},
        {"radians", 79, 4},
        {"reflect", 80, 4},
        {"round", 81, 4},
        {"rsqrt", 82, 4},
        {"saturate", 89, 4},
        {"sign", 90, 8},
        {"sin", 91, 4},
        {"sincos", 92, 4},
        {"smoothstep", 93, 4},
        {"sqrt", 94, 4},
        {"step", 95, 4},
        {"tan", 96, 4},
        {"transpose", 98, 3},
        {"unpackUnorm4ToFloat4", 99, 1},
    };
    ASSERT_EQ(270, tables_.functions.Count());
    int32_t index = 88;
    for (const Run& run : runs) {
        for (int32_t k = 0; k < run.count; ++k, ++index) {
            ASSERT_LT(index, tables_.functions.Count());
            const FunctionNode& entry = tables_.functions[index];
            EXPECT_STREQ(run.name, entry.name.Get()) << index;
            EXPECT_EQ(run.id, entry.op) << entry.signature.Get();
            EXPECT_TRUE(entry.builtin);
            EXPECT_TRUE(entry.defined);
        }
    }
    EXPECT_EQ(270, index);
    std::set<int32_t> skipped = {77, 83, 84, 85, 86, 87, 88, 97};
    for (int32_t i = 0; i < tables_.functions.Count(); ++i) {
        EXPECT_EQ(0u, skipped.count(tables_.functions[i].op)) << tables_.functions[i].signature.Get();
    }
}

TEST_F(BuiltinTablesTest, IntrinsicSignaturesAndResultTypes) {
    struct Case {
        const char* signature;
        const char* result;
    } cases[] = {
        {"abs,f3", "float3"},
        {"abs,i2", "int2"},
        {"clamp,i2,i2,i2", "int2"},
        {"sincos,f,f,f", "void"},
        {"sincos,f4,f4,f4", "void"},
        {"transpose,fx3", "float3x3"},
        {"unpackUnorm4ToFloat4,u", "float4"},
        {"floatBitsToUint,f", "uint"},
        {"all,i3", "bool"},
        {"any,f4", "bool"},
        {"length,f4", "float"},
        {"distance,f2,f2", "float"},
        {"dot,f3,f3", "float"},
        {"cross,f3,f3", "float3"},
        {"sign,f", "int"},
        {"sign,f3", "int3"},
        {"sign,i4", "int4"},
        {"lerp,f2,f2,f2", "float2"},
        {"atan2,f,f", "float"},
        {"max,i,i", "int"},
    };
    for (const Case& c : cases) {
        const FunctionNode* entry = FindSignature(c.signature);
        ASSERT_NE(nullptr, entry) << c.signature;
        EXPECT_STREQ(c.result, GetTypeText(entry->type).Get()) << c.signature;
    }
    // Families that exist for float only, and functions with no overload of some shape.
    const char* missing[] = {"cross,f2,f2", "transpose,f", "transpose,f4", "acos,i",      "length,i2",
                             "abs,u",       "sign,u",      "all,b",        "sincos,i,i,i"};
    for (const char* signature : missing) EXPECT_EQ(nullptr, FindSignature(signature)) << signature;
    // sincos takes plain parameters: no output qualifier.
    const FunctionNode* sincos = FindSignature("sincos,f2,f2,f2");
    ASSERT_NE(nullptr, sincos);
    for (int32_t p = 0; p < 3; ++p) {
        EXPECT_EQ(0, static_cast<const VariableNode*>(sincos->Parameters()->children[p])->type.qualifier);
    }
}

TEST_F(BuiltinTablesTest, StageFunctionCountsByStageAndVersion) {
    struct Case {
        int32_t stage;
        uint32_t version;
        int32_t count;
    } cases[] = {
        {STAGE_VERTEX, 0x20004, 0},
        {STAGE_VERTEX, 0x20005, 8},
        {STAGE_PIXEL, 0x20002, 13},
        {STAGE_RCHIT, 0x20005, 12},
        {STAGE_RGEN, 0x20005, 11},
        {STAGE_RMISS, 0x20005, 10},
        {5, 0x20005, 0},
        {STAGE_NONE, 0x20005, 0},
    };
    for (const Case& c : cases) {
        FunctionTable table;
        BuiltinTables::ClearTable(&tables_.stageFunctions);
        Tokenizer::AddStageFunctions(&tables_, c.stage, c.version, &table);
        EXPECT_EQ(c.count, tables_.stageFunctions.Count()) << c.stage << " " << c.version;
        EXPECT_EQ(270 + c.count, table.Count()) << c.stage;
    }
}

TEST_F(BuiltinTablesTest, StageFunctionSignatures) {
    FunctionTable table;
    Tokenizer::AddStageFunctions(&tables_, STAGE_PIXEL, 0x20005, &table);
    const char* pixel[] = {"sampleTexture,t2,f2",
                           "sampleTexture,t3,f3",
                           "sampleTexture,tc,f3",
                           "sampleTextureCompareLodZero,t2,f2,f",
                           "sampleTextureCompareLodZeroOffset,t2,f2,f,i2",
                           "sampleTextureGrad,t2,f2,f2,f2",
                           "sampleTextureGrad,t3,f3,f3,f3",
                           "sampleTextureGrad,tc,f3,f3,f3",
                           "sampleTextureLod,t2,f2,f",
                           "sampleTextureLod,t3,f3,f",
                           "sampleTextureLod,tc,f3,f",
                           "sampleTextureLodOffset,t2,f2,f,i2",
                           "sampleTextureLodOffset,t3,f3,f,i3"};
    ASSERT_EQ(13, tables_.stageFunctions.Count());
    for (int32_t i = 0; i < 13; ++i) EXPECT_STREQ(pixel[i], tables_.stageFunctions[i].signature.Get());
    EXPECT_STREQ("float", GetTypeText(tables_.stageFunctions[3].type).Get());
    EXPECT_EQ(86, tables_.stageFunctions[5].op);
    const VariableNode* texture = static_cast<const VariableNode*>(tables_.stageFunctions[0].Parameters()->children[0]);
    EXPECT_EQ(QUALIFIER_CONST, texture->type.qualifier);
    EXPECT_EQ(BASE_TEXTURE, texture->type.baseType);

    FunctionTable rchit;
    BuiltinTables::ClearTable(&tables_.stageFunctions);
    Tokenizer::AddStageFunctions(&tables_, STAGE_RCHIT, 0x20005, &rchit);
    ASSERT_EQ(12, tables_.stageFunctions.Count());
    EXPECT_STREQ("sampleTextureCompareLodZero,t2,f2,f", tables_.stageFunctions[0].signature.Get());
    EXPECT_STREQ("objectSpaceToWorld,f4", tables_.stageFunctions[10].signature.Get());
    EXPECT_EQ(77, tables_.stageFunctions[10].op);
    EXPECT_STREQ("trace,u,u,u,u,f3,f,f3,f,u", tables_.stageFunctions[11].signature.Get());
    EXPECT_EQ(97, tables_.stageFunctions[11].op);
    EXPECT_STREQ("void", GetTypeText(tables_.stageFunctions[11].type).Get());
    EXPECT_EQ(nullptr, rchit.Find("sampleTexture,t2,f2"));
}
