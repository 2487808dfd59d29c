#include "shadertool/frontend/Preprocessor.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "ShaderToolTestSupport.h"
#include "filesystem/FileSystemService.h"
#include "shadertool/driver/CompilerLog.h"
#include "shadertool/driver/ShaderDescription.h"
#include "shadertool/driver/ShaderTargets.h"

using namespace ShaderTool;

namespace {

const char* const kMain = "mem://main.vqsl";

struct Outcome {
    bool ok = false;
    std::string output;
    std::string log;
};

class PreprocessorTest : public ShaderToolFileTest {
protected:
    // The text is written by its size, so it may hold zero bytes, and an empty text just creates
    // the file. A failed ASSERT leaves this helper but not the calling test, which then carries on
    // without the file.
    void WriteFile(const char* path, const std::string& text) {
        vq_file_t* file = VQ_FileSystem_OpenFile(path, "w");
        ASSERT_NE(nullptr, file) << path;
        if (!text.empty()) VQ_FileSystem_WriteFile(text.data(), (uint32_t)text.size(), file);
        VQ_FileSystem_CloseFile(file);
    }

    // The definitions are a flat list in which names and values alternate, so it needs an even
    // number of entries. The code is passed as a C string and ends at its first zero byte; a
    // source with such a byte has to come from a file.
    Outcome Preprocess(const std::string& code, uint32_t target = TARGET_HLSL11, int32_t stage = STAGE_PIXEL,
                       const ShaderDescription* description = nullptr, const std::vector<std::string>& definitions = {},
                       bool listOnly = false, nArray<nString>* dependencies = nullptr) {
        ShaderSource source;
        source.file.Set(kMain);
        source.code.Set(code.c_str());
        source.stage = stage;
        nArray<nString> pairs;
        for (const std::string& text : definitions) pairs.Add(nString(text.c_str()));
        // The log outlives a run, so without clearing it the exact comparisons would see the
        // messages of earlier runs.
        log_.Clear();
        log_.indent = indent_;
        Outcome run;
        run.ok = preprocessor_.Preprocess(description, target, &source, pairs, listOnly, dependencies);
        // The output and log are copied since the next run on the same objects replaces them.
        run.output = preprocessor_.Output().Get();
        run.log = log_.text.Get();
        return run;
    }

    // Declared ahead of preprocessor_, which is given its address: members are built in this order
    // and destroyed in reverse, so the log exists for the preprocessor's whole life.
    CompilerLog log_;
    int32_t indent_ = 0;
    Preprocessor preprocessor_{&log_};
};

std::string Repeat(const std::string& text, int count) {
    std::string result;
    for (int i = 0; i < count; ++i) result += text;
    return result;
}

}  // namespace

