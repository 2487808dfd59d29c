/*
 * Feeds Shader XML text and fixture files to the ShaderXml reader and checks the description it
 * builds and the log text of its refusals. Most tests take one valid set of arrays, replace some
 * by id, join them with MakeXml and read the result. A reader keeps its description after a read,
 * so tests that read valid text twice call Clear in between or make a new reader with a new log.
 * Some tests go through Driver instead, which holds such a reader and adds the dependency map, the
 * up-to-date test and the main log.
 */
#include <gtest/gtest.h>
#include <string.h>

#include <map>
#include <string>

#include "ShaderToolTestSupport.h"
#include "core/EngineFlags.h"
#include "shadertool/driver/CompilerLog.h"
#include "shadertool/driver/Driver.h"
#include "shadertool/driver/ShaderTargets.h"
#include "shadertool/driver/ShaderXml.h"
#include "shadertool/driver/ShaderXmlData.h"

using namespace ShaderTool;

namespace {

// Arrays of a small valid version 2.5 Shader XML; each case replaces some of them.
std::map<std::string, std::string> BaseArrays() {
    // The three vertex inputs are the smallest change-free base for the format checks: position,
    // color and first texture coordinate give format 1 + 2 + 4 = 7. The vertex code has a line
    // break at both ends and the pixel code has none, so both ways of writing CDATA are read.
    return {
        {"info",
         "<node id=\"version\" value=\"2\"/><node id=\"revision\" value=\"5\"/>"
         "<node id=\"tags\" value=\"WATER,LIT\"/>"},
        {"vertex_input",
         "<node id=\"position\" semantic=\"POSITION\"/><node id=\"color\" semantic=\"COLOR\"/>"
         "<node id=\"uv\" semantic=\"TEXTURE_COORDINATE_0\"/>"},
        {"vertex_output",
         "<node id=\"position\" type=\"FLOAT4\" semantic=\"POSITION\"/>"
         "<node id=\"uv\" type=\"FLOAT2\" semantic=\"TEXCOORD\"/>"},
        {"vertex_constants", "<node id=\"transform\" type=\"FLOAT4X4\" semantic=\"WORLD_VIEW_PROJECTION_TRANSFORM\"/>"},
        {"pixel_constants", "<node id=\"tint\" type=\"FLOAT4\"/><node id=\"flags\" type=\"INT4\" count=\"3\"/>"},
        {"constants", "<node id=\"time\" type=\"FLOAT4\"/>"},
        {"textures", "<node id=\"diffuse\" type=\"2D\" slot=\"0\" stages=\"pixel\"/>"},
        {"pixel_output", "<node id=\"color\"/>"},
        {"constant_buffers", "<node id=\"frame\" slot=\"1\"/>"},
        {"sources",
         "<node type=\"vertex\"><![CDATA[\nvoid main() {}\n]]></node>\n"
         "<node type=\"pixel\"><![CDATA[void main() {}]]></node>"},
    };
}

// The map is walked in id order, not in the order of BaseArrays. That puts "constant_buffers",
// "constants" and "definitions" ahead of "info", so the reader has to find arrays by id and cannot
// count on seeing the version first.
std::string MakeXml(const std::map<std::string, std::string>& arrays) {
    std::string text = "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<root>\n";
    for (const auto& array : arrays) {
        // This marker leaves the array out altogether, which is a different input from an array
        // with no nodes.
        if (array.second == "<missing>") continue;
        text += "<array id=\"" + array.first + "\">" + array.second + "</array>\n";
    }
    return text + "</root>\n";
}

// Each call starts from a fresh copy of the base arrays, so a replacement in one case cannot leak
// into the next.
std::string WithArray(const std::string& id, const std::string& content) {
    auto arrays = BaseArrays();
    arrays[id] = content;
    return MakeXml(arrays);
}

// Each test gets its own log and reader. log_ has to stay declared before reader_: the reader is
// given its address, and members are built in declaration order and destroyed in reverse, so the
// log outlives the reader.
class ShaderXmlTest : public ShaderToolFileTest {
protected:
    // With withoutCode set, sources are listed with empty code, and a description that has no
    // "sources" array is accepted.
    bool ReadText(const std::string& text, bool withoutCode = false) {
        return reader_.ReadText(text.c_str(), withoutCode);
    }

    CompilerLog log_;
    ShaderXml reader_{&log_};
};

}  // namespace

TEST_F(ShaderXmlTest, ReadsACompleteDescription) {
    ASSERT_TRUE(ReadText(MakeXml(BaseArrays()))) << log_.text.Get();
    EXPECT_FALSE(log_.hasText) << log_.text.Get();
    const ShaderDescription& d = reader_.Description();
    // The version number sits above the low 16 bits and the revision in them: version 2, revision
    // 5 gives 0x20005.
    EXPECT_EQ(0x20005u, d.version);
    EXPECT_STREQ("WATER,LIT", d.tags.Get());
    // No target and no feature level in the info array means all seven targets.
    EXPECT_EQ(127u, d.targets);
    EXPECT_EQ(7u, d.vertexFormat);
    // -1 stands for "no group", because 0 is a group a ray-tracing file can name.
    EXPECT_EQ(-1, d.rayTracingGroup);
    EXPECT_EQ(3u, d.stages);

    ASSERT_EQ(3, d.vertexInputs.Count());
    EXPECT_EQ(VERTEX_TEXTURE_COORDINATE_0, d.vertexInputs[2].semantic);
    EXPECT_EQ(2, d.vertexInputs[2].type.vectorSize);
    EXPECT_EQ(QUALIFIER_CONST, d.vertexInputs[2].type.qualifier);

    ASSERT_EQ(2, d.vertexOutputs.Count());
    EXPECT_TRUE(d.vertexOutputs[0].isPosition);
    // Reading alone marks the position output as used; the other output stays unused at this
    // point.
    EXPECT_TRUE(d.vertexOutputs[0].used);
    EXPECT_FALSE(d.vertexOutputs[1].used);

    ASSERT_EQ(1, d.vertexConstants.entries.Count());
    const ConstantEntry& transform = d.vertexConstants.entries[0];
    EXPECT_STREQ("transform", transform.id.Get());
    EXPECT_EQ(CONSTANT_SEMANTIC_WORLD_VIEW_PROJECTION_TRANSFORM, transform.semantic);
    // 4 x 4 floats of 4 bytes. The array size stays 0 because the node has no count, which tells a
    // plain constant from an array.
    EXPECT_EQ(64, transform.size);
    EXPECT_EQ(4, transform.type.matrixSize);
    EXPECT_EQ(0, transform.type.arraySize);
    EXPECT_EQ(-1, d.vertexConstants.pushConstantOffset);
    ASSERT_EQ(2, d.pixelConstants.entries.Count());
    const ConstantEntry& flags = d.pixelConstants.entries[1];
    EXPECT_EQ(CONSTANT_SEMANTIC_NONE, flags.semantic);
    // One INT4 is 16 bytes and count is 3, so the size covers the whole array: 3 x 16 = 48.
    EXPECT_EQ(48, flags.size);
    EXPECT_EQ(3, flags.type.arraySize);
    EXPECT_EQ(BASE_INT, flags.type.baseType);
    ASSERT_EQ(1, d.constants.entries.Count());

    ASSERT_EQ(1, d.textures.Count());
    EXPECT_EQ(0, d.textures[0].slot);
    // The stages use the same bits as the description's mask, 1 for vertex and 2 for pixel, so
    // "pixel" alone is 2.
    EXPECT_EQ(2u, d.textures[0].stages);
    EXPECT_EQ(TEXTURE_KIND_2D, d.textures[0].type.textureKind);
    ASSERT_EQ(1, d.pixelOutputs.Count());
    ASSERT_EQ(1, d.constantBuffers.Count());
    EXPECT_EQ(1, d.constantBuffers[0].slot);

    ASSERT_EQ(2, d.sources.Count());
    // The list is sorted, so the pixel source comes first although the XML names the vertex source
    // first. The number keeps the place in the XML, counted from 1, and is what messages such as
    // "shader source 2" refer to.
    EXPECT_EQ(STAGE_PIXEL, d.sources[0].stage);
    EXPECT_EQ(2, d.sources[0].number);
    EXPECT_STREQ("void main() {}", d.sources[0].code.Get());
    EXPECT_EQ(STAGE_VERTEX, d.sources[1].stage);
    EXPECT_EQ(127u, d.sources[1].targets);
    // The line break right after the CDATA opening is dropped, the one at the end is kept.
    EXPECT_STREQ("void main() {}\n", d.sources[1].code.Get());
}

