/*
 * Checks how state setters and shader programs become pipelines, samplers and descriptor sets. The
 * fixture adds one textured program and a quad that covers the target, and the tests draw it while
 * watching the last pipeline or set used and the statistics counters. A counter that stays put
 * shows that a cache was hit, so where the baseline is read matters. Tests that provoke renderer
 * errors raise expected_errors to match.
 */
#include "VulkanDrawTestSupport.h"
#include "renderer_vulkan/RendererVulkanShaderCode.h"

#include <gtest/gtest.h>

namespace {

using vqtest::TestProgram;
using vqtest::TestVertex;

// The state word a frame starts with, before any setter or program has touched it.
const uint64_t kDefaultWord = 0x048C400000000000ull;

struct Programs : vqtest::DrawFixture {
    TestProgram textured;
    vq_renderer_buffer_t* vertices = nullptr;
    vq_renderer_buffer_t* indices = nullptr;

    void SetUp() override {
        // The base fixture has to run first, because the program and the buffers below are made
        // with its renderer.
        DrawFixture::SetUp();
        ASSERT_TRUE(textured.Create(renderer, VQ_TEST_PROGRAM(kQuadVertex7, kTexturedPixel), 1, 1, 16, 0));
        TestVertex quad[4];
        vqtest::QuadVertices(quad, 0, 0, kSize, kSize, 0xFFFFFFFF, kSize, kSize);
        vertices = MakeBuffer(VQ_BUFFER_VERTEX, quad, sizeof(quad));
        std::vector<uint16_t> i = vqtest::QuadIndices(1);
        indices = MakeBuffer(VQ_BUFFER_INDEX, i.data(), i.size() * 2);
    }
    void TearDown() override {
        // The program and buffers are given back while the renderer still exists. Without a
        // renderer there is nothing to give back.
        if (renderer) {
            textured.Destroy(renderer);
            renderer->ReleaseBuffer(vertices);
            renderer->ReleaseBuffer(indices);
        }
        DrawFixture::TearDown();
    }
    void DrawQuad() { renderer->DrawIndexed(vertices, indices, 6, 1); }
    // A 1 x 1 texture of one colour.
    void* Texture(uint32_t rgba) {
        vq_bitmap_t bitmap = {};
        vq_texture_lock_t lock = renderer->LockTexturePixels(&bitmap, 1, 1);
        // Copies the value byte by byte as it lies in memory. On a little-endian machine the
        // lowest byte comes first, so 0xFF0000FF starts with 0xFF. The caller releases the
        // texture.
        memcpy(lock.pixels, &rgba, 4);
        return renderer->CreateTextureFromPixels(&bitmap, 1, 1, lock.pixels, lock.pitch, false);
    }
};

TEST_F(Programs, StateWordFollowsTheSetters) {
    // The rows show the layout: blend sits in bits 46 to 49, depth compare in 50 to 52, cull in 53
    // and 54, and colour writes, depth test and depth writes in bits 55, 56 and 57. ADDITIVE, for
    // example, turns the 1 at bit 46 into a 2, which changes the digit 4 to 8.
    struct Row {
        const char* name;
        void (*apply)(RendererImplementationVulkan*);
        uint64_t word;  // without bits 0-45
    } rows[] = {
        {"nothing", [](RendererImplementationVulkan*) {}, kDefaultWord},
        {"blend ADDITIVE", [](RendererImplementationVulkan* r) { r->SetBlendMode(VQ_BLEND_ADDITIVE); },
         0x048C800000000000ull},
        {"blend REPLACE is stored as 0", [](RendererImplementationVulkan* r) { r->SetBlendMode(VQ_BLEND_REPLACE); },
         0x048C000000000000ull},
        {"blend NULL", [](RendererImplementationVulkan* r) { r->SetBlendMode(VQ_BLEND_NULL); }, 0x048C000000000000ull},
        {"blend MIX_ADD", [](RendererImplementationVulkan* r) { r->SetBlendMode(VQ_BLEND_MIX_ADD); },
         0x048E000000000000ull},
        {"compare ALWAYS", [](RendererImplementationVulkan* r) { r->SetDepthCompareFunction(7); },
         0x049C400000000000ull},
        {"cull back", [](RendererImplementationVulkan* r) { r->SetCullMode(2); }, 0x04CC400000000000ull},
        {"cull front", [](RendererImplementationVulkan* r) { r->SetCullMode(1); }, 0x04AC400000000000ull},
        {"colour writes off", [](RendererImplementationVulkan* r) { r->SetColorWriteEnable(false); },
         0x040C400000000000ull},
        {"depth test on", [](RendererImplementationVulkan* r) { r->SetDepthTestEnable(true); }, 0x058C400000000000ull},
        {"depth writes on", [](RendererImplementationVulkan* r) { r->SetDepthWriteEnable(true); },
         0x068C400000000000ull},
        {"all of them",
         [](RendererImplementationVulkan* r) {
             // All fields at once show that they don't overlap. Blend 5 gives 0x0001400000000000,
             // compare 1 gives 0x0004 in the top sixteen bits, cull 3 gives 0x0060, the two depth
             // bits give 0x0300 and bit 55 is cleared. With bit 58, set in every row, that makes
             // 0x07654 and zeros.
             r->SetBlendMode(VQ_BLEND_MULTIPLY);
             r->SetDepthCompareFunction(1);
             r->SetCullMode(3);
             r->SetColorWriteEnable(false);
             r->SetDepthTestEnable(true);
             r->SetDepthWriteEnable(true);
         },
         0x0765400000000000ull},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        renderer->BeginFrame(0);
        // Each row passes this only because beginning a frame resets what the row before it set.
        EXPECT_EQ(renderer->GetPipelineStateWord(), kDefaultWord);
        row.apply(renderer);
        EXPECT_EQ(renderer->GetPipelineStateWord(), row.word);
        renderer->SetShaderProgram(&textured.shader);
        // Setting a program may change the low sixteen bits, so they are masked off. The rest must
        // stay as the setters left it.
        EXPECT_EQ(renderer->GetPipelineStateWord() & ~0xFFFFull, row.word);
        End();
    }
}

TEST_F(Programs, ReplaceAndNullBlendOff) {
    // One of the modes is negative, and that must give a disabled blend as well.
    for (int32_t mode : {0, 3, 9, -1}) {
        SCOPED_TRACE(mode);
        EXPECT_FALSE(VQ_Vulkan_BlendAttachment(mode, true).blendEnable);
    }
    EXPECT_TRUE(VQ_Vulkan_BlendAttachment(VQ_BLEND_NORMAL, true).blendEnable);
    // Reverse subtract takes the source colour away from what is already there, while alpha is
    // still added.
    VkPipelineColorBlendAttachmentState sub = VQ_Vulkan_BlendAttachment(VQ_BLEND_SUBTRACTIVE, true);
    EXPECT_EQ(sub.colorBlendOp, VK_BLEND_OP_REVERSE_SUBTRACT);
    EXPECT_EQ(sub.alphaBlendOp, VK_BLEND_OP_ADD);
    EXPECT_EQ(VQ_Vulkan_BlendAttachment(VQ_BLEND_NORMAL, false).colorWriteMask, 0u);
    // REPLACE draws with the very pipeline NULL made.
    Begin();
    renderer->SetShaderProgram(&textured.shader);
    renderer->SetBlendMode(VQ_BLEND_NULL);
    DrawQuad();
    VkPipeline null_pipeline = renderer->GetLastDrawPipeline();
    // Read after the first draw, so a pipeline made for REPLACE would raise it. None is needed
    // because both modes store 0 in the blend bits and so produce the same state word.
    uint32_t created = renderer->GetStatistics().pipelines_created;
    renderer->SetBlendMode(VQ_BLEND_REPLACE);
    DrawQuad();
    EXPECT_EQ(renderer->GetLastDrawPipeline(), null_pipeline);
    EXPECT_EQ(renderer->GetStatistics().pipelines_created, created);
    End();
}

TEST_F(Programs, DefaultStateUsesTheBasePipelineOtherStatesDerivedOnes) {
    Begin();
    renderer->SetShaderProgram(&textured.shader);
    // Read after the program is set and before the draw: the base pipeline already exists by then,
    // so drawing with default state creates nothing.
    uint32_t created = renderer->GetStatistics().pipelines_created;
    DrawQuad();
    EXPECT_TRUE(renderer->LastDrawUsedBasePipeline());
    VkPipeline base = renderer->GetLastDrawPipeline();
    EXPECT_EQ(renderer->GetStatistics().pipelines_created, created);
    // One changed field gives a different state word, and the draw makes exactly one new pipeline
    // for it.
    renderer->SetCullMode(2);
    DrawQuad();
    EXPECT_FALSE(renderer->LastDrawUsedBasePipeline());
    EXPECT_NE(renderer->GetLastDrawPipeline(), base);
    EXPECT_EQ(renderer->GetStatistics().pipelines_created, created + 1);
    // Restoring the field restores the default word, so the draw goes back to the base pipeline.
    renderer->SetCullMode(0);
    DrawQuad();
    EXPECT_EQ(renderer->GetLastDrawPipeline(), base);
    End();
    // The same word in later frames finds the same pipeline.
    Begin();
    renderer->SetShaderProgram(&textured.shader);
    // Has to be set again because the new frame started from default state. The count stays the
    // same, so the derived pipeline outlived its frame.
    renderer->SetCullMode(2);
    DrawQuad();
    EXPECT_EQ(renderer->GetStatistics().pipelines_created, created + 1);
    End();
}

TEST_F(Programs, SamplerKeys) {
    // Filter 3 in the first place sets bit 9 alone, although the other two filters are 2. Three
    // filters of 2 set bits 6 to 8 instead, which is 0x1C0.
    renderer->SetSamplerFilter(0, 3, 2, 2, false);
    EXPECT_EQ(renderer->GetSamplerKey(0), 1u << 9);
    renderer->SetSamplerFilter(1, 2, 2, 2, false);
    EXPECT_EQ(renderer->GetSamplerKey(1), 0x1C0u);
    // The new filters replace the old ones on the same unit: bits 7 and 8 disappear, bit 6 stays
    // for the middle filter, and the compare flag adds bit 10.
    renderer->SetSamplerFilter(1, 1, 2, 1, true);
    EXPECT_EQ(renderer->GetSamplerKey(1), 0x440u);
    // Address modes are stored less one, two bits each: (2 - 1) + (3 - 1) * 4 + (1 - 1) * 16 = 9.
    renderer->SetSamplerAddressMode(2, 2, 3, 1);
    EXPECT_EQ(renderer->GetSamplerKey(2), 0x09u);
    EXPECT_EQ(renderer->GetSamplerKey(3), 0u);  // clamp and nearest everywhere
    // Three address modes of 3 give 2 + 8 + 32 = 0x2A, the filter 3 adds 0x200 and the compare
    // flag 0x400.
    EXPECT_EQ(VQ_Vulkan_SamplerKey(3, 3, 3, 1, 1, 3, true), 0x62Au);
}

TEST_F(Programs, EqualKeysShareASampler) {
    void* texture = Texture(0xFFFFFFFF);
    void* textures[8] = {texture};
    // Two settings, each used twice in separate frames, so a cache that lost its entries between
    // frames would create more than two samplers. The count checked below is a total, not a
    // difference.
    for (int32_t mag : {2, 1, 2, 1}) {
        Begin();
        renderer->SetShaderProgram(&textured.shader);
        renderer->SetTextures(textures);
        renderer->SetSamplerFilter(0, 1, mag, 1, false);
        DrawQuad();
        End();
    }
    EXPECT_EQ(renderer->GetStatistics().samplers_created, 2u);
    renderer->ReleaseTexture(texture);
}

TEST(DescriptorHash, MurmurBlockSteps) {
    const uint32_t two[] = {1, 2}, three[] = {1, 2, 3}, one[] = {77};
    EXPECT_EQ(VQ_Vulkan_HashValues(two, 2), 0x7749DECBu);
    EXPECT_EQ(VQ_Vulkan_HashValues(three, 3), 0xB17E295Du);
    // A single value comes back unchanged; the mixing only shows from the second value on.
    EXPECT_EQ(VQ_Vulkan_HashValues(one, 1), 77u);
}

TEST_F(Programs, TwoIdenticalDrawsWriteOneTextureSetAFrame) {
    void* texture = Texture(0xFF00FF00);
    void* textures[8] = {texture};
    for (int frame = 0; frame < 2; frame++) {
        Begin();
        renderer->SetShaderProgram(&textured.shader);
        renderer->SetTextures(textures);
        // Read after the textures are set, because the set is written by the first draw that needs
        // it. The second draw finds it again and writes nothing.
        uint32_t before = renderer->GetStatistics().texture_sets_written;
        DrawQuad();
        VkDescriptorSet set = renderer->GetLastTextureSet();
        DrawQuad();
        EXPECT_EQ(renderer->GetLastTextureSet(), set);
        // Written again in each frame: the pools behind the caches are reset.
        EXPECT_EQ(renderer->GetStatistics().texture_sets_written, before + 1);
        End();
    }
    renderer->ReleaseTexture(texture);
}

TEST_F(Programs, ForcedHashCollisionStillGivesTwoSets) {
    // With every hash made to collide, the cache can tell the two textures apart only by comparing
    // the values behind the hash.
    renderer->ForceDescriptorHashCollisions(true);
    void* a = Texture(0xFF0000FF);
    void* b = Texture(0xFFFF0000);
    Begin();
    renderer->SetShaderProgram(&textured.shader);
    void* first[8] = {a};
    void* second[8] = {b};
    renderer->SetTextures(first);
    DrawQuad();
    VkDescriptorSet set_a = renderer->GetLastTextureSet();
    renderer->SetTextures(second);
    DrawQuad();
    VkDescriptorSet set_b = renderer->GetLastTextureSet();
    EXPECT_NE(set_a, set_b);
    // Going back to the first texture must find its set again behind the colliding entry, which
    // keeps the writes at two.
    renderer->SetTextures(first);
    DrawQuad();
    EXPECT_EQ(renderer->GetLastTextureSet(), set_a);
    EXPECT_EQ(renderer->GetStatistics().texture_sets_written, 2u);
    End();
    renderer->ReleaseTexture(a);
    renderer->ReleaseTexture(b);
}

TEST_F(Programs, RayTracingCodeIsRefused) {
    TestProgram program;
    program.shader.name = program.name;
    ShaderTool::ShaderDescription description;
    ShaderTool::ShaderCodeSet code;
    // The vertex stage gets usable code, so the refusal comes from the ray generation stage beside
    // it.
    ShaderTool::AppendCodeBytes(&code.code[ShaderTool::STAGE_VERTEX], kQuadVertex7, sizeof(kQuadVertex7));
    ShaderTool::AppendCodeBytes(&code.code[ShaderTool::STAGE_RGEN], kQuadVertex7, sizeof(kQuadVertex7));
    EXPECT_FALSE(renderer->CreateShaderProgram(&program.shader, &description, &code));
    EXPECT_EQ(program.shader.program, nullptr);
    expected_errors = 1;
}

TEST_F(Programs, ThreePixelOutputsGiveThreeRgba8Attachments) {
    TestProgram mrt;
    ASSERT_TRUE(mrt.Create(renderer, VQ_TEST_PROGRAM(kQuadVertex7, kThreeOutputsPixel), 0, 3, 16, 0));
    uint32_t key = renderer->GetProgramBaseRenderPassKey(&mrt.shader);
    uint32_t rgba8 = VQ_Vulkan_ColorFormatCode(VK_FORMAT_R8G8B8A8_UNORM);
    // Colour attachments are six bits apart in the key, with the format code in the lowest three
    // bits of each group. The fourth group reads 0 because the program has three outputs, and the
    // depth format follows at bit 24.
    EXPECT_EQ(key & 7, rgba8);
    EXPECT_EQ(key >> 6 & 7, rgba8);
    EXPECT_EQ(key >> 12 & 7, rgba8);
    EXPECT_EQ(key >> 18 & 7, 0u);
    EXPECT_EQ(key >> 24 & 7, VQ_Vulkan_DepthFormatCode(renderer->GetSwapchainDepthFormat()));
    // One output: the back buffer's own format.
    EXPECT_EQ(renderer->GetProgramBaseRenderPassKey(&textured.shader) & 7,
              VQ_Vulkan_ColorFormatCode(renderer->GetSwapchainFormat()));
    mrt.Destroy(renderer);
}

TEST_F(Programs, BadShaderCodeNeverReachesTheDriver) {
    std::vector<uint32_t> invalid(kColorPixel, kColorPixel + sizeof(kColorPixel) / 4);
    // A SPIR-V header takes five words, so word 5 is the first instruction. Its upper half is the
    // length in words, and 0xFFFF runs far past the end of this code.
    invalid[5] = 0xFFFFFFFF;  // an instruction word broken
    std::vector<uint8_t> odd(reinterpret_cast<const uint8_t*>(kColorPixel),
                             reinterpret_cast<const uint8_t*>(kColorPixel) + 41);
    std::vector<uint32_t> wrong_magic(kColorPixel, kColorPixel + sizeof(kColorPixel) / 4);
    // The SPIR-V magic number with its bytes in reverse order.
    wrong_magic[0] = 0x03022307;
    struct Row {
        const char* name;
        const void* code;
        size_t bytes;
    } rows[] = {
        {"empty", nullptr, 0},
        {"odd-sized", odd.data(), odd.size()},
        {"wrong magic", wrong_magic.data(), wrong_magic.size() * 4},
        {"invalid", invalid.data(), invalid.size() * 4},
        {"truncated", kColorPixel, sizeof(kColorPixel) - 8},
    };
    const std::string message = "Vulkan Renderer error: failed to create shader module (0x00040015, platform error 0).";
    // Each row goes to the check directly and then through program creation, so both have to
    // refuse it. The truncated row loses two whole words, which keeps its size a multiple of four
    // and gets it past a test of the size alone.
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_FALSE(VQ_Vulkan_CheckShaderCode(row.code, row.bytes));
        TestProgram program;
        program.shader.name = program.name;
        ShaderTool::ShaderDescription description;
        ShaderTool::ShaderCodeSet code;
        // For the empty row nothing is appended, so creation sees a set without any code.
        if (row.bytes)
            ShaderTool::AppendCodeBytes(&code.code[ShaderTool::STAGE_VERTEX], row.code,
                                        static_cast<int32_t>(row.bytes));
        int before = lines.Count(2, message);
        EXPECT_FALSE(renderer->CreateShaderProgram(&program.shader, &description, &code));
        EXPECT_EQ(lines.Count(2, message), before + 1);
        EXPECT_EQ(program.shader.program, nullptr);
        expected_errors++;
    }
    // The untouched code passes, so the refusals above come from what each row changed.
    EXPECT_TRUE(VQ_Vulkan_CheckShaderCode(kColorPixel, sizeof(kColorPixel)));
}