// Directives and skipped lines leave empty lines behind, so the remaining lines keep their
// numbers. In the elif chain nine lines go in and nine come out, with just "b" on the fourth,
// because a taken branch shuts out the later ones even when their condition is true.
TEST_F(PreprocessorTest, TextInTextOut) {
    struct Case {
        const char* name;
        // Macro values are evaluated before they are put in: 2*3 gives 6, 7/2 stays an integer and
        // gives 3, 7/2.0 gives 3.500000, and 1 + 2 * 3 - -4 gives 1 + 6 + 4 = 11. Substitution
        // covers the whole text, so a use above its #define is replaced as well.
        std::string source;
        uint32_t target;
        // The stage decides whether the RAY_FLAGS names exist: the closest-hit and ray generation
        // cases replace them with numbers, while in the miss and pixel cases they stay as plain
        // text.
        int32_t stage;
        std::string expected;
    } cases[] = {
        {"if 0 leaves empty lines", "#if 0\nline\n#endif\nrest\n", TARGET_HLSL11, STAGE_PIXEL, "\n\n\nrest\n"},
        {"integer expression", "#define SCALE 2*3\nv = SCALE;\n", TARGET_HLSL11, STAGE_PIXEL, "\nv = 6;\n"},
        {"float value", "#define HALF 0.5\nv = HALF;\n", TARGET_HLSL11, STAGE_PIXEL, "\nv = 0.500000;\n"},
        {"integer division", "#define Q 7/2\nQ\n", TARGET_HLSL11, STAGE_PIXEL, "\n3\n"},
        {"float division", "#define Q 7/2.0\nQ\n", TARGET_HLSL11, STAGE_PIXEL, "\n3.500000\n"},
        {"division by zero", "#define Q 1/0\nQ\n", TARGET_HLSL11, STAGE_PIXEL, "\n0\n"},
        {"whole words only", "#define A 1\nAB A _A A_ A1 (A)\n", TARGET_HLSL11, STAGE_PIXEL, "\nAB 1 _A A_ A1 (1)\n"},
        {"substitution above the define", "x = N;\n#define N 4\n", TARGET_HLSL11, STAGE_PIXEL, "x = 4;\n\n"},
        {"single name stays a name", "#define M _PI\nM\n", TARGET_HLSL11, STAGE_PIXEL, "\n_PI\n"},
        {"name chained to a later macro", "#define P Q\n#define Q 5\nP\n", TARGET_HLSL11, STAGE_PIXEL, "\n\n5\n"},
        {"pi is no number", "#if _PI > 3\nbig\n#endif\n", TARGET_HLSL11, STAGE_PIXEL, "\n\n\n"},
        {"pi text", "f = _PI * _TWO_PI;\n", TARGET_HLSL11, STAGE_PIXEL, "f = 3.1415926536f * 6.2831853072f;\n"},
        {"unknown is false", "#if UNKNOWN || defined(UNKNOWN)\nyes\n#else\nno\n#endif\n", TARGET_HLSL11, STAGE_PIXEL,
         "\n\n\nno\n\n"},
        {"defined", "#if defined(_PI) && !defined(NOPE)\nyes\n#endif\n", TARGET_HLSL11, STAGE_PIXEL, "\nyes\n\n"},
        {"target HLSL11", "#if _TARGET == _TARGET_HLSL11\nyes\n#else\nno\n#endif\n", TARGET_HLSL11, STAGE_PIXEL,
         "\nyes\n\n\n\n"},
        {"target HLSL12", "#if _TARGET == _TARGET_HLSL11\nyes\n#else\nno\n#endif\n", TARGET_HLSL12, STAGE_PIXEL,
         "\n\n\nno\n\n"},
        {"group HLSL12", "#if _TARGET_GROUP == _TARGET_HLSL\nyes\n#endif\n", TARGET_HLSL12, STAGE_PIXEL, "\nyes\n\n"},
        {"group ESSL30", "#if _TARGET_GROUP == _TARGET_ESSL\nyes\n#endif\n", TARGET_ESSL30, STAGE_PIXEL, "\nyes\n\n"},
        {"group GLSL31 is not HLSL", "#if _TARGET_GROUP == _TARGET_HLSL\nyes\n#endif\n", TARGET_GLSL31, STAGE_PIXEL,
         "\n\n\n"},
        // The first entry of a name wins: the target value, not the group value.
        {"first entry wins", "#if _TARGET_PSSL == 32 && _TARGET_SPIRV == 64\nyes\n#endif\n", TARGET_PSSL, STAGE_PIXEL,
         "\nyes\n\n"},
        // _TARGET runs after the target names, so its text stays a name.
        {"target text", "t = _TARGET; g = _TARGET_GROUP; n = _TARGET_HLSL11;\n", TARGET_HLSL11, STAGE_PIXEL,
         "t = _TARGET_HLSL11; g = _TARGET_HLSL; n = 8;\n"},
        {"v axis GLSL31", "v = _TEXTURE_COORDINATE_AXIS_V_POINTS_UP;\n", TARGET_GLSL31, STAGE_PIXEL, "v = 1;\n"},
        {"v axis SPIRV", "v = _TEXTURE_COORDINATE_AXIS_V_POINTS_UP;\n", TARGET_SPIRV, STAGE_PIXEL, "v = 0;\n"},
        {"ray flags rchit", "r = RAY_FLAGS_OPAQUE | RAY_FLAGS_CULL_NO_OPAQUE;\n", TARGET_SPIRV, STAGE_RCHIT,
         "r = 1 | 128;\n"},
        {"ray flags rgen", "r = RAY_FLAGS_SKIP_CLOSEST_HIT_SHADER;\n", TARGET_SPIRV, STAGE_RGEN, "r = 8;\n"},
        {"no ray flags rmiss", "r = RAY_FLAGS_OPAQUE;\n", TARGET_SPIRV, STAGE_RMISS, "r = RAY_FLAGS_OPAQUE;\n"},
        {"no ray flags pixel", "r = RAY_FLAGS_OPAQUE;\n", TARGET_SPIRV, STAGE_PIXEL, "r = RAY_FLAGS_OPAQUE;\n"},
        {"elif chain", "#if 0\na\n#elif 1\nb\n#elif 1\nc\n#else\nd\n#endif\n", TARGET_HLSL11, STAGE_PIXEL,
         "\n\n\nb\n\n\n\n\n\n"},
        {"nested inactive", "#if 0\n#if 1\na\n#else\nb\n#endif\n#else\nc\n#endif\n", TARGET_HLSL11, STAGE_PIXEL,
         "\n\n\n\n\n\n\nc\n\n"},
        {"relations", "#if 2 >= 2 && 1 < 2 && 3 <= 3.5 && 4 > -1 && 1 != 2 && 2.0 == 2\nok\n#endif\n", TARGET_HLSL11,
         STAGE_PIXEL, "\nok\n\n"},
        {"precedence", "#define V 1 + 2 * 3 - -4\nV\n", TARGET_HLSL11, STAGE_PIXEL, "\n11\n"},
        {"string macro", "#define S \"text\"\ns = S;\n", TARGET_HLSL11, STAGE_PIXEL, "\ns = \"text\";\n"},
        {"blank and last lines", "  \n\tx\n#define Y 2\nY", TARGET_HLSL11, STAGE_PIXEL, "  \n\tx\n\n2"},
        {"comments stripped", "a // c\n/* b */ y\n", TARGET_HLSL11, STAGE_PIXEL, "a   \n        y\n"},
        // Integer arithmetic wraps in 32 bits and literals saturate.
        {"min over minus one", "#define Q (-2147483647 - 1) / -1\nQ\n", TARGET_HLSL11, STAGE_PIXEL, "\n-2147483648\n"},
        {"negated min", "#define Q -(-2147483647 - 1)\nQ\n", TARGET_HLSL11, STAGE_PIXEL, "\n-2147483648\n"},
        {"max plus one", "#define Q 2147483647 + 1\nQ\n", TARGET_HLSL11, STAGE_PIXEL, "\n-2147483648\n"},
        {"big literal", "#define Q 99999999999999999999\nQ\n", TARGET_HLSL11, STAGE_PIXEL, "\n2147483647\n"},
        {"long string", "#define L \"" + std::string(200, 'x') + "\"\nL\n", TARGET_HLSL11, STAGE_PIXEL,
         "\n\"" + std::string(200, 'x') + "\"\n"},
    };
    for (const Case& c : cases) {
        // Many cases define the same names, Q above all. They pass on one shared preprocessor
        // because each run drops the macros of the one before; otherwise they would log a
        // redefinition.
        Outcome run = Preprocess(c.source, c.target, c.stage);
        EXPECT_TRUE(run.ok) << c.name << "\n" << run.log;
        EXPECT_EQ(c.expected, run.output) << c.name;
        // The log must be empty as well, since a run can succeed and still write a message.
        EXPECT_EQ("", run.log) << c.name;
    }
}