// A missing "info" array is not a failure: the read succeeds, logs nothing and leaves the
// description empty. Version 0 is what tells this case from a real Shader XML, so a true result
// alone does not mean there is something to compile.
TEST_F(ShaderXmlTest, TextWithoutInfoArrayIsNoShaderXml) {
    auto arrays = BaseArrays();
    arrays["info"] = "<missing>";
    EXPECT_TRUE(ReadText(MakeXml(arrays)));
    EXPECT_EQ(0u, reader_.Description().version);
    EXPECT_EQ(0, reader_.Description().vertexInputs.Count());
    EXPECT_FALSE(log_.hasText);
}

TEST_F(ShaderXmlTest, VersionSelectsArrayNames) {
    // 2.4: definitions from "definitions", textures from "pixel_textures" for the pixel stage.
    auto arrays = BaseArrays();
    arrays["info"] = "<node id=\"version\" value=\"2\"/><node id=\"revision\" value=\"4\"/>";
    arrays["definitions"] = "<node id=\"N\" value=\"2\"/>";
    arrays["textures"] = "<missing>";
    arrays["pixel_textures"] = "<node id=\"sky\" type=\"CUBE\"/>";
    // The count is a name here, so the definitions must be known before the constants are worked
    // out; N is 2 in this half of the test and 3 in the next.
    arrays["pixel_constants"] = "<node id=\"tint\" type=\"FLOAT4\" count=\"N\"/>";
    ASSERT_TRUE(ReadText(MakeXml(arrays))) << log_.text.Get();
    const ShaderDescription& d = reader_.Description();
    ASSERT_EQ(1, d.definitions.Count());
    EXPECT_EQ(DEFINITION_INTEGER, d.definitions[0].type);
    ASSERT_EQ(1, d.textures.Count());
    // The node has no "stages" attribute; a texture from "pixel_textures" gets the pixel bit 2 by
    // itself.
    EXPECT_EQ(2u, d.textures[0].stages);
    EXPECT_EQ(TEXTURE_KIND_CUBE, d.textures[0].type.textureKind);
    EXPECT_EQ(2, d.pixelConstants.entries[0].type.arraySize);
    // In 2.4 "constants" already holds general constants, so the base entry "time" is read as one.
    EXPECT_EQ(1, d.constants.entries.Count());

    // 2.3: "constants" holds the definitions and there are no general constants.
    reader_.Clear();
    arrays["info"] = "<node id=\"version\" value=\"2\"/><node id=\"revision\" value=\"3\"/>";
    arrays["definitions"] = "<missing>";
    // The same array id now feeds the definitions. The pixel constant from above still asks for
    // count N, so its array size of 3 shows that the value came from here.
    arrays["constants"] = "<node id=\"N\" value=\"3\"/><node id=\"F\" value=\"1.5\"/>";
    ASSERT_TRUE(ReadText(MakeXml(arrays))) << log_.text.Get();
    ASSERT_EQ(2, reader_.Description().definitions.Count());
    EXPECT_EQ(DEFINITION_FLOAT, reader_.Description().definitions[1].type);
    EXPECT_EQ(0, reader_.Description().constants.entries.Count());
    EXPECT_EQ(3, reader_.Description().pixelConstants.entries[0].type.arraySize);
}

// HLSL,SPIRV is 24 + 64 = 88 and ~ESSL is 127 - 3 = 124. Without a target list the feature level
// picks the targets: level 2 drops ESSL20 (127 - 1 = 126) and level 3 leaves HLSL12 and SPIRV (16
// + 64 = 80). The last row shows that a target list wins: level 9 beside it is not reported, while
// level 4 on its own is refused.
TEST_F(ShaderXmlTest, InfoTargetsAndFeatureLevels) {
    struct Case {
        const char* info;
        uint32_t targets;
        const char* error;
    } cases[] = {
        {"<node id=\"target\" value=\"HLSL,SPIRV\"/>", 88, nullptr},
        {"<node id=\"target\" value=\"~ESSL\"/>", 124, nullptr},
        {"<node id=\"target\" value=\"\"/>", 127, nullptr},
        {"<node id=\"target\" value=\"ESSL20,\"/>", 0, "info array has invalid target(s)."},
        {"<node id=\"feature_level\" value=\"1\"/>", 127, nullptr},
        {"<node id=\"feature_level\" value=\"2\"/>", 126, nullptr},
        {"<node id=\"feature_level\" value=\"3\"/>", 80, nullptr},
        {"<node id=\"feature_level\" value=\"4\"/>", 0, "info array has invalid feature level."},
        {"<node id=\"target\" value=\"SPIRV\"/><node id=\"feature_level\" value=\"9\"/>", 64, nullptr},
    };
    for (const Case& c : cases) {
        // A new log and reader for each row, so the exact comparison of the log sees this row's
        // messages only.
        CompilerLog log;
        ShaderXml reader(&log);
        std::string info =
            std::string("<node id=\"version\" value=\"2\"/><node id=\"revision\" value=\"5\"/>") + c.info;
        bool ok = reader.ReadText(WithArray("info", info).c_str(), false);
        EXPECT_EQ(c.error == nullptr, ok) << c.info << log.text.Get();
        if (c.error) {
            EXPECT_EQ(std::string("Error: ") + c.error + "\n", log.text.Get()) << c.info;
        } else {
            // Compared only for rows that read successfully; the 0 in the error rows is not
            // checked.
            EXPECT_EQ(c.targets, reader.Description().targets) << c.info;
        }
    }
}

