/*
 * Checks how the renderer keeps several versions of a buffer so that a lock does not hand out
 * memory the GPU may still read. A lock takes up an old version again if no recent frame used it
 * and makes a new one otherwise; the tests watch this through the version count and the current
 * VkBuffer handle. The fixture supplies one program, one quad and its index buffer, and several
 * tests repeat a frame of Begin, Fill, Draw and End.
 */
#include "VulkanDrawTestSupport.h"

#include <gtest/gtest.h>

#include <set>
#include <thread>

namespace {

using vqtest::TestProgram;
using vqtest::TestVertex;

struct Buffers : vqtest::DrawFixture {
    TestProgram program;
    vq_renderer_buffer_t* indices = nullptr;
    TestVertex quad[4];

    void SetUp() override {
        DrawFixture::SetUp();
        ASSERT_TRUE(program.Create(renderer, VQ_TEST_PROGRAM(kQuadVertex7, kColorPixel), 0, 1, 16, 0));
        vqtest::QuadVertices(quad, 0, 0, 8, 8, 0xFFFFFFFF, kSize, kSize);
        std::vector<uint16_t> i = vqtest::QuadIndices(1);
        // The indices are 16-bit, hence two bytes each.
        indices = MakeBuffer(VQ_BUFFER_INDEX, i.data(), i.size() * 2);
    }
    void TearDown() override {
        // These releases need the renderer, so they come before the base class has its turn.
        if (renderer) {
            renderer->ReleaseBuffer(indices);
            program.Destroy(renderer);
        }
        DrawFixture::TearDown();
    }
    void Draw(vq_renderer_buffer_t* vertices) {
        renderer->SetShaderProgram(&program.shader);
        renderer->DrawIndexed(vertices, indices, 6, 1);
    }
    // A failed ASSERT in here leaves only this helper; the calling test goes on.
    void Fill(vq_renderer_buffer_t* vertices) {
        ASSERT_TRUE(vqtest::FillBuffer(renderer, vertices, quad, sizeof(quad)));
    }
};

// Creating a buffer without data gives it a size but no version; the first fill makes one.
TEST_F(Buffers, VertexBufferWithoutDataHasNoVersionUntilLocked) {
    vq_renderer_buffer_t* vertices = renderer->CreateBuffer(sizeof(quad), VQ_BUFFER_VERTEX, 0, 0, nullptr);
    ASSERT_NE(vertices, nullptr);
    EXPECT_EQ(renderer->GetBufferVersionCount(vertices), 0u);
    Fill(vertices);
    EXPECT_EQ(renderer->GetBufferVersionCount(vertices), 1u);
    renderer->ReleaseBuffer(vertices);
}

// Filling, drawing and filling again in one frame needs a second version, since the first draw has
// yet to read its data when the second fill writes.
TEST_F(Buffers, LockDrawLockInAFrameMakesTwoVersionsOnceAFrameThree) {
    vq_renderer_buffer_t* twice = renderer->CreateBuffer(sizeof(quad), VQ_BUFFER_VERTEX, 0, 0, nullptr);
    vq_renderer_buffer_t* once = renderer->CreateBuffer(sizeof(quad), VQ_BUFFER_VERTEX, 0, 0, nullptr);
    Begin();
    Fill(twice);
    Draw(twice);
    Fill(twice);
    Draw(twice);
    End();
    EXPECT_EQ(renderer->GetBufferVersionCount(twice), 2u);
    std::vector<VkBuffer> used;
    // Ten frames show that the count stops at three and does not grow with the frames.
    for (int frame = 0; frame < 10; frame++) {
        Begin();
        Fill(once);
        used.push_back(renderer->GetBufferCurrentVersion(once));
        Draw(once);
        End();
    }
    EXPECT_EQ(renderer->GetBufferVersionCount(once), 3u);
    // Used in turn: the fourth frame takes the first frame's version again.
    EXPECT_EQ(used[3], used[0]);
    EXPECT_NE(used[1], used[0]);
    EXPECT_NE(used[2], used[1]);
    renderer->ReleaseBuffer(twice);
    renderer->ReleaseBuffer(once);
}

TEST_F(Buffers, LoaderLockingBetweenFramesNeverGetsAVersionOfTheLastThreeFrames) {
    vq_renderer_buffer_t* vertices = renderer->CreateBuffer(sizeof(quad), VQ_BUFFER_VERTEX, 0, 0, nullptr);
    std::vector<VkBuffer> recent;
    for (int frame = 0; frame < 8; frame++) {
        Begin();
        Fill(vertices);
        recent.push_back(renderer->GetBufferCurrentVersion(vertices));
        Draw(vertices);
        End();
    }
    ASSERT_EQ(renderer->GetBufferVersionCount(vertices), 3u);
    // Between EndFrame and BeginFrame: the last three frames may still be read by the GPU.
    VkBuffer taken = VK_NULL_HANDLE;
    std::thread loader([&] {
        void* p = renderer->LockBuffer(vertices);
        if (p) memcpy(p, quad, sizeof(quad));
        renderer->UnlockBuffer(vertices);
        taken = renderer->GetBufferCurrentVersion(vertices);
    });
    // Joining first makes it correct to read what the thread wrote to taken.
    loader.join();
    // The last three frames used all three versions, so the lock can reuse none of them and has to
    // make a fourth.
    std::set<VkBuffer> last_three(recent.end() - 3, recent.end());
    EXPECT_EQ(last_three.count(taken), 0u);
    EXPECT_EQ(renderer->GetBufferVersionCount(vertices), 4u);
    renderer->ReleaseBuffer(vertices);
}

// The GPU may still read the buffer after its release in frame 10, so the count has to hold
// through frames 11 and 12 and drop by one after 13.
TEST_F(Buffers, ReleasedBufferDrawnInFrameTenIsFreedAtTheEndOfFrameThirteen) {
    vq_renderer_buffer_t* vertices = renderer->CreateBuffer(sizeof(quad), VQ_BUFFER_VERTEX, 0, 0, quad);
    while (renderer->GetFrameCounter() < 10) EmptyFrame();
    Begin();  // frame 10
    Draw(vertices);
    renderer->ReleaseBuffer(vertices);
    End();
    // Only the change from this value matters, as the fixture's index buffer is alive too.
    uint32_t alive = renderer->GetStatistics().buffers_alive;
    EmptyFrame();  // 11
    EmptyFrame();  // 12
    EXPECT_EQ(renderer->GetStatistics().buffers_alive, alive);
    EmptyFrame();  // 13
    EXPECT_EQ(renderer->GetStatistics().buffers_alive, alive - 1);
}

// Both draws count as skipped and neither as drawn, but the message appears once.
TEST_F(Buffers, DrawWithABufferThatHasNoVersionIsSkippedWithOneReport) {
    vq_renderer_buffer_t* empty = renderer->CreateBuffer(sizeof(quad), VQ_BUFFER_VERTEX, 0, 0, nullptr);
    Begin();
    Draw(empty);
    Draw(empty);
    End();
    EXPECT_EQ(renderer->GetStatistics().draws_skipped, 2u);
    EXPECT_EQ(renderer->GetStatistics().draws, 0u);
    EXPECT_EQ(lines.Count(2, "Vulkan renderer - a draw used a buffer that was never filled; the draw is skipped."), 1);
    expected_errors = 1;
    renderer->ReleaseBuffer(empty);
}

TEST_F(Buffers, CommitFillsTheBufferAndSteadyFramesAllocateNothing) {
    vq_renderer_buffer_t* vertices = renderer->CreateBuffer(sizeof(quad), VQ_BUFFER_VERTEX, 0, 0, nullptr);
    EXPECT_TRUE(renderer->CommitBuffer(vertices, quad));
    EXPECT_EQ(renderer->GetBufferVersionCount(vertices), 1u);
    // A warm-up that lets the number of versions settle before the two baselines are taken.
    for (int frame = 0; frame < 6; frame++) {
        Begin();
        Fill(vertices);
        Draw(vertices);
        End();
    }
    uint32_t versions = renderer->GetStatistics().buffer_versions_created;
    uint32_t allocations = vmaGetLiveAllocationCount(renderer->GetAllocator());
    // Six more frames go twice round a rotation of three versions, and neither count may move.
    for (int frame = 0; frame < 6; frame++) {
        Begin();
        Fill(vertices);
        Draw(vertices);
        End();
    }
    EXPECT_EQ(renderer->GetStatistics().buffer_versions_created, versions);
    EXPECT_EQ(vmaGetLiveAllocationCount(renderer->GetAllocator()), allocations);
    renderer->ReleaseBuffer(vertices);
}

}  // namespace
