#include "BitmapTestSupport.h"

#include <algorithm>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include "core/Log.h"
#include "data/EngineDataManager.h"
#include "data/Manifests.h"
#include "filesystem/FileSystemService.h"
#include "filesystem/FileSystemSetup.h"
#include "filesystem/SearchPaths.h"
#include "graphics/BitmapLoader.h"
#include "graphics/GraphicsStartup.h"

bool ReadHostBytes(const std::string& path, Bytes* out) {
    FILE* f = fopen(path.c_str(), "rb");
    if (!f) return false;
    out->clear();
    uint8_t buffer[65536];
    size_t n;
    while ((n = fread(buffer, 1, sizeof buffer, f)) > 0) out->insert(out->end(), buffer, buffer + n);
    fclose(f);
    return true;
}

Bytes Fixture(const std::string& name) {
    Bytes bytes;
    EXPECT_TRUE(ReadHostBytes(std::string(VQ_TEST_DATA_DIR) + "/" + name, &bytes)) << name;
    return bytes;
}

Bytes MakeTga(int type, int width, int height, int depth, int descriptor, const Bytes& pixels) {
    // Header and pixels in one block (gcc 12 misreads an insert after an 18-byte header as out of bounds).
    Bytes out(18 + pixels.size(), 0);
    out[2] = (uint8_t)type;
    // Low byte first: a width of 300 (0x012C) is stored as 0x2C, 0x01.
    out[12] = (uint8_t)width, out[13] = (uint8_t)(width >> 8);
    out[14] = (uint8_t)height, out[15] = (uint8_t)(height >> 8);
    out[16] = (uint8_t)depth;
    out[17] = (uint8_t)descriptor;
    std::copy(pixels.begin(), pixels.end(), out.begin() + 18);
    return out;
}

Bytes FlatTga(int width, int height, uint8_t r, uint8_t g, uint8_t b, uint8_t a) {
    Bytes pixels;
    for (int i = 0; i < width * height; i++) pixels.insert(pixels.end(), {b, g, r, a});
    // In the descriptor 0x28, bit 5 puts the first row at the top and the low four bits give 8
    // bits of alpha.
    return MakeTga(2, width, height, 32, 0x28, pixels);
}

void BitmapTest::SetUp() {
    GraphicsTest::SetUp();
    // mkdtemp replaces the X characters in place, so this has to be a writable array and not a
    // pointer to a literal.
    char pattern[] = "/tmp/vq-bitmaps-XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    root_ = pattern;
    res_ = root_ + "/res";
    user_ = root_ + "/user";
    std::string command = "mkdir -p '" + res_ + "' '" + root_ + "/cache' '" + root_ + "/logs'";
    ASSERT_EQ(system(command.c_str()), 0);
    ASSERT_EQ(VQFileSystem::Initialize(res_.c_str()), 1);
    vq_folder_roots_t roots;
    roots.res.Set(res_.c_str());
    roots.user.Set(user_.c_str());
    roots.cache.Set((root_ + "/cache").c_str());
    roots.logs.Set((root_ + "/logs").c_str());
    ASSERT_EQ(VQFileSystem::InitializeUserPaths(&roots), 1);
    VQ_FileSystem_AddSearchPath("res://", 0);
    StartFrontEnd();
}

void BitmapTest::TearDown() {
    // The table is emptied while the renderer is still running, before StopFrontEnd.
    VQG_ResetBitmapTable();
    VQG_ForgetZoomTargets();
    VQG_SetBitmapDownloader(nullptr);
    StopFrontEnd();
    VQI_ClearManifests();
    // Drops the loaded manifest, so the next test reads its own file under the same path.
    EngineDataManager::ReleaseDatabaseByPath("res://manifest.xml");
    VQFileSystem::ClearSearchPaths();
    VQFileSystem::Shutdown();
    std::string command = "rm -rf '" + root_ + "'";
    ASSERT_EQ(system(command.c_str()), 0);
}

void BitmapTest::Put(const std::string& name, const Bytes& bytes) {
    std::string path = ResPath(name);
    std::string folder = path.substr(0, path.rfind('/'));
    std::string command = "mkdir -p '" + folder + "'";
    ASSERT_EQ(system(command.c_str()), 0);
    FILE* f = fopen(path.c_str(), "wb");
    ASSERT_NE(f, nullptr);
    fwrite(bytes.data(), 1, bytes.size(), f);
    fclose(f);
}
