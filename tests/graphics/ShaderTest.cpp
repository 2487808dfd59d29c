// Shaders on the recording renderer: the table, precompiled code and translation, constants,
// tags, constant-buffer slots, the queue of loading threads and the built-in shaders.
#include <stdlib.h>
#include <string.h>

#include <thread>

#include "GraphicsTestSupport.h"
#include "filesystem/FileSystemService.h"
#include "filesystem/FileSystemSetup.h"
#include "graphics/GraphicsBuffers.h"
#include "graphics/GraphicsService.h"
#include "graphics/HighLevelRenderer.h"
#include "graphics/Shaders.h"
#include "shadertool/driver/ShaderCodeSet.h"
#include "shadertool/driver/ShaderTargets.h"

namespace {

// Drives the shader service through its C functions on a renderer that records its calls, and
// judges it by returned records, log line counts and the recorded program creations. Shaders
// mostly come in by path from a mounted data folder; the slot and thread tests hand XML text and
// code straight to VQG_CreateShaderFromXmlText. A shader record can exist without being ready to
// draw with, so many tests check the pointer and the ready state apart. The file system has to be
// mounted before the front end starts and outlives the graphics at the end.
class ShaderTest : public GraphicsTest {
protected:
    // Sets the process-wide file system to one folder of the test data. A test that wants another
    // folder has to stop the front end and shut the file system down first, as the pixel-only test
    // does.
    void Mount(const char* folder) {
        VQFileSystem::Initialize((std::string(VQ_TEST_DATA_DIR) + "/" + folder).c_str());
        VQFileSystem::SetEarlyStartupDone(true);
        VQ_FileSystem_AddSearchPath("res://", 0);
    }
    // The mount comes before StartFrontEnd, so shader files looked up from then on are sought in
    // "vertex-only".
    void SetUp() override {
        GraphicsTest::SetUp();
        Mount("vertex-only");
        StartFrontEnd();
    }
    // Graphics goes down first, while the file system is still there. The early-startup flag lives
    // outside the fixture, so it is put back here or it would carry over into the next test.
    void TearDown() override {
        GraphicsTest::TearDown();
        VQFileSystem::Shutdown();
        VQFileSystem::SetEarlyStartupDone(false);
    }
};

// Code for the vertex stage alone. The stage's bit in `stages` is set by hand next to its bytes;
// both have to name the same stage. The length is passed because the bytes are binary, not a C
// string.
ShaderTool::ShaderCodeSet VertexCode() {
    ShaderTool::ShaderCodeSet code;
    ShaderTool::AppendCodeBytes(&code.code[ShaderTool::STAGE_VERTEX], "\x03\x02\x23\x07", 4);
    code.stages = 1u << ShaderTool::STAGE_VERTEX;
    return code;
}

// The slot 6 is chosen to lie between two limits: it is below the 8 that locking and setting
// buffers accept, but above the 5 this shader's own message allows. Its only source is the vertex
// one, matching VertexCode().
const char kSlotsXml[] = R"XML(<?xml version="1.0" encoding="utf-8"?>
<root>
  <array id="info"><node id="version" value="2"/><node id="revision" value="5"/></array>
  <array id="vertex_input"><node id="position" semantic="POSITION"/></array>
  <array id="vertex_output"><node id="position" type="FLOAT4" semantic="POSITION"/></array>
  <array id="vertex_constants"><node id="a" type="FLOAT4"/></array>
  <array id="pixel_constants"><node id="b" type="FLOAT4"/></array>
  <array id="constant_buffers"><node id="lights" slot="6"/></array>
  <array id="sources"><node type="vertex"/></array>
</root>
)XML";

// The second call has to find the first one's record by path even though that shader is not ready;
// the single log line shows that caching did not start again.
TEST_F(ShaderTest, TwoGetsCacheAndLoadOnce) {
    vq_shader_t* first = VQ_Graphics_GetShader("shaders/x.xml");
    vq_shader_t* second = VQ_Graphics_GetShader("shaders/x.xml");
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first, second);
    EXPECT_EQ(CountLog("Caching shader 'shaders/x.xml'..."), 1);
    EXPECT_EQ(VQ_Graphics_IsShaderReady(first), 0);
}