// The version selects which array names are known: "textures" belongs to 2.5 and "pixel_textures"
// to 2.4, while "vertex_input" and "pixel_output" work in both. The source uses both texture
// names, so either version rejects exactly one of its blocks.
TEST_F(PreprocessorTest, ArrayNodeTestByDescriptionVersion) {
    ShaderDescription description;
    TextureEntry texture;
    texture.id.Set("diffuse");
    description.textures.Add(texture);
    VertexInputEntry input;
    input.id.Set("position");
    description.vertexInputs.Add(input);
    description.pixelOutputs.Add(nString("color"));
    const std::string source =
        "#if _IS_ARRAY_NODE_DEFINED(\"textures\", \"diffuse\")\nnew\n#endif\n"
        "#if _IS_ARRAY_NODE_DEFINED(\"pixel_textures\", \"diffuse\")\nold\n#endif\n"
        "#if _IS_ARRAY_NODE_DEFINED(\"vertex_input\", \"position\") && _IS_ARRAY_NODE_DEFINED(\"pixel_output\", "
        "\"color\") && !_IS_ARRAY_NODE_DEFINED(\"vertex_input\", \"normal\")\nboth\n#endif\n";

    description.version = 0x20005;
    Outcome run = Preprocess(source, TARGET_SPIRV, STAGE_PIXEL, &description);
    EXPECT_FALSE(run.ok);
    EXPECT_EQ("mem://main.vqsl(4:28) error: invalid array name.\n", run.log);

    description.version = 0x20004;
    run = Preprocess(source, TARGET_SPIRV, STAGE_PIXEL, &description);
    EXPECT_FALSE(run.ok);
    EXPECT_EQ("mem://main.vqsl(1:28) error: invalid array name.\n", run.log);

    // Without errors the text comes out: the 2.4 form alone.
    run = Preprocess("#if _IS_ARRAY_NODE_DEFINED(\"pixel_textures\", \"diffuse\")\nold\n#endif\n", TARGET_SPIRV,
                     STAGE_PIXEL, &description);
    EXPECT_TRUE(run.ok) << run.log;
    EXPECT_EQ("\nold\n\n", run.output);
    description.version = 0x20005;
    // Cuts the source just before the second block, leaving the one block that 2.5 accepts without
    // an error.
    run = Preprocess(source.substr(0, source.find("#if _IS_ARRAY_NODE_DEFINED(\"pixel")), TARGET_SPIRV, STAGE_PIXEL,
                     &description);
    EXPECT_TRUE(run.ok) << run.log;
    EXPECT_EQ("\nnew\n\n", run.output);
}

