/*
 * Runs model tests on a temporary folder and a graphics table made of plain heap records. Set-up
 * starts the file system on that folder, then puts the fake table behind the global vq pointer.
 * Tear-down empties the model manager while that table is still in place, and only then restores
 * vq and deletes the folder. Installing and removing must alternate, since an install overwrites
 * the saved pointers.
 */
#include "RenderTestSupport.h"

#include <stdlib.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "core/EngineFlags.h"
#include "core/Log.h"
#include "core/vq_api.h"
#include "filesystem/ContainerFile.h"
#include "filesystem/FileSystemService.h"
#include "filesystem/FileSystemSetup.h"
#include "graphics/GraphicsBuffers.h"
#include "graphics/GraphicsTypes.h"

// ---- the fake graphics table ----

std::vector<std::string> FakeGraphics::loaded;

namespace {

std::vector<vq_bitmap_t*> g_bitmaps;

// Each call makes a new record, even for a name loaded before, so the loaded list shows repeated
// requests. g_bitmaps owns the records, and a null name becomes an empty string.
vq_bitmap_t* FakeLoadBitmap(const char* name, int32_t) {
    FakeGraphics::loaded.push_back(name ? name : "");
    vq_bitmap_t* bitmap = (vq_bitmap_t*)calloc(1, sizeof(vq_bitmap_t));
    bitmap->name = strdup(name ? name : "");
    if (name && strstr(name, "alpha")) bitmap->flags = VQ_BITMAP_FLAG_ALPHA;
    g_bitmaps.push_back(bitmap);
    return bitmap;
}

// The initial vertex data is ignored and the block starts zeroed, so a buffer holds only what is
// written through a lock. The one extra vertex keeps the allocation non-empty for a count of 0.
vq_vertex_buffer_t* FakeCreateVertexBuffer(uint32_t format, const void*, uint32_t count, uint32_t) {
    vq_vertex_buffer_t* buffer = (vq_vertex_buffer_t*)calloc(1, sizeof(vq_vertex_buffer_t));
    buffer->format = format;
    buffer->count = count;
    // The bytes live behind the record's renderer pointer until locked.
    buffer->buffer = (vq_renderer_buffer_t*)calloc((size_t)count + 1, VQG_VertexStride(format));
    return buffer;
}

int FakeLockVertexBuffer(vq_vertex_buffer_t* buffer) {
    buffer->mapped = buffer->buffer;
    return 1;
}

void FakeUnlockVertexBuffer(vq_vertex_buffer_t* buffer) { buffer->mapped = nullptr; }

void FakeFreeVertexBuffer(vq_vertex_buffer_t* buffer) {
    free(buffer->buffer);
    free(buffer);
}

vq_index_buffer_t* FakeCreateIndexBuffer(const void*, uint32_t count, uint32_t) {
    vq_index_buffer_t* buffer = (vq_index_buffer_t*)calloc(1, sizeof(vq_index_buffer_t));
    buffer->count = count;
    return buffer;
}

void FakeFreeIndexBuffer(vq_index_buffer_t* buffer) { free(buffer); }

vq_graphics_api_t g_graphics;
vq_api_t g_api;
vq_api_t* g_saved_api = nullptr;
vq_graphics_api_t* g_saved_graphics = nullptr;

void InstallFakeGraphics() {
    // Entries not set below stay null, so code that comes to call another one needs a fake for it
    // here.
    memset(&g_graphics, 0, sizeof g_graphics);
    g_graphics.LoadBitmap = FakeLoadBitmap;
    g_graphics.CreateVertexBuffer = FakeCreateVertexBuffer;
    g_graphics.LockVertexBuffer = FakeLockVertexBuffer;
    g_graphics.UnlockVertexBuffer = FakeUnlockVertexBuffer;
    g_graphics.FreeVertexBuffer = FakeFreeVertexBuffer;
    g_graphics.CreateIndexBuffer = FakeCreateIndexBuffer;
    g_graphics.FreeIndexBuffer = FakeFreeIndexBuffer;
    g_saved_api = vq;
    if (!vq) {
        memset(&g_api, 0, sizeof g_api);
        vq = &g_api;
    }
    g_saved_graphics = vq->graphics;
    vq->graphics = &g_graphics;
    FakeGraphics::loaded.clear();
}

void RemoveFakeGraphics() {
    for (vq_bitmap_t* bitmap : g_bitmaps) {
        free(bitmap->name);
        free(bitmap);
    }
    g_bitmaps.clear();
    // vq still points at the table that was changed, so its graphics entry goes back first. In the
    // other order this would write through a null pointer when vq was null before the install.
    vq->graphics = g_saved_graphics;
    vq = g_saved_api;
}

}  // namespace

// ---- files ----