// Every refusal of the reader, with the message it logs. Each case replaces arrays of the
// valid base description.
TEST_F(ShaderXmlTest, RefusalsAndTheirMessages) {
    // The whole log is compared, so each case also fixes which checks still run after the first
    // failure. An unknown semantic is followed by the format error, because its bit is missing
    // from the format. Nodes with a missing or underscored id bring no format error, so their
    // semantics still count. Changing the order of the reader's checks, or stopping at the first
    // error, therefore breaks cases here even when the same files are still refused.
    struct Case {
        std::map<std::string, std::string> arrays;
        const char* messages;
    } cases[] = {
        {{{"info", "<node id=\"version\" value=\"2\"/><node id=\"revision\" value=\"1\"/>"}},
         "Error: file is of invalid version.\n"},
        {{{"definitions", "<node id=\"A\"/>"}},
         "Error: definition / general constant 'A' does not have 'value' attribute.\n"},
        {{{"definitions", "<node id=\"_A\" value=\"1\"/><node value=\"2\"/>"}},
         "Error: definition / general constant id starts with an underscore.\n"
         "Error: definition / general constant does not have 'id' attribute.\n"},
        {{{"vertex_input",
           "<node id=\"p\" semantic=\"POSITION\"/><node id=\"c\" semantic=\"COLOR\"/>"
           "<node id=\"t\" semantic=\"TEXTURE_COORDINATE_0\"/>"
           "<node id=\"t1\" semantic=\"TEXTURE_COORDINATE_1\"/>"}},
         "Error: vertex input format is invalid.\n"},
        {{{"vertex_input", "<node id=\"p\" semantic=\"PLACE\"/>"}},
         "Error: vertex input variable 'p' has invalid semantic.\n"
         "Error: vertex input format is invalid.\n"},
        {{{"vertex_input", "<missing>"}}, "Error: vertex input format is invalid.\n"},
        {{{"vertex_input",
           "<node semantic=\"POSITION\"/><node id=\"_c\" semantic=\"COLOR\"/>"
           "<node id=\"t\" semantic=\"TEXTURE_COORDINATE_0\"/>"}},
         "Error: vertex input variable does not have 'id' attribute.\n"
         "Error: vertex input variable id starts with an underscore.\n"},
        // Repeated names are found while nothing has failed yet: after a failure nothing more
        // is added to the list.
        {{{"vertex_input",
           "<node id=\"p\" semantic=\"POSITION\"/><node id=\"c\" semantic=\"COLOR\"/>"
           "<node id=\"p\" semantic=\"TEXTURE_COORDINATE_0\"/>"}},
         "Error: vertex input with name 'p' already exists.\n"},
        // Ids are written into the texts, where "__" is reserved.
        {{{"vertex_constants", "<node id=\"x__y\" type=\"FLOAT4\"/>"}},
         "Error: constant variable (vertex_constants) id 'x__y' holds two underscores in a row.\n"},
        {{{"textures", "<node id=\"a__\" type=\"2D\" stages=\"pixel\"/>"}},
         "Error: texture variable id 'a__' holds two underscores in a row.\n"},
        {{{"vertex_constants", "<node type=\"FLOAT4\"/><node id=\"_x\" type=\"FLOAT4\"/>"}},
         "Error: constant variable (vertex_constants) does not have 'id' attribute.\n"
         "Error: constant variable (vertex_constants) id starts with an underscore.\n"},
        {{{"pixel_constants",
           "<node id=\"a\" type=\"FLOAT4\" count=\"0\"/>"
           "<node id=\"b\" type=\"FLOAT4\" count=\"UNKNOWN\"/>"
           "<node id=\"c\" type=\"FLOAT4\" count=\"\"/>"
           "<node id=\"d\" type=\"FLOAT4\" count=\"99999999999\"/>"}},
         "Error: constant variable (pixel_constants) 'a' has invalid count.\n"
         "Error: constant variable (pixel_constants) 'b' has invalid count.\n"
         "Error: constant variable (pixel_constants) 'c' has invalid count.\n"
         "Error: constant variable (pixel_constants) 'd' has invalid count.\n"},
        {{{"constants",
           "<node id=\"d\" type=\"FLOAT4\"/><node id=\"d\" type=\"FLOAT4\"/>"
           "<node id=\"a\" type=\"FLOAT3\"/><node id=\"b\"/><node id=\"c\" type=\"INT4\" "
           "semantic=\"SCREEN\"/>"}},
         "Error: shader constant with name 'd' already exists.\n"
         "Error: constant variable (constants) 'a' has invalid type.\n"
         "Error: constant variable (constants) 'b' has invalid type.\n"
         "Error: constant variable (constants) 'c' has invalid semantic.\n"},
        {{{"vertex_output", "<node id=\"p\" type=\"VEC4\" semantic=\"POSITION\"/>"}},
         "Error: vertex output variable 'p' has invalid type.\n"
         "Error: vertex output position variable 'p' is not of type 'FLOAT4'.\n"},
        {{{"vertex_output",
           "<node id=\"p\" type=\"FLOAT4\" semantic=\"POSITION\"/>"
           "<node id=\"q\" type=\"FLOAT4\" semantic=\"POSITION\"/>"}},
         "Error: multiple vertex output variables with semantic 'POSITION' exist.\n"},
        {{{"vertex_output", "<node id=\"p\" type=\"FLOAT3\" semantic=\"POSITION\"/>"}},
         "Error: vertex output position variable 'p' is not of type 'FLOAT4'.\n"},
        {{{"vertex_output", "<node id=\"uv\" type=\"FLOAT2\"/>"}},
         "Error: no vertex output variable with semantic 'POSITION' specified.\n"},
        {{{"vertex_output",
           "<node id=\"p\" type=\"FLOAT4\" semantic=\"POSITION\"/>"
           "<node id=\"p\" type=\"FLOAT4\"/>"}},
         "Error: vertex output with name 'p' already exists.\n"},
        {{{"textures",
           "<node id=\"a\" type=\"2D\" stages=\"pixel\"/><node id=\"b\" type=\"2D\" stages=\"pixel\"/>"
           "<node id=\"c\" type=\"2D\" stages=\"pixel\"/><node id=\"d\" type=\"2D\" stages=\"pixel\"/>"
           "<node id=\"e\" type=\"2D\" stages=\"pixel\"/><node id=\"f\" type=\"2D\" stages=\"pixel\"/>"
           "<node id=\"g\" type=\"2D\" stages=\"pixel\"/><node id=\"h\" type=\"2D\" stages=\"pixel\"/>"
           "<node id=\"i\" type=\"2D\" stages=\"pixel\"/>"}},
         "Error: too many texture variables, the maximum is 8.\n"},
        {{{"textures", "<node id=\"t\" type=\"2D\" slot=\"-1\" stages=\"pixel\"/>"}},
         "Error: texture variable 't' has invalid slot.\n"},
        {{{"textures",
           "<node id=\"t\" type=\"1D\" stages=\"pixel\"/><node id=\"u\" stages=\"pixel\"/>"
           "<node id=\"v\" type=\"2D[\" stages=\"pixel\"/>"}},
         "Error: texture variable 't' has invalid type.\n"
         "Error: texture variable 'u' has invalid type.\n"
         "Error: texture variable 'v' has invalid type.\n"},
        {{{"textures", "<node id=\"t\" type=\"2D\" address_u=\"REPEAT\" filter_min=\"CUBIC\" stages=\"pixel\"/>"}},
         "Error: pixel texture variable 't' has invalid address mode.\n"
         "Error: pixel texture variable 't' has invalid filter mode.\n"},
        {{{"textures", "<node id=\"t\" type=\"2D\" sample_compare=\"1\" stages=\"pixel\"/>"}},
         "Error: pixel texture variable 't' specifies removed 'sample_compare' attribute. Change the "
         "attribute definition to 'compare_function=\"GREATER_OR_EQUAL\"'. As the old behaviour used "
         "'less or equal' comparison, adjust the results of sampleTextureCompare*() calls "
         "accordingly.\n"},
        {{{"textures",
           "<node id=\"t\" type=\"2D\" compare_function=\"GREATER_OR_EQUAL\" address_u=\"CLAMP\" "
           "stages=\"pixel\"/><node id=\"u\" type=\"2D\" compare_function=\"LESS\" stages=\"pixel\"/>"}},
         "Error: pixel texture variable 't' specifies 'compare_function', but does not specify all "
         "address modes and/or filter modes.\n"
         "Error: pixel texture variable 'u' has invalid comparison function.\n"},
        {{{"textures", "<node id=\"t\" type=\"2D\" source=\"missing.png\" stages=\"pixel\"/>"}},
         "Error: texture variable 't' has invalid source.\n"},
        {{{"textures", "<node id=\"t\" type=\"2D\" stages=\"pixel,geometry\"/><node id=\"u\" type=\"2D\"/>"}},
         "Error: invalid shader stage 'geometry' specified in texture variable\n"
         "Error: texture variable 'u' has invalid shader stages.\n"},
        {{{"textures",
           "<node id=\"t\" type=\"2D\" slot=\"3\" stages=\"pixel\"/>"
           "<node id=\"u\" type=\"2D\" slot=\"3\" stages=\"vertex\"/>"
           "<node id=\"t\" type=\"3D\" stages=\"pixel\"/>"}},
         "Error: texture 'u' has already used slot.\n"
         "Error: texture with name 't' already exists.\n"},
        {{{"textures", "<node id=\"t\" type=\"2D[]\" stages=\"pixel\"/>"}},
         "Error: the type of texture variable 't' is array, which is not supported in non ray "
         "tracing shaders\n"},
        {{{"pixel_output", "<node id=\"a\"/><node id=\"a\"/><node name=\"b\"/><node id=\"_o\"/>"}},
         "Error: pixel output with name 'a' already exists.\n"
         "Error: pixel output variable does not have 'id' attribute.\n"
         "Error: pixel output variable id starts with an underscore.\n"},
        {{{"constant_buffers",
           "<node id=\"b\" slot=\"2\"/><node id=\"b\" slot=\"5\"/>"
           "<node id=\"c\" slot=\"2\"/><node id=\"a\"/>"}},
         "Error: constant buffer with name 'b' already exists.\n"
         "Error: constant buffer slot of 'c' is already used.\n"
         "Error: constant buffer 'a' has invalid slot.\n"},
        {{{"ray_payloads",
           "<node id=\"p\" type=\"FLOAT4\"/><node id=\"q\" slot=\"0\" type=\"_Hidden\"/>"
           "<node id=\"r\" slot=\"0\" type=\"\"/>"}},
         "Error: ray payload variable 'p' has invalid slot.\n"
         "Error: ray payload variable 'q' has invalid type.\n"
         "Error: ray payload variable 'r' has invalid type.\n"},
        {{{"ray_payloads", "<node id=\"p\" slot=\"0\" type=\"Hit\"/><node id=\"p\" slot=\"1\" type=\"UINT2\"/>"}},
         "Error: ray payload with name 'p' already exists.\n"},
        {{{"sources", "<missing>"}}, "Error: required array 'sources' does not exist.\n"},
        {{{"sources",
           "<node type=\"geometry\"><![CDATA[x]]></node>"
           "<node type=\"vertex\" target=\"METAL\"><![CDATA[x]]></node>"}},
         "Error: shader source 1 has invalid type.\n"
         "Error: shader source 2 has invalid target(s).\n"},
        {{{"sources", "<node type=\"vertex\" file=\"a.vqsl\"><![CDATA[x]]></node>"}},
         "Error: shader source 1 defines code as both file and CDATA.\n"},
        {{{"sources", "<node type=\"pixel\"/><node type=\"vertex\"/>"}},
         "Error: shader source 2 does not define code.\n"},
        {{{"sources", "<node type=\"vertex\"><![CDATA[x]]></node><node type=\"vertex\"><![CDATA[y]]></node>"}},
         "Error: multiple vertex shader sources target all targets.\n"},
        {{{"sources",
           "<node type=\"vertex\" target=\"SPIRV\"><![CDATA[x]]></node>"
           "<node type=\"vertex\"><![CDATA[y]]></node>"}},
         "Error: multiple vertex shader sources target the same target.\n"},
        {{{"sources",
           "<node type=\"pixel\" target=\"HLSL\"><![CDATA[x]]></node>"
           "<node type=\"pixel\" target=\"HLSL12,SPIRV\"><![CDATA[y]]></node>"}},
         "Error: multiple pixel shader sources target the same target.\n"},
        {{{"sources", "<node type=\"rchit\"><![CDATA[x]]></node>"}},
         "Error: 'ray_tracing_group' must be set in 'info' array for ray tracing shaders, and must "
         "not be set for non ray tracing shaders.\n"},
    };
    for (const Case& c : cases) {
        // Two sources of one stage clash when their target masks share a bit, not only when they
        // are equal: HLSL is 24 and HLSL12,SPIRV is 80, and 24 & 80 = 16, the HLSL12 bit, so that
        // pair is refused.
        auto arrays = BaseArrays();
        // The replacement is of whole arrays, and the assignment also adds those the base lacks,
        // such as "definitions" and "ray_payloads".
        for (const auto& replaced : c.arrays) arrays[replaced.first] = replaced.second;
        CompilerLog log;
        ShaderXml reader(&log);
        EXPECT_FALSE(reader.ReadText(MakeXml(arrays).c_str(), false)) << c.messages;
        EXPECT_STREQ(c.messages, log.text.Get());
    }
}

