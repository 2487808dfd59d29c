// User names a target reserves: each target's table, the spelling of a renamed name, and every
// reserved word of every table used as a variable, member, function and structure name, through
// each translator and Debian's glslangValidator (HLSL through its HLSL front end).
#include <gtest/gtest.h>
#include <string.h>

#include <algorithm>
#include <set>
#include <string>
#include <vector>

#include "CompilerCheckSupport.h"
#include "ParserTestSupport.h"
#include "ShaderToolTestSupport.h"
#include "TranslatorTestSupport.h"
#include "shadertool/driver/ShaderTargets.h"
#include "shadertool/translators/ReservedNames.h"

using namespace ShaderTool;

namespace {

const uint32_t kGLSLFamily = TARGET_ESSL20 | TARGET_ESSL30 | TARGET_GLSL31 | TARGET_SPIRV;
const uint32_t kHLSLFamily = TARGET_HLSL11 | TARGET_HLSL12 | TARGET_PSSL;
const uint32_t kTargets[] = {TARGET_ESSL20, TARGET_ESSL30, TARGET_GLSL31, TARGET_HLSL11,
                             TARGET_HLSL12, TARGET_PSSL,   TARGET_SPIRV};

// PSSL goes through glslang's HLSL front end with its names defined to HLSL's (no PSSL compiler
// is packaged): an approximate check.
const char kPsslShims[] =
    "-DConstantBuffer=cbuffer -DS_POSITION=SV_POSITION -DS_TARGET_OUTPUT0=SV_TARGET0 -DS_TARGET_OUTPUT1=SV_TARGET1 "
    "-DS_FRONT_FACE=SV_IsFrontFace -DS_VERTEX_ID=SV_VertexID -DS_INSTANCE_ID=SV_InstanceID -DSampleLOD=SampleLevel "
    "-DSampleGradient=SampleGrad -DSampleCmpLOD0=SampleCmpLevelZero";

// Every name a target reserves by its tables.
std::vector<std::string> Table(uint32_t target) {
    int32_t count = 0;
    const ReservedNameTable* tables = ReservedNameTables(target, &count);
    std::vector<std::string> names;
    for (int32_t i = 0; i < count; ++i) names.insert(names.end(), tables[i].names, tables[i].names + tables[i].count);
    return names;
}

TEST(ReservedNames, EachTargetHasSortedTables) {
    for (uint32_t target : kTargets) {
        int32_t count = 0;
        const ReservedNameTable* tables = ReservedNameTables(target, &count);
        ASSERT_GE(count, 1) << TargetName(target);
        ASSERT_GT(tables[count - 1].count, 50) << TargetName(target);
        for (int32_t t = 0; t < count; ++t) {
            for (int32_t i = 1; i < tables[t].count; ++i) {
                EXPECT_LT(strcmp(tables[t].names[i - 1], tables[t].names[i]), 0) << tables[t].names[i];
            }
        }
        std::vector<std::string> table = Table(target);
        for (size_t i = 0; i < table.size(); ++i) {
            // A listed name holding "_0" could meet the spelling of another renamed name.
            EXPECT_EQ(std::string::npos, table[i].find("_0")) << table[i];
            // The entry point keeps its name.
            EXPECT_NE("main", table[i]) << TargetName(target);
            EXPECT_TRUE(IsReservedForTarget(target, table[i].c_str())) << table[i];
        }
    }
    int32_t count = 5;
    EXPECT_EQ(nullptr, ReservedNameTables(TARGET_HLSL11 | TARGET_PSSL, &count));
    EXPECT_EQ(0, count);
    EXPECT_FALSE(IsReservedForTarget(0, "long"));
}

// The names a review found written as they are, and the forms a target keeps for itself.
TEST(ReservedNames, WordsEachTargetReserves) {
    struct Row {
        uint32_t targets;
        const char* name;
        bool reserved;
    } rows[] = {
        {kHLSLFamily, "long", true},
        {kHLSLFamily, "short", true},
        {kHLSLFamily, "union", true},
        {kHLSLFamily, "enum", true},
        {kHLSLFamily, "goto", true},
        {kHLSLFamily, "public", true},
        {kHLSLFamily, "sizeof", true},
        {kHLSLFamily, "this", true},
        {TARGET_HLSL12, "WaveGetLaneIndex", true},
        {TARGET_PSSL, "RegularBuffer", true},
        {kGLSLFamily, "packed", true},
        {TARGET_ALL, "x__y", true},
        {kGLSLFamily, "gl_Thing", true},
        {kHLSLFamily, "gl_Thing", false},
        {kGLSLFamily, "lerp", false},
        {TARGET_ALL, "shade", false},
    };
    for (const Row& row : rows) {
        for (uint32_t target : kTargets) {
            if (!(row.targets & target)) continue;
            EXPECT_EQ(row.reserved, IsReservedForTarget(target, row.name)) << row.name << " " << TargetName(target);
        }
    }
}

TEST(ReservedNames, RenamedSpellingHoldsNoDoubleUnderscore) {
    EXPECT_STREQ("_u_long", ReservedUserName("long").Get());
    EXPECT_STREQ("_u_x_0_0y", ReservedUserName("x__y").Get());
    EXPECT_STREQ("_u_gl_0x", ReservedUserName("gl_x").Get());
    EXPECT_STREQ("_u_a_0", ReservedUserName("a_").Get());
    // Two names never meet in one spelling.
    EXPECT_STRNE(ReservedUserName("x__y").Get(), ReservedUserName("x_0_0y").Get());
}

// Every name of every table, and the forms every target keeps for itself.
std::vector<std::string> Candidates() {
    std::set<std::string> all = {"x__y", "gl_Thing", "a__"};
    for (uint32_t target : kTargets) {
        for (const std::string& name : Table(target)) all.insert(name);
    }
    return std::vector<std::string>(all.begin(), all.end());
}

const char kEnd[] = "    output.color = float4(total, 0.0, 0.0, 1.0);\n}\n";

// The four uses of a name, one pixel stage each.
std::string LocalsUsing(const std::vector<std::string>& names) {
    std::string text = "void main()\n{\n    float total = 0.0;\n";
    for (const std::string& name : names) text += "    float " + name + " = 1.0;\n    total += " + name + ";\n";
    return text + kEnd;
}

std::string MembersUsing(const std::vector<std::string>& names) {
    std::string members = "struct Words\n{\n";
    std::string uses = "void main()\n{\n    Words words;\n    float total = 0.0;\n";
    for (const std::string& name : names) {
        members += "    float " + name + ";\n";
        uses += "    words." + name + " = 1.0;\n    total += words." + name + ";\n";
    }
    return members + "};\n" + uses + kEnd;
}

std::string FunctionsUsing(const std::vector<std::string>& names) {
    std::string functions;
    std::string calls = "void main()\n{\n    float total = 0.0;\n";
    for (const std::string& name : names) {
        functions += "float " + name + "(float " + name + "Value)\n{\n    return " + name + "Value * 0.5;\n}\n";
        calls += "    total += " + name + "(1.0);\n";
    }
    return functions + calls + kEnd;
}

std::string StructuresUsing(const std::vector<std::string>& names) {
    std::string structs;
    std::string uses = "void main()\n{\n    float total = 0.0;\n";
    for (const std::string& name : names) {
        structs += "struct " + name + "\n{\n    float value;\n};\n";
        uses += "    " + name + " " + name + "Thing;\n    " + name + "Thing.value = 1.0;\n    total += " + name +
                "Thing.value;\n";
    }
    return structs + uses + kEnd;
}

// Every name of every table (and the double-underscore form) through every translator, in each
// place a user writes a name; the texts must compile where glslangValidator reads the language.
class ReservedNamesCompileTest : public ShaderToolFileTest {
protected:
    void SetUp() override {
        ShaderToolFileTest::SetUp();
        if (!CompilerCheck::ToolsPresent()) GTEST_SKIP() << "glslangValidator, spirv-val or spirv-cross missing";
        FillTestDescription(&run_.Description());
        // Ray payloads belong to ray-tracing stages only: a pixel stage of a Shader XML never has them.
        run_.Description().rayPayloads.Clear();
    }