TEST_F(ShaderTest, TheTableHoldsTwoHundredFiftySixShaders) {
    // The two built-in shaders hold two records.
    for (int i = 0; i < 254; i++) {
        // Each path is new, because a repeated one would return its existing record and fill no
        // place. With the built-in two, 254 paths make 256.
        std::string path = "shaders/n" + std::to_string(i) + ".xml";
        ASSERT_NE(VQ_Graphics_GetShader(path.c_str()), nullptr) << i;
    }
    EXPECT_EQ(VQ_Graphics_GetShader("shaders/last.xml"), nullptr);
    EXPECT_EQ(CountLog("Failed to load shader 'shaders/last.xml': Velqo is out of free shaders."), 1);
}

TEST_F(ShaderTest, PrecompiledVertexCodeWithoutPixelFileBuildsTheShader) {
    // The mounted folder has vertex code for this shader and no pixel file, and one program
    // creation is still expected.
    vq_shader_t* shader = VQ_Graphics_GetShader("shaders/gaussian-blur.xml");
    ASSERT_NE(shader, nullptr);
    EXPECT_EQ(Calls("CreateShaderProgram(shaders/gaussian-blur.xml"),
              std::vector<std::string>{"CreateShaderProgram(shaders/gaussian-blur.xml,1)"});
    EXPECT_EQ(VQ_Graphics_IsShaderReady(shader), 1);

    // Value positions follow the constants' sizes.
    int32_t offsets = VQ_Graphics_GetShaderVertexConstantIndex(shader, "offsets");
    EXPECT_EQ(offsets, 1);
    // The first vertex constant takes 64 bytes, the size of four FLOAT4 values, so "offsets" at
    // index 1 starts 64 bytes in.
    EXPECT_EQ((uint8_t*)VQ_Graphics_GetShaderVertexConstant(shader, 1) -
                  (uint8_t*)VQ_Graphics_GetShaderVertexConstant(shader, 0),
              64);
    EXPECT_EQ((uint8_t*)VQ_Graphics_GetShaderPixelConstant(shader, 1) -
                  (uint8_t*)VQ_Graphics_GetShaderPixelConstant(shader, 0),
              16);
    // Index 2 is one past the last vertex constant and gives null, not a pointer behind the
    // values.
    EXPECT_EQ(VQ_Graphics_GetShaderVertexConstant(shader, 2), nullptr);
    EXPECT_EQ(VQ_Graphics_GetShaderVertexConstantIndex(shader, nullptr), -1);
    // "offsets" is a vertex constant, so the lookup that names no stage does not find it.
    EXPECT_EQ(VQ_Graphics_GetShaderConstantIndex(shader, "offsets"), -1);
    EXPECT_EQ(VQ_Graphics_GetShaderTextureSlot(shader, "source"), 0);
    EXPECT_STREQ(VQ_Graphics_GetShaderUserParameter(shader, "radius"), "4");
    EXPECT_EQ(VQ_Graphics_ShaderHasTag(shader, "POST"), 1);

    // Setting a constant to its value changes no flag; another value clears "unchanged".
    const float zero[4] = {0, 0, 0, 0}, tint[4] = {1, 0.5f, 0.25f, 1};
    int32_t index = VQ_Graphics_GetShaderPixelConstantIndex(shader, "tint");
    // Both marks are put into the "nothing changed" state by hand. Otherwise marks left from
    // creating the shader would hide whether the next call touched them.
    shader->flags |= VQ_SHADER_FLAG_CONSTANTS_CLEAN;
    shader->pixel_constants.entries[index].dirty = false;
    // "tint" is expected to hold zeros at this point, so writing zeros is the case of an equal
    // value.
    VQ_Graphics_SetShaderPixelConstant(shader, index, 0, zero);
    EXPECT_TRUE(shader->flags & VQ_SHADER_FLAG_CONSTANTS_CLEAN);
    EXPECT_FALSE(shader->pixel_constants.entries[index].dirty);
    VQ_Graphics_SetShaderPixelConstant(shader, index, 0, tint);
    EXPECT_FALSE(shader->flags & VQ_SHADER_FLAG_CONSTANTS_CLEAN);
    EXPECT_TRUE(shader->pixel_constants.entries[index].dirty);
    EXPECT_EQ(memcmp(VQ_Graphics_GetShaderPixelConstant(shader, index), tint, sizeof tint), 0);
}