TEST_F(ShaderXmlTest, TenVertexInputsGiveTheMaximumMessage) {
    std::string inputs;
    // Nine different semantics, which is also the maximum, so the tenth input has to repeat one.
    // The count message must come first in spite of the repeated POSITION.
    const char* semantics[] = {
        "POSITION",       "COLOR",          "TEXTURE_COORDINATE_0", "NORMAL",  "TANGENT", "BITANGENT",
        "4_BONE_INDICES", "4_BONE_WEIGHTS", "TEXTURE_COORDINATE_1", "POSITION"};
    for (int i = 0; i < 10; ++i) {
        inputs += "<node id=\"i" + std::to_string(i) + "\" semantic=\"" + semantics[i] + "\"/>";
    }
    EXPECT_FALSE(ReadText(WithArray("vertex_input", inputs)));
    // 58 characters are exactly the first message with its line break; what is logged after it is
    // left open.
    EXPECT_EQ(0, strncmp("Error: too many vertex input variables, the maximum is 9.\n", log_.text.Get(), 58))
        << log_.text.Get();
}

TEST_F(ShaderXmlTest, ValidVertexFormats) {
    // The format is the sum of one bit per semantic. The second row is 1 + 2 + 4 + 8 + 32 + 64 =
    // 111, and the third is 1 + 128 + 256 = 385 for position, bone indices and bone weights. Known
    // bits are not enough: 3 (position and color) and 257 (weights without indices) are refused,
    // so formats are matched as whole sets.
    struct Case {
        std::vector<const char*> semantics;
        uint32_t format;
        bool valid;
    } cases[] = {
        {{"POSITION"}, 1, true},
        {{"POSITION", "COLOR", "TEXTURE_COORDINATE_0", "NORMAL", "TANGENT", "BITANGENT"}, 111, true},
        {{"POSITION", "4_BONE_INDICES", "4_BONE_WEIGHTS"}, 385, true},
        {{"POSITION", "COLOR"}, 3, false},
        {{"POSITION", "4_BONE_WEIGHTS"}, 257, false},
    };
    for (const Case& c : cases) {
        std::string inputs;
        int n = 0;
        for (const char* s : c.semantics) {
            inputs += "<node id=\"i" + std::to_string(n++) + "\" semantic=\"" + s + "\"/>";
        }
        CompilerLog log;
        ShaderXml reader(&log);
        EXPECT_EQ(c.valid, reader.ReadText(WithArray("vertex_input", inputs).c_str(), false)) << c.format;
        // Checked for refused rows too: the reader leaves the format it summed in the description
        // even when it then rejects it.
        EXPECT_EQ(c.format, reader.Description().vertexFormat);
        if (!c.valid) {
            EXPECT_STREQ("Error: vertex input format is invalid.\n", log.text.Get());
        }
        // Only the bone row has three inputs; its second one, the bone indices, must be read as an
        // unsigned integer type.
        if (c.semantics.size() == 3) {
            EXPECT_EQ(BASE_UINT, reader.Description().vertexInputs[1].type.baseType);
        }
    }
}

TEST_F(ShaderXmlTest, CountsFromDefinitions) {
    auto arrays = BaseArrays();
    // F is a whole number but is written with a decimal point, which makes it a float definition,
    // and only an integer definition can serve as a count.
    arrays["definitions"] = "<node id=\"N\" value=\"4\"/><node id=\"F\" value=\"4.0\"/>";
    arrays["vertex_constants"] = "<node id=\"bones\" type=\"FLOAT4X4\" count=\"N\"/>";
    ASSERT_TRUE(ReadText(MakeXml(arrays))) << log_.text.Get();
    const ConstantEntry& bones = reader_.Description().vertexConstants.entries[0];
    EXPECT_EQ(4, bones.type.arraySize);
    // Four 4x4 matrices of 64 bytes each.
    EXPECT_EQ(256, bones.size);

    // The definitions are read again with the changed array, so the failure comes from the kind of
    // F, not from a missing name.
    reader_.Clear();
    arrays["vertex_constants"] = "<node id=\"bones\" type=\"FLOAT4X4\" count=\"F\"/>";
    EXPECT_FALSE(ReadText(MakeXml(arrays)));
    EXPECT_TRUE(strstr(log_.text.Get(), "'bones' has invalid count."));
}

