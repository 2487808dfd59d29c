// The HighLevelRenderer on the recording renderer: batches, lazy hand-over, stacks, the
// default projection.
#include <math.h>

#include <functional>

#include "GraphicsTestSupport.h"
#include "core/MathUtil.h"
#include "graphics/GraphicsService.h"
#include "graphics/GraphicsStartup.h"
#include "graphics/HighLevelRenderer.h"
#include "renderer_vulkan/BuiltinShaderHook.h"

namespace {

// The switch is set after StartFrontEnd and put back before the base class stops the front end, so
// both calls are made while it runs.
class HighLevelRendererTest : public GraphicsTest {
protected:
    void SetUp() override {
        GraphicsTest::SetUp();
        StartFrontEnd();
        // The hand-over tests follow the program's blend mode; opaque batches have their own test.
        VQG_GetHighLevelRenderer()->SetOpaqueBatchesUnblended(false);
    }
    void TearDown() override {
        VQG_GetHighLevelRenderer()->SetOpaqueBatchesUnblended(true);
        GraphicsTest::TearDown();
    }
};

std::vector<std::string> DrawCalls(const std::vector<std::string>& calls) {
    std::vector<std::string> draws;
    for (const std::string& c : calls) {
        if (c.compare(0, 5, "Draw(") == 0 || c.compare(0, 12, "DrawIndexed(") == 0) draws.push_back(c);
    }
    return draws;
}

// The index count of a logged draw: the third argument.
uint32_t IndexCount(const std::string& call) {
    unsigned a = 0, b = 0, count = 0;
    const char* open = strchr(call.c_str(), '(');
    sscanf(open + 1, "%u,%u,%u", &a, &b, &count);
    return count;
}

// The batch takes 95 quads of six indices, 570 in all, and the 96th quad opens a second batch with
// the remaining 6. Bitmap and state stay the same, so the split comes from the batch's capacity
// alone.
TEST_F(HighLevelRendererTest, NinetySixQuadsTakeTwoDrawCalls) {
    vq_bitmap_t* bitmap = MakeBitmap(8, 8);
    for (int i = 0; i < 96; i++) {
        float x = (float)i, y = 0;
        VQ_Graphics_DrawBitmap(bitmap, &x, &y);
    }
    CloseBatch();
    std::vector<std::string> draws = DrawCalls(renderer_->Calls());
    ASSERT_EQ(draws.size(), 2u);
    EXPECT_EQ(draws[0].compare(0, 12, "DrawIndexed("), 0);
    EXPECT_EQ(IndexCount(draws[0]), 570u);
    EXPECT_EQ(IndexCount(draws[1]), 6u);
}

// Lines use two vertices each and no indices, so the count read here is one of vertices. The first
// draw holds 191 lines, 382 vertices, and the 192nd line goes out in a second draw with 2.
TEST_F(HighLevelRendererTest, OneHundredNinetyTwoLinesTakeTwoDrawCalls) {
    for (int i = 0; i < 192; i++) {
        float x0 = 0, y0 = (float)i, x1 = 100, y1 = (float)i;
        VQ_Graphics_DrawLine(&x0, &y0, &x1, &y1);
    }
    CloseBatch();
    std::vector<std::string> draws = DrawCalls(renderer_->Calls());
    ASSERT_EQ(draws.size(), 2u);
    EXPECT_EQ(draws[0].compare(0, 5, "Draw("), 0);
    EXPECT_EQ(IndexCount(draws[0]), 382u);
    EXPECT_EQ(IndexCount(draws[1]), 2u);
}

TEST_F(HighLevelRendererTest, AQuadAfterALineStartsANewBatch) {
    float x0 = 0, y0 = 0, x1 = 10, y1 = 10, w = 4;
    VQ_Graphics_DrawLine(&x0, &y0, &x1, &y1);
    VQ_Graphics_DrawRect(&x0, &y0, &w, &w);
    CloseBatch();
    EXPECT_EQ(DrawCalls(renderer_->Calls()).size(), 2u);
}

// The frame starts in blend mode 1, so setting it again hands nothing over. The change to 2
// reaches the renderer once, with the draw that needs it.
TEST_F(HighLevelRendererTest, UnchangedBlendSendsNothing) {
    float x = 0, y = 0, w = 4;
    VQ_Graphics_SetBlend(1);
    VQ_Graphics_SetBlend(1);
    VQ_Graphics_DrawRect(&x, &y, &w, &w);
    CloseBatch();
    EXPECT_EQ(renderer_->Count("SetBlendMode("), 0u);
    renderer_->ClearCalls();
    VQ_Graphics_SetBlend(2);
    VQ_Graphics_DrawRect(&x, &y, &w, &w);
    CloseBatch();
    EXPECT_EQ(Calls("SetBlendMode("), std::vector<std::string>{"SetBlendMode(2)"});
}

// An opaque batch is drawn with REPLACE and the program's mode is handed back right after it;
// lines and a batch holding one translucent quad keep the program's mode.
TEST_F(HighLevelRendererTest, OpaqueBatchesAreDrawnUnblendedBetweenBlendedOnes) {
    VQG_GetHighLevelRenderer()->SetOpaqueBatchesUnblended(true);
    float x = 0, y = 0, w = 4, half = 0.5f, one = 1;
    VQ_Graphics_DrawRect(&x, &y, &w, &w);
    VQ_Graphics_DrawLine(&x, &y, &w, &w);
    VQ_Graphics_SetAlpha(&half);
    VQ_Graphics_DrawRect(&x, &y, &w, &w);
    VQ_Graphics_SetAlpha(&one);
    VQ_Graphics_DrawRect(&x, &y, &w, &w);  // the same batch as the translucent one
    CloseBatch();
    std::vector<std::string> sequence;
    for (const std::string& c : renderer_->Calls()) {
        if (c.compare(0, 13, "SetBlendMode(") == 0) sequence.push_back(c);
        if (c.compare(0, 5, "Draw(") == 0) sequence.push_back("Draw");
        if (c.compare(0, 12, "DrawIndexed(") == 0) sequence.push_back("DrawIndexed");
    }
    // The first three entries come from the opaque rectangle, Draw is the line, and the last
    // DrawIndexed holds both remaining rectangles. The change of alpha does not split the batch,
    // so the translucent quad keeps its opaque neighbour blended too.
    const std::vector<std::string> expected = {"SetBlendMode(3)", "DrawIndexed", "SetBlendMode(1)", "Draw",
                                               "DrawIndexed"};
    EXPECT_EQ(sequence, expected);
    EXPECT_EQ(VQG_GetHighLevelRenderer()->statistics.unblended_draws, 1u);
}

TEST_F(HighLevelRendererTest, DefaultsAfterDrawReachTheRendererBeforeTheOverlays) {
    float x = 0, y = 0, w = 4;
    VQ_Graphics_SetBlend(2);
    VQ_Graphics_DrawRect(&x, &y, &w, &w);
    // The rectangle in mode 2 is still pending here. It has to go out before ClearCalls, or
    // SetBlendMode(2) would show up in the second list. The renderer is then left in mode 2, so
    // the next draw must hand over 1.
    VQG_FrameResetState();
    renderer_->ClearCalls();
    VQ_Graphics_DrawRect(&x, &y, &w, &w);
    CloseBatch();
    EXPECT_EQ(Calls("SetBlendMode("), std::vector<std::string>{"SetBlendMode(1)"});
}

// One filter value spreads over three sampler settings: 3 becomes 3, 3 and 2, while the getter
// still returns the 3 that was set.
TEST_F(HighLevelRendererTest, PixelFilterThreeStoresThreeThreeTwo) {
    VQ_Graphics_SetPixelFilter(3);
    EXPECT_EQ(VQ_Graphics_GetPixelFilter(), 3);
    float x = 0, y = 0, w = 4;
    VQ_Graphics_DrawRect(&x, &y, &w, &w);
    CloseBatch();
    std::vector<std::string> filters = Calls("SetSamplerFilter(0,");
    ASSERT_EQ(filters.size(), 1u);
    EXPECT_EQ(filters[0], "SetSamplerFilter(0,3,3,2,0)");
}

// In the second case x runs from -5 to 15, so it is cut to start at 0 with width 15. In the third,
// 600 + 100 passes 640 and 400 + 100 passes 480, which leaves 40 x 80. A height of 0 turns the
// whole rectangle into zeros, and the setter still returns 1.
TEST_F(HighLevelRendererTest, ScissorRectanglesAreClippedBeforeTheRenderer) {
    struct Case {
        int32_t x, y, w, h;
        const char* expected;
    } cases[] = {
        {-5, 10, 20, 0, "SetScissorRectangle(0,0,0,0)"},
        {-5, 10, 20, 30, "SetScissorRectangle(0,10,15,30)"},
        {600, 400, 100, 100, "SetScissorRectangle(600,400,40,80)"},
    };
    for (const Case& c : cases) {
        renderer_->ClearCalls();
        EXPECT_EQ(VQ_Graphics_SetScissorRectangle(c.x, c.y, c.w, c.h), 1);
        float x = 0, y = 0, w = 4;
        VQ_Graphics_DrawRect(&x, &y, &w, &w);
        CloseBatch();
        std::vector<std::string> got = Calls("SetScissorRectangle(");
        ASSERT_EQ(got.size(), 1u) << c.expected;
        EXPECT_EQ(got[0], c.expected);
        VQG_BeginFrameDrawing();
    }
}

TEST_F(HighLevelRendererTest, ScissorPushWithoutOverlapIsEmptyAndPopTurnsItOff) {
    VQ_Graphics_PushScissorRectangle(0, 0, 10, 10);
    // A pushed rectangle is cut by the one below it. The ranges 0 to 10 and 20 to 30 share
    // nothing, so the result is an empty rectangle, not a disabled scissor.
    VQ_Graphics_PushScissorRectangle(20, 20, 10, 10);
    float x = 0, y = 0, w = 4;
    VQ_Graphics_DrawRect(&x, &y, &w, &w);
    CloseBatch();
    EXPECT_EQ(Calls("SetScissorRectangle("), std::vector<std::string>{"SetScissorRectangle(0,0,0,0)"});
    VQ_Graphics_PopScissorRectangle();
    // Set replaces the top entry without adding one, so two pops match the two pushes. The stack
    // is empty after the second, and the next draw turns the scissor off.
    VQ_Graphics_SetScissorRectangle(1, 1, 5, 5);
    VQ_Graphics_PopScissorRectangle();
    renderer_->ClearCalls();
    VQ_Graphics_DrawRect(&x, &y, &w, &w);
    CloseBatch();
    EXPECT_EQ(renderer_->Count("DisableScissorRectangle()"), 1u);
}

// Half of 3 is 1.5, which would put the corners between pixels at 8.5 and 11.5. The quad runs from
// 8 to 11 instead, so its size stays 3 and its centre lies at 9.5.
TEST_F(HighLevelRendererTest, DrawBitmapRSOfAnOddBitmapMovesTheCentre) {
    vq_bitmap_t* bitmap = MakeBitmap(3, 3);
    float x = 10, y = 10, angle = 0, scale = 1;
    VQ_Graphics_DrawBitmapRS(bitmap, &x, &y, &angle, &scale);
    // The corners are read from scratch, which holds them once the bitmap is drawn, without
    // closing the batch. Their order is top left, top right, bottom left, bottom right.
    const vq_vertex_t* q = VQG_GetHighLevelRenderer()->scratch;
    EXPECT_FLOAT_EQ(q[0].x, 8);
    EXPECT_FLOAT_EQ(q[0].y, 8);
    EXPECT_FLOAT_EQ(q[3].x, 11);
    EXPECT_FLOAT_EQ(q[3].y, 11);
    EXPECT_FLOAT_EQ(q[1].x, 11);
    EXPECT_FLOAT_EQ(q[2].y, 11);
}

// A vertex takes 24 bytes, so 500 need 12000. The next 400 need 9600 and fit into the buffer that
// is there. For 600 the 14400 bytes do not fit, so a larger buffer is created. The draws reach the
// log without CloseBatch.
TEST_F(HighLevelRendererTest, DrawVertexDataReusesOrReplacesItsBuffer) {
    std::vector<vq_vertex_t> vertices(600);
    std::vector<uint16_t> indices(600);
    for (uint16_t i = 0; i < 600; i++) indices[i] = i;
    VQ_Graphics_DrawVertexData(7, vertices.data(), 500, indices.data(), 6);
    EXPECT_EQ(Calls("CreateBuffer(12000,2,1,7,data)").size(), 1u);
    renderer_->ClearCalls();
    VQ_Graphics_DrawVertexData(7, vertices.data(), 400, indices.data(), 6);
    EXPECT_EQ(renderer_->Count("CreateBuffer(9600"), 0u);
    EXPECT_EQ(renderer_->Count("CreateBuffer("), 0u);
    renderer_->ClearCalls();
    VQ_Graphics_DrawVertexData(7, vertices.data(), 600, indices.data(), 6);
    EXPECT_EQ(Calls("CreateBuffer(14400,2,1,7,data)").size(), 1u);
    EXPECT_GE(renderer_->Count("ReleaseBuffer("), 1u);
    EXPECT_EQ(renderer_->Count("DrawIndexed("), 1u);
}

TEST_F(HighLevelRendererTest, DrawVertexDataRefusesIndicesPastTheVertices) {
    std::vector<vq_vertex_t> vertices(4);
    uint16_t indices[3] = {0, 1, 4};
    VQ_Graphics_DrawVertexData(7, vertices.data(), 4, indices, 3);
    EXPECT_EQ(renderer_->Count("DrawIndexed("), 0u);
    EXPECT_EQ(CountLog("VQ_Graphics_DrawVertexData(): index 4 is not below the vertex count 4."), 1);
}

TEST_F(HighLevelRendererTest, RenderStatesReachTheirSettersInIndexOrder) {
    // States 0 to 4 get the values 0, 2, 1, 5 and 1, set from 4 downwards. The expected list runs
    // upwards, so the setters follow the index and not the order of the calls.
    for (int32_t i = 4; i >= 0; i--) VQ_Graphics_SetRenderStateInt(i, i == 3 ? 5 : (i == 1 ? 2 : (i == 0 ? 0 : 1)));
    float x = 0, y = 0, w = 4;
    VQ_Graphics_DrawRect(&x, &y, &w, &w);
    CloseBatch();
    std::vector<std::string> states;
    for (const std::string& c : renderer_->Calls()) {
        if (c.find("Enable(") != std::string::npos || c.compare(0, 11, "SetCullMode") == 0 ||
            c.compare(0, 23, "SetDepthCompareFunction") == 0)
            states.push_back(c);
    }
    const std::vector<std::string> expected = {"SetColorWriteEnable(0)", "SetCullMode(2)", "SetDepthTestEnable(1)",
                                               "SetDepthCompareFunction(5)", "SetDepthWriteEnable(1)"};
    EXPECT_EQ(states, expected);
}

// The pops come first, while nothing has been pushed. The pushes after them leave their stacks
// full, so a pop moved below its push would succeed.
TEST_F(HighLevelRendererTest, StackMisuseIsReportedWithTheOperationsName) {
    struct Case {
        void (*misuse)();
        const char* text;
    } cases[] = {
        {VQ_Graphics_PopRenderTargets, "HighLevelRenderer::PopRenderTargets(): Attempting to pop from empty stack."},
        {VQ_Graphics_PopProjectionTransform,
         "HighLevelRenderer::PopProjectionTransform(): Attempting to pop from empty stack."},
        {VQ_Graphics_PopViewTransform, "HighLevelRenderer::PopViewTransform(): Attempting to pop from empty stack."},
        {VQ_Graphics_PopWorldTransform, "HighLevelRenderer::PopWorldTransform(): Attempting to pop from empty stack."},
        {VQ_Graphics_PopScissorRectangle,
         "HighLevelRenderer::PopScissorRectangle(): Attempting to pop from empty stack."},
        {VQ_Graphics_PopShader, "HighLevelRenderer::PopShader(): Attempting to pop from empty stack."},
        {[] {
             // Each loop goes exactly one past the limit, since the message has to appear once.
             // The view, world and shader stacks take 31 pushes; the projection and scissor stacks
             // take 32, so their loops run to 33.
             for (int i = 0; i < 32; i++) VQ_Graphics_PushViewTransform(nullptr);
         },
         "HighLevelRenderer::PushViewTransform(): Attempting to push to full stack."},
        {[] {
             for (int i = 0; i < 32; i++) VQ_Graphics_PushWorldTransform(nullptr);
         },
         "HighLevelRenderer::PushWorldTransform(): Attempting to push to full stack."},
        {[] {
             for (int i = 0; i < 33; i++) VQ_Graphics_PushProjectionTransform(nullptr);
         },
         "HighLevelRenderer::PushProjectionTransform(): Attempting to push to full stack."},
        {[] {
             for (int i = 0; i < 33; i++) VQ_Graphics_PushScissorRectangle(0, 0, 5, 5);
         },
         "HighLevelRenderer::PushScissorRectangle(): Attempting to push to full stack."},
        {[] {
             for (int i = 0; i < 32; i++) VQ_Graphics_PushShader(nullptr);
         },
         "HighLevelRenderer::PushShader(): Attempting to push to full stack."},
    };
    for (const Case& c : cases) {
        ClearLog();
        c.misuse();
        EXPECT_EQ(CountLog(c.text), 1) << c.text;
    }
}

// Pushing a target moves several stacks together, so a refused push or pop has to be noticed
// before the first of them changes. The heights taken before and after show that nothing moved.
TEST_F(HighLevelRendererTest, RefusedRenderTargetPushLeavesTheOtherStacksInStep) {
    vq_bitmap_t* target = MakeBitmap(64, 64);
    int32_t before[5], after[5];
    for (int i = 0; i < 31; i++) VQ_Graphics_PushRenderTarget(target);
    VQG_GetStackHeights(before);
    VQ_Graphics_PushRenderTarget(target);
    VQG_GetStackHeights(after);
    EXPECT_EQ(CountLog("HighLevelRenderer::PushRenderTargets(): Attempting to push to full stack."), 1);
    for (int i = 0; i < 5; i++) EXPECT_EQ(before[i], after[i]) << "stack " << i;
    for (int i = 0; i < 31; i++) VQ_Graphics_PopRenderTargets();
    VQG_GetStackHeights(before);
    VQ_Graphics_PopRenderTargets();
    VQG_GetStackHeights(after);
    EXPECT_EQ(CountLog("HighLevelRenderer::PopRenderTargets(): Attempting to pop from empty stack."), 1);
    for (int i = 0; i < 5; i++) EXPECT_EQ(before[i], after[i]) << "stack " << i;
    // A target pop that went on to the other stacks would report the world stack too.
    EXPECT_EQ(CountLog("PopWorldTransform"), 0);
}

TEST_F(HighLevelRendererTest, PushingATargetWithAClearActionClearsItWhite) {
    vq_bitmap_t* target = MakeBitmap(64, 64);
    // The push acts at once, without a draw: the target is cleared to white and the viewport
    // becomes its 64 x 64 pixels instead of the screen's 640 x 480.
    VQ_Graphics_PushRenderTargetWithActions(target, 0, 1);
    EXPECT_EQ(Calls("Clear("), std::vector<std::string>{"Clear(1,1,1,1)"});
    EXPECT_EQ(Calls("SetViewport("), std::vector<std::string>{"SetViewport(0,0,64,64)"});
    VQ_Graphics_PopRenderTargets();
}

TEST_F(HighLevelRendererTest, WorldPushOfNullIsIdentityNotTheParent) {
    float m[16];
    IdentityMatrix4x4(m);
    // Element 3 is the x translation, the fourth number of the first row. Inheriting from the
    // entry below would give 5 after the null push; the identity gives 0, and the pop brings the 5
    // back.
    m[3] = 5;
    VQ_Graphics_PushWorldTransform(m);
    VQ_Graphics_PushWorldTransform(nullptr);
    EXPECT_FLOAT_EQ(VQ_Graphics_GetWorldTransform()[3], 0.0f);
    VQ_Graphics_PopWorldTransform();
    EXPECT_FLOAT_EQ(VQ_Graphics_GetWorldTransform()[3], 5.0f);
    VQ_Graphics_PopWorldTransform();
}

// Clip-space point of (x, y, z) through the default projection, as NDC x and y.
void Project(const float* m, float x, float y, float z, float* nx, float* ny) {
    // The matrix is stored by rows and multiplies a column vector with w = 1. The third row, m[8]
    // to m[11], is left out because the depth is not needed.
    float cx = m[0] * x + m[1] * y + m[2] * z + m[3];
    float cy = m[4] * x + m[5] * y + m[6] * z + m[7];
    float cw = m[12] * x + m[13] * y + m[14] * z + m[15];
    *nx = cx / cw;
    *ny = cy / cw;
}

TEST_F(HighLevelRendererTest, DepthRangeMakesTheDefaultDepthLandOnPixels) {
    // At depth 144, the middle value, the projection has to cancel the perspective: (0, 0) lands
    // on the upper left corner (-1, 1) and (640, 480) on the lower right (1, -1), so x and y can
    // be given in pixels with y downwards.
    VQ_Graphics_SetDepthRange(10.1f, 144.0f, 384.0f);
    const float* m = VQ_Graphics_GetProjectionTransform();
    float nx, ny;
    Project(m, 0, 0, 144, &nx, &ny);
    EXPECT_NEAR(nx, -1.0f, 1e-5);
    EXPECT_NEAR(ny, 1.0f, 1e-5);
    Project(m, 640, 480, 144, &nx, &ny);
    EXPECT_NEAR(nx, 1.0f, 1e-5);
    EXPECT_NEAR(ny, -1.0f, 1e-5);

    float before[16];
    memcpy(before, m, sizeof before);
    // A range with equal ends, a NaN and an infinity give no usable projection, so each call must
    // leave the matrix as it was, byte for byte.
    VQ_Graphics_SetDepthRange(5, 1, 5);
    VQ_Graphics_SetDepthRange(NAN, 1, 5);
    VQ_Graphics_SetDepthRange(1, 1, INFINITY);
    EXPECT_EQ(memcmp(before, VQ_Graphics_GetProjectionTransform(), sizeof before), 0);
}

TEST_F(HighLevelRendererTest, ColoursAreClampedBeforePacking) {
    // 1.5 clamps to 1 and packs as FF, -2 clamps to 0 and packs as 00, and 0.5 becomes 127.5, cut
    // to 127 or 7F. The swapped setter exchanges the FF of red and the 7F of blue.
    vq_color_t c = {1.5f, -2.0f, 0.5f, 1.0f};
    VQ_Graphics_SetColorWithAlpha(&c);
    // Blue first: alpha, red, green, blue from the high byte down.
    EXPECT_EQ(VQG_GetHighLevelRenderer()->packed_color, 0xFFFF007Fu);
    VQ_Graphics_SetColorWithAlphaSwapped(&c);
    EXPECT_EQ(VQG_GetHighLevelRenderer()->packed_color, 0xFF7F00FFu);
    vq_color_t nan = {NAN, 0, 0, 1};
    // A colour with a NaN is refused as a whole. The packed value stays, and the getter still
    // returns 1.5 for red, which also shows that the stored colour is kept unclamped.
    VQ_Graphics_SetColorWithAlpha(&nan);
    EXPECT_EQ(VQG_GetHighLevelRenderer()->packed_color, 0xFF7F00FFu);
    EXPECT_EQ(VQ_Graphics_GetColor().r, 1.5f);
}

// The history is not cleared between cases, but the texts differ, so each is still counted once.
// In the last case the state index is valid and the value 7 is not.
TEST_F(HighLevelRendererTest, BadArgumentsAreIgnoredWithAWarning) {
    struct Case {
        void (*call)();
        const char* text;
    } cases[] = {
        {[] { VQ_Graphics_SetTexture(9, nullptr); },
         "VQ_Graphics_SetTexture(): texture stage 9 is out of range (0..7)."},
        {[] { VQ_Graphics_SetTextureFilter(-1, 1, 1, 1); },
         "VQ_Graphics_SetTextureFilter(): texture stage -1 is out of range (0..7)."},
        {[] { VQ_Graphics_SetTextureAddressMode(8, 1, 1, 1); },
         "VQ_Graphics_SetTextureAddressMode(): texture stage 8 is out of range (0..7)."},
        {[] { VQ_Graphics_SetRenderStateInt(32, 1); },
         "VQ_Graphics_SetRenderStateInt(): render state 32 is out of range (0..31)."},
        {[] { VQ_Graphics_SetRenderStateBool(-3, 1); },
         "VQ_Graphics_SetRenderStateBool(): render state -3 is out of range (0..31)."},
        {[] { VQ_Graphics_SetBlend(9); }, "VQ_Graphics_SetBlend(): blend mode 9 is out of range (0..8)."},
        {[] { VQ_Graphics_SetRenderStateInt(1, 7); },
         "VQ_Graphics_SetRenderStateInt(): value 7 is out of range for render state 1."},
    };
    for (const Case& c : cases) {
        c.call();
        EXPECT_EQ(CountLog(c.text), 1) << c.text;
    }
    EXPECT_EQ(VQ_Graphics_GetBlend(), 1);
    EXPECT_EQ(VQ_Graphics_GetRenderStateInt(1), 0);
    float x = 0, y = 0, w = 4;
    VQ_Graphics_DrawRect(&x, &y, &w, &w);
    CloseBatch();
    EXPECT_EQ(renderer_->Count("SetBlendMode("), 0u);
}

TEST_F(HighLevelRendererTest, GarbageCoordinatesDrawNothing) {
    vq_bitmap_t* bitmap = MakeBitmap(4, 4);
    float nan = NAN, huge = 1e30f, zero = 0, four = 4;
    VQ_Graphics_DrawRect(&nan, &zero, &four, &four);
    // 1e30 is finite, so a check for NaN alone would let it through; it has to be dropped as a
    // coordinate here and as a scale below.
    VQ_Graphics_DrawRect(&huge, &zero, &four, &four);
    VQ_Graphics_DrawBitmap(bitmap, &zero, &nan);
    VQ_Graphics_DrawBitmap(bitmap, nullptr, &zero);
    VQ_Graphics_DrawBitmapRS(bitmap, &zero, &zero, &zero, &huge);
    VQ_Graphics_DrawLine(&zero, &zero, &nan, &zero);
    // A copy with state 1, where MakeBitmap sets 3. It lives on the stack and is not in bitmaps_,
    // so teardown releases the shared texture once, through the original.
    vq_bitmap_t unloaded = *bitmap;
    unloaded.state = 1;
    VQ_Graphics_DrawBitmap(&unloaded, &zero, &zero);
    CloseBatch();
    EXPECT_EQ(DrawCalls(renderer_->Calls()).size(), 0u);
}

TEST_F(HighLevelRendererTest, AlphaZeroSkipsDrawBitmapButNotTheOtherQuads) {
    vq_bitmap_t* bitmap = MakeBitmap(4, 4);
    float zero = 0, one = 1, four = 4;
    // At alpha 0 DrawBitmap and DrawRect add no quad, while DrawSubBitmap still draws one. The log
    // is not cleared in between, so the final count of 1 belongs to DrawSubBitmap.
    VQ_Graphics_SetAlpha(&zero);
    VQ_Graphics_DrawBitmap(bitmap, &zero, &zero);
    VQ_Graphics_DrawRect(&zero, &zero, &four, &four);
    CloseBatch();
    EXPECT_EQ(DrawCalls(renderer_->Calls()).size(), 0u);
    VQ_Graphics_DrawSubBitmap(bitmap, &zero, &zero, &zero, &zero, &one, &one);
    CloseBatch();
    EXPECT_EQ(DrawCalls(renderer_->Calls()).size(), 1u);
}

TEST_F(HighLevelRendererTest, BufferSizesAreComputedInSixtyFourBits) {
    // 80 bytes x 2^26 vertices wraps to 0 in 32 bits.
    EXPECT_EQ(VQ_Graphics_CreateVertexBuffer(495, nullptr, 1u << 26, 1), nullptr);
    // With 2 bytes an index, 0x80000000 indices take 2^32 bytes, which is 0 in 32 bits. The
    // request has to fail before a buffer is created.
    EXPECT_EQ(VQ_Graphics_CreateIndexBuffer(nullptr, 0x80000000u, 1), nullptr);
    EXPECT_EQ(renderer_->Count("CreateBuffer("), 0u);
    vq_vertex_buffer_t* small = VQ_Graphics_CreateVertexBuffer(495, nullptr, 10, 1);
    ASSERT_NE(small, nullptr);
    EXPECT_EQ(Calls("CreateBuffer(800,2,1,495,null)").size(), 1u);
    VQ_Graphics_FreeVertexBuffer(small);
}

TEST_F(HighLevelRendererTest, VertexBufferDrawsCheckCountsAndInstances) {
    std::vector<vq_vertex_t> vertices(4);
    uint16_t indices[6] = {0, 1, 2, 1, 3, 2};
    vq_vertex_buffer_t* vb = VQ_Graphics_CreateVertexBuffer(7, vertices.data(), 4, 4);
    vq_index_buffer_t* ib = VQ_Graphics_CreateIndexBuffer(indices, 6, 4);
    ASSERT_NE(vb, nullptr);
    ASSERT_NE(ib, nullptr);
    // The index buffer holds 6, so a count of 7 is refused and 3 draws part of it. Instance counts
    // of 0 and 65537 are refused, and 65536 passes with all 6 indices.
    uint32_t too_many = 7, three = 3;
    VQ_Graphics_DrawVertexBufferInstanced(vb, ib, 0);
    VQ_Graphics_DrawVertexBufferInstanced(vb, ib, 65537);
    VQ_Graphics_DrawVertexBufferCount(vb, ib, 0, &too_many);
    EXPECT_EQ(renderer_->Count("DrawIndexed("), 0u);
    VQ_Graphics_DrawVertexBufferCount(vb, ib, 0, &three);
    VQ_Graphics_DrawVertexBufferInstanced(vb, ib, 65536);
    std::vector<std::string> draws = Calls("DrawIndexed(");
    ASSERT_EQ(draws.size(), 2u);
    EXPECT_EQ(IndexCount(draws[0]), 3u);
    EXPECT_NE(draws[1].find(",6,65536)"), std::string::npos);
    VQ_Graphics_FreeVertexBuffer(vb);
    VQ_Graphics_FreeIndexBuffer(ib);
}

// A renderer that has the flat-colour shader.
class FlatShaderChoiceTest : public GraphicsTest {
protected:
    void SetUp() override {
        GraphicsTest::SetUp();
        caps_.flat_shader = [this] {
            return VQR_CreateBuiltinFlatShader(renderer_->GetShaderTarget(), renderer_->GetShaderLevel());
        };
        StartFrontEnd();
    }