TEST_F(ShaderTest, PixelCodeAloneIsTranslatedAtRunTime) {
    // The front end stops before its file system goes away, and starts again only once the other
    // folder is mounted. TearDown then finds both running, as after SetUp.
    StopFrontEnd();
    VQFileSystem::Shutdown();
    Mount("pixel-only");
    StartFrontEnd();
    vq_shader_t* shader = VQ_Graphics_GetShader("shaders/gaussian-blur.xml");
    ASSERT_NE(shader, nullptr);
    // A failed translation still leaves the caller a record; it stays unready and no program is
    // asked of the renderer.
    EXPECT_EQ(VQ_Graphics_IsShaderReady(shader), 0);
    EXPECT_EQ(renderer_->Count("CreateShaderProgram(shaders/gaussian-blur.xml"), 0u);
    // The report is the name line, then the driver's log.
    EXPECT_EQ(CountLog("Failed to translate shader 'shaders/gaussian-blur.xml':"), 1);
    // The text is translated, but the game has no SPIR-V compiler.
    EXPECT_GE(CountLog("target 'SPIRV' does not have a compiler set up."), 1);
}

TEST_F(ShaderTest, TagsAreWholeItems) {
    // The file only supplies a record; its tags are replaced for each case below.
    vq_shader_t* shader = VQ_Graphics_GetShader("shaders/tagged.xml");
    ASSERT_NE(shader, nullptr);
    struct Case {
        const char* tags;
        const char* tag;
        int expected;
    } cases[] = {
        {"A;DISTANCE_FIELD", "DISTANCE_FIELD", 1},
        {"DISTANCE_FIELDS", "DISTANCE_FIELD", 0},
        {"X, DISTANCE_FIELD B", "DISTANCE_FIELD", 1},
        {"A;B", "", 0},
        {"A;B", nullptr, 0},
    };
    // A tag matches between separators, which may be semicolons, commas or spaces.
    // "DISTANCE_FIELDS" merely begins with the tag and fails; an empty or null tag matches
    // nothing.
    for (const Case& c : cases) {
        // The record owns its tag string on the C heap, so the old one is freed and a strdup copy
        // takes its place. The last copy stays with the record.
        free(shader->tags);
        shader->tags = strdup(c.tags);
        EXPECT_EQ(VQ_Graphics_ShaderHasTag(shader, c.tag), c.expected) << c.tags;
    }
    vq_shader_t* field = VQG_GetHighLevelRenderer()->distance_field_shader;
    ASSERT_NE(field, nullptr);
    EXPECT_EQ(VQ_Graphics_ShaderHasTag(field, "DISTANCE_FIELD"), 1);
}

TEST_F(ShaderTest, ConstantBufferSlotsAreChecked) {
    // Slot 8 is the first one out of range; slot 7 further down is the last that works.
    EXPECT_EQ(VQ_Graphics_LockTemporaryConstantBuffer(16, 8, 0), nullptr);
    EXPECT_EQ(CountLog("Slot index 8 is out of bounds at temporary constant buffer locking (must be less than 8)."), 1);
    // 1 << 20 is 1048576 bytes, sixteen times the maximum, while the slot is valid, so only the
    // size can be refused.
    EXPECT_EQ(VQ_Graphics_LockTemporaryConstantBuffer(1u << 20, 0, 0), nullptr);
    EXPECT_EQ(CountLog("Can't lock a temporary constant buffer with size greater than the maximum size (65536 bytes)."),
              1);
    EXPECT_NE(VQ_Graphics_LockTemporaryConstantBuffer(64, 7, 0), nullptr);
    // The slot is checked even when the buffer is null, which would otherwise be a plain
    // unbinding.
    VQ_Graphics_SetConstantBuffer(nullptr, 9);
    EXPECT_EQ(CountLog("Slot index 9 is out of bounds at setting constant buffer (must be less than 8)."), 1);
    EXPECT_EQ(VQ_Graphics_CreateConstantBuffer(1u << 20, 1, nullptr), nullptr);
    EXPECT_EQ(CountLog("Can't create a constant buffer with size greater than the maximum size (65536 bytes)."), 1);

    ShaderTool::ShaderCodeSet code = VertexCode();
    vq_shader_t* shader = VQG_CreateShaderFromXmlText("slots", kSlotsXml, code);
    ASSERT_NE(shader, nullptr);
    EXPECT_EQ(CountLog("One or more constant buffer slots are out of bounds in shader 'slots', slot indices in this "
                       "shader must be less than or equal to 5."),
              1);
    // The slot is reported but not corrected: the shader is still made and keeps 6.
    EXPECT_EQ(VQ_Graphics_GetShaderConstantBufferSlot(shader, "lights"), 6);
}