// The second N takes the place of the first instead of adding an entry: the list stays at two, N
// keeps its first position, and its type is worked out again from the new value "x", going from
// integer to other.
TEST_F(ShaderXmlTest, LaterDefinitionsOverrideEarlierOnes) {
    auto arrays = BaseArrays();
    arrays["definitions"] = "<node id=\"N\" value=\"2\"/><node id=\"M\" value=\"true\"/><node id=\"N\" value=\"x\"/>";
    ASSERT_TRUE(ReadText(MakeXml(arrays))) << log_.text.Get();
    const nArray<DefinitionEntry>& definitions = reader_.Description().definitions;
    ASSERT_EQ(2, definitions.Count());
    EXPECT_STREQ("x", definitions[0].value.Get());
    EXPECT_EQ(DEFINITION_OTHER, definitions[0].type);
    EXPECT_EQ(DEFINITION_BOOLEAN, definitions[1].type);
}

TEST_F(ShaderXmlTest, SourcesAreSortedAndTargetSpecificComeFirst) {
    auto arrays = BaseArrays();
    // ~SPIRV is 127 - 64 = 63 and SPIRV is 64. The masks share no bit, so the two vertex sources
    // may stand side by side. The pixel stage pairs a source for all targets with one for SPIRV,
    // which is allowed in this order.
    arrays["sources"] =
        "<node type=\"vertex\" target=\"~SPIRV\"><![CDATA[a]]></node>"
        "<node type=\"vertex\" target=\"SPIRV\"><![CDATA[b]]></node>"
        "<node type=\"pixel\"><![CDATA[c]]></node>"
        "<node type=\"pixel\" target=\"SPIRV\"><![CDATA[d]]></node>";
    ASSERT_TRUE(ReadText(MakeXml(arrays))) << log_.text.Get();
    const nArray<ShaderSource>& sources = reader_.Description().sources;
    ASSERT_EQ(4, sources.Count());
    // Inside a stage the source for named targets comes before the one for all targets, although
    // the XML has them the other way round. A search from the front for a target therefore meets
    // the specific source first.
    EXPECT_STREQ("d", sources[0].code.Get());
    EXPECT_STREQ("c", sources[1].code.Get());
    EXPECT_EQ(STAGE_VERTEX, sources[2].stage);
    EXPECT_EQ(STAGE_VERTEX, sources[3].stage);
    EXPECT_EQ(63u, sources[2].targets);
    EXPECT_EQ(64u, sources[3].targets);
}

// The order in the XML matters. A source for all targets followed by one for SPIRV is an override
// and is accepted; the reverse order is refused as two sources for the same target, as
// RefusalsAndTheirMessages checks.
TEST_F(ShaderXmlTest, GeneralSourceFirstThenSpecificIsAccepted) {
    auto arrays = BaseArrays();
    arrays["sources"] =
        "<node type=\"vertex\"><![CDATA[general]]></node>"
        "<node type=\"vertex\" target=\"SPIRV\"><![CDATA[spirv]]></node>"
        "<node type=\"pixel\"/>";
    ASSERT_TRUE(ReadText(MakeXml(arrays))) << log_.text.Get();
    const nArray<ShaderSource>& sources = reader_.Description().sources;
    ASSERT_EQ(2, sources.Count());  // a pixel source without code is accepted, not listed
    EXPECT_STREQ("spirv", sources[0].code.Get());
    EXPECT_STREQ("general", sources[1].code.Get());
    // The mask is still 1 + 2: the pixel stage counts as present although its node gave no code
    // and no entry in the list.
    EXPECT_EQ(3u, reader_.Description().stages);
}

TEST_F(ShaderXmlTest, RayTracingSourceStandsAlone) {
    auto arrays = BaseArrays();
    arrays["info"] =
        "<node id=\"version\" value=\"2\"/><node id=\"revision\" value=\"5\"/>"
        "<node id=\"ray_tracing_group\" value=\"1\"/>";
    arrays["textures"] = "<missing>";
    // General constants are not allowed for "rchit" and "rmiss", so the base array has to go
    // before the file can be valid.
    arrays["constants"] = "<missing>";
    // "TRUE", "true" and "1" all mark the input payload, while "yes" does not. An "rchit" shader
    // needs exactly one such payload: with none or two the cases below are refused.
    arrays["ray_payloads"] = "<node id=\"hit\" slot=\"0\" type=\"HitInfo\" input=\"TRUE\"/>";
    arrays["sources"] = "<node type=\"rchit\"><![CDATA[x]]></node>";
    ASSERT_TRUE(ReadText(MakeXml(arrays))) << log_.text.Get();
    EXPECT_EQ(1, reader_.Description().rayTracingGroup);
    // A payload type that is no built-in type name is taken as the name of a structure, and the
    // name is kept for later.
    EXPECT_EQ(BASE_STRUCT, reader_.Description().rayPayloads[0].type.baseType);
    EXPECT_STREQ("HitInfo", reader_.Description().rayPayloads[0].type.name.Get());

    // These cases change the valid ray-tracing arrays above, not the base ones, so each message
    // has a single cause. The texture case also shows that the array type "2D[]" draws no
    // complaint here, where only the slot is missing; in a pixel shader the same type is refused.
    struct Case {
        std::map<std::string, std::string> arrays;
        const char* message;
    } cases[] = {
        {{{"sources", "<node type=\"rchit\"><![CDATA[x]]></node><node type=\"rmiss\"><![CDATA[y]]></node>"}},
         "Error: incompatible shader types 'rmiss' and 'rchit' in the same Shader XML.\n"},
        {{{"ray_payloads",
           "<node id=\"a\" slot=\"0\" type=\"UINT\" input=\"1\"/>"
           "<node id=\"b\" slot=\"1\" type=\"UINT\" input=\"true\"/>"}},
         "Error: only one input ray payload variable may be defined.\n"},
        {{{"ray_payloads", "<node id=\"a\" slot=\"0\" type=\"UINT\" input=\"yes\"/>"}},
         "Error: an input ray payload variable must be defined for 'rchit' and 'rmiss' shaders.\n"},
        {{{"constants", "<node id=\"c\" type=\"FLOAT4\"/>"}},
         "Error: constants are not allowed in 'rchit' and 'rmiss' shaders.\n"},
        {{{"textures", "<node id=\"t\" type=\"2D[]\" stages=\"pixel\"/><node id=\"u\" type=\"3D\" stages=\"pixel\"/>"}},
         "Error: texture variable 't' does not have slot specified, which is required in ray "
         "tracing shaders.\n"
         "Error: texture variable 'u' does not have slot specified, which is required in ray "
         "tracing shaders.\n"},
    };
    for (const Case& c : cases) {
        // A copy for each case keeps the valid arrays untouched for the next one.
        auto variant = arrays;
        for (const auto& replaced : c.arrays) variant[replaced.first] = replaced.second;
        CompilerLog log;
        ShaderXml reader(&log);
        EXPECT_FALSE(reader.ReadText(MakeXml(variant).c_str(), false)) << c.message;
        EXPECT_STREQ(c.message, log.text.Get());
    }
}

