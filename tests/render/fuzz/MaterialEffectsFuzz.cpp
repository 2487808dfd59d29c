// Material effects from arbitrary shader declarations: the bytes give the declared counts of the
// effect's constants, its texture slot names, its priority and tag, a material's textures and
// tags, a pose's bone count and a lighting's light count. Reading the parameters, matching, and
// setting an entry's constants must stay inside every buffer (the sanitizers watch the copies).
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "RenderFuzzSupport.h"
#include "core/MathUtil.h"
#include "core/vq_api.h"
#include "graphics/Shaders.h"
#include "render/ModelDrawState.h"
#include "render/ShaderEffect.h"
#include "renderer_vulkan/RendererRecords.h"

namespace {

// Reads the input front to back and gives 0 once it runs out, so even an empty input describes a
// complete shader and material.
struct Bytes {
    const uint8_t* data;
    size_t size, at;
    uint8_t Next() { return at < size ? data[at++] : 0; }
    uint16_t Next16() { return (uint16_t)(Next() | (Next() << 8)); }
};

// The shader is global because the table's callbacks are plain functions. Its pointers lead into
// vectors local to one run, so it is cleared and refilled each time.
vq_shader_t g_shader;
std::string g_priority, g_tag;

// Hands out the one shader under test whatever name is asked for.
vq_shader_t* FuzzShader(const char*) { return &g_shader; }
uint32_t FuzzFormat(vq_shader_t*) { return 7; }
const char* FuzzParameter(vq_shader_t*, const char* name) {
    if (strcmp(name, "priority") == 0) return g_priority.c_str();
    if (strcmp(name, "material_tag") == 0) return g_tag.c_str();
    return nullptr;
}
// Copies the constant's whole declared size, as the graphics service does.
void FuzzSet(vq_shader_t* shader, int which, int32_t index, const void* value) {
    // Stage 1 is vertex and 2 is pixel, as the two wrappers below pass it.
    ShaderTool::ConstantBlock& block = which == 1 ? shader->vertex_constants : shader->pixel_constants;
    // An index outside the declared constants aborts, which turns a bad lookup into a crash the
    // fuzzer reports.
    if (index < 0 || index >= block.count) abort();
    // The length comes from the declaration, not the caller, so a source buffer smaller than the
    // declared array is read past its end and the sanitizer stops there.
    memcpy(block.entries[index].value, value, block.entries[index].size);
}
void FuzzSetVertex(vq_shader_t* s, int32_t i, intptr_t, const void* v) { FuzzSet(s, 1, i, v); }
void FuzzSetPixel(vq_shader_t* s, int32_t i, intptr_t, const void* v) { FuzzSet(s, 2, i, v); }

const char* const kNames[] = {"time_key",      "bone_transforms", "material_color",
                              "ambient_light", "light_color",     "light_position_radius",
                              "num_lights",    "eye_position",    "glow_color"};
const char* const kSlots[] = {"diffuse_map", "normal_map", "specular_map", "glow_map", "sphere_map", "x", ""};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    RenderFuzzRoot();
    static vq_graphics_api_t table;
    static vq_api_t api;
    table.GetShaderVertexConstantIndex = VQ_Graphics_GetShaderVertexConstantIndex;
    table.GetShaderPixelConstantIndex = VQ_Graphics_GetShaderPixelConstantIndex;
    table.GetShaderUserParameter = FuzzParameter;
    table.SetShaderVertexConstant = FuzzSetVertex;
    table.SetShaderPixelConstant = FuzzSetPixel;
    api.graphics = &table;
    vq = &api;
    ShaderEffectManager::SetShaderSource(ShaderEffectShaderSource{FuzzShader, FuzzFormat});