    // The candidates a user can write in one use (a shader of that name alone passes the front
    // end): it refuses its own keywords and types. A function named like a built-in is left out:
    // its calls pick the built-in.
    std::vector<std::string> Writable(const std::vector<std::string>& candidates,
                                      std::string (*shader)(const std::vector<std::string>&)) {
        std::set<std::string> builtins;
        if (shader == FunctionsUsing) {
            CompilerLog log;
            ParserContext parser(&log);
            const nArray<FunctionNode>& functions = parser.Builtins().functions;
            for (int32_t i = 0; i < functions.Count(); ++i) builtins.insert(functions[i].name.Get());
        }
        std::vector<std::string> names;
        for (const std::string& name : candidates) {
            if (builtins.count(name)) continue;
            if (run_.TranslateStage(shader({name}).c_str(), STAGE_PIXEL, TARGET_GLSL31).ok) names.push_back(name);
        }
        return names;
    }

    TranslationRun run_;
};

TEST_F(ReservedNamesCompileTest, EveryReservedNameCompilesInEveryTarget) {
    std::vector<std::string> candidates = Candidates();
    std::string (*const uses[])(const std::vector<std::string>&) = {LocalsUsing, MembersUsing, FunctionsUsing,
                                                                    StructuresUsing};
    std::vector<std::string> shaders;
    for (auto use : uses) {
        std::vector<std::string> names = Writable(candidates, use);
        // The words a review found written as they are must be among those tried.
        for (const char* word :
             {"long", "short", "union", "enum", "goto", "public", "sizeof", "this", "packed", "x__y"}) {
            EXPECT_NE(names.end(), std::find(names.begin(), names.end(), word)) << word;
        }
        EXPECT_GT(names.size(), 500u);
        shaders.push_back(use(names));
    }
    for (uint32_t target : kTargets) {
        CompilerCheck check;
        for (size_t i = 0; i < shaders.size(); ++i) {
            TranslatedStage stage = run_.TranslateStage(shaders[i].c_str(), STAGE_PIXEL, target);
            ASSERT_TRUE(stage.ok) << TargetName(target) << " shader " << i << "\n" << stage.log;
            EXPECT_EQ(std::string::npos, stage.text.find("x__y")) << TargetName(target) << " shader " << i;
            std::string file = "names" + std::to_string(i) + "_" + TargetName(target) + ".frag";
            check.Add(file, TargetVersionPrefix(target, STAGE_PIXEL) + stage.text);
        }
        std::string failures;
        if (target == TARGET_SPIRV) {
            failures = check.CheckVulkan();
        } else if (target == TARGET_HLSL11 || target == TARGET_HLSL12) {
            failures = check.CheckHLSL("");
        } else if (target == TARGET_PSSL) {
            failures = check.CheckHLSL(kPsslShims);
        } else {
            failures = check.CheckOpenGL();
        }
        EXPECT_EQ("", failures.substr(0, 4000)) << TargetName(target);
    }
}

}  // namespace