// A node is listed when it names a file or holds CDATA; the bare pixel node is dropped, which
// leaves two of three. Nothing is loaded for those listed: code is empty, the line is 0, and the
// vertex entry does not carry its file name either.
TEST_F(ShaderXmlTest, SourcesWithoutCodeListOnlyNodesWithCode) {
    auto arrays = BaseArrays();
    arrays["sources"] =
        "<node type=\"vertex\" file=\"water.vqsl\"/><node type=\"pixel\"/>"
        "<node type=\"pixel\" target=\"SPIRV\"><![CDATA[x]]></node>";
    ASSERT_TRUE(ReadText(MakeXml(arrays), true)) << log_.text.Get();
    const nArray<ShaderSource>& sources = reader_.Description().sources;
    ASSERT_EQ(2, sources.Count());
    EXPECT_EQ(STAGE_PIXEL, sources[0].stage);
    EXPECT_EQ(0, sources[0].line);
    EXPECT_STREQ("", sources[0].code.Get());
    EXPECT_STREQ("", sources[1].file.Get());
    EXPECT_TRUE(reader_.SourcesWithoutCode());

    // The same missing array is an error when code is wanted.
    reader_.Clear();
    arrays["sources"] = "<missing>";
    EXPECT_TRUE(ReadText(MakeXml(arrays), true)) << log_.text.Get();
}

TEST_F(ShaderXmlTest, TextureSourcesComeFromTheBitmapService) {
    // A made-up address that is only compared. It must not be dereferenced, so nothing in the read
    // may look inside the bitmap. It is static so that the lambda can use it without a capture.
    static vq_bitmap_t* const kBitmap = reinterpret_cast<vq_bitmap_t*>(0x1000);
    SetBitmapGetter(
        [](const char* name) -> vq_bitmap_t* { return strcmp(name, "noise.png") == 0 ? kBitmap : nullptr; });
    auto arrays = BaseArrays();
    // A compare function is accepted only when all three address modes and all three filter modes
    // are given, so the node lists all six.
    arrays["textures"] =
        "<node id=\"noise\" type=\"3D\" source=\"noise.png\" stages=\"vertex,pixel\" "
        "compare_function=\"GREATER_OR_EQUAL\" address_u=\"CLAMP\" address_v=\"WRAP\" "
        "address_w=\"MIRROR\" filter_mag=\"POINT\" filter_min=\"LINEAR\" filter_mip=\"ANISOTROPIC\"/>";
    bool ok = ReadText(MakeXml(arrays));
    // The getter is global and is taken out before the assertions, because a failing ASSERT leaves
    // the test at once and would keep it installed for later tests.
    SetBitmapGetter(nullptr);
    ASSERT_TRUE(ok) << log_.text.Get();
    const TextureEntry& texture = reader_.Description().textures[0];
    EXPECT_EQ(kBitmap, texture.source);
    // "vertex,pixel" joins the bits 1 + 2.
    EXPECT_EQ(3u, texture.stages);
    EXPECT_TRUE(texture.compare);
    EXPECT_EQ(ADDRESS_MIRROR, texture.addressW);
    EXPECT_EQ(FILTER_ANISOTROPIC, texture.filterMip);
    // A texture without a slot is valid outside ray tracing and keeps -1, which does not clash
    // with other textures that have none.
    EXPECT_EQ(-1, texture.slot);
    EXPECT_EQ(TEXTURE_KIND_3D, texture.type.textureKind);
}

TEST_F(ShaderXmlTest, ClearEmptiesTheDescription) {
    ASSERT_TRUE(ReadText(MakeXml(BaseArrays())));
    reader_.Clear();
    // This refers to the reader's own description, so the check after the second read sees the new
    // contents without fetching it again.
    const ShaderDescription& d = reader_.Description();
    EXPECT_EQ(0u, d.version);
    // An empty description has no targets at all; 127 appears only once an info array has been
    // read.
    EXPECT_EQ(0u, d.targets);
    EXPECT_EQ(0u, d.stages);
    EXPECT_EQ(-1, d.rayTracingGroup);
    EXPECT_EQ(0, d.sources.Count());
    EXPECT_EQ(0, d.vertexConstants.entries.Count());
    EXPECT_EQ(0, d.textures.Count());
    EXPECT_STREQ("", d.tags.Get());
    // A second read starts from the empty description.
    ASSERT_TRUE(ReadText(MakeXml(BaseArrays())));
    // 3 and not 6: the second read must not add to the inputs of the first.
    EXPECT_EQ(3, d.vertexInputs.Count());
}

// Cut-off text, text that is no XML, and a null pointer all come back as a plain false.
TEST_F(ShaderXmlTest, BrokenTextIsRefused) {
    EXPECT_FALSE(ReadText("<root><array id=\"info\">"));
    EXPECT_FALSE(ReadText("not xml at all"));
    EXPECT_FALSE(reader_.ReadText(nullptr, false));
}

// The last argument admits the unsigned types: UINT is unknown without it and UINT3 is found with
// it. An unknown, empty or null name gives BASE_NONE instead of an error, so callers have to test
// the base type.
TEST_F(ShaderXmlTest, TypeNamesAndNumbers) {
    EXPECT_EQ(BASE_BOOL, TypeFromShaderXmlName("BOOL", 1, 0, false).baseType);
    EXPECT_EQ(3, TypeFromShaderXmlName("FLOAT3X3", 1, 0, false).matrixSize);
    EXPECT_EQ(BASE_NONE, TypeFromShaderXmlName("UINT", 1, 0, false).baseType);
    EXPECT_EQ(BASE_UINT, TypeFromShaderXmlName("UINT3", 1, 0, true).baseType);
    EXPECT_EQ(5, TypeFromShaderXmlName("INT2", 5, 1, false).arraySize);
    EXPECT_EQ(BASE_NONE, TypeFromShaderXmlName("", 1, 0, true).baseType);
    EXPECT_EQ(BASE_NONE, TypeFromShaderXmlName(nullptr, 1, 0, true).baseType);
    // The number parser skips leading white space, takes one optional sign and stops at the first
    // character that is no digit, so "2.5" gives 2 and " -7x" gives -7. Without digits the result
    // is 0, which cannot be told from a written 0. Values out of range stop at the 32-bit limits
    // instead of wrapping. The lowest value is written as a subtraction because 2147483648 does
    // not fit an int.
    struct Case {
        const char* text;
        int32_t value;
    } cases[] = {{"12", 12},
                 {" -7x", -7},
                 {"+3", 3},
                 {"", 0},
                 {"abc", 0},
                 {"2.5", 2},
                 {"\t42", 42},
                 {"-", 0},
                 {"99999999999", 2147483647},
                 {"-99999999999", -2147483647 - 1}};
    for (const Case& c : cases) EXPECT_EQ(c.value, ParseShaderXmlNumber(c.text)) << c.text;
}

// Files read through the file system: code files, definitions files and CDATA lines.
TEST_F(ShaderXmlTest, ReadsCodeAndDefinitionsFilesBesideTheShaderXml) {
    ASSERT_TRUE(reader_.ReadFile("res://file_sources.xml", false, false)) << log_.text.Get();
    const ShaderDescription& d = reader_.Description();
    EXPECT_EQ(126u, d.targets);
    EXPECT_STREQ("res://", reader_.Directory());
    ASSERT_EQ(1, d.sources.Count());
    EXPECT_STREQ("res://water.vertex.vqsl", d.sources[0].file.Get());
    EXPECT_EQ(1, d.sources[0].line);
    EXPECT_STREQ("void main()\n{\n}\n", d.sources[0].code.Get());
    // The file's LIGHTS overrides the Shader XML's own; BONES comes from the file.
    EXPECT_EQ(4, d.vertexConstants.entries[0].type.arraySize);
    EXPECT_EQ(4, d.vertexConstants.entries[1].type.arraySize);
    EXPECT_EQ(3, d.definitions.Count());
}

