/*
 * Draws small shapes with test programs and checks the pixels read back, covering textures,
 * blending, lines and shader constants. A test makes its program and buffers, opens a frame with
 * Begin, sets state and draws, then EndAndCapture closes the frame and returns RGBA bytes. State
 * set on the renderer holds for the draws after it, so the order of set and draw calls is part of
 * what is tested. Tests destroy their own programs, while the fixture releases buffers and
 * textures. Vertex colours are written as 0xAARRGGBB.
 */
#include "VulkanDrawTestSupport.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

using vqtest::TestProgram;
using vqtest::TestVertex;

struct Draws : vqtest::DrawFixture {
    std::vector<vq_renderer_buffer_t*> buffers;
    std::vector<void*> textures;

    // The releases need the renderer, so they come before the base class's part.
    void TearDown() override {
        if (renderer) {
            for (vq_renderer_buffer_t* b : buffers) renderer->ReleaseBuffer(b);
            for (void* t : textures) renderer->ReleaseTexture(t);
        }
        DrawFixture::TearDown();
    }
    // Returns its argument, so a buffer can be made and listed for release in one expression.
    vq_renderer_buffer_t* Keep(vq_renderer_buffer_t* buffer) {
        buffers.push_back(buffer);
        return buffer;
    }
    // A quad over the pixel rectangle, as vertex and index buffers.
    void Quad(float x, float y, float w, float h, uint32_t color, vq_renderer_buffer_t** vertices,
              vq_renderer_buffer_t** indices) {
        TestVertex quad[4];
        vqtest::QuadVertices(quad, x, y, w, h, color, kSize, kSize);
        *vertices = Keep(MakeBuffer(VQ_BUFFER_VERTEX, quad, sizeof(quad)));
        std::vector<uint16_t> i = vqtest::QuadIndices(1);
        *indices = Keep(MakeBuffer(VQ_BUFFER_INDEX, i.data(), i.size() * 2));
    }
    void* Texture(int32_t width, int32_t height, const uint32_t* rgba) {
        vq_bitmap_t bitmap = {};
        vq_texture_lock_t lock = renderer->LockTexturePixels(&bitmap, width, height);
        // This is one block copy, so the rows must lie without gaps, at a pitch of width * 4
        // bytes: 8 for the 2x2 texture below.
        memcpy(lock.pixels, rgba, static_cast<size_t>(width) * height * 4);
        void* t = renderer->CreateTextureFromPixels(&bitmap, width, height, lock.pixels, lock.pitch, false);
        textures.push_back(t);
        return t;
    }
    // Comparing text makes a failure print all four channels at once. The longest result,
    // 255,255,255,255, takes 16 bytes with its terminator.
    static std::string Rgba(const uint8_t* p) {
        char text[32];
        snprintf(text, sizeof(text), "%d,%d,%d,%d", p[0], p[1], p[2], p[3]);
        return text;
    }
};

TEST_F(Draws, TwoByTwoTextureNearestGivesExactlyItsColours) {
    TestProgram program;
    ASSERT_TRUE(program.Create(renderer, VQ_TEST_PROGRAM(kQuadVertex7, kTexturedPixel), 1, 1, 16, 0));
    // Bytes R, G, B, A: red, green / blue, white.
    const uint32_t texels[4] = {0xFF0000FF, 0xFF00FF00, 0xFFFF0000, 0xFFFFFFFF};
    void* texture = Texture(2, 2, texels);
    vq_renderer_buffer_t *vertices, *indices;
    Quad(0, 0, kSize, kSize, 0xFFFFFFFF, &vertices, &indices);
    Begin();
    renderer->SetShaderProgram(&program.shader);
    // The other seven entries are null.
    void* bound[8] = {texture};
    renderer->SetTextures(bound);
    renderer->SetSamplerFilter(0, 1, 1, 1, false);
    renderer->DrawIndexed(vertices, indices, 6, 1);
    std::vector<uint8_t> rgba = EndAndCapture();
    // On the 64-pixel target each texel covers 32x32 pixels. Pixel 31 has its centre at 31.5 / 64
    // = 0.492 and takes the first texel, pixel 32 at 0.508 the second. Any mixing of neighbouring
    // texels would show at this pair.
    struct Row {
        uint32_t x, y;
        const char* color;
    } rows[] = {{2, 2, "255,0,0,255"},       {61, 30, "0,255,0,255"}, {10, 40, "0,0,255,255"},
                {40, 40, "255,255,255,255"}, {31, 31, "255,0,0,255"}, {32, 32, "255,255,255,255"}};
    for (const Row& row : rows)
        EXPECT_EQ(Rgba(vqtest::Pixel(rgba, kSize, row.x, row.y)), row.color) << row.x << "," << row.y;
    program.Destroy(renderer);
}