TEST_F(PreprocessorTest, DescriptionAndAdditionalDefinitions) {
    ShaderDescription description;
    const struct {
        const char* id;
        const char* value;
        int32_t type;
    } definitions[] = {
        {"FLAG", "true", DEFINITION_BOOLEAN},
        {"COUNT", "12", DEFINITION_INTEGER},
        {"SCALE", "2.5", DEFINITION_FLOAT},
        {"LABEL", nullptr, DEFINITION_OTHER},
    };
    // A value of 200 characters has to come through whole, without being cut to some shorter
    // length.
    std::string label(200, 'y');
    for (const auto& d : definitions) {
        DefinitionEntry entry;
        entry.id.Set(d.id);
        // A null value in the table stands for the long label, which is built at run time.
        entry.value.Set(d.value ? d.value : label.c_str());
        entry.type = d.type;
        description.definitions.Add(entry);
    }
    // Additional definitions join those of the description and may refer to them: ALIAS leads to
    // COUNT and becomes 12. MISSING leads to NOWHERE, which nothing defines, and becomes 0. A
    // string value keeps its quotes in the output.
    Outcome run =
        Preprocess("FLAG COUNT SCALE LABEL SIZE F S ALIAS MISSING\n", TARGET_HLSL11, STAGE_PIXEL, &description,
                   {"SIZE", "4", "F", "1.5", "S", "\"quoted text\"", "ALIAS", "COUNT", "MISSING", "NOWHERE"});
    EXPECT_TRUE(run.ok) << run.log;
    EXPECT_EQ("0 12 2.500000 \"" + label + "\" 4 1.500000 \"quoted text\" 12 0\n", run.output);
}