TEST_F(ShaderXmlTest, CdataLineComesFromTheFileText) {
    ASSERT_TRUE(reader_.ReadFile("res://cdata_lines.xml", false, false)) << log_.text.Get();
    const nArray<ShaderSource>& sources = reader_.Description().sources;
    ASSERT_EQ(1, sources.Count());
    // The line is counted in the XML file itself, and the file name is that of the XML, so a
    // position in CDATA code can be traced back to the Shader XML.
    EXPECT_EQ(43, sources[0].line);
    EXPECT_STREQ("res://cdata_lines.xml", sources[0].file.Get());
    // The indentation before the first code and the spaces after the last line break are kept as
    // written.
    EXPECT_STREQ("\t  float4 main() {}\n    ", sources[0].code.Get());
    ASSERT_EQ(2, reader_.SourceLines().Count());
    EXPECT_EQ(1, reader_.SourceLines()[0]);
    EXPECT_EQ(40, reader_.SourceLines()[1]);
}

TEST_F(ShaderXmlTest, FileErrors) {
    EXPECT_FALSE(reader_.ReadFile("res://absent.xml", false, false));
    EXPECT_STREQ("Error: file does not exist.\n", log_.text.Get());

    // Separate logs and readers keep each message list exact, since log_ already holds the first
    // error.
    CompilerLog log;
    ShaderXml reader(&log);
    EXPECT_FALSE(reader.ReadFile("res://missing_source.xml", true, false));
    EXPECT_STREQ("Error: failed to open or read shader source file 'res://absent.vqsl'.\n", log.text.Get());

    // The reader goes on after the first bad definitions file, so one read reports both: a
    // definitions file that names a further file, and a path that does not exist.
    CompilerLog nesting;
    ShaderXml nested(&nesting);
    EXPECT_FALSE(nested.ReadFile("res://nesting.xml", false, false));
    EXPECT_STREQ(
        "Error: definition / general constant files are not allowed outside Shader XMLs.\n"
        "Error: definition / general constant file path 'res://absent_definitions.xml' does not "
        "exist.\n",
        nesting.text.Get());
}

TEST_F(ShaderXmlTest, DriverReadsFileAndRecordsDependency) {
    Driver driver;
    driver.Initialize(TARGET_SPIRV, LEVEL_SPIRV_DEFAULT, "", true);
    // The last argument asks for a read without code. The source is listed at once, but its text
    // stays empty until ReadSources loads it, so the two calls have to come in this order.
    ASSERT_TRUE(driver.ReadShaderXmlFile("res://file_sources.xml", false, true));
    driver.Log("");
    EXPECT_EQ(1, driver.Description().sources.Count());
    EXPECT_STREQ("", driver.Description().sources[0].code.Get());
    ASSERT_TRUE(driver.ReadSources());
    EXPECT_STREQ("void main()\n{\n}\n", driver.Description().sources[0].code.Get());
    nArray<nString>& list = (*driver.Dependencies())["res://file_sources.xml"];
    ASSERT_EQ(1, list.Count());

    // A failed read is logged under its header and still recorded in the map.
    EXPECT_FALSE(driver.ReadShaderXmlFile("res://absent.xml", false, true));
    driver.Log("Failed to read the Shader XML");
    EXPECT_STREQ("Failed to read the Shader XML:\nError: file does not exist.\n", driver.MainLog().text.Get());
    EXPECT_EQ(1u, driver.Dependencies()->count("res://absent.xml"));
}

TEST_F(ShaderXmlTest, DescriptionAndCodeCopiedOutForTheLoader) {
    Driver driver;
    // Read without code; the compiled text is put into the driver's code set by hand, so no
    // translator or compiler is needed for this test.
    ASSERT_TRUE(driver.Reader().ReadText(MakeXml(BaseArrays()).c_str(), true));
    AppendString(&driver.Code().code[STAGE_VERTEX], "compiled");
    driver.Code().stages = 1;
    CompiledShader queued(nullptr, driver.Code(), driver.Description());
    // Empties the driver after the copy was made. What is still in the queued shader is therefore
    // its own and does not refer to the driver.
    driver.Reset();
    EXPECT_EQ(3, queued.description.vertexInputs.Count());
    EXPECT_STREQ("WATER,LIT", queued.description.tags.Get());
    EXPECT_STREQ("compiled", queued.code.code[STAGE_VERTEX].data);
    ShaderDescription copy;
    ShaderCodeSet code;
    // The constructor above covered copying into a new object; this covers assignment to existing
    // ones, for the description and the code set alike.
    copy = queued.description;
    code = queued.code;
    EXPECT_EQ(64, copy.vertexConstants.entries[0].size);
    EXPECT_EQ(1u, code.stages);
    ConstantBlock block;
    ASSERT_TRUE(BuildConstantBlock(&block, copy.pixelConstants));
    // "tint" takes 16 bytes and "flags" with count 3 takes 3 x 16 = 48. The count of the second
    // entry stays 3, not the number of components.
    EXPECT_EQ(16 + 48, block.totalSize);
    EXPECT_EQ(CONSTANT_KIND_INT4, block.entries[1].kind);
    EXPECT_EQ(3, block.entries[1].count);
    FreeConstantBlock(&block);
}

TEST_F(ShaderXmlTest, ShaderXmlNamingItselfAsDefinitionsFileInDeveloperMode) {
    // Developer mode drops cached definitions files before reading them; the Shader XML being
    // read must not be dropped from under the reader.
    VQI_SetDeveloperMode(true);
    // The result is held so that the global developer mode is off again before anything is
    // checked.
    bool ok = reader_.ReadFile("res://self_definitions.xml", false, false);
    VQI_SetDeveloperMode(false);
    EXPECT_FALSE(ok);
    EXPECT_STREQ("Error: definition / general constant files are not allowed outside Shader XMLs.\n", log_.text.Get());
    // The Shader XML's one definition is still there after the refused nested read, and it is not
    // entered twice.
    EXPECT_EQ(1, reader_.Description().definitions.Count());
}

// Before 2.5 the textures come from "pixel_textures" and the messages say "pixel texture" where
// 2.5 says "texture". The second case has two textures without a slot and logs only the repeated
// name, so unset slots are not taken for a clash. The third has nine textures against a maximum of
// eight; the spaces in front are mere white space between tags.
TEST_F(ShaderXmlTest, PixelTextureListMessagesBeforeVersion25) {
    auto arrays = BaseArrays();
    arrays["info"] = "<node id=\"version\" value=\"2\"/><node id=\"revision\" value=\"4\"/>";
    arrays["textures"] = "<missing>";
    struct Case {
        std::string textures;
        const char* messages;
    } cases[] = {
        {"<node id=\"a\" type=\"2D\" slot=\"1\"/><node id=\"b\" type=\"2D\" slot=\"1\"/>",
         "Error: pixel texture 'b' has already used slot.\n"},
        {"<node id=\"a\" type=\"2D\"/><node id=\"a\" type=\"CUBE\"/>",
         "Error: pixel texture with name 'a' already exists.\n"},
        {std::string(9, ' ') + "<node id=\"a\" type=\"2D\"/><node id=\"b\" type=\"2D\"/>"
                               "<node id=\"c\" type=\"2D\"/><node id=\"d\" type=\"2D\"/><node id=\"e\" type=\"2D\"/>"
                               "<node id=\"f\" type=\"2D\"/><node id=\"g\" type=\"2D\"/><node id=\"h\" type=\"2D\"/>"
                               "<node id=\"i\" type=\"2D\"/>",
         "Error: too many pixel texture variables, the maximum is 8.\n"},
    };
    for (const Case& c : cases) {
        arrays["pixel_textures"] = c.textures;
        CompilerLog log;
        ShaderXml reader(&log);
        EXPECT_FALSE(reader.ReadText(MakeXml(arrays).c_str(), false)) << c.messages;
        EXPECT_STREQ(c.messages, log.text.Get());
    }
}