void RenderFiles::SetUp() {
    StartTestEngine();
    // mkdtemp fills in the X characters in place, so this must be a writable array. folder_ copies
    // the result, since the array ends with this function.
    char pattern[] = "/tmp/vq-render-test-XXXXXX";
    const char* made = mkdtemp(pattern);
    ASSERT_NE(made, nullptr);
    folder_ = made;
    // The model files live in a writable searched folder (docs://, where mods live), so that
    // containers written beside them can be checked; res:// itself is read-only.
    root = folder_ + "/user/documents";
    namespace fs = std::filesystem;
    for (const char* sub : {"/res", "/cache", "/user/documents", "/logs"}) fs::create_directories(folder_ + sub);
    VQFileSystem::Initialize((folder_ + "/res").c_str());
    vq_folder_roots_t roots;
    roots.res = (folder_ + "/res").c_str();
    roots.user = (folder_ + "/user").c_str();
    roots.cache = (folder_ + "/cache").c_str();
    roots.logs = (folder_ + "/logs").c_str();
    VQFileSystem::InitializeUserPaths(&roots);
    ASSERT_TRUE(VQ_FileSystem_AddSearchPath("docs://", 0));
    VQI_SetDeveloperMode(false);
    InstallFakeGraphics();
}

void RenderFiles::TearDown() {
    // Models hold fake bitmaps; the manager does not give texture references back.
    ModelManager::Get()->Shutdown();
    RemoveFakeGraphics();
    VQI_SetDeveloperMode(false);
    VQI_SetFeatureText(VQ_FEATURES_COMMAND_LINE, nullptr);
    VQFileSystem::Shutdown();
    std::error_code ignored;
    std::filesystem::remove_all(folder_, ignored);
}

// Creates missing parent folders and replaces an existing file, which lets a test change a model
// after loading it.
void RenderFiles::Write(const std::string& name, const std::string& text) const {
    std::filesystem::path path = std::filesystem::path(root) / name;
    std::filesystem::create_directories(path.parent_path());
    std::ofstream(path, std::ios::binary) << text;
}

// A file that cannot be opened gives an empty string, the same as an empty file; Exists tells them
// apart.
std::string RenderFiles::Read(const std::string& name) const {
    std::ifstream f(std::filesystem::path(root) / name, std::ios::binary);
    std::stringstream ss;
    ss << f.rdbuf();
    return ss.str();
}

bool RenderFiles::Exists(const std::string& name) const {
    return std::filesystem::exists(std::filesystem::path(root) / name);
}

std::string ModelXml(const char* version, const std::string& arrays, const std::vector<float>& positions,
                     const std::vector<int>& indices, const std::string& surfaceAttributes) {
    std::string text = "<?xml version=\"1.0\"?>\n<root>\n";
    if (version) text += std::string(" <array id=\"INFO\"><node id=\"format\" version=\"") + version + "\"/></array>\n";
    text += arrays;
    text += " <array id=\"SURFACES\"><node id=\"s\" " + surfaceAttributes + "/></array>\n";
    text += " <array id=\"SURFACE_s_POSITIONS\">\n";
    // Takes whole x, y, z groups: 12 numbers give 4 nodes, and one or two left over are dropped.
    // std::to_string writes six decimals, so finer detail is lost.
    for (size_t i = 0; i + 2 < positions.size(); i += 3) {
        text += "  <node x=\"" + std::to_string(positions[i]) + "\" y=\"" + std::to_string(positions[i + 1]) +
                "\" z=\"" + std::to_string(positions[i + 2]) + "\"/>\n";
    }
    text += " </array>\n <array id=\"SURFACE_s_INDICES\">\n";
    for (int i : indices) text += "  <node i=\"" + std::to_string(i) + "\"/>\n";
    text += " </array>\n</root>\n";
    return text;
}

bool RenderFiles::WriteContainer(const std::string& name, const std::vector<TestSegment>& segments) const {
    std::filesystem::create_directories((std::filesystem::path(root) / name).parent_path());
    std::string path = "docs://" + name;
    ContainerFile container;
    for (const TestSegment& s : segments)
        container.AddSegment(s.name.c_str(), s.bytes.data(), (uint32_t)s.bytes.size(), 1);
    return container.Write(path.c_str()) != 0;
}

std::string U32(uint32_t v) {
    std::string s(4, '\0');
    // Shifting puts the low byte first whatever the machine's own order: U32(258) gives 02 01 00
    // 00.
    for (int k = 0; k < 4; ++k) s[(size_t)k] = (char)(v >> (8 * k));
    return s;
}

std::string F32(float f) {
    uint32_t bits;
    // Copies the bit pattern instead of converting the value: 1.0f has the bits 0x3F800000 and
    // comes out as 00 00 80 3F.
    memcpy(&bits, &f, sizeof bits);
    return U32(bits);
}

// The zero is added as a one-character string, because appending it as a literal would add
// nothing. An empty text therefore gives one byte.
std::string Text(const std::string& text) { return text + std::string(1, '\0'); }
