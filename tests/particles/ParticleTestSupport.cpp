/*
 * Gives a particle test a running engine whose drawing can be inspected without a graphics device.
 * SetUp prepares the folders, file system and stage, and then points the global service table at
 * the functions below. Code under test calls these through that table; they hand out plain heap
 * memory and note calls in g_recorded, which the tests read. TearDown puts the old table back
 * before it destroys the stage and removes the folder.
 */
#include "ParticleTestSupport.h"

#include <stdlib.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "core/EngineFlags.h"
#include "core/vq_api.h"
#include "data/DataManager.h"
#include "filesystem/FileSystemService.h"
#include "filesystem/FileSystemSetup.h"
#include "graphics/GraphicsBuffers.h"
#include "graphics/GraphicsTypes.h"
#include "renderer_vulkan/RendererRecords.h"
#include "stage/GroundTile.h"
#include "stage/StageObjectPools.h"
#include "stage/WorldServices.h"

// One global record, because the table's functions receive no context of their own. It adds up
// during a test and is replaced by a fresh one in SetUp.
RecordedGraphics g_recorded;

namespace {

// Cached effects keep the bitmaps for the whole run: never freed, never destroyed.
std::vector<vq_bitmap_t*>& g_bitmaps = *new std::vector<vq_bitmap_t*>();
vq_graphics_api_t g_graphics;
// Stands in only when no service table exists yet; otherwise the existing one is kept and just its
// graphics pointer is swapped.
vq_api_t g_api;
vq_api_t* g_savedApi = nullptr;
vq_graphics_api_t* g_savedGraphics = nullptr;

vq_bitmap_t* LoadBitmap(const char* name, int32_t) {
    g_recorded.loaded.push_back(name ? name : "");
    vq_bitmap_t* bitmap = (vq_bitmap_t*)calloc(1, sizeof(vq_bitmap_t));
    bitmap->name = strdup(name ? name : "");
    // Unequal sides let tests tell width from height: at size 1 a quad reaches 8 to either side in
    // x but 4 in y.
    bitmap->width = 16;
    bitmap->height = 8;
    g_bitmaps.push_back(bitmap);
    return bitmap;
}

// Only the name is noted. The memory stays valid, so a bitmap still held by a cache can be used
// after its release.
void ReleaseBitmap(vq_bitmap_t* bitmap) { g_recorded.released.push_back(bitmap && bitmap->name ? bitmap->name : ""); }

vq_vertex_buffer_t* CreateVertexBuffer(uint32_t format, const void*, uint32_t count, uint32_t) {
    vq_vertex_buffer_t* buffer = (vq_vertex_buffer_t*)calloc(1, sizeof(vq_vertex_buffer_t));
    buffer->format = format;
    buffer->count = count;
    // One element more than asked for keeps the allocation from being empty at a count of 0. The
    // initial data passed in is ignored, so the buffer starts as zeros, with 24 bytes per vertex
    // whatever the format.
    buffer->buffer = (vq_renderer_buffer_t*)calloc((size_t)count + 1, 24);
    ++g_recorded.vertex_buffers_created;
    g_recorded.vertex_buffer_sizes.push_back(count);
    return buffer;
}
// Hands out the buffer's own memory, not a copy, so what is written while locked is still there
// after unlocking.
int LockVertexBuffer(vq_vertex_buffer_t* buffer) {
    buffer->mapped = buffer->buffer;
    return 1;
}
void UnlockVertexBuffer(vq_vertex_buffer_t* buffer) { buffer->mapped = nullptr; }
void FreeVertexBuffer(vq_vertex_buffer_t* buffer) {
    free(buffer->buffer);
    free(buffer);
}
vq_index_buffer_t* CreateIndexBuffer(const void*, uint32_t count, uint32_t) {
    vq_index_buffer_t* buffer = (vq_index_buffer_t*)calloc(1, sizeof(vq_index_buffer_t));
    buffer->count = count;
    buffer->buffer = (vq_renderer_buffer_t*)calloc((size_t)count + 1, 2);
    return buffer;
}
int LockIndexBuffer(vq_index_buffer_t* buffer) {
    buffer->mapped = buffer->buffer;
    return 1;
}
void UnlockIndexBuffer(vq_index_buffer_t* buffer) { buffer->mapped = nullptr; }
void FreeIndexBuffer(vq_index_buffer_t* buffer) {
    free(buffer->buffer);
    free(buffer);
}
// Keeps just the index count; a null count is noted as 0.
void DrawVertexBufferCount(vq_vertex_buffer_t*, vq_index_buffer_t*, intptr_t, const uint32_t* count) {
    g_recorded.indexed_draws.push_back(count ? *count : 0);
}
void SetBlend(int32_t mode) { g_recorded.blend = mode; }
// Reads four vertices, so the caller must pass at least that many. The blend mode is the one last
// set through SetBlend, and the colour is that of the first corner alone.
void DrawBitmapQuad(vq_bitmap_t* bitmap, const vq_vertex_t* v) {
    DrawnQuad q;
    q.bitmap = bitmap && bitmap->name ? bitmap->name : "";
    q.blend = g_recorded.blend;
    for (int i = 0; i < 4; ++i) {
        q.x[i] = v[i].x;
        q.y[i] = v[i].y;
        q.z[i] = v[i].z;
    }
    q.colour = v[0].color;
    g_recorded.quads.push_back(q);
}
// Only the first corner's position is filled in; the other corners, the heights and the colour
// stay 0.
void DrawBitmapRS(vq_bitmap_t* bitmap, const float* x, const float* y, const float*, const float*) {
    DrawnQuad q = {};
    q.bitmap = bitmap && bitmap->name ? bitmap->name : "";
    q.blend = g_recorded.blend;
    q.x[0] = *x;
    q.y[0] = *y;
    g_recorded.quads.push_back(q);
}
// These do nothing, but must exist: the drawing code calls them through the table, and an empty
// entry would be a call through a null pointer.
void Nothing1(int32_t, int) {}
void Nothing2(int32_t, int32_t) {}
void NothingF(const float*) {}
void NothingC(const float*, const float*, const float*) {}
void NothingT(int32_t, vq_bitmap_t*) {}
void NoShader(vq_shader_t*) {}
void NoTextTransform(const float*, const float*, const float*) {}
void NoTextAlign(const int32_t*) {}

}  // namespace