TEST_F(ShaderXmlTest, RayTracingGroupFlagBelongsToEachFile) {
    auto rayTracing = BaseArrays();
    // Group 0 is a valid group, so whether one was given cannot be judged by the value being
    // non-zero. An "rgen" shader also needs no input payload, which is asked of "rchit" and
    // "rmiss" only.
    rayTracing["info"] =
        "<node id=\"version\" value=\"2\"/><node id=\"revision\" value=\"5\"/>"
        "<node id=\"ray_tracing_group\" value=\"0\"/>";
    rayTracing["textures"] = "<missing>";
    rayTracing["constants"] = "<missing>";
    rayTracing["sources"] = "<node type=\"rgen\"><![CDATA[x]]></node>";
    ASSERT_TRUE(ReadText(MakeXml(rayTracing))) << log_.text.Get();
    // The next file has no group: its vertex and pixel sources are accepted without a Reset.
    reader_.Clear();
    // If the knowledge of a group outlived Clear, this file would be refused, since a group must
    // not be set for vertex and pixel shaders.
    ASSERT_TRUE(ReadText(MakeXml(BaseArrays()))) << log_.text.Get();
    EXPECT_EQ(-1, reader_.Description().rayTracingGroup);
}

TEST_F(ShaderXmlTest, UpToDateTestFollowsTheDependencyList) {
    Driver driver;
    // Before Initialize even the largest possible time does not count as up to date, and the
    // newest time is 0.
    EXPECT_FALSE(driver.IsUpToDate("res://file_sources.xml", 0xffffffffu));  // no map
    EXPECT_EQ(0u, driver.NewestDependencyTime("res://file_sources.xml"));
    driver.Initialize(TARGET_SPIRV, 0, "", true);
    // An empty list is no proof of being current either, so a file that was not read yet is always
    // treated as out of date.
    EXPECT_FALSE(driver.IsUpToDate("res://file_sources.xml", 0xffffffffu));  // empty list
    ASSERT_TRUE(driver.ReadShaderXmlFile("res://file_sources.xml", false, false));
    (*driver.Dependencies())["res://file_sources.xml"].Add(nString("res://water.vertex.vqsl"));
    uint32_t newest = driver.NewestDependencyTime("res://file_sources.xml");
    EXPECT_GT(newest, 0u);
    // A time equal to the newest dependency is enough; one less is already too old.
    EXPECT_TRUE(driver.IsUpToDate("res://file_sources.xml", newest));
    EXPECT_FALSE(driver.IsUpToDate("res://file_sources.xml", newest - 1));
    (*driver.Dependencies())["res://file_sources.xml"].Add(nString("res://gone.vqsl"));
    // One dependency that does not exist spoils the whole list: no time is new enough, and the
    // newest time drops to 0. That 0 means "cannot tell" and must not be compared as if it were a
    // very old file.
    EXPECT_FALSE(driver.IsUpToDate("res://file_sources.xml", 0xffffffffu));
    EXPECT_EQ(0u, driver.NewestDependencyTime("res://file_sources.xml"));
}

// The description of the engine's built-in distance-field shader, held as text in the program
// and read without sources.
TEST_F(ShaderXmlTest, BuiltInShaderDescriptionReadsWithoutSources) {
    // The text follows the 2.3 rules, so its texture comes from "pixel_textures", and it has no
    // "sources" array, which only a read without code accepts.
    const char* text =
        "<?xml version=\"1.0\"?>\n<root>\n"
        "<array id=\"info\"><node id=\"version\" value=\"2\"/><node id=\"revision\" value=\"3\"/>"
        "<node id=\"tags\" value=\"DISTANCE_FIELD\"/></array>\n"
        "<array id=\"vertex_input\"><node id=\"position\" semantic=\"POSITION\"/>"
        "<node id=\"color\" semantic=\"COLOR\"/>"
        "<node id=\"texture_coordinate\" semantic=\"TEXTURE_COORDINATE_0\"/></array>\n"
        "<array id=\"vertex_constants\"><node id=\"world_view_proj\" type=\"FLOAT4X4\" "
        "semantic=\"WORLD_VIEW_PROJECTION_TRANSFORM\"/></array>\n"
        "<array id=\"vertex_output\"><node id=\"position\" type=\"FLOAT4\" semantic=\"POSITION\"/>"
        "<node id=\"texture_coordinate\" type=\"FLOAT2\" semantic=\"TEXTURE_COORDINATE\"/>"
        "<node id=\"color\" type=\"FLOAT4\" semantic=\"COLOR\"/></array>\n"
        "<array id=\"pixel_constants\"><node id=\"smoothing\" type=\"FLOAT4\"/></array>\n"
        "<array id=\"pixel_textures\"><node id=\"diffuse\" type=\"2D\"/></array>\n"
        "<array id=\"pixel_output\"><node id=\"color\"/></array>\n"
        "</root>\n";
    ASSERT_TRUE(reader_.ReadText(text, true)) << log_.text.Get();
    const ShaderDescription& d = reader_.Description();
    EXPECT_EQ(0x20003u, d.version);
    EXPECT_STREQ("DISTANCE_FIELD", d.tags.Get());
    EXPECT_EQ(7u, d.vertexFormat);
    EXPECT_EQ(3, d.vertexOutputs.Count());
    EXPECT_EQ(1, d.textures.Count());
    // Filled in by the reader, since the texture node names no stages.
    EXPECT_EQ(2u, d.textures[0].stages);
    EXPECT_EQ(0, d.sources.Count());
    // The stage mask comes from the source nodes, so it is 0 here although both vertex and pixel
    // arrays are present.
    EXPECT_EQ(0u, d.stages);
    EXPECT_EQ(0u, LevelsFromString("NONE"));
}

// A file the XML reader refuses fails with the reader's reason; it is not taken for a file
// without an "info" array, which alone is skipped. The cached broken file fails again.
TEST_F(ShaderXmlTest, MalformedFileFailsWithTheReadersMessage) {
    struct Case {
        const char* path;
        const char* reason;
    } cases[] = {
        {"res://broken/truncated_node.xml", "DataManager: File 'res://broken/truncated_node.xml' ends unexpectedly."},
        {"res://broken/foreign_element.xml", "'item' is not one of them."},
        {"res://broken/unclosed_root.xml", "needs to end with root block closing."},
    };
    for (const Case& c : cases) {
        Driver driver;
        driver.Initialize(TARGET_GLSL31, 0, "", false);
        TranslateOptions options;
        options.targets = TARGET_GLSL31;
        // The second round meets the file in the cache. It has to fail with the same reason and
        // must not pass for a file without an "info" array.
        for (int attempt = 0; attempt < 2; ++attempt) {
            EXPECT_FALSE(driver.TranslateShaderXml(c.path, options)) << c.path;
            std::string log = driver.MainLog().text.Get();
            EXPECT_NE(std::string::npos, log.find("Failed to read the Shader XML:\nError: ")) << log;
            EXPECT_NE(std::string::npos, log.find(c.reason)) << log;
            EXPECT_NE(std::string::npos, log.find("\nTranslation FAILED\n")) << log;
            EXPECT_EQ(std::string::npos, log.find("SKIPPED")) << log;
            driver.Reset();
        }
    }

    Driver driver;
    driver.Initialize(TARGET_GLSL31, 0, "", false);
    TranslateOptions options;
    options.targets = TARGET_GLSL31;
    // Skipping counts as success: the call returns true and only the log says that nothing was
    // translated. A caller that needs output cannot rely on the result alone.
    EXPECT_TRUE(driver.TranslateShaderXml("res://broken/no_info.xml", options));
    EXPECT_STREQ(
        "Translating Shader XML 'res://broken/no_info.xml'...\nFile is not a Shader XML file.\n\nTranslation "
        "SKIPPED\n",
        driver.MainLog().text.Get());
}

TEST_F(ShaderXmlTest, BrokenTextGivesTheReadersMessage) {
    // The text lacks the XML declaration that MakeXml writes, and the reader reports that start
    // rather than the node cut off at the end.
    EXPECT_FALSE(ReadText("<root><array id=\"info\"><node id=\"version\" "));
    EXPECT_NE(nullptr, strstr(log_.text.Get(), "Error: XML document needs to start with")) << log_.text.Get();
}