    Bytes in = {data, size, 0};
    // Constants: each name may be declared in either stage with a count from the input.
    std::vector<ShaderTool::ConstantBlockEntry> stages[2];
    for (const char* name : kNames) {
        // The remainder by 3 decides: 0 leaves the name undeclared, 1 puts it in the vertex stage,
        // 2 in the pixel stage. A byte of 5 gives 2 and so lands in stages[1]. A skipped name uses
        // up one input byte, a declared one three.
        uint8_t how = in.Next();
        if (how % 3 == 0) continue;
        ShaderTool::ConstantBlockEntry e;
        e.name.Set(name);
        e.count = in.Next16();
        bool matrix = strcmp(name, "bone_transforms") == 0;
        // The 16-bit count is read as signed, so 0xFFFF becomes -1. Zero and negative counts get
        // room for one element, while the entry keeps the raw count.
        int16_t declared = (int16_t)e.count;
        int elements = declared < 1 ? 1 : declared;
        // The table's size field is 16 bits: a larger array is declared without values here.
        uint32_t bytes = (uint32_t)(matrix ? 64 : 16) * (uint32_t)elements;
        e.size = (uint16_t)(bytes > 65535 ? 65535 : bytes);
        stages[how % 3 - 1].push_back(e);
    }
    std::vector<uint8_t> values[2];
    memset(&g_shader, 0, sizeof g_shader);
    for (int s = 0; s < 2; ++s) {
        size_t total = 0;
        for (auto& e : stages[s]) total += e.size;
        // Sized in full before any entry points into it, since growing it later would move the
        // values. The extra byte keeps the buffer non-empty when a stage declares nothing.
        values[s].assign(total + 1, 0);
        size_t at = 0;
        for (auto& e : stages[s]) {
            e.value = values[s].data() + at;
            at += e.size;
        }
        ShaderTool::ConstantBlock& block = s == 0 ? g_shader.vertex_constants : g_shader.pixel_constants;
        block.entries = stages[s].empty() ? nullptr : stages[s].data();
        block.count = (int32_t)stages[s].size();
        block.values = values[s].data();
    }
    static char name[] = "shaders/material-fuzz.xml";
    g_shader.name = name;
    g_shader.flags = VQ_SHADER_FLAG_LOADED;
    // Gives 0 to 8 textures. Slot names are drawn independently, so they can repeat or be ones
    // that name no map.
    g_shader.texture_count = (uint8_t)(in.Next() % 9);
    for (int i = 0; i < g_shader.texture_count; ++i)
        g_shader.textures[i].name = const_cast<char*>(kSlots[in.Next() % (sizeof kSlots / sizeof *kSlots)]);
    // The byte is taken as signed, so 255 becomes the text "-1".
    g_priority = std::to_string((int8_t)in.Next());
    g_tag = in.Next() % 2 ? "FUZZ" : "";

    ShaderEffectModelSurfaceMaterial* effect = new ShaderEffectModelSurfaceMaterial("fuzz", name);
    effect->ReadParameters();
    // Whatever count was declared, a skinned effect must settle on 1 to 255 bones, and a lit one
    // on 1 to 15 lights.
    if (effect->skinned && (effect->bone_count < 1 || effect->bone_count > 255)) abort();
    if (effect->lit && (effect->light_count < 1 || effect->light_count > 15)) abort();

    ModelSurfaceMaterial material;
    static vq_bitmap_t bitmap;
    uint8_t textures = in.Next();
    // One bit per slot: a byte of 5 sets a bitmap in slots 0 and 2 and leaves the others null.
    for (int s = 0; s < ModelSurfaceMaterial::SLOT_COUNT; ++s)
        material.textures[s].bitmap = (textures >> s) & 1 ? &bitmap : nullptr;
    if (in.Next() % 2) TagSet::SetFromList(material.tags, "FUZZ");
    // Runs all four combinations and ignores the answers; only the memory accesses matter here.
    for (bool skinned : {false, true})
        for (bool lit : {false, true}) effect->MatchesMaterial(&material, skinned, lit);

    Skeleton skeleton;
    float identity[16];
    IdentityMatrix4x4(identity);
    // Ranges from 0 to 511, so a pose can have more bones than the 255 an effect may hold, or none
    // at all.
    int bones = in.Next() + (in.Next() % 2) * 256;
    for (int b = 0; b < bones; ++b) skeleton.AddBone("b", nullptr, identity);
    SkeletonPose pose(&skeleton);
    ModelDrawState state;
    ModelDrawSurface& entry = state.entries[0];
    memset(&entry, 0, sizeof entry);
    entry.lighting = &state.lighting;
    entry.pose = &pose;
    // The signed cast lets the light count be negative or as high as 127, well past the effect's
    // limit of 15.
    state.lighting.light_count = (int8_t)in.Next();
    effect->SetInstanceConstants(&entry);
    effect->BindMaterialTextures(&material);
    delete effect;
    vq = nullptr;
    return 0;
}