void ParticleFixture::SetUp() {
    StartTestEngine();
    // mkdtemp writes the final name into this array, so it must be writable and not a string
    // literal.
    char pattern[] = "/tmp/vq-particles-test-XXXXXX";
    const char* made = mkdtemp(pattern);
    ASSERT_NE(made, nullptr);
    folder = made;
    root = folder + "/user/documents";
    namespace fs = std::filesystem;
    for (const char* sub : {"/res/base/effects", "/cache", "/user/documents", "/logs"})
        fs::create_directories(folder + sub);
    VQFileSystem::Initialize((folder + "/res").c_str());
    vq_folder_roots_t roots;
    // Named strings, because the roots hold bare pointers into them and the strings have to live
    // until the call below has finished.
    std::string res = folder + "/res", user = folder + "/user", cache = folder + "/cache", logs = folder + "/logs";
    roots.res = res.c_str();
    roots.user = user.c_str();
    roots.cache = cache.c_str();
    roots.logs = logs.c_str();
    VQFileSystem::InitializeUserPaths(&roots);
    ASSERT_TRUE(VQ_FileSystem_AddSearchPath("docs://", 0));
    VQI_SetDeveloperMode(false);
    // The stage is made before the recording graphics replace the service table.
    EngineSettings::Reset();
    StageObjectPools::Init();
    Stage::Construct();
    stage = Stage::Get();
    stage->Init(4, 4, 60);
    // Static, so the tile type is registered once per run although SetUp runs for each test.
    static GroundTileType* s_tile = GroundTileType::Add("particle-test-tile", nullptr, nullptr);
    stage->cells[0].tile.tile = s_tile;

    // Entries not set below stay null. Code that starts to use another graphics function needs an
    // entry here first.
    memset(&g_graphics, 0, sizeof g_graphics);
    g_graphics.LoadBitmap = LoadBitmap;
    g_graphics.ReleaseBitmap = ReleaseBitmap;
    g_graphics.CreateVertexBuffer = CreateVertexBuffer;
    g_graphics.LockVertexBuffer = LockVertexBuffer;
    g_graphics.UnlockVertexBuffer = UnlockVertexBuffer;
    g_graphics.FreeVertexBuffer = FreeVertexBuffer;
    g_graphics.CreateIndexBuffer = CreateIndexBuffer;
    g_graphics.LockIndexBuffer = LockIndexBuffer;
    g_graphics.UnlockIndexBuffer = UnlockIndexBuffer;
    g_graphics.FreeIndexBuffer = FreeIndexBuffer;
    g_graphics.DrawVertexBufferCount = DrawVertexBufferCount;
    g_graphics.SetBlend = SetBlend;
    g_graphics.DrawBitmapQuad = DrawBitmapQuad;
    g_graphics.DrawBitmapRS = DrawBitmapRS;
    g_graphics.SetRenderStateBool = Nothing1;
    g_graphics.SetRenderStateInt = Nothing2;
    g_graphics.SetDepth = NothingF;
    g_graphics.SetAlpha = NothingF;
    g_graphics.SetColor = NothingC;
    g_graphics.SetTexture = NothingT;
    g_graphics.SetShader = NoShader;
    g_graphics.SetTextTransform = NoTextTransform;
    g_graphics.SetTextAlign = NoTextAlign;
    g_savedApi = vq;
    if (!vq) {
        memset(&g_api, 0, sizeof g_api);
        vq = &g_api;
    }
    g_savedGraphics = vq->graphics;
    vq->graphics = &g_graphics;
    g_recorded = RecordedGraphics();

    // A fixed seed makes random visual values repeat from run to run.
    World_SeedVisualRandom(1);
    // Comes after the table is swapped, so bitmaps requested from here on come from LoadBitmap
    // above and are recorded.
    ParticleEffectLibrary::Init();
}