// White leaves the vertex colour as it is, so 0xFF336699 must come out as 51, 102, 153.
TEST_F(Draws, UnboundStageSamplesWhite) {
    TestProgram program;
    ASSERT_TRUE(program.Create(renderer, VQ_TEST_PROGRAM(kQuadVertex7, kTexturedPixel), 1, 1, 16, 0));
    vq_renderer_buffer_t *vertices, *indices;
    Quad(0, 0, kSize, kSize, 0xFF336699, &vertices, &indices);
    Begin();
    renderer->SetShaderProgram(&program.shader);
    renderer->SetTextures(nullptr);
    renderer->DrawIndexed(vertices, indices, 6, 1);
    std::vector<uint8_t> rgba = EndAndCapture();
    EXPECT_EQ(Rgba(vqtest::Pixel(rgba, kSize, 20, 20)), "51,102,153,255");
    program.Destroy(renderer);
}

// Each blend mode draws colour (0.8, 0.4, 0.2) at alpha 0.5 over the background (0.2, 0.6, 1.0).
TEST_F(Draws, BlendModesFollowTheirFormulas) {
    TestProgram program;
    ASSERT_TRUE(program.Create(renderer, VQ_TEST_PROGRAM(kQuadVertex7, kColorPixel), 0, 1, 16, 0));
    const float background[4] = {0.2f, 0.6f, 1.0f, 1.0f};
    // The same colour as the packed source below: 0xCC is 204, 0x66 is 102, 0x33 is 51. Alpha 0x80
    // is 128 / 255 = 0.502, not an exact half, so the formulas use that value.
    const float s[3] = {204 / 255.0f, 102 / 255.0f, 51 / 255.0f}, a = 128 / 255.0f;
    const uint32_t source = 0x80CC6633;
    // Each formula gives one channel from source s, background d and source alpha a, before
    // clamping. Red under NORMAL is 0.8 * 0.502 + 0.2 * 0.498 = 0.501, or about 128.
    struct Mode {
        int32_t mode;
        const char* name;
        float (*formula)(float s, float d, float a);
    } modes[] = {
        {VQ_BLEND_NULL, "NULL", [](float s, float, float) { return s; }},
        {VQ_BLEND_NORMAL, "NORMAL", [](float s, float d, float a) { return s * a + d * (1 - a); }},
        {VQ_BLEND_ADDITIVE, "ADDITIVE", [](float s, float d, float a) { return s * a + d; }},
        {VQ_BLEND_REPLACE, "REPLACE", [](float s, float, float) { return s; }},
        {VQ_BLEND_SUBTRACTIVE, "SUBTRACTIVE", [](float s, float d, float a) { return d - s * a; }},
        {VQ_BLEND_MULTIPLY, "MULTIPLY", [](float s, float d, float) { return s * d; }},
        {VQ_BLEND_MULTIPLY_2X, "MULTIPLY_2X", [](float s, float d, float) { return s * d + d * s; }},
        {VQ_BLEND_MULTIPLY_ADD, "MULTIPLY_ADD", [](float s, float d, float) { return s * d + d; }},
        {VQ_BLEND_MIX_ADD, "MIX_ADD", [](float s, float d, float a) { return s + d * (1 - a); }},
    };
    // One 8-pixel column per mode.
    vq_renderer_buffer_t* vertices[9];
    vq_renderer_buffer_t* indices[9];
    // The quads are 7 pixels wide, so nine take 63 of the 64 columns. They must not overlap, or
    // one mode would blend over another's result instead of the background. The 9 in these loops
    // and arrays has to follow the number of modes.
    for (int i = 0; i < 9; i++) Quad(i * 7.0f, 0, 7, kSize, source, &vertices[i], &indices[i]);
    Begin(background);
    renderer->SetShaderProgram(&program.shader);
    for (int i = 0; i < 9; i++) {
        // Changed between draws of one frame with the program left set, so each draw must pick up
        // the mode current at that moment.
        renderer->SetBlendMode(modes[i].mode);
        renderer->DrawIndexed(vertices[i], indices[i], 6, 1);
    }
    std::vector<uint8_t> rgba = EndAndCapture();
    for (int i = 0; i < 9; i++) {
        SCOPED_TRACE(modes[i].name);
        // Offset 3 is the middle of a 7-pixel column, away from both edges.
        const uint8_t* p = vqtest::Pixel(rgba, kSize, i * 7 + 3, 30);
        for (int c = 0; c < 3; c++) {
            float expected = modes[i].formula(s[c], background[c], a);
            // The target holds only 0 to 1. Red under SUBTRACTIVE is 0.2 - 0.402 = -0.202 and
            // becomes 0; blue under ADDITIVE is 0.100 + 1.0 and becomes 1.
            expected = expected < 0 ? 0 : expected > 1 ? 1 : expected;
            // One step of 255 is allowed for rounding to 8 bits.
            EXPECT_NEAR(p[c], expected * 255.0f, 1.01f) << "channel " << c;
        }
    }
    program.Destroy(renderer);
}