TEST_F(PreprocessorTest, IncludesAreFramedByFileMarkers) {
    WriteFile("mem://inc/common.h", "float a; // comment\n#define K 3\n");
    nArray<nString> dependencies;
    // The file is included twice but listed once as a dependency. Its second reading meets K
    // already defined, and the error names the included file and its own line rather than main.
    Outcome run = Preprocess("#include \"inc/common.h\"\nb = K;\n#include \"inc/common.h\"\n", TARGET_HLSL11,
                             STAGE_PIXEL, nullptr, {}, false, &dependencies);
    // The second include redefines K.
    EXPECT_FALSE(run.ok);
    EXPECT_EQ("mem://inc/common.h(2:9) error: redefinition of 'K'.\n", run.log);
    ASSERT_EQ(1, dependencies.Count());
    EXPECT_STREQ("mem://inc/common.h", dependencies[0].Get());

    WriteFile("mem://inc/nested.h", "#include \"../inc/common.h\"\nn\n");
    run = Preprocess("#include \"inc/nested.h\"\nb = K;\n");
    EXPECT_TRUE(run.ok) << run.log;
    // Each marker gives the file and line of the text that follows. After an include the outer
    // file goes on at the line below the directive, hence nested.h at 2 and then main.vqsl at 2;
    // without these markers later errors would point to the wrong place.
    EXPECT_EQ(
        "@f \"mem://inc/nested.h\" 1\n"
        "@f \"mem://inc/common.h\" 1\n"
        "float a;   \n"
        "\n"
        "\n"
        "@f \"mem://inc/nested.h\" 2\n"
        "n\n"
        "\n"
        "@f \"mem://main.vqsl\" 2\n"
        "b = 3;\n",
        run.output);

    // An include in an inactive region is not read.
    run = Preprocess("#if 0\n#include \"missing.h\"\n#endif\nx\n");
    EXPECT_TRUE(run.ok) << run.log;
    EXPECT_EQ("\n\n\nx\n", run.output);

    // A name that leads to a string macro.
    run = Preprocess("#define FILE \"inc/common.h\"\n#define ALIAS FILE\n#include ALIAS\nc\n");
    EXPECT_TRUE(run.ok) << run.log;
    EXPECT_NE(std::string::npos, run.output.find("@f \"mem://inc/common.h\" 1\nfloat a;"));
    EXPECT_NE(std::string::npos, run.output.find("@f \"mem://main.vqsl\" 4\nc\n"));
}

