/*
 * Brings the graphics front end up on a recording renderer, points the global vq at a copy whose
 * graphics table a test may alter, and takes it all down again in an order that keeps the renderer
 * alive until its users are gone. AddShader writes an XML file and registers a hand-made shader
 * under the same name in a file-wide map, from which the effect manager is served. Tests add their
 * shaders first, then load the effects, bind them and set constants, and read the outcome back
 * from the shader's own memory or from the recorded calls.
 */
#include "EffectTestSupport.h"

#include <algorithm>
#include <cstring>

#include "graphics/GraphicsService.h"
#include "graphics/GraphicsStartup.h"
#include "graphics/HighLevelRenderer.h"
#include "graphics/Shaders.h"
#include "renderer_vulkan/BuiltinShaderHook.h"
#include "renderer_vulkan/RendererRecords.h"
#include "shadertool/driver/ShaderXmlData.h"

// Owns the strings, entries and value bytes that the shader's raw pointers lead to. None of these
// vectors may grow once the pointers are taken; holding the struct by shared_ptr keeps its address
// fixed while the fixture's list grows.
struct EffectTestHandMade {
    vq_shader_t shader = {};
    std::string name;
    std::vector<std::string> texture_names;
    std::vector<ShaderTool::ConstantBlockEntry> vertex_entries, pixel_entries;
    std::vector<uint8_t> vertex_values, pixel_values;
};

namespace {

// File-wide because the shader source takes a plain function pointer. It owns nothing: the shaders
// belong to the fixture, and both are cleared in TearDown.
std::map<std::string, vq_shader_t*> g_shaders;

// An unregistered name gives null, which is what files from AddFileOnly rely on.
vq_shader_t* TestGetShader(const char* file) {
    auto it = g_shaders.find(file ? file : "");
    return it == g_shaders.end() ? nullptr : it->second;
}

void Display640x480(vq_graphics_display_t* display) {
    display->back_buffer_width = 640;
    display->back_buffer_height = 480;
}

// Packs the values in entry order without gaps: a matrix (64 bytes) followed by a vector (16) sit
// at offsets 0 and 64 of 80 zeroed bytes. The buffer gets its full size first, since resizing it
// later would leave the entries' pointers dangling.
void FillBlock(ShaderTool::ConstantBlock* block, std::vector<ShaderTool::ConstantBlockEntry>& entries,
               std::vector<uint8_t>& values) {
    size_t total = 0;
    for (auto& e : entries) total += e.size;
    values.assign(total, 0);
    size_t at = 0;
    for (auto& e : entries) {
        e.value = values.data() + at;
        at += e.size;
    }
    block->values = values.data();
    block->entries = entries.empty() ? nullptr : entries.data();
    block->count = (int32_t)entries.size();
    block->totalSize = (int32_t)total;
}

}  // namespace

void EffectTest::SetUp() {
    RenderFiles::SetUp();
    vqtest::RecordingCaps caps;
    caps.width = 640;
    caps.height = 480;
    // Captures the fixture, not the renderer: renderer_ is assigned only after the constructor
    // returns, so neither callback may run during construction.
    caps.default_shader = [this] {
        return VQR_CreateBuiltinDefaultShader(renderer_->GetShaderTarget(), renderer_->GetShaderLevel());
    };
    caps.distance_field_shader = [this] {
        return VQR_CreateBuiltinDistanceFieldShader(renderer_->GetShaderTarget(), renderer_->GetShaderLevel());
    };
    renderer_ = new vqtest::RecordingRenderer(caps);
    VQG_SetDisplaySource(Display640x480);
    VQG_SetRenderer(renderer_);
    VQG_StartShaderTranslator(renderer_, false);
    VQG_CreateBufferManager(renderer_);
    // A failure here leaves SetUp at once with previous_ still null, which is why TearDown tests
    // it before restoring vq.
    ASSERT_TRUE(VQG_RestoreGraphics(renderer_));
    renderer_->BeginFrame(0);
    VQG_BeginFrameDrawing();
    VQ_Graphics_FillTable(&table_, renderer_->UsesSwappedVertexColors());
    previous_ = vq;
    // Only the copy is changed, so the real table stays as it was. Entries replaced in table_
    // later take effect at once, because api_ holds its address.
    api_ = *vq;
    api_.graphics = &table_;
    vq = &api_;
    g_shaders.clear();
    ShaderEffectShaderSource source = {TestGetShader, nullptr};
    ShaderEffectManager::SetShaderSource(source);
    // Drops the calls made by the startup, so tests see only their own.
    renderer_->ClearCalls();
}

void EffectTest::TearDown() {
    // Effects and models go first, while the renderer and the shaders they may refer to still
    // exist.
    ShaderEffectManager::Shutdown();
    ShaderEffectManager::SetShaderSource(ShaderEffectShaderSource{});
    ModelManager::Get()->Shutdown();
    if (renderer_) {
        VQG_CloseBatch();
        VQG_ReleaseGraphics();
        VQG_StopShaderTranslator();
        // Textures are released through the renderer, so this has to come before it is deleted.
        for (vq_bitmap_t* bitmap : bitmaps_) {
            renderer_->ReleaseTexture(bitmap->texture);
            delete bitmap;
        }
        bitmaps_.clear();
        VQG_ResetShaderTable();
        VQG_SetRenderer(nullptr);
        delete renderer_;
        renderer_ = nullptr;
    }
    if (previous_) vq = previous_;
    // The parsed databases are released by file name before the base class takes the files down.
    for (const std::string& file : files_) ShaderTool::XmlData::ReleaseDatabase(file.c_str());
    g_shaders.clear();
    shaders_.clear();
    RenderFiles::TearDown();
}

