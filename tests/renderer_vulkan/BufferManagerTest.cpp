/*
 * Runs the buffer managers against a recording renderer, so a test can see which renderer calls
 * were made and what bytes a buffer holds. The threading bits handed to the fixture choose the
 * manager, and the tests then call it from the main thread, from a short-lived loader thread or
 * from both. With bits 0 or 4, loader work waits in queues until the main thread calls Update or
 * PrepareForDraw; with 7 or 2 it reaches the renderer at once. The byte count, live buffer count
 * and pending counts show which of the two happened.
 */
#include "renderer_vulkan/BufferManager.h"

#include "RecordingRenderer.h"
#include "core/Threading.h"

#include <gtest/gtest.h>

#include <memory>
#include <string.h>
#include <thread>

namespace {

using Graphics::BufferManager;
using Graphics::BufferManagerMultithreaded;
using Graphics::BufferManagerSimulatedMultithreaded;

struct ManagerFixture : ::testing::Test {
    // Runs on the thread that executes the test body, so direct calls in a test count as
    // main-thread calls and those inside OnLoader do not.
    void SetUp() override { VQI_InitMainThread(); }
    std::unique_ptr<vqtest::RecordingRenderer> renderer;
    std::unique_ptr<BufferManager> manager;
    void Make(uint32_t caps) {
        vqtest::RecordingCaps c;
        c.threading = caps;
        renderer.reset(new vqtest::RecordingRenderer(c));
        manager.reset(BufferManager::Create(renderer.get()));
    }
    // Gives null for the multithreaded manager, so tests that use the result unchecked pass bits 0
    // or 4 to Make.
    BufferManagerSimulatedMultithreaded* Simulated() {
        return dynamic_cast<BufferManagerSimulatedMultithreaded*>(manager.get());
    }
    void TearDown() override {
        // The manager was built on a raw pointer to the renderer, so it is destroyed first.
        manager.reset();
        renderer.reset();
    }
};

// Runs `body` on a thread that is not the main thread and waits for it.
template <typename F>
void OnLoader(F body) {
    std::thread loader(body);
    loader.join();
}

TEST_F(ManagerFixture, CapabilitiesChooseTheManager) {
    // Bits 2 and 4 together give the multithreaded manager (6 and 7). Bit 2 without 4 gives the
    // direct simulated one (2 and 3), and the remaining rows give the queueing one. Bit 1 changes
    // no result.
    struct Row {
        uint32_t caps;
        bool multithreaded;
        bool direct;
    } rows[] = {{7, true, false},  {6, true, false},  {2, false, true}, {3, false, true},
                {0, false, false}, {4, false, false}, {1, false, false}};
    for (const Row& row : rows) {
        SCOPED_TRACE(row.caps);
        Make(row.caps);
        bool multithreaded = dynamic_cast<BufferManagerMultithreaded*>(manager.get()) != nullptr;
        EXPECT_EQ(multithreaded, row.multithreaded);
        if (!row.multithreaded) {
            ASSERT_NE(Simulated(), nullptr);
            EXPECT_EQ(Simulated()->IsDirect(), row.direct);
        }
    }
}

TEST_F(ManagerFixture, ByteCountRisesAndFallsBySize) {
    // One value for each kind of manager: multithreaded, direct and queueing. On the main thread
    // all three must count alike.
    for (uint32_t caps : {7u, 2u, 0u}) {
        SCOPED_TRACE(caps);
        Make(caps);
        uint8_t data[100] = {1};
        vq_renderer_buffer_t* a = manager->CreateBuffer(100, VQ_BUFFER_VERTEX, 5, data, 9);
        ASSERT_NE(a, nullptr);
        EXPECT_EQ(a->user0, 5u);
        EXPECT_EQ(a->user1, 9u);
        EXPECT_EQ(manager->GetGpuByteCount(), 100u);
        // Null data is accepted, and the size still counts at once: 100 + 28 = 128. Releasing the
        // first buffer then leaves 28.
        vq_renderer_buffer_t* b = manager->CreateBuffer(28, VQ_BUFFER_INDEX, 0, nullptr, 0);
        EXPECT_EQ(manager->GetGpuByteCount(), 128u);
        manager->ReleaseBuffer(a);
        EXPECT_EQ(manager->GetGpuByteCount(), 28u);
        manager->ReleaseBuffer(b);
        EXPECT_EQ(manager->GetGpuByteCount(), 0u);
        EXPECT_EQ(renderer->LiveBuffers(), 0u);
    }
}

TEST_F(ManagerFixture, MultithreadedPassesStraightThrough) {
    Make(7);
    uint32_t value = 0x11223344;
    vq_renderer_buffer_t* buffer = nullptr;
    // No Update follows, so the renderer call must have happened inside the loader's own run. The
    // recorded text also shows that the data pointer was passed on.
    OnLoader([&] { buffer = manager->CreateBuffer(4, VQ_BUFFER_CONSTANT, 0, &value, 1); });
    EXPECT_EQ(renderer->Count("CreateBuffer(4,0,0,1,data)"), 1u);
    // The bytes of 0x11223344 appear lowest first, which holds on a little-endian host.
    EXPECT_EQ(renderer->BufferContents(buffer), std::vector<uint8_t>({0x44, 0x33, 0x22, 0x11}));
    void* p = manager->LockBuffer(buffer);
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(buffer->locked, 1);
    manager->UnlockBuffer(buffer);
    EXPECT_EQ(buffer->locked, 0);
    manager->ReleaseBuffer(buffer);
}

TEST_F(ManagerFixture, LoaderDataReachesTheGpuAtUpdate) {
    Make(0);
    uint8_t data[16];
    memset(data, 0xAB, sizeof(data));
    vq_renderer_buffer_t* buffer = nullptr;
    OnLoader([&] { buffer = manager->CreateBuffer(16, VQ_BUFFER_VERTEX, 3, data, 0); });
    ASSERT_NE(buffer, nullptr);
    EXPECT_EQ(renderer->Count("CommitBuffer"), 0u);
    // Bytes are counted at the commit and not at creation, so the 16 appear only after Update.
    EXPECT_EQ(manager->GetGpuByteCount(), 0u);
    EXPECT_EQ(Simulated()->GetPendingUploadCount(), 1u);
    manager->Update();
    EXPECT_EQ(renderer->Count("CommitBuffer"), 1u);
    EXPECT_EQ(renderer->BufferContents(buffer), std::vector<uint8_t>(16, 0xAB));
    EXPECT_EQ(manager->GetGpuByteCount(), 16u);
    EXPECT_EQ(buffer->created, 1);
    EXPECT_EQ(buffer->upload_pending, 0);
    manager->ReleaseBuffer(buffer);
}

TEST_F(ManagerFixture, LoaderDataReachesTheGpuAtFirstDraw) {
    Make(4);
    vq_renderer_buffer_t* vertices = nullptr;
    vq_renderer_buffer_t* indices = nullptr;
    uint8_t v[8] = {1, 2, 3, 4, 5, 6, 7, 8};
    uint16_t i[3] = {0, 1, 2};
    OnLoader([&] {
        vertices = manager->CreateBuffer(8, VQ_BUFFER_VERTEX, 0, v, 0);
        indices = manager->CreateBuffer(6, VQ_BUFFER_INDEX, 0, i, 0);
    });
    // Drawing cannot wait for the next Update, so this call commits both queued buffers itself and
    // leaves the queue empty. The index buffer is three 16-bit values, hence 6 bytes.
    EXPECT_TRUE(manager->PrepareForDraw(vertices, indices));
    EXPECT_EQ(renderer->BufferContents(vertices), std::vector<uint8_t>(v, v + 8));
    EXPECT_EQ(renderer->BufferContents(indices).size(), 6u);
    EXPECT_EQ(Simulated()->GetPendingUploadCount(), 0u);
    manager->ReleaseBuffer(vertices);
    manager->ReleaseBuffer(indices);
}

TEST_F(ManagerFixture, TwoLoaderLocksLeaveOneEntryWithTheLastContents) {
    Make(0);
    // Created on the main thread, the buffer is committed at once with four zero bytes, so the
    // loader below locks one the renderer already holds.
    vq_renderer_buffer_t* buffer = manager->CreateBuffer(4, VQ_BUFFER_VERTEX, 0, nullptr, 0);
    ASSERT_NE(buffer, nullptr);
    EXPECT_EQ(buffer->created, 1);
    OnLoader([&] {
        for (uint8_t fill : {0x10, 0x20}) {
            uint8_t* p = static_cast<uint8_t*>(manager->LockBuffer(buffer));
            // A failed ASSERT here leaves only the lambda; the test body goes on after the join.
            ASSERT_NE(p, nullptr);  // a GPU buffer locked on a loader gets a CPU copy
            memset(p, fill, 4);
            manager->UnlockBuffer(buffer);
        }
    });
    // The second unlock adds no second entry. The renderer still holds zeros until Update, which
    // then uploads the newer fill, 0x20.
    EXPECT_EQ(Simulated()->GetPendingUploadCount(), 1u);
    EXPECT_EQ(renderer->BufferContents(buffer), std::vector<uint8_t>(4, 0));
    manager->Update();
    EXPECT_EQ(renderer->BufferContents(buffer), std::vector<uint8_t>(4, 0x20));
    EXPECT_EQ(Simulated()->GetPendingUploadCount(), 0u);
    manager->ReleaseBuffer(buffer);
}

TEST_F(ManagerFixture, LoaderReleaseWaitsForUpdate) {
    Make(0);
    vq_renderer_buffer_t* buffer = manager->CreateBuffer(32, VQ_BUFFER_VERTEX, 0, nullptr, 0);
    OnLoader([&] {
        memset(manager->LockBuffer(buffer), 1, 32);
        manager->UnlockBuffer(buffer);
        // The unlock just before leaves contents to upload for a buffer that is about to go, so
        // the test also checks that no upload entry outlives it.
        manager->ReleaseBuffer(buffer);
    });
    // The renderer's buffer must survive until the main thread runs Update; until then the release
    // is only a queue entry.
    EXPECT_EQ(renderer->LiveBuffers(), 1u);
    EXPECT_EQ(Simulated()->GetPendingReleaseCount(), 1u);
    manager->Update();
    EXPECT_EQ(renderer->LiveBuffers(), 0u);
    EXPECT_EQ(manager->GetGpuByteCount(), 0u);
    EXPECT_EQ(Simulated()->GetPendingUploadCount(), 0u);
}

TEST_F(ManagerFixture, DirectVariantCommitsOnTheLoader) {
    Make(2);
    uint8_t data[4] = {9, 9, 9, 9};
    vq_renderer_buffer_t* buffer = nullptr;
    OnLoader([&] { buffer = manager->CreateBuffer(4, VQ_BUFFER_VERTEX, 0, data, 0); });
    EXPECT_EQ(renderer->BufferContents(buffer), std::vector<uint8_t>(4, 9));
    EXPECT_EQ(manager->GetGpuByteCount(), 4u);
    // A release on the loader is just as immediate: the live count drops with no Update in
    // between.
    OnLoader([&] { manager->ReleaseBuffer(buffer); });
    EXPECT_EQ(renderer->LiveBuffers(), 0u);
}

TEST_F(ManagerFixture, MainThreadLockFallsBackToACopyWhenTheRendererRefuses) {
    Make(0);
    vq_renderer_buffer_t* buffer = manager->CreateBuffer(4, VQ_BUFFER_VERTEX, 0, nullptr, 0);
    renderer->Caps().lock_buffer = false;
    void* p = manager->LockBuffer(buffer);
    ASSERT_NE(p, nullptr);
    // The flag shows that the returned memory is a CPU copy whose contents have yet to reach the
    // renderer.
    EXPECT_EQ(buffer->upload_pending, 1);
    memset(p, 7, 4);
    renderer->Caps().lock_buffer = true;
    // The refusal has ended by now, so this main-thread unlock puts the four 7s into the
    // renderer's buffer itself, without an Update.
    manager->UnlockBuffer(buffer);
    EXPECT_EQ(renderer->BufferContents(buffer), std::vector<uint8_t>(4, 7));
    EXPECT_EQ(buffer->upload_pending, 0);
    manager->ReleaseBuffer(buffer);
}

TEST_F(ManagerFixture, FailedCommitGivesNull) {
    Make(0);
    renderer->Caps().commit_buffer = false;
    // A failed commit must leave nothing behind: the caller gets null, the renderer's buffer is
    // released and the 4 bytes are not counted.
    EXPECT_EQ(manager->CreateBuffer(4, VQ_BUFFER_VERTEX, 0, nullptr, 0), nullptr);
    EXPECT_EQ(renderer->LiveBuffers(), 0u);
    EXPECT_EQ(manager->GetGpuByteCount(), 0u);
}

}  // namespace