// Each log is compared whole, so a case also proves that no further message follows. A position is
// line and column counted from 1: in "#define _X 1" the name starts at column 9. The underscore
// rule holds even inside an inactive region.
TEST_F(PreprocessorTest, ExactErrorLogs) {
    WriteFile("mem://bad.h", "x\n#define _Y 1\n");
    WriteFile("mem://self.h", "#include \"self.h\"\n");
    // The explicit length is needed because the constructor would otherwise stop at the zero byte
    // and the file would hold just "a".
    WriteFile("mem://nul.h", std::string("a\0b\n", 4));
    // Seven levels may be open at once. The eighth #if is refused and not counted as open, so
    // seven #endif lines balance the rest and one error remains.
    const std::string tooManyIfs = Repeat("#if 1\n", 8) + Repeat("#endif\n", 7);
    // The directive parser's stack holds 10000 entries, one per open parenthesis.
    const std::string exhaust = "#if " + Repeat("(", 10000) + "1" + Repeat(")", 10000) + "\n#endif\n";
    // Half the depth still fits the stack. In the deeper source the error falls on column 10001,
    // which is the 9997th parenthesis, as "#if " takes the first four columns.
    const std::string deep = "#if " + Repeat("(", 5000) + "1" + Repeat(")", 5000) + "\nyes\n#endif\n";
    const std::string selfIncludes = "mem://self.h(1:2) error: too many nested include directives.\n";
    struct Case {
        const char* name;
        std::string source;
        // Not the same as an empty log: a missing #endif at the end is reported, yet the run
        // counts as successful.
        bool ok;
        // Reading goes on after an error where it can. The case with bad.h expects one message
        // from the included file and a second from main, whereas the file that includes itself
        // ends in a single message at the nesting limit.
        std::string log;
    } cases[] = {
        {"underscore", "#define _X 1\n", false,
         "mem://main.vqsl(1:9) error: identifiers must not start with an underscore.\n"},
        {"underscore inactive", "#if 0\n#define _X 1\n#endif\n", false,
         "mem://main.vqsl(2:9) error: identifiers must not start with an underscore.\n"},
        {"redefinition", "#define A 1\n#define A 2\n", false, "mem://main.vqsl(2:9) error: redefinition of 'A'.\n"},
        {"redefinition of predefined", "#define RAY 1\n#define RAY\n", false,
         "mem://main.vqsl(2:9) error: redefinition of 'RAY'.\n"},
        {"elif", "#elif 1\n", false, "mem://main.vqsl(1:2) error: unexpected elif directive.\n"},
        {"else", "x\n#else\n", false, "mem://main.vqsl(2:2) error: unexpected else directive.\n"},
        {"endif", "#endif\n", false, "mem://main.vqsl(1:2) error: unexpected endif directive.\n"},
        {"eighth if", tooManyIfs, false, "mem://main.vqsl(8:2) error: too many nested if directives.\n"},
        {"missing endif", "#if 1\nx\n", true, "mem://main.vqsl(3:1) error: expected endif directive.\n"},
        {"cycle in if", "#define A B\n#define B A\n#if A\n#endif\n", false,
         "mem://main.vqsl(3:5) error: expression must be of numeric type.\n"},
        {"cycle in elif", "#define A B\n#define B A\n#if 0\n#elif A\n#endif\n", false,
         "mem://main.vqsl(4:7) error: expression must be of numeric type.\n"},
        {"cycle operand", "#define A B\n#define B A\n#if A + 1\n#endif\n", false,
         "mem://main.vqsl(3:7) error: operands must be of numeric type.\n"},
        {"string in expression", "#define S \"s\"\n#if S\n#endif\n", false,
         "mem://main.vqsl(2:5) error: expression evaluating to a string literal is not allowed.\n"},
        {"include number", "#include 5\n", false,
         "mem://main.vqsl(1:10) error: expression must evaluate to a string literal.\n"},
        {"include not found", "#include \"missing.h\"\n", false,
         "mem://main.vqsl(1:10) error: include file was not found.\n"},
        {"include with NUL", "#include \"nul.h\"\n", false,
         "mem://main.vqsl(1:10) error: include file could not be read.\n"},
        {"error in included file", "#include \"bad.h\"\n#endif\n", false,
         "mem://bad.h(2:9) error: identifiers must not start with an underscore.\n"
         "mem://main.vqsl(2:2) error: unexpected endif directive.\n"},
        {"self include", "#include \"self.h\"\n", false, selfIncludes},
        {"function", "#if foo(1)\n#endif\n", false,
         "mem://main.vqsl(1:5) error: undeclared function-like macro 'foo'.\n"},
        {"arguments", "#if _IS_ARRAY_NODE_DEFINED(\"textures\")\n#endif\n", false,
         "mem://main.vqsl(1:5) error: invalid arguments.\n"},
        {"name argument", "#if _IS_ARRAY_NODE_DEFINED(textures, \"a\")\n#endif\n", false,
         "mem://main.vqsl(1:5) error: invalid arguments.\n"},
        {"array name", "#if _IS_ARRAY_NODE_DEFINED(\"nope\", \"x\")\n#endif\n", false,
         "mem://main.vqsl(1:28) error: invalid array name.\n"},
        {"syntax", "#define\nx\n", false, "mem://main.vqsl(2:1) error: syntax error\n"},
        {"unsigned literal", "#if 1u\n#endif\n", false, "mem://main.vqsl(1:5) error: syntax error\n"},
        {"unterminated string", "#include \"abc\nx\n", false, "mem://main.vqsl(1:10) error: syntax error\n"},
        {"deep parentheses", deep, true, ""},
        {"too deep parentheses", exhaust, false, "mem://main.vqsl(1:10001) error: memory exhausted\n"},
    };
    for (const Case& c : cases) {
        Outcome run = Preprocess(c.source);
        EXPECT_EQ(c.ok, run.ok) << c.name;
        EXPECT_EQ(c.log, run.log) << c.name;
    }
}

TEST_F(PreprocessorTest, LimitsStopRunawayText) {
    // Chained string macros grow the text 16-fold per step.
    std::string source;
    // Six macros need seven names, since each text refers to the next one. G is not defined and
    // ends the chain.
    const char* names[] = {"A", "B", "C", "D", "E", "F", "G"};
    for (int i = 0; i < 6; ++i)
        source += "#define " + std::string(names[i]) + " \"" + Repeat(names[i + 1], 1) +
                  Repeat(std::string(" ") + names[i + 1], 15) + "\"\n";
    // Names inside a string text are replaced too, so full expansion would give 16 to the sixth
    // power, or 16777216 copies of G. The limit stops it, and the error is placed at 8:1, just
    // past the seven lines of the source.
    source += "A\n";
    Outcome run = Preprocess(source);
    EXPECT_FALSE(run.ok);
    EXPECT_EQ("mem://main.vqsl(8:1) error: preprocessed text is too large.\n", run.log);

    // Includes that multiply: each level includes the next twice.
    std::string big(300 * 1024, 'z');
    big += "\n";
    WriteFile("mem://big.h", big);
    WriteFile("mem://twice1.h", "#include \"big.h\"\n#include \"big.h\"\n");
    for (int level = 2; level <= 5; ++level) {
        std::string previous = "twice" + std::to_string(level - 1) + ".h";
        WriteFile(("mem://twice" + std::to_string(level) + ".h").c_str(),
                  "#include \"" + previous + "\"\n#include \"" + previous + "\"\n");
    }
    run = Preprocess("#include \"twice5.h\"\n");
    EXPECT_FALSE(run.ok);
    EXPECT_NE(std::string::npos, run.log.find("error: preprocessed text is too large.\n")) << run.log;
    // The first and the last "error:" are the same one, so the includes still open when the limit
    // is hit don't add messages of their own.
    EXPECT_EQ(run.log.find("error:"), run.log.rfind("error:")) << run.log;
}