// Draw joins its two indices into a line where DrawIndexed makes triangles, so the same program
// needs a second pipeline.
TEST_F(Draws, DrawLightsOneRowWithAnotherPipelineThanDrawIndexed) {
    TestProgram program;
    ASSERT_TRUE(program.Create(renderer, VQ_TEST_PROGRAM(kQuadVertex7, kColorPixel), 0, 1, 16, 0));
    // A horizontal line through the middle of row 20.
    float y = 1 - 20.5f / kSize * 2;
    // Clip y runs from 1 at the top to -1 at the bottom, so row 20 gives 1 - 20.5 / 64 * 2 =
    // 0.359. The added half puts the line on the pixel centres, clear of rows 19 and 21.
    TestVertex line[2] = {{-1, y, 0, 0xFFFFFFFF, 0, 0}, {1, y, 0, 0xFFFFFFFF, 0, 0}};
    vq_renderer_buffer_t* vertices = Keep(MakeBuffer(VQ_BUFFER_VERTEX, line, sizeof(line)));
    const uint16_t pair[2] = {0, 1};
    vq_renderer_buffer_t* indices = Keep(MakeBuffer(VQ_BUFFER_INDEX, pair, sizeof(pair)));
    vq_renderer_buffer_t *quad_vertices, *quad_indices;
    // Blue and starting at row 40, so it touches neither the green channel nor the rows counted
    // below.
    Quad(0, 40, kSize, 8, 0xFF0000FF, &quad_vertices, &quad_indices);
    Begin();
    renderer->SetShaderProgram(&program.shader);
    renderer->DrawIndexed(quad_vertices, quad_indices, 6, 1);
    // Read now, because the next draw replaces it.
    VkPipeline triangles = renderer->GetLastDrawPipeline();
    renderer->Draw(vertices, indices, 2);
    EXPECT_NE(renderer->GetLastDrawPipeline(), triangles);
    // The shift binds before the mask, so this takes bit 58 of the state word, which must be 0
    // after the line draw.
    EXPECT_EQ(renderer->GetPipelineStateWord() >> 58 & 1, 0u);
    std::vector<uint8_t> rgba = EndAndCapture();
    int lit_rows = 0;
    for (uint32_t row = 0; row < 40; row++) {
        int lit = 0;
        for (uint32_t x = 0; x < kSize; x++) lit += vqtest::Pixel(rgba, kSize, x, row)[1] == 255;
        if (lit) {
            lit_rows++;
            EXPECT_EQ(row, 20u);
            // Line rasterization may leave out the end pixel, so 63 of 64 are enough.
            EXPECT_GE(lit, int(kSize) - 1);
        }
    }
    EXPECT_EQ(lit_rows, 1);
    program.Destroy(renderer);
}

// A program with vertex constants alone reads them from slot 7. Once it has pixel constants too,
// the vertex ones move to slot 6 and the pixel ones take 7. A block in the wrong slot would show
// as a quad in the wrong place or colour.
TEST_F(Draws, VertexConstantsAloneGoToSlotSevenBothToSixAndSeven) {
    TestProgram vertex_only, both;
    ASSERT_TRUE(vertex_only.Create(renderer, VQ_TEST_PROGRAM(kQuadVertex7, kColorPixel), 0, 1, 16, 0));
    ASSERT_TRUE(both.Create(renderer, VQ_TEST_PROGRAM(kQuadVertex6, kTintedPixel), 0, 1, 16, 16));
    const float right[4] = {1.0f, 0, 0, 0};  // half the screen to the right
    const float none[4] = {0, 0, 0, 0};
    const float tint[4] = {0, 1, 0, 1};
    vertex_only.SetVertexConstants(right, sizeof(right));
    both.SetVertexConstants(none, sizeof(none));
    both.SetPixelConstants(tint, sizeof(tint));
    vq_renderer_buffer_t *left_v, *left_i, *bottom_v, *bottom_i;
    Quad(0, 0, 32, 32, 0xFFFF0000, &left_v, &left_i);       // moved right by the constant
    Quad(0, 32, 32, 32, 0xFFFFFFFF, &bottom_v, &bottom_i);  // tinted green
    // The constants are set once, before the loop, and the second frame must copy and show them
    // again.
    for (int frame = 0; frame < 2; frame++) {
        Begin();
        // Only the difference from this value is used, so earlier uploads do not matter.
        uint32_t uploads = renderer->GetStatistics().constant_blocks_uploaded;
        // Six draws switch program each time, yet only three blocks are copied: going back to a
        // program with unchanged constants reuses its block.
        for (int repeat = 0; repeat < 3; repeat++) {
            renderer->SetShaderProgram(&vertex_only.shader);
            renderer->DrawIndexed(left_v, left_i, 6, 1);
            renderer->SetShaderProgram(&both.shader);
            renderer->DrawIndexed(bottom_v, bottom_i, 6, 1);
        }
        // Copied once a frame: one block, then two.
        EXPECT_EQ(renderer->GetStatistics().constant_blocks_uploaded, uploads + 3);
        std::vector<uint8_t> rgba = EndAndCapture();
        // A shift of 1.0 is half of the clip width of 2, or 32 pixels. The red quad lands on
        // columns 32 to 63, so column 40 is red and column 10 keeps the background.
        EXPECT_EQ(Rgba(vqtest::Pixel(rgba, kSize, 40, 10)), "255,0,0,255");
        EXPECT_EQ(Rgba(vqtest::Pixel(rgba, kSize, 10, 10)), "0,0,0,255");
        EXPECT_EQ(Rgba(vqtest::Pixel(rgba, kSize, 10, 40)), "0,255,0,255");
    }
    vertex_only.Destroy(renderer);
    both.Destroy(renderer);
}