void ParticleFixture::TearDown() {
    // Particles of the stage's systems go first, while the recording graphics still answer.
    stage->particles.SetPoolSizes(0, 0, 0);
    // The graphics pointer is restored first, while vq still points to the table that was changed;
    // the next line may set vq back to null.
    vq->graphics = g_savedGraphics;
    vq = g_savedApi;
    Stage::Destroy();
    stage = nullptr;
    EngineSettings::Reset();
    VQI_SetDeveloperMode(false);
    VQFileSystem::Shutdown();
    // With an error code, remove_all reports a failure instead of throwing, and leftover files do
    // not fail the test.
    std::error_code ignored;
    std::filesystem::remove_all(folder, ignored);
}

// Calls the fake loader directly, so the name also appears in the list of loaded bitmaps. The
// second argument is ignored there.
vq_bitmap_t* ParticleFixture::Bitmap(const char* name) { return LoadBitmap(name, 4); }

// The name may contain subfolders, which are created as needed. The temporary stream closes at the
// end of its statement, so the text is written out on return.
void ParticleFixture::Write(const std::string& name, const std::string& text) const {
    std::filesystem::path path = std::filesystem::path(root) / name;
    std::filesystem::create_directories(path.parent_path());
    std::ofstream(path, std::ios::binary) << text;
}

// A missing file gives an empty string, just as an empty file does.
std::string ParticleFixture::Read(const std::string& name) const {
    std::ifstream f(std::filesystem::path(root) / name, std::ios::binary);
    std::stringstream ss;
    ss << f.rdbuf();
    return ss.str();
}

// The text is inserted as it is, without escaping, so it must already be well-formed XML.
std::string ParticleFixture::EffectXml(const std::string& arrays) {
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<root>\n" + arrays + "</root>\n";
}