// Here the text stays tiny and the number of includes is what grows: fan3.h, its 16, then 256 and
// 4096 leaves make 4369. It shares the message of the size limit.
TEST_F(PreprocessorTest, ManyIncludesOrErrorsStopReading) {
    WriteFile("mem://leaf.h", "x\n");
    WriteFile("mem://fan1.h", Repeat("#include \"leaf.h\"\n", 16));
    WriteFile("mem://fan2.h", Repeat("#include \"fan1.h\"\n", 16));
    WriteFile("mem://fan3.h", Repeat("#include \"fan2.h\"\n", 16));
    // 16 * 16 * 16 leaves and their parents pass the 4096 includes one source may follow.
    Outcome run = Preprocess("#include \"fan3.h\"\n");
    EXPECT_FALSE(run.ok);
    EXPECT_NE(std::string::npos, run.log.find("error: preprocessed text is too large.\n")) << run.log;
    EXPECT_EQ(run.log.find("error:"), run.log.rfind("error:")) << run.log;
    // One level less follows 1 + 16 + 256 = 273 includes and passes. It also shows that the count
    // starts afresh after the failed run.
    run = Preprocess("#include \"fan2.h\"\n");
    EXPECT_TRUE(run.ok) << run.log;

    run = Preprocess(Repeat("#endif\n", 150));
    EXPECT_FALSE(run.ok);
    EXPECT_EQ(Repeat("x", 100), std::string(std::count(run.log.begin(), run.log.end(), '\n'), 'x'));
    EXPECT_NE(std::string::npos, run.log.find("mem://main.vqsl(100:2) error: unexpected endif directive.\n"));
}

// Each bad pair gets its own message and the check goes on to the next, so all three show up while
// the valid GOOD adds nothing. An indent of 1 puts two spaces in front of a message.
TEST_F(PreprocessorTest, AdditionalDefinitionErrorsAndMacroList) {
    indent_ = 1;
    Outcome run = Preprocess("x\n", TARGET_HLSL11, STAGE_PIXEL, nullptr,
                             {"_BAD", "1", "OK", "bad-value", "EMPTY_Q", "\"", "GOOD", "2"});
    EXPECT_FALSE(run.ok);
    EXPECT_EQ(
        "  Error: invalid additional preprocessor definition '_BAD=1' specified.\n"
        "  Error: invalid additional preprocessor definition 'OK=bad-value' specified.\n"
        "  Error: invalid additional preprocessor definition 'EMPTY_Q=\"' specified.\n",
        run.log);

    indent_ = 0;
    // With listOnly set the source text is left alone and the macros go to the log, in the order
    // of their definition.
    run = Preprocess("not read\n", TARGET_PSSL, STAGE_PIXEL, nullptr, {"GOOD", "2", "HALF", "0.5", "S", "\"t\""}, true);
    EXPECT_TRUE(run.ok);
    // The longest predefined name sets the width of the name column, so the values line up.
    const int width = (int)strlen("_TEXTURE_COORDINATE_AXIS_V_POINTS_UP");
    std::string expected;
    auto line = [&](const char* name, const char* value) {
        char buffer[256];
        // The first pair of arguments prints an indent of zero width, and the second pads the name
        // on the right to the column width.
        snprintf(buffer, sizeof buffer, "%*s%-*s %s\n", 0, "", width, name, value);
        expected += buffer;
    };
    line("_HALF_PI", "1.5707963268f");
    line("_PI", "3.1415926536f");
    line("_TWO_PI", "6.2831853072f");
    line("_TARGET_ESSL20", "1");
    line("_TARGET_ESSL30", "2");
    line("_TARGET_GLSL31", "4");
    line("_TARGET_HLSL11", "8");
    line("_TARGET_HLSL12", "16");
    line("_TARGET_PSSL", "32");
    line("_TARGET_SPIRV", "64");
    // The target groups follow the single targets and reuse two names: _TARGET_PSSL is listed as
    // 32 and again as 8, and _TARGET_SPIRV as 64 and 16. A lookup by name takes the earlier entry.
    line("_TARGET_ESSL", "1");
    line("_TARGET_GLSL", "2");
    line("_TARGET_HLSL", "4");
    line("_TARGET_PSSL", "8");
    line("_TARGET_SPIRV", "16");
    // The value is the name of the target and not its number, so a comparison gets to 32 through
    // the entry of that name.
    line("_TARGET", "_TARGET_PSSL");
    line("_TARGET_GROUP", "_TARGET_PSSL");
    line("_TEXTURE_COORDINATE_AXIS_V_POINTS_UP", "0");
    line("GOOD", "2");
    line("HALF", "0.500000");
    // The list shows a string without its quotes, unlike text substituted into a source.
    line("S", "t");
    EXPECT_EQ(expected, run.log);
    EXPECT_TRUE(log_.hasText);
    EXPECT_EQ("", run.output);
}