vq_shader_t* EffectTest::AddShader(const std::string& file, const std::vector<TestConstant>& constants,
                                   const std::vector<std::string>& textures, const std::string& user,
                                   const std::string& inputs) {
    std::string xml = "<?xml version=\"1.0\"?>\n<root>\n <array id=\"vertex_input\">\n";
    xml += inputs.empty() ? "  <node id=\"position\" semantic=\"POSITION\"/>\n"
                            "  <node id=\"color\" semantic=\"COLOR\"/>\n"
                            "  <node id=\"uv\" semantic=\"TEXTURE_COORDINATE_0\"/>\n"
                          : inputs;
    xml += " </array>\n <array id=\"user\">\n" + user + " </array>\n</root>\n";
    Write(file, xml);
    files_.push_back(file);
    auto made = std::make_shared<EffectTestHandMade>();
    made->name = file;
    made->texture_names = textures;
    for (const TestConstant& c : constants) {
        ShaderTool::ConstantBlockEntry entry;
        entry.name.Set(c.name.c_str());
        entry.count = (uint16_t)c.count;
        // A vector takes 16 bytes and a matrix 64 per element, and a count below 1 is sized as one
        // element: 96 vectors make 1536 bytes, 32 matrices 2048. Stage 1 goes to the vertex block,
        // any other stage to the pixel block.
        entry.size = (uint16_t)((c.matrix ? 64 : 16) * (c.count < 1 ? 1 : c.count));
        (c.stage == 1 ? made->vertex_entries : made->pixel_entries).push_back(entry);
    }
    vq_shader_t& s = made->shader;
    s.name = const_cast<char*>(made->name.c_str());
    s.fixed = VQ_SHADER_FIXED_VALUE;
    s.flags = VQ_SHADER_FLAG_LOADED;
    // Only now are the entry lists complete, so their addresses can be taken.
    FillBlock(&s.vertex_constants, made->vertex_entries, made->vertex_values);
    FillBlock(&s.pixel_constants, made->pixel_entries, made->pixel_values);
    // Names beyond the slot limit are ignored; an empty name leaves its slot's name null but still
    // counts in texture_count.
    for (size_t i = 0; i < made->texture_names.size() && i < VQ_SHADER_TEXTURE_SLOTS; ++i)
        s.textures[i].name =
            made->texture_names[i].empty() ? nullptr : const_cast<char*>(made->texture_names[i].c_str());
    s.texture_count = (uint8_t)std::min(made->texture_names.size(), (size_t)VQ_SHADER_TEXTURE_SLOTS);
    g_shaders[file] = &s;
    shaders_.push_back(std::move(made));
    return &shaders_.back()->shader;
}

void EffectTest::AddFileOnly(const std::string& file) {
    Write(file, "<?xml version=\"1.0\"?>\n<root/>\n");
    files_.push_back(file);
}

// The pointer leads into the shader's own storage, so one fetched earlier shows later uploads as
// well. An unknown name gives null.
const float* EffectTest::Value(vq_shader_t* shader, int stage, const std::string& name) {
    ShaderTool::ConstantBlock& block = stage == 1 ? shader->vertex_constants : shader->pixel_constants;
    for (int i = 0; i < block.count; ++i)
        if (name == block.entries[i].name.Get()) return (const float*)block.entries[i].value;
    return nullptr;
}

vq_bitmap_t* EffectTest::MakeBitmap(int32_t width, int32_t height) {
    vq_bitmap_t* bitmap = new vq_bitmap_t();
    static char name[] = "effect test bitmap";
    bitmap->name = name;
    bitmap->width = bitmap->pixel_width = bitmap->texture_width = width;
    bitmap->height = bitmap->pixel_height = bitmap->texture_height = height;
    bitmap->format = VQ_TEXTURE_FORMAT_RGBA8;
    bitmap->type = VQ_TEXTURE_TYPE_2D;
    bitmap->mip_levels = 1;
    vq_texture_lock_t lock = renderer_->LockTexturePixels(bitmap, width, height);
    // Rows are stepped by the lock's pitch, which may exceed width * 4; a lock without pixels
    // skips the fill.
    for (int32_t row = 0; lock.pixels && row < height; row++)
        memset((uint8_t*)lock.pixels + row * lock.pitch, 200, (size_t)width * 4);
    bitmap->texture = renderer_->CreateTextureFromPixels(bitmap, width, height, lock.pixels, lock.pitch, false);
    bitmap->has_texture = 1;
    bitmap->state = 3;
    bitmap->u_max = bitmap->v_max = 1.0f;
    bitmaps_.push_back(bitmap);
    return bitmap;
}

std::vector<std::string> EffectTest::Calls(const std::string& prefix) {
    std::vector<std::string> found;
    for (const std::string& call : renderer_->Calls())
        if (call.compare(0, prefix.size(), prefix) == 0) found.push_back(call);
    return found;
}
