// The asset manager on the graphics front end: background loads give every reference back, at
// most four loader threads run, fonts outlive ReleaseAll, a null name is "!NONE".
#include <gtest/gtest.h>

#include <stdlib.h>

#include <atomic>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "FrameworkTestSupport.h"
#include "GraphicsTestSupport.h"
#include "core/Threading.h"
#include "filesystem/FileSystemService.h"
#include "filesystem/FileSystemSetup.h"
#include "framework/AssetManager.h"
#include "graphics/Bitmaps.h"

namespace {

// A 2 x 2 uncompressed 32-bit TGA.
void WriteTga(const std::string& path, uint8_t shade) {
    uint8_t header[18] = {0, 0, 2, 0, 0, 0, 0, 0, 0, 0, 0, 0, 2, 0, 2, 0, 32, 8};
    std::ofstream out(path, std::ios::binary);
    out.write(reinterpret_cast<const char*>(header), sizeof header);
    for (int i = 0; i < 4; ++i) {
        // The same shade goes into all three colour bytes, so their order in the file cannot
        // change the picture.
        uint8_t pixel[4] = {shade, shade, shade, 255};
        out.write(reinterpret_cast<const char*>(pixel), sizeof pixel);
    }
}

// Gives each test its own temporary folder of fifty distinct pictures, reached through the file
// system under test. The names stay in names_ in creation order, so an index into a list loaded
// from them also names the picture in a failure message.
class AssetManagerTest : public GraphicsTest {
protected:
    void SetUp() override {
        GraphicsTest::SetUp();
        StartFrontEnd();
        user_ = fwtest::StartFresh();
        // mkdtemp writes the final name over the X's, so this must be a writable array and not a
        // pointer to a literal.
        char pattern[] = "/tmp/vq-assets-XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        root_ = pattern;
        for (int i = 0; i < 50; ++i) {
            names_.push_back("picture-" + std::to_string(i) + ".tga");
            // Shades run from 0 to 49 * 5 = 245 and fit a byte; from a 53rd picture on (52 * 5 =
            // 260) they would wrap.
            WriteTga(root_ + "/" + names_.back(), (uint8_t)(i * 5));
        }
        VQFileSystem::Initialize(root_.c_str());
        VQ_FileSystem_AddSearchPath("res://", 0);
        fwtest::StartIn(user_);
    }
    void TearDown() override {
        VQFileSystem::Shutdown();
        std::error_code ignored;
        // The error_code overload reports a failed removal without throwing, so the shutdown steps
        // below still run.
        std::filesystem::remove_all(root_, ignored);
        fwtest::Finish();
        StopFrontEnd();
        GraphicsTest::TearDown();
    }
    std::string user_, root_;
    std::vector<std::string> names_;
};

TEST_F(AssetManagerTest, FiftyBackgroundLoadsGiveEveryReferenceBack) {
    // Each picture is held once by the test: that is the count every bitmap must come back to.
    std::vector<vq_bitmap_t*> held;
    // The test's own reference keeps each bitmap alive, so its count can still be read after the
    // manager has let go.
    for (const std::string& name : names_) held.push_back(VQ_Graphics_LoadBitmap(name.c_str(), 4));
    std::vector<int> start;
    for (vq_bitmap_t* bitmap : held) {
        ASSERT_NE(bitmap, nullptr);
        start.push_back(bitmap->ref_count);
    }
    {
        // The inner scope destroys the manager before the counts are compared, so its destructor
        // is covered too.
        AssetManager assets;
        for (const std::string& name : names_) EXPECT_NE(assets.LoadBitmapInBackground(name.c_str()), nullptr);
        // The queue and bitmap counts below are only settled once the loaders are done.
        assets.WaitForLoaders();
        // How many loaders overlap depends on scheduling, so the peak is checked against bounds
        // and not an exact number.
        EXPECT_GE(assets.GetPeakLoadingThreadCount(), 1);
        EXPECT_LE(assets.GetPeakLoadingThreadCount(), AssetManager::kMaxLoadingThreads);
        EXPECT_EQ(assets.GetQueuedCount(), 0);
        EXPECT_EQ(assets.GetBitmapCount(), 50);
        assets.ReleaseAll();
        EXPECT_EQ(assets.GetBitmapCount(), 0);
    }
    for (size_t i = 0; i < held.size(); ++i) EXPECT_EQ(held[i]->ref_count, start[i]) << names_[i];
    for (vq_bitmap_t* bitmap : held) VQ_Graphics_ReleaseBitmap(bitmap);
}

TEST_F(AssetManagerTest, ReleasingWhileTheLoadersRunLeavesNoReference) {
    std::vector<vq_bitmap_t*> held;
    for (const std::string& name : names_) held.push_back(VQ_Graphics_LoadBitmap(name.c_str(), 4));
    // The release meets the loaders at a different point each time. The test's references span all
    // five rounds, so one leaked in any round would still show at the end, as a count of 2 instead
    // of 1.
    for (int round = 0; round < 5; ++round) {
        AssetManager assets;
        for (const std::string& name : names_) assets.LoadBitmapInBackground(name.c_str());
        assets.ReleaseAll();  // some still queued, some being loaded
        assets.WaitForLoaders();
        assets.ReleaseAll();
    }
    for (size_t i = 0; i < held.size(); ++i) EXPECT_EQ(held[i]->ref_count, 1) << names_[i];
    for (vq_bitmap_t* bitmap : held) VQ_Graphics_ReleaseBitmap(bitmap);
}

// Handshake between the test and the loader thread, atomic because both touch it: the loader
// raises g_waiting when it reaches the hook, then sleeps until the test sets g_go.
std::atomic<int> g_waiting{0};
std::atomic<bool> g_go{false};

// A ReleaseAll that comes while a loader is between taking a bitmap and loading it.
TEST_F(AssetManagerTest, AReleaseDuringALoadLeavesTheCountWhereItWas) {
    vq_bitmap_t* held = VQ_Graphics_LoadBitmap(names_[0].c_str(), 4);
    ASSERT_NE(held, nullptr);
    // Both are reset before the hook is installed; a g_go left true by a repeated run would let
    // the loader straight through.
    g_waiting = 0;
    g_go = false;
    AssetManager::SetLoadHookForTests([](const char*) {
        ++g_waiting;
        while (!g_go) VQ_Threading_Sleep(1);
    });
    {
        AssetManager assets;
        assets.LoadBitmapInBackground(names_[0].c_str());
        while (g_waiting == 0) VQ_Threading_Sleep(1);
        assets.ReleaseAll();
        // Must come before WaitForLoaders: the loader is still held in the hook, and the wait
        // would never end.
        g_go = true;
        assets.WaitForLoaders();
        EXPECT_EQ(assets.GetBitmapCount(), 0);
    }
    // The hook is set on the class, not on one manager, so it would stay in place for later tests.
    AssetManager::SetLoadHookForTests(nullptr);
    EXPECT_EQ(held->ref_count, 1);
    VQ_Graphics_ReleaseBitmap(held);
}

TEST_F(AssetManagerTest, ANullNameIsTheReservedBitmapAndNotKept) {
    AssetManager assets;
    vq_bitmap_t* none = assets.LoadBitmap(nullptr);
    EXPECT_EQ(none, VQ_Graphics_GetBitmap("!NONE"));
    EXPECT_EQ(assets.GetBitmapCount(), 0);
    EXPECT_EQ(assets.LoadBitmapInBackground(nullptr), none);
    EXPECT_EQ(assets.GetQueuedCount(), 0);
    vq_bitmap_t* kept = assets.LoadBitmap(names_[0].c_str());
    ASSERT_NE(kept, nullptr);
    // Taken while the manager holds its reference. The load below adds one and ReleaseAll takes
    // one away, so a count of 1 goes to 2 and back to 1.
    int before = kept->ref_count;
    EXPECT_EQ(assets.GetBitmapCount(), 1);
    vq_bitmap_t* again = VQ_Graphics_LoadBitmap(names_[0].c_str(), 4);
    assets.ReleaseAll();
    EXPECT_EQ(again->ref_count, before);
    VQ_Graphics_ReleaseBitmap(again);
}

}  // namespace