TEST_F(PreprocessorTest, ResetKeepsOnlyThePredefinedMacros) {
    Outcome run = Preprocess("#define USER 1\nUSER\n");
    EXPECT_TRUE(run.ok);
    EXPECT_NE(nullptr, preprocessor_.FindMacro("USER"));
    preprocessor_.Reset();
    // These are the first fifteen lines of the list above: three pi values, seven targets and five
    // groups. The entries that depend on the target of a run are not among them.
    EXPECT_EQ(15, preprocessor_.Macros().Count());
    EXPECT_EQ(15, preprocessor_.PredefinedCount());
    EXPECT_EQ(nullptr, preprocessor_.FindMacro("USER"));
    EXPECT_STREQ("", preprocessor_.Output().Get());
    // A second source starts from the predefined macros again: no redefinition.
    run = Preprocess("#define USER 2\nUSER\n");
    EXPECT_TRUE(run.ok) << run.log;
    EXPECT_EQ("\n2\n", run.output);
}

// SubstituteMacroTextsInOrder serves as the reference for SubstituteMacroTexts: both have to give
// the same text, with whole names replaced and longer words such as AB left alone.
TEST(MacroSubstitution, OnePassMatchesMacroByMacro) {
    struct Case {
        // The order of the macros decides the result. With A to B and then B to C, "A B" ends as
        // "C C"; with B to C first, the B that comes from A is too late to be replaced and the
        // result is "B C".
        std::vector<MacroText> macros;
        std::string text;
        std::string expected;
    } cases[] = {
        {{{"A", "B"}, {"B", "C"}}, "A B", "C C"}, {{{"B", "C"}, {"A", "B"}}, "A B", "B C"},
        {{{"A", "A A"}, {"A", "x"}}, "A", "x x"}, {{{"A", "\"B\""}, {"B", "1"}}, "A;AB", "\"1\";AB"},
        {{{"X", ""}}, "a X b", "a  b"},           {{{"a.b", "c"}}, "a.b x.a.b a.bc", "c x.c a.bc"},
    };
    for (const Case& c : cases) {
        std::string fast = c.text;
        std::string plain = c.text;
        // The last argument limits the size of the result; about a million characters is far more
        // than these cases need.
        ASSERT_TRUE(SubstituteMacroTexts(c.macros, &fast, 1 << 20));
        ASSERT_TRUE(SubstituteMacroTextsInOrder(c.macros, &plain, 1 << 20));
        EXPECT_EQ(c.expected, fast) << c.text;
        EXPECT_EQ(c.expected, plain) << c.text;
    }
    std::string text = "A";
    // One replacement would turn a single letter into 100 characters, past the limit of 50, and
    // this is reported as false.
    EXPECT_FALSE(SubstituteMacroTexts({{"A", std::string(100, 'x')}}, &text, 50));
}