// Both draws belong to one frame, so the second set of constants must go to a fresh block.
// Overwriting the first would move both quads down and leave (5, 5) unlit.
TEST_F(Draws, ChangedConstantsAreCopiedAgainInTheSameFrame) {
    TestProgram program;
    ASSERT_TRUE(program.Create(renderer, VQ_TEST_PROGRAM(kQuadVertex7, kColorPixel), 0, 1, 16, 0));
    vq_renderer_buffer_t *v, *i;
    Quad(0, 0, 16, 16, 0xFFFFFFFF, &v, &i);
    Begin();
    renderer->SetShaderProgram(&program.shader);
    const float none[4] = {0, 0, 0, 0}, down[4] = {0, -1.0f, 0, 0};
    program.SetVertexConstants(none, sizeof(none));
    renderer->DrawIndexed(v, i, 6, 1);
    program.SetVertexConstants(down, sizeof(down));
    renderer->DrawIndexed(v, i, 6, 1);
    std::vector<uint8_t> rgba = EndAndCapture();
    EXPECT_EQ(Rgba(vqtest::Pixel(rgba, kSize, 5, 5)), "255,255,255,255");
    // -1.0 moves the quad down by 32 rows, from 5 to 37.
    EXPECT_EQ(Rgba(vqtest::Pixel(rgba, kSize, 5, 37)), "255,255,255,255");
    program.Destroy(renderer);
}

TEST_F(Draws, ReLockedConstantBufferShowsInTheNextDraw) {
    TestProgram program;
    ASSERT_TRUE(program.Create(renderer, VQ_TEST_PROGRAM(kQuadVertex7, kSlot0Pixel), 0, 1, 16, 0));
    const float red[4] = {1, 0, 0, 1}, blue[4] = {0, 0, 1, 1};
    vq_renderer_buffer_t* material = Keep(MakeBuffer(VQ_BUFFER_CONSTANT, red, sizeof(red)));
    vq_renderer_buffer_t *left_v, *left_i, *right_v, *right_i;
    Quad(0, 0, 32, kSize, 0xFFFFFFFF, &left_v, &left_i);
    Quad(32, 0, 32, kSize, 0xFFFFFFFF, &right_v, &right_i);
    // The second frame starts with red again after blue was the last content, so a leftover from
    // the first would show on the left.
    for (int frame = 0; frame < 2; frame++) {
        Begin();
        renderer->SetShaderProgram(&program.shader);
        ASSERT_TRUE(vqtest::FillBuffer(renderer, material, red, sizeof(red)));
        // Bound once a frame: the second draw relies on the renderer noticing that the bound
        // buffer has a new version.
        renderer->SetConstantBuffer(material, 0);
        renderer->DrawIndexed(left_v, left_i, 6, 1);
        // Locked again mid-frame: another version, so set 0 must be written again.
        ASSERT_TRUE(vqtest::FillBuffer(renderer, material, blue, sizeof(blue)));
        renderer->DrawIndexed(right_v, right_i, 6, 1);
        std::vector<uint8_t> rgba = EndAndCapture();
        // The left half must stay red, since its draw keeps the version that was current when it
        // was recorded.
        EXPECT_EQ(Rgba(vqtest::Pixel(rgba, kSize, 10, 10)), "255,0,0,255");
        EXPECT_EQ(Rgba(vqtest::Pixel(rgba, kSize, 50, 10)), "0,0,255,255");
    }
    program.Destroy(renderer);
}

}  // namespace
