/*
 * Checks how the names of precompiled shader files are built and how their code is loaded in place
 * of a translation. PrecompiledCodePrefix is tested on its own, then ReadPrecompiledCode is run
 * with small descriptions whose sources say which stages are wanted. Results come back as a status
 * and a ShaderCodeSet with a stage mask and the code of each stage. The expectations depend on
 * which glow files exist in the test data.
 */
#include <gtest/gtest.h>

#include <string.h>

#include "ShaderToolTestSupport.h"
#include "filesystem/FileSystemService.h"
#include "shadertool/driver/PrecompiledCode.h"

using namespace ShaderTool;

namespace {

class PrecompiledCodeTest : public ShaderToolFileTest {
protected:
    void SetUp() override {
        ShaderToolFileTest::SetUp();
        VQ_FileSystem_AddSearchPath("res://", 0);
    }

    // A description read without code: a pixel and a vertex source.
    static ShaderDescription VertexAndPixel() {
        // The order matters: the vertex source sits at index 1, where TextTargetCodeEndsInZero
        // changes its targets.
        ShaderDescription description;
        ShaderSource pixel, vertex;
        pixel.stage = STAGE_PIXEL;
        vertex.stage = STAGE_VERTEX;
        description.sources.Add(pixel);
        description.sources.Add(vertex);
        return description;
    }
};

}  // namespace

TEST_F(PrecompiledCodeTest, FileNamesFollowTargetLevelAndShaderName) {
    // The target's folder goes in after "shaders/", with a further "bin" for the SPIRV and HLSL11
    // cases but not for GLSL31. The ".xml" ending is dropped, while the dot in the folder "a.b" is
    // kept.
    struct Case {
        const char* path;
        uint32_t target;
        uint32_t level;
        const char* prefix;
    } cases[] = {
        {"shaders/fx/glow.xml", TARGET_SPIRV, LEVEL_SPIRV_DEFAULT, "shaders/SPIRV/bin/fx/glow_DEFAULT."},
        {"shaders/fx/glow.xml", TARGET_SPIRV, LEVEL_SPIRV_METAL_IOS, "shaders/SPIRV/bin/fx/glow_METAL_IOS."},
        {"shaders/glow", TARGET_GLSL31, 0, "shaders/GLSL31/glow."},
        {"shaders/a.b/glow", TARGET_HLSL11, 0, "shaders/HLSL11/bin/a.b/glow."},
    };
    for (const Case& c : cases) {
        nString prefix;
        EXPECT_TRUE(PrecompiledCodePrefix(c.path, c.target, c.level, &prefix)) << c.path;
        EXPECT_STREQ(c.prefix, prefix.Get()) << c.path;
    }
    nString prefix;
    EXPECT_FALSE(PrecompiledCodePrefix("effects/glow.xml", TARGET_SPIRV, 0, &prefix));
    // Target values are single bits, so 3 names no one target.
    EXPECT_FALSE(PrecompiledCodePrefix("shaders/glow.xml", 3, 0, &prefix));
    EXPECT_FALSE(PrecompiledCodePrefix(nullptr, TARGET_SPIRV, 0, &prefix));
}

TEST_F(PrecompiledCodeTest, MissingPixelFileLoadsVertexCodeOnly) {
    ShaderCodeSet code;
    ASSERT_EQ(PRECOMPILED_LOADED,
              ReadPrecompiledCode("shaders/fx/glow.xml", TARGET_SPIRV, LEVEL_SPIRV_DEFAULT, VertexAndPixel(), &code));
    // Bit 1 is the vertex stage. The absent pixel file leaves its bit clear without failing the
    // load.
    EXPECT_EQ(1u, code.stages);
    ASSERT_EQ(8, code.code[STAGE_VERTEX].length);  // binary: no terminator
    // The code holds zero bytes, at which a string comparison would stop, so the bytes are
    // compared by length.
    EXPECT_EQ(0, memcmp(code.code[STAGE_VERTEX].data, "\x03\x02\x23\x07\x00\x00\x01\x00", 8));
    EXPECT_EQ(0, code.code[STAGE_PIXEL].length);
}

TEST_F(PrecompiledCodeTest, TextTargetCodeEndsInZero) {
    ShaderDescription description = VertexAndPixel();
    // A target-specific and a general source of one stage share one file, read once.
    description.sources[1].targets = TARGET_GLSL31;
    ShaderSource general;
    general.stage = STAGE_VERTEX;
    description.sources.Add(general);
    ShaderCodeSet code;
    ASSERT_EQ(PRECOMPILED_LOADED, ReadPrecompiledCode("shaders/fx/glow.xml", TARGET_GLSL31, 0, description, &code));
    // Three sources give two stages: vertex 1 and pixel 2 make 3.
    EXPECT_EQ(3u, code.stages);
    EXPECT_STREQ("void main() {}\n", code.code[STAGE_PIXEL].data);
    // For text the length counts the closing zero, unlike the binary case above.
    EXPECT_EQ((int32_t)strlen(code.code[STAGE_VERTEX].data) + 1, code.code[STAGE_VERTEX].length);
}

TEST_F(PrecompiledCodeTest, MissingVertexFileMeansTranslate) {
    struct Case {
        const char* path;
        uint32_t target;
        uint32_t level;
    } cases[] = {
        {"shaders/fx/glow.xml", TARGET_SPIRV, LEVEL_SPIRV_METAL_IOS},  // no file of that level
        {"shaders/fx/other.xml", TARGET_GLSL31, 0},
        {"effects/glow.xml", TARGET_GLSL31, 0},  // not under shaders/
    };
    for (const Case& c : cases) {
        ShaderCodeSet code;
        EXPECT_EQ(PRECOMPILED_MISSING, ReadPrecompiledCode(c.path, c.target, c.level, VertexAndPixel(), &code))
            << c.path;
        // A miss leaves no stage marked, so the caller can't mistake part of a set for loaded
        // code.
        EXPECT_EQ(0u, code.stages);
    }
    // Only a pixel source whose file is missing: nothing to load.
    ShaderDescription pixelOnly;
    ShaderSource pixel;
    pixel.stage = STAGE_PIXEL;
    pixelOnly.sources.Add(pixel);
    ShaderCodeSet code;
    EXPECT_EQ(PRECOMPILED_MISSING,
              ReadPrecompiledCode("shaders/fx/glow.xml", TARGET_SPIRV, LEVEL_SPIRV_DEFAULT, pixelOnly, &code));
    // A description without sources asks for no file and counts as missing too, although glow has
    // vertex code for this target.
    EXPECT_EQ(PRECOMPILED_MISSING, ReadPrecompiledCode("shaders/fx/glow.xml", TARGET_SPIRV, LEVEL_SPIRV_DEFAULT,
                                                       ShaderDescription(), &code));
}