TEST_F(Programs, ImmutableComparisonSamplersAreNotWritten) {
    // Switched on before the program is created, because the sampler becomes part of a layout that
    // belongs to the program.
    renderer->ForceImmutableComparisonSamplers(true);
    TestProgram shadow;
    // Texture 1 carries the compare flag: its sampler lives in the program's own set-1 layout.
    ASSERT_TRUE(shadow.Create(renderer, VQ_TEST_PROGRAM(kQuadVertex7, kShadowPixel), 2, 1, 16, 0, 1));
    vq_bitmap_t depth = {};
    char name[] = "shadow";
    depth.name = name;
    depth.format = VQ_TEXTURE_FORMAT_D16_FLOAT;
    depth.pixel_width = depth.pixel_height = 16;
    // The depth texture is sampled later in the same frame, so it is created with the readable
    // flag.
    depth.flags = VQ_BITMAP_FLAG_READABLE_DEPTH;
    ASSERT_TRUE(renderer->CreateTexture(&depth));
    void* color = Texture(0xFFFFFFFF);

    renderer->BeginFrame(0);
    vq_render_targets_t depth_only = {};
    depth_only.depth = &depth;
    ASSERT_TRUE(renderer->SetRenderTargets(&depth_only));
    renderer->SetViewport(0, 0, 16, 16);
    // The clear alone gives the texture its contents; nothing is drawn into it.
    renderer->ClearDepth(0.25f);
    // The depth texture stops being a render target here, before the draw samples it.
    ASSERT_TRUE(renderer->SetRenderTargets(&back_buffer));
    renderer->SetViewport(0, 0, kSize, kSize);
    renderer->SetShaderProgram(&shadow.shader);
    // The position in this array has to match the program: the depth texture goes in slot 1, the
    // one with the compare flag.
    void* textures[8] = {color, depth.texture};
    renderer->SetTextures(textures);
    // Both baselines are read just before the only draw, which should account for 17 descriptor
    // writes. An ordinary sampler in slot 1 would make it 18.
    uint32_t writes = renderer->GetStatistics().descriptor_writes;
    uint32_t sampler_sets = renderer->GetStatistics().sampler_sets_written;
    DrawQuad();
    vqtest::DrawFixture::End();
    vq_vk_statistics_t stats = renderer->GetStatistics();
    // A skipped draw would also write no sampler, so the draw is confirmed before the writes are
    // counted.
    EXPECT_EQ(stats.draws_skipped, 0u);
    EXPECT_EQ(stats.sampler_sets_written, sampler_sets + 1);
    // Set 0 (all eight bindings), every sampler binding but the immutable one, two sampled images.
    EXPECT_EQ(stats.descriptor_writes, writes + 8 + 7 + 2);
    renderer->ReleaseTexture(color);
    renderer->ReleaseTexture(depth.texture);
    shadow.Destroy(renderer);
}

}  // namespace
