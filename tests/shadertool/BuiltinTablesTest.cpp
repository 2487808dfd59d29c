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
    ASSERT_EQ(88, tables_.functions.Count());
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
    Tokenizer::AddStageFunctions(&tables_, STAGE_PIXEL, 0x20005, &table);
    EXPECT_EQ(88, table.Count());
    FunctionEntry* entry = table.Find("float,b");
    ASSERT_NE(nullptr, entry);
    EXPECT_FALSE(entry->defined);
    EXPECT_FALSE(entry->referenced);
    EXPECT_EQ(&tables_.functions[4], entry->function);
    EXPECT_EQ(4, table.FindOverloads("float").Count());
    EXPECT_EQ(9, table.FindOverloads("float4").Count());
    Tokenizer::AddStageFunctions(&tables_, STAGE_PIXEL, 0x20005, &table);
    EXPECT_EQ(88, table.Count());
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
    EXPECT_EQ(88, tables_.functions.Count());
    EXPECT_EQ(0, tables_.stageFunctions.Count());
}