    // The program the renderer had at each draw, in order, from the whole log.
    std::vector<std::string> ShadersAtDraws() {
        std::vector<std::string> shaders;
        // Carries the last program over to later draws, since an unchanged one need not be logged
        // again. "SetShaderProgram(internal_flat)" has 31 characters; without the 17 of the prefix
        // and the closing parenthesis, the 13 of the name remain.
        std::string current;
        for (const std::string& c : renderer_->Calls()) {
            if (c.compare(0, 17, "SetShaderProgram(") == 0) current = c.substr(17, c.size() - 18);
            if (c.compare(0, 5, "Draw(") == 0 || c.compare(0, 12, "DrawIndexed(") == 0) shaders.push_back(current);
        }
        return shaders;
    }
};

// The flat shader takes the default one's place exactly for quads, lines and vertex data drawn with
// the default shader over WHITE_TEXTURE (or an empty stage 0); a real texture, another shader or
// the switch turned off keep the shader asked for. One frame, case after case: a change back and
// forth between the two reaches the renderer each time.
TEST_F(FlatShaderChoiceTest, FlatShaderDrawsExactlyTheUntexturedDefaultShaderQuads) {
    HighLevelRenderer* h = VQG_GetHighLevelRenderer();
    ASSERT_NE(h->flat_shader, nullptr);
    // The frame's start handed a program over before the log begins: the next draw names its own.
    h->SetFlatShaderEnabled(true);
    vq_bitmap_t* bitmap = MakeBitmap(8, 8);
    const vq_vertex_t vertices[4] = {
        {0, 0, 0, ~0u, 0, 0}, {8, 0, 0, ~0u, 1, 0}, {0, 8, 0, ~0u, 0, 1}, {8, 8, 0, ~0u, 1, 1}};
    const uint16_t indices[6] = {0, 1, 2, 1, 3, 2};
    float x = 1, y = 2, w = 30, ht = 20, x1 = 40, y1 = 50;
    const struct {
        const char* what;
        std::function<void()> draw;
        const char* shader;
    } cases[] = {
        {"a rectangle", [&] { VQ_Graphics_DrawRect(&x, &y, &w, &ht); }, "internal_flat"},
        {"a line", [&] { VQ_Graphics_DrawLine(&x, &y, &x1, &y1); }, "internal_flat"},
        {"a textured bitmap", [&] { VQ_Graphics_DrawBitmap(bitmap, &x, &y); }, "internal_default"},
        {"a rectangle after it", [&] { VQ_Graphics_DrawRect(&x, &y, &w, &ht); }, "internal_flat"},
        {"a rectangle in additive blend",
         [&] {
             VQ_Graphics_SetBlend(VQ_BLEND_ADDITIVE);
             VQ_Graphics_DrawRect(&x, &y, &w, &ht);
             VQ_Graphics_SetBlend(VQ_BLEND_NORMAL);
         },
         "internal_flat"},
        {"vertex data over a texture",
         [&] {
             // The bitmap stays on stage 0 after this case. The next one empties the stage, so the
             // two depend on their order.
             VQ_Graphics_SetTexture(0, bitmap);
             VQ_Graphics_DrawVertexData(VQ_VERTEX_FORMAT_2D, vertices, 4, indices, 6);
         },
         "internal_default"},
        {"vertex data with stage 0 emptied",
         [&] {
             VQ_Graphics_SetTexture(0, nullptr);
             VQ_Graphics_DrawVertexData(VQ_VERTEX_FORMAT_2D, vertices, 4, indices, 6);
         },
         "internal_flat"},
        {"a rectangle under the distance-field shader",
         [&] {
             VQ_Graphics_PushShader(h->distance_field_shader);
             VQ_Graphics_DrawRect(&x, &y, &w, &ht);
             VQ_Graphics_PopShader();
         },
         "internal_distance_field"},
        {"a rectangle with the flat shader turned off",
         [&] {
             h->SetFlatShaderEnabled(false);
             VQ_Graphics_DrawRect(&x, &y, &w, &ht);
             // Closed here so that the rectangle goes out while the switch is off. The loop's own
             // CloseBatch then finds nothing left, and the case still makes one draw.
             CloseBatch();
             h->SetFlatShaderEnabled(true);
         },
         "internal_default"},
        {"a rectangle with it on again", [&] { VQ_Graphics_DrawRect(&x, &y, &w, &ht); }, "internal_flat"},
    };
    for (const auto& c : cases) {
        // The log is kept between cases so that a program handed over earlier stays known. Closing
        // the batch after each case keeps neighbours from merging, and growth by exactly one shows
        // that back() belongs to this case.
        const size_t before = ShadersAtDraws().size();
        c.draw();
        CloseBatch();
        std::vector<std::string> shaders = ShadersAtDraws();
        ASSERT_EQ(shaders.size(), before + 1) << c.what;
        EXPECT_EQ(shaders.back(), c.shader) << c.what;
    }
}

}  // namespace