TEST_F(ShaderTest, ALoadingThreadsProgramIsMadeOnTheMainThread) {
    vq_shader_t* shader = nullptr;
    // Creating a shader off the main thread yields the record at once but leaves the program to
    // VQI_ProcessQueuedShaders. `code` is gone when the thread ends, so the queue cannot depend on
    // the caller's copy.
    std::thread loader([&] {
        ShaderTool::ShaderCodeSet code = VertexCode();
        shader = VQG_CreateShaderFromXmlText("threaded", kSlotsXml, code);
    });
    // The join has to come before `shader` is read, since the thread writes it through a
    // reference.
    loader.join();
    ASSERT_NE(shader, nullptr);
    EXPECT_EQ(renderer_->Count("CreateShaderProgram(threaded"), 0u);
    EXPECT_EQ(VQ_Graphics_IsShaderReady(shader), 0);
    VQI_ProcessQueuedShaders();
    EXPECT_EQ(renderer_->Count("CreateShaderProgram(threaded"), 1u);
    EXPECT_EQ(VQ_Graphics_IsShaderReady(shader), 1);
}

TEST_F(ShaderTest, BuiltinShadersComeFromTheirTables) {
    EXPECT_EQ(Calls("CreateShaderProgram(internal").size(), 0u);  // made before the calls were cleared
    vq_shader_t* shader = VQG_GetHighLevelRenderer()->default_shader;
    ASSERT_NE(shader, nullptr);
    EXPECT_EQ(VQ_Graphics_GetShaderVertexConstantIndex(shader, "world_view_proj"), 0);
    EXPECT_EQ(VQ_Graphics_GetShaderTextureSlot(shader, "diffuse"), 0);
    // A target or level that a built-in shader has no code for gives null, not a shader of another
    // target.
    EXPECT_EQ(CreateInternalDefaultShader(ShaderTool::TARGET_SPIRV, ShaderTool::LEVEL_SPIRV_METAL_IOS), nullptr);
    EXPECT_EQ(CreateInternalDistanceFieldShader(ShaderTool::TARGET_HLSL11, 0), nullptr);

    // The level starts at 9 so that the 0 expected for "NONE" shows that the call wrote it.
    uint32_t target = 0, level = 9;
    // The text is a header line of target and level, each closed by a comma, then the code. The
    // returned pointer is just past the line feed.
    const char* code = VQI_ExtractShaderCode("ESSL30,NONE,\nvoid main() {}", &target, &level);
    ASSERT_NE(code, nullptr);
    EXPECT_STREQ(code, "void main() {}");
    EXPECT_EQ(target, (uint32_t)ShaderTool::TARGET_ESSL30);
    EXPECT_EQ(level, 0u);
    // Here the line ends before the target's comma, so the header is rejected.
    EXPECT_EQ(VQI_ExtractShaderCode("ESSL30\nNONE,", &target, &level), nullptr);
    // A target name of 600 letters has to be refused as well, whatever follows it.
    std::string long_name(600, 'A');
    EXPECT_EQ(VQI_ExtractShaderCode((long_name + ",NONE,\nx").c_str(), &target, &level), nullptr);
}

TEST_F(ShaderTest, UnloadedShadersAreNotDrawnWith) {
    vq_shader_t* missing = VQ_Graphics_GetShader("shaders/missing.xml");
    vq_shader_t* before = VQ_Graphics_GetCurrentShader();
    VQ_Graphics_SetShader(missing);
    EXPECT_EQ(VQ_Graphics_GetCurrentShader(), before);
    // Setting an unloaded shader leaves the current one alone, but pushing it makes the default
    // shader current. The push still counts, so the pop after it stays balanced.
    VQ_Graphics_PushShader(missing);
    EXPECT_EQ(VQ_Graphics_GetCurrentShader(), VQG_GetHighLevelRenderer()->default_shader);
    VQ_Graphics_PopShader();
}

}  // namespace
