/*
 * Creates the shader effects, keeps them in descending priority and draws bitmaps and model
 * surfaces with them. Init builds the fixed effects, then one effect for each material shader
 * file, then a small ring of render targets that the multi-pass bitmap helpers share. For a model
 * surface, FindMaterialEffect picks the first effect that fits, which then binds the textures,
 * uploads the constants and draws. Constant indices and limits are cached by ReadParameters and
 * have to be read again after a shader reload. The graphics API is a table of function pointers,
 * tested before use because the table or an entry may be null.
 */
#include "render/ShaderEffect.h"

#include <cstdio>
#include <cstring>

#include "core/CoreServices.h"
#include "core/Log.h"
#include "core/TagSet.h"
#include "core/vq_api.h"
#include "filesystem/FileSystemService.h"
#include "graphics/GraphicsTypes.h"
#include "render/Model.h"
#include "render/ModelDrawState.h"
#include "render/RenderSettings.h"
#include "renderer_vulkan/RendererRecords.h"
#include "shadertool/driver/ShaderXmlData.h"

namespace {

vq_graphics_api_t* G() { return vq ? vq->graphics : nullptr; }

// The single manager. Its effects list owns the effects; the created list and the named members
// point at the same objects.
ShaderEffectManager g_manager;

// The semantics of the vertex inputs and their format bits, as the shader tool reads them.
const struct {
    // Semantics are matched by exact text. An input list of POSITION, TEXTURE_COORDINATE_0 and
    // NORMAL gives 1 + 4 + 8 = 13.
    const char* name;
    uint32_t bit;
} kVertexInputs[] = {{"POSITION", 1},
                     {"COLOR", 2},
                     {"TEXTURE_COORDINATE_0", 4},
                     {"NORMAL", 8},
                     {"TEXTURE_COORDINATE_1", 16},
                     {"TANGENT", 32},
                     {"BITANGENT", 64},
                     {"4_BONE_INDICES", 128},
                     {"4_BONE_WEIGHTS", 256}};

vq_shader_t* DefaultGetShader(const char* file) {
    vq_graphics_api_t* g = G();
    // A missing file answers null here instead of being passed to the graphics API, and the effect
    // then exists without a shader.
    if (!file || !g || !g->GetShader || !VQ_FileSystem_FileExists(file)) return nullptr;
    return g->GetShader(file);
}

uint32_t DefaultVertexFormat(vq_shader_t* shader) {
    if (!shader || !shader->name) return 0;
    // The shader's name doubles as the path of its XML description, from which the vertex inputs
    // are read.
    const EngineDMDatabase* database = ShaderTool::XmlData::GetDatabase(shader->name);
    const EngineDMArray* inputs = database ? ShaderTool::XmlData::FindArray(database, "vertex_input") : nullptr;
    uint32_t format = 0;
    for (int32_t i = 0; inputs && i < ShaderTool::XmlData::NodeCount(inputs); ++i) {
        // A semantic that is absent or not in the table adds no bit, so the format covers only the
        // inputs known here.
        const char* semantic = ShaderTool::XmlData::NodeValue(ShaderTool::XmlData::NodeAt(inputs, i), "semantic");
        for (const auto& input : kVertexInputs)
            if (semantic && strcmp(semantic, input.name) == 0) format |= input.bit;
    }
    return format;
}

// Effects take their shader from this source as they are constructed, so a replacement has to be
// set before Init to affect the effects Init makes.
ShaderEffectShaderSource g_source = {DefaultGetShader, DefaultVertexFormat};

// Stage 1 selects the vertex constants and any other value the pixel constants; the callers here
// pass 2 for those.
const ShaderTool::ConstantBlock* Block(const vq_shader_t* shader, int stage) {
    if (!shader) return nullptr;
    return stage == 1 ? &shader->vertex_constants : &shader->pixel_constants;
}

const char* UserParameter(vq_shader_t* shader, const char* name) {
    vq_graphics_api_t* g = G();
    return shader && g && g->GetShaderUserParameter ? g->GetShaderUserParameter(shader, name) : nullptr;
}

}  // namespace

// ---- ShaderEffect ----

ShaderEffect::ShaderEffect(const char* effectId, const char* file)
    : id(effectId ? effectId : ""), shader(nullptr), shader_file(file ? file : ""), priority(0) {
    // The shader may stay null. Such an effect is still kept in the lists, and the methods below
    // each handle that case.
    if (g_source.get_shader && file) shader = g_source.get_shader(file);
}

ShaderEffect::~ShaderEffect() = default;

void ShaderEffect::Bind() {
    if (!shader) {
        // Nothing is bound in this case, so whatever shader was set before stays in force.
        VQ_Popup(1, "Shader file '%s' not found in data/shaders/.", shader_file.Get());
        return;
    }
    if (G() && G()->SetShader) G()->SetShader(shader);
}

void ShaderEffect::ReadParameters() {
    const char* value = UserParameter(shader, "priority");
    // A shader without a priority, or with text that does not start with a number, gets 0.
    priority = value ? atoi(value) : 0;
}

// The base answer is no, so FindMaterialEffect passes over any effect that does not override this.
bool ShaderEffect::MatchesMaterial(const ModelSurfaceMaterial*, bool, bool) { return false; }

void ShaderEffect::DrawSurface(const ModelDrawSurface* entry) {
    vq_graphics_api_t* g = G();
    if (!entry || !g) return;
    if (shader) {
        if (!entry->vertex_buffer || !entry->index_buffer) return;
        // The buffer's layout must equal the shader's inputs exactly; extra vertex data is refused
        // just as missing data is. Surfaces that fail this or the readiness test are skipped
        // silently for this draw.
        if (entry->vertex_buffer->format != GetVertexFormat()) return;
        if (!g->IsShaderReady || !g->IsShaderReady(shader)) return;
    }
    // The push and the pop below hang on the same world_matrix test, so the transform stack is
    // level again after the draw. Without a matrix the surface is drawn under the current world
    // transform.
    if (entry->world_matrix && g->PushWorldTransform) g->PushWorldTransform(entry->world_matrix);
    if (g->DrawVertexBuffer) g->DrawVertexBuffer(entry->vertex_buffer, entry->index_buffer);
    if (entry->world_matrix && g->PopWorldTransform) g->PopWorldTransform();
}

// Answers -1 when there is no shader or no lookup function. SetVertex and SetPixel ignore negative
// indices, so optional constants need no test at the place where they are set.
int32_t ShaderEffect::VertexConstant(const char* name) const {
    vq_graphics_api_t* g = G();
    return shader && g && g->GetShaderVertexConstantIndex ? g->GetShaderVertexConstantIndex(shader, name) : -1;
}

int32_t ShaderEffect::PixelConstant(const char* name) const {
    vq_graphics_api_t* g = G();
    return shader && g && g->GetShaderPixelConstantIndex ? g->GetShaderPixelConstantIndex(shader, name) : -1;
}

// The number of array elements the shader declares for a constant, or 0 when the index is not in
// the stage's block.
int32_t ShaderEffect::DeclaredCount(int stage, int32_t index) const {
    const ShaderTool::ConstantBlock* block = Block(shader, stage);
    if (!block || index < 0 || index >= block->count || !block->entries) return 0;
    return (int16_t)block->entries[index].count;
}

namespace {
// The setters below hand the graphics API a bare pointer without a length, so this check makes
// sure the caller's value is at least as large as the declared constant. A larger value is fine:
// sending a full-size array to a shorter declaration passes.
bool Fits(const vq_shader_t* shader, int stage, int32_t index, size_t bytes) {
    const ShaderTool::ConstantBlock* block = Block(shader, stage);
    if (!block || index < 0 || index >= block->count || !block->entries) return false;
    return block->entries[index].size <= bytes;
}
}  // namespace

void ShaderEffect::SetVertex(int32_t index, const void* value, size_t bytes) const {
    vq_graphics_api_t* g = G();
    if (index >= 0 && shader && g && g->SetShaderVertexConstant && Fits(shader, 1, index, bytes))
        g->SetShaderVertexConstant(shader, index, 0, value);
}

void ShaderEffect::SetPixel(int32_t index, const void* value, size_t bytes) const {
    vq_graphics_api_t* g = G();
    if (index >= 0 && shader && g && g->SetShaderPixelConstant && Fits(shader, 2, index, bytes))
        g->SetShaderPixelConstant(shader, index, 0, value);
}

namespace {
// A FLOAT4 array of bone rows; a FLOAT4X4 array (64 bytes an element) holds whole matrices.
bool HoldsBoneRows(const vq_shader_t* shader, int32_t index) {
    const ShaderTool::ConstantBlock* block = Block(shader, 1);
    if (!block || index < 0 || index >= block->count || !block->entries) return false;
    const ShaderTool::ConstantBlockEntry& entry = block->entries[index];
    // The entry's size is the total for the array: 180 rows take 2880 bytes and pass, while 60
    // whole matrices take 3840 bytes, which is 64 an element, and do not.
    return entry.count > 0 && entry.size == 16 * entry.count;
}
}  // namespace

// Three FLOAT4 rows make one bone, so 180 declared rows hold 60 bones; in a matrix array each
// element is a bone already.
int32_t ShaderEffect::DeclaredBoneCount(int32_t index) const {
    int32_t count = DeclaredCount(1, index);
    return HoldsBoneRows(shader, index) ? count / 3 : count;
}

// Uploads bones in whichever of two layouts the shader declares. A matrix array gets the matrices
// as they are, while a row array gets each matrix without its fourth row. The count is how many
// matrices the caller's array holds, not how many bones the pose uses.
void ShaderEffect::SetVertexBones(int32_t index, const float (*matrices)[16], int32_t count) const {
    enum { MOST_ROWS = 3 * 256 };
    if (count < 0) count = 0;
    if (!HoldsBoneRows(shader, index)) {
        SetVertex(index, matrices, sizeof(float) * 16 * (size_t)count);
        return;
    }
    int32_t rowCount = DeclaredCount(1, index);
    // The declared bones must all be present in the caller's array, because the loop below copies
    // one matrix for each of them; otherwise nothing is uploaded.
    if (rowCount < 1 || rowCount > MOST_ROWS || rowCount / 3 > count) return;
    // Row k of a row-major matrix is its floats 4k..4k+3: a bone's three rows are its first twelve.
    float rows[MOST_ROWS][4];
    int32_t bones = rowCount / 3;
    for (int32_t b = 0; b < bones; ++b) memcpy(rows[3 * b], matrices[b], sizeof(float) * 12);
    // Rows left over when the declaration is not a multiple of three are zeroed, since the upload
    // sends all of them. With 10 rows, 3 bones fill rows 0 to 8 and row 9 is cleared.
    memset(rows[3 * bones], 0, sizeof(float) * 4 * (size_t)(rowCount - 3 * bones));
    SetVertex(index, rows, sizeof(float) * 4 * (size_t)rowCount);
}

uint32_t ShaderEffect::GetVertexFormat() const {
    // Without a shader the format is 7, the bits of POSITION, COLOR and TEXTURE_COORDINATE_0 in
    // the table above.
    if (!shader) return 7;
    return g_source.get_vertex_format ? g_source.get_vertex_format(shader) : 0;
}

// ---- drawing helpers ----

void ShaderEffect::DrawPlaced(vq_bitmap_t* bitmap, float x, float y, float scale) {
    vq_graphics_api_t* g = G();
    if (!bitmap || !g || !g->DrawBitmapRS) return;
    float w = (float)bitmap->width, h = (float)bitmap->height;
    // The position is a top-left corner, but the draw call is given the centre. Odd sizes are
    // shifted by half a pixel, and the shift is not scaled: a 5 by 4 bitmap at (10, 20) with scale
    // 2 starts at x 10.5 and has its centre at (15.5, 24).
    if (bitmap->width % 2 != 0) x += 0.5f;
    if (bitmap->height % 2 != 0) y += 0.5f;
    float cx = x + scale * w / 2.0f, cy = y + scale * h / 2.0f, angle = 0.0f;
    g->DrawBitmapRS(bitmap, &cx, &cy, &angle, &scale);
}

// Runs the effect over the source in pairs of draws, one horizontal and one vertical, going back
// and forth between two targets of the shared ring. The result belongs to that ring: with all four
// targets made, a first call uses targets 0 and 1, a second 2 and 3, and a third overwrites the
// first result. Use the result before then. Without an effect or graphics the source comes back
// unchanged.
vq_bitmap_t* ShaderEffect::ApplyPasses(ShaderEffect* effect, vq_bitmap_t* source) {
    vq_graphics_api_t* g = G();
    if (!effect || !source || !g) return source;
    // Blend and depth are saved because the passes change both, and they are put back at the end.
    // Colour and alpha are not saved: they are left at one, which is why the callers below set
    // alpha after this call.
    int32_t blend = g->GetBlend ? g->GetBlend() : 1;
    float depth = g->GetDepth ? g->GetDepth() : 0.0f;
    float one = 1.0f;
    if (g->SetBlend) g->SetBlend(3);
    if (g->SetAlpha) g->SetAlpha(&one);
    if (g->SetColor) g->SetColor(&one, &one, &one);
    // The targets are 16 pixels larger than the source in both directions; the spare border is cut
    // off again when the result's size is set below.
    vq_bitmap_t* a = ShaderEffectManager::GetGeneralUsageRenderTarget(source->width + 16, source->height + 16);
    vq_bitmap_t* b = ShaderEffectManager::GetGeneralUsageRenderTarget(source->width + 16, source->height + 16);
    RenderSettings::ResetDrawDepth();
    effect->Bind();
    vq_bitmap_t* result = source;
    int passes = effect->GetPassCount();
    float zero = 0.0f;
    auto pass = [&](vq_bitmap_t* into, vq_bitmap_t* from, bool horizontal) {
        if (g->PushRenderTarget) g->PushRenderTarget(into);
        // Set anew for every draw, because the bitmap being read and the direction both change
        // from one draw to the next.
        effect->SetBitmapConstants(from, horizontal);
        if (g->DrawBitmap) g->DrawBitmap(from, &zero, &zero);
        if (g->PopRenderTargets) g->PopRenderTargets();
    };
    if (passes >= 1) {
        pass(a, source, true);
        pass(b, a, false);
        // The first pair reads the source and later pairs read b, so the last draw of every pair
        // lands in b. Two passes run source to a, a to b, b to a, a to b.
        for (int i = 1; i < passes; ++i) {
            pass(a, b, true);
            pass(b, a, false);
        }
        result = b;
    }
    if (g->SetDepth) g->SetDepth(&depth);
    if (g->SetShader) g->SetShader(nullptr);
    if (g->SetColor) g->SetColor(&one, &one, &one);
    if (g->SetBlend) g->SetBlend(blend);
    // Gives the result the source's size, so callers can place and scale it as if it were the
    // source. With no passes the result is the source itself.
    if (result) {
        result->width = source->width;
        result->height = source->height;
        result->pixel_width = source->width;
        result->pixel_height = source->height;
        if (g->SetBitmapRegion) g->SetBitmapRegion(result, 0, 0, source->width, source->height);
    }
    return result;
}

namespace {
void DrawQuad(vq_bitmap_t* bitmap, float x, float y, float w, float h, uint32_t colour, float u0, float v0, float u1,
              float v1) {
    vq_graphics_api_t* g = G();
    if (!bitmap || !g || !g->DrawBitmapQuad) return;
    float z = g->GetDepth ? g->GetDepth() : 0.0f;
    // Corners go top left, top right, bottom left, bottom right, all at the current depth and in
    // one colour.
    vq_vertex_t v[4] = {{x, y, z, colour, u0, v0},
                        {x + w, y, z, colour, u1, v0},
                        {x, y + h, z, colour, u0, v1},
                        {x + w, y + h, z, colour, u1, v1}};
    g->DrawBitmapQuad(bitmap, v);
}

// Packs the current colour as alpha, red, green, blue from the highest byte down. A negative
// alphaByte takes alpha from the current colour too. White with an alphaByte of 127 gives
// 0x7FFFFFFF.
uint32_t CurrentColour(int alphaByte) {
    vq_graphics_api_t* g = G();
    vq_color_t c = g && g->GetColor ? g->GetColor() : vq_color_t{1, 1, 1, 1};
    uint32_t a = alphaByte >= 0 ? (uint32_t)alphaByte & 0xFF : (uint32_t)(int)(c.a * 255.0f) & 0xFF;
    return (a << 24) | (((uint32_t)(int)(c.r * 255.0f) & 0xFF) << 16) | (((uint32_t)(int)(c.g * 255.0f) & 0xFF) << 8) |
           ((uint32_t)(int)(c.b * 255.0f) & 0xFF);
}
}  // namespace

void ShaderEffect::DrawPassesQuad(ShaderEffect* effect, vq_bitmap_t* source, float x, float y, float w, float h,
                                  float alpha) {
    vq_bitmap_t* result = ApplyPasses(effect, source);
    // Has to follow ApplyPasses, which sets alpha to one for its own draws.
    if (G() && G()->SetAlpha) G()->SetAlpha(&alpha);
    DrawQuad(result, x, y, w, h, CurrentColour((int)(alpha * 255.0f)), 0, 0, 1, 1);
}

void ShaderEffect::DrawPassesQuadInset(ShaderEffect* effect, vq_bitmap_t* source, float x, float y, float w, float h,
                                       float alpha, float margin) {
    vq_bitmap_t* result = ApplyPasses(effect, source);
    if (!result) return;
    if (G() && G()->SetAlpha) G()->SetAlpha(&alpha);
    float W = (float)result->width, H = (float)result->height;
    // The margin is in pixels of the result and is turned into texture coordinates: 8 on a width
    // of 256 gives 0.03125, so the quad shows 0.03125 to 0.96875. An empty result gets no inset,
    // which avoids a division by zero.
    float du = W > 0 ? margin / W : 0.0f, dv = H > 0 ? margin / H : 0.0f;
    DrawQuad(result, x, y, w, h, CurrentColour(-1), du, dv, 1.0f - du, 1.0f - dv);
}

void ShaderEffect::DrawThroughRenderTarget(ShaderEffect* effect, vq_bitmap_t* source, float x, float y, float alpha,
                                           float scale) {
    vq_bitmap_t* result = ApplyPasses(effect, source);
    if (!result) return;
    if (G() && G()->SetAlpha) G()->SetAlpha(&alpha);
    // The result carries the source's size by now, so scale 1 draws it as large as the source.
    DrawPlaced(result, x, y, scale);
}

void ShaderEffect::DrawBitmap(ShaderEffect* effect, vq_bitmap_t* bitmap, float x, float y, float scale) {
    if (!effect || !bitmap) return;
    effect->SetBitmapConstants(bitmap, false);
    effect->Bind();
    DrawPlaced(bitmap, x, y, scale);
}

// ---- material effects ----

ShaderEffectModelSurfaceMaterial::ShaderEffectModelSurfaceMaterial(const char* effectId, const char* file)
    : ShaderEffect(effectId, file),
      material_tag(0),
      skinned(false),
      lit(false),
      texture_slot_count(0),
      texture_slot_map{},
      c_time_key(-1),
      c_bone_transforms(-1),
      c_material_color(-1),
      c_ambient_light(-1),
      c_light_color(-1),
      c_light_position_radius(-1),
      c_num_lights(-1),
      c_eye_position(-1),
      c_glow_color(-1),
      bone_count(0),
      light_count(0),
      bone_matrices{},
      ambient{0, 0, 0, 1},
      eye_position{},
      light_colors{},
      light_positions{},
      glow_color{1, 1, 1, 1},
      material_color{1, 1, 1, 1},
      lights_written(0) {}

// Derives from the shader what the effect needs and can do: tag, textures, constant indices, and
// from those whether it counts as skinned or lit. It starts every value over, since a reloaded
// shader may declare other constants at other indices.
void ShaderEffectModelSurfaceMaterial::ReadParameters() {
    ShaderEffect::ReadParameters();
    for (float& c : glow_color) c = 1.0f;
    for (float& c : material_color) c = 1.0f;
    const char* tag = UserParameter(shader, "material_tag");
    material_tag = tag && *tag ? TagSet::RegisterTag(tag) : 0;
    memset(texture_slot_map, 0, sizeof texture_slot_map);
    texture_slot_count = shader ? shader->texture_count : 0;
    if (texture_slot_count > 8) texture_slot_count = 8;
    for (int i = 0; i < texture_slot_count; ++i) {
        const char* name = shader->textures[i].name;
        int slot = name ? ModelSurfaceMaterial::FindSlot(name) : -1;
        // The map covers six slots: a seventh or eighth texture reads slot 0 like an unknown name.
        if (slot < 1 || i >= TEXTURE_SLOTS) {
            texture_slot_map[i] = 0;
            VQ_Popup(1,
                     "Shader effect '%s' shader '%s' is using unsupported ModelSurfaceMaterial::TextureSlot name '%s'.",
                     id.Get(), shader->name ? shader->name : "", name ? name : "");
        } else {
            texture_slot_map[i] = slot;
        }
    }
    c_time_key = VertexConstant("time_key");
    c_bone_transforms = VertexConstant("bone_transforms");
    c_material_color = VertexConstant("material_color");
    c_ambient_light = PixelConstant("ambient_light");
    c_light_color = PixelConstant("light_color");
    c_light_position_radius = PixelConstant("light_position_radius");
    c_eye_position = PixelConstant("eye_position");
    c_num_lights = PixelConstant("num_lights");
    c_glow_color = PixelConstant("glow_color");
    bone_count = c_bone_transforms >= 0 ? DeclaredBoneCount(c_bone_transforms) : 0;
    light_count = c_light_color >= 0 ? DeclaredCount(2, c_light_color) : 0;
    // A shader that declares bones outside 1 to 255 is treated as unskinned, and the bone upload
    // is left out.
    skinned = c_bone_transforms >= 0 && bone_count >= 1 && bone_count <= 255;
    // Ambient light, light colour and light position must all be declared for the effect to count
    // as lit. The eye position and the number of lights are optional and play no part in this.
    lit = c_ambient_light >= 0 && c_light_color >= 0 && c_light_position_radius >= 0 && light_count >= 1 &&
          light_count <= 15;
}

bool ShaderEffectModelSurfaceMaterial::HasRequiredTextures(const ModelSurfaceMaterial* material) const {
    if (!material) return false;
    for (int i = 0; i < texture_slot_count; ++i) {
        // Every texture the shader reads must be there; one missing bitmap rules the effect out
        // for this material.
        if (!material->textures[texture_slot_map[i]].bitmap) return false;
    }
    return true;
}

bool ShaderEffectModelSurfaceMaterial::MatchesMaterial(const ModelSurfaceMaterial* material, bool wantSkinned,
                                                       bool wantLit) {
    // Without its shader the effect cannot tell what it needs: it serves nothing.
    if (!shader || !material) return false;
    // Both must agree exactly: a lit effect is not offered for an unlit request, nor a skinned one
    // for an unskinned request.
    if (skinned != wantSkinned || lit != wantLit) return false;
    if (!HasRequiredTextures(material)) return false;
    // A tag of 0 means the shader named none, so any material will do; otherwise the material must
    // carry that tag.
    return material_tag == 0 || TagSet::HasTagId(material->tags, material_tag);
}

void ShaderEffectModelSurfaceMaterial::BindMaterialTextures(const ModelSurfaceMaterial* material) {
    vq_graphics_api_t* g = G();
    if (!material || !g) return;
    for (int i = 0; i < texture_slot_count; ++i) {
        // Texture i of the shader takes the material's slot given by the map, so the shader's
        // order of textures is free to differ from the material's.
        vq_bitmap_t* bitmap = material->textures[texture_slot_map[i]].bitmap;
        if (!bitmap) continue;
        if (g->SetTexture) g->SetTexture(i, bitmap);
        if (g->SetTextureFilter) g->SetTextureFilter(i, 3, 3, 3);
    }
}

// Copies the pose, lights and colours of one surface into the effect's members and then uploads
// them. The effect is shared by the surfaces that use it, so this has to run for each surface
// before its draw.
void ShaderEffectModelSurfaceMaterial::SetInstanceConstants(const ModelDrawSurface* entry) {
    if (!entry) return;
    const SkeletonPose* pose = entry->pose;
    if (skinned && pose) {
        int n = (int)pose->bone_poses.size();
        if (n >= 1 && n <= 255) {
            // Never more than the shader declares (the buffer behind the upload is that large).
            if (n > bone_count) n = bone_count;
            for (int b = 0; b < n; ++b) memcpy(bone_matrices[b], pose->bone_poses[(size_t)b].S, sizeof(float) * 16);
        }
    }
    if (lit && entry->lighting) {
        const ModelDrawLighting* lighting = entry->lighting;
        memcpy(ambient, lighting->ambient, sizeof ambient);
        lights_written = 0;
        // At most 8 lights are read from the surface, and no more are kept than the shader
        // declares: 10 lights for a shader with 4 become 8, then 4.
        int available = lighting->light_count < 0 ? 0 : (lighting->light_count > 8 ? 8 : lighting->light_count);
        for (int i = 0; i < available && lights_written < light_count; ++i) {
            memcpy(light_colors[lights_written], lighting->lights[i].color, sizeof(float) * 4);
            memcpy(light_positions[lights_written], lighting->lights[i].position_radius, sizeof(float) * 4);
            ++lights_written;
        }
        // A shader without num_lights cannot know how many entries are in use, so the rest are
        // zeroed. With 2 lights and 4 declared, entries 2 and 3 are cleared; otherwise lights of a
        // surface drawn earlier would still shine.
        if (c_num_lights < 0 && lights_written <= 15) {
            for (int i = lights_written; i < light_count && i < MAX_LIGHTS; ++i) {
                memset(light_colors[i], 0, sizeof(float) * 4);
                memset(light_positions[i], 0, sizeof(float) * 4);
            }
        }
        if (c_eye_position >= 0 && G() && G()->GetViewTransform) {
            const float* m = G()->GetViewTransform();
            if (m) {
                eye_position[0] = -m[3];
                eye_position[1] = -m[7];
                eye_position[2] = -m[11];
                eye_position[3] = 0.0f;
            }
        }
    }
    memcpy(material_color, entry->material_color, sizeof material_color);
    memcpy(glow_color, entry->glow_color, sizeof glow_color);
    SetConstants();
}

void ShaderEffectModelSurfaceMaterial::SetConstants() {
    if (c_time_key >= 0) {
        // Seconds within the current hour: 3725000 milliseconds become 125.0. The remainder is
        // taken on the integer, before the conversion, because a float holding a long running time
        // would lose its fine steps.
        float t[4] = {(float)(VQ_GetTime() % 3600000u) * 0.001f, 0, 0, 0};
        SetVertex(c_time_key, t, sizeof t);
    }
    if (lit) {
        // Whole member arrays are offered whatever the shader declares; SetPixel leaves out a
        // constant that is not declared or is larger than the array.
        SetPixel(c_ambient_light, ambient, sizeof ambient);
        SetPixel(c_light_position_radius, light_positions, sizeof light_positions);
        SetPixel(c_light_color, light_colors, sizeof light_colors);
        SetPixel(c_eye_position, eye_position, sizeof eye_position);
        float count[4] = {(float)lights_written, 0, 0, 0};
        SetPixel(c_num_lights, count, sizeof count);
    }
    SetVertex(c_material_color, material_color, sizeof material_color);
    SetPixel(c_glow_color, glow_color, sizeof glow_color);
    if (skinned) SetVertexBones(c_bone_transforms, bone_matrices, MAX_BONES);
}

// ---- the manager ----

ShaderEffectManager* ShaderEffectManager::Get() { return &g_manager; }

void ShaderEffectManager::SetShaderSource(const ShaderEffectShaderSource& source) {
    g_source = source;
    // A null member brings back the default function, so the constructor and GetVertexFormat find
    // both set.
    if (!g_source.get_shader) g_source.get_shader = DefaultGetShader;
    if (!g_source.get_vertex_format) g_source.get_vertex_format = DefaultVertexFormat;
}

const ShaderEffectShaderSource& ShaderEffectManager::GetShaderSource() { return g_source; }

void ShaderEffectManager::Insert(ShaderEffect* effect) {
    int at = effects.Count();
    for (int i = 0; i < effects.Count(); ++i) {
        // The list runs from high to low priority, and a new effect goes before those equal to it.
        // Adding a 3 to 5, 3 gives 5, new 3, old 3, so of equal effects the later one is tried
        // first.
        if (effects[i]->priority <= effect->priority) {
            at = i;
            break;
        }
    }
    effects.Insert(at, effect);
    created.Add(effect);
}

namespace {
template <class T>
T* Make(ShaderEffectManager* m, const char* id, const char* file) {
    T* effect = new T(id, file);
    // Priority is read here, before Insert, which places the effect by it. An effect without a
    // shader keeps priority 0 but still loads its resources and is listed.
    if (effect->shader) effect->ReadParameters();
    effect->LoadResources();
    m->Insert(effect);
    return effect;
}
}  // namespace

void ShaderEffectManager::Init() {
    ShaderEffectManager* m = Get();
    // A second call starts from nothing, so effects are not listed twice.
    if (!m->effects.IsEmpty()) Shutdown();
    m->gaussianBlur = Make<ShaderEffectGaussianBlur>(m, "GaussianBlur", "shaders/gaussian-blur.xml");
    m->highPass = Make<ShaderEffectHighPass>(m, "HighPass", "shaders/high-pass.xml");
    m->colorOverride = Make<ShaderEffectColorOverride>(m, "ColorOverride", "shaders/color-override.xml");
    m->modelDiffuseGlow = Make<ShaderEffectModelDiffuseGlow>(m, "ModelDiffiuseGlow", "shaders/model-diffuse-glow.xml");
    m->fogLayer = Make<ShaderEffectFogLayer>(m, "FogLayer", "shaders/fog-layer.xml");
    m->fogLayerGlow = Make<ShaderEffectFogLayer>(m, "FogLayerGlow", "shaders/fog-layer-glow.xml");
    m->postProcessing = Make<ShaderEffectPostProcessing>(m, "PostProcessing", "shaders/post-processing.xml");
    m->bloomBlend = Make<ShaderEffectPostProcessing>(m, "BloomBlend", "shaders/bloom-blend.xml");
    m->skinningAndLighting =
        Make<ShaderEffectSkinningAndLighting>(m, "SkinningAndLighting", "shaders/skinning-and-lighting.xml");
    m->diffuseAlphaDiscard =
        Make<ShaderEffectDiffuseAlphaDiscard>(m, "DiffuseAlphaDiscard", "shaders/diffuse-alpha-discard.xml");
    m->uiIcon = Make<ShaderEffectUI>(m, "Icon", "shaders/ui-icon.xml");
    m->uiText = Make<ShaderEffectUI>(m, "Text", "shaders/ui-text.xml");
    m->uiGlitch = Make<ShaderEffectUI>(m, "Icon", "shaders/ui-glitch.xml");
    m->uiMap = Make<ShaderEffectUI>(m, "Icon", "shaders/ui-map.xml");
    // Runs after the fixed effects, so a material effect comes before a fixed one of equal
    // priority.
    LoadMaterialEffects();
    vq_graphics_api_t* g = G();
    int32_t width = 0, height = 0;
    // The targets start at the drawing resolution, so its source should be connected before Init;
    // otherwise they start at 1280 by 720 and grow on demand.
    RenderSettings::GetDrawingResolution(&width, &height);
    for (int i = 0; i < 4 && g && g->CreateBitmap; ++i) {
        char name[32];
        snprintf(name, sizeof name, "SE_GeneralUsageRT_%d", i);
        vq_bitmap_desc_t desc = {};
        desc.format = 7;
        desc.depth = 1;
        desc.mip_levels = 1;
        desc.width = width;
        desc.height = height;
        desc.render_target = 1;
        vq_bitmap_t* target = g->CreateBitmap(name, &desc);
        // A target that could not be created is left out, so the ring may be shorter than four, or
        // empty.
        if (target) m->generalUsageTargets.Add(target);
    }
    m->nextGeneralUsageTarget = 0;
}

// Adds an effect for each material shader file that has none yet, so it can run again on a reload
// and pick up new files.
void ShaderEffectManager::LoadMaterialEffects() {
    ShaderEffectManager* m = Get();
    vq_string_list_t* names = VQ_FileSystem_FindFiles("shaders/", "material-*.xml", 0);
    for (int32_t n = 0; names && n < names->count; ++n) {
        const char* file = names->items[n];
        if (!file) continue;
        nString name(file);
        std::string text = name.Get();
        // Cuts the folder, prefix and ending away, so shaders/material-ice.xml gets the id ice.
        for (const char* cut : {"shaders/material-", ".xml"}) {
            size_t at;
            while ((at = text.find(cut)) != std::string::npos) text.erase(at, strlen(cut));
        }
        ShaderEffect* existing = nullptr;
        for (int i = 0; i < m->created.Count(); ++i) {
            if (!m->created[i]->id.IsEmpty() && strcmp(m->created[i]->id.Get(), text.c_str()) == 0) {
                existing = m->created[i];
                break;
            }
        }
        if (existing) {
            // The same id from the same file is the effect made earlier, and it is kept. The same
            // id from another file is reported, and the new effect is added all the same.
            if (existing->shader && existing->shader->name && strcmp(existing->shader->name, file) == 0) continue;
            VQ_Popup(1, "Multiple shader effects with same id '%s'. Shaders '%s' and '%s'.", text.c_str(),
                     existing->shader && existing->shader->name ? existing->shader->name : "null", file);
        }
        ShaderEffectModelSurfaceMaterial* effect = new ShaderEffectModelSurfaceMaterial(text.c_str(), file);
        if (effect->shader) effect->ReadParameters();
        effect->LoadResources();
        m->Insert(effect);
    }
    if (names) VQ_FreeStringList(names);
}

ShaderEffect* ShaderEffectManager::FindMaterialEffect(const ModelSurfaceMaterial* material, bool skinned, bool lit) {
    ShaderEffectManager* m = Get();
    for (int i = 0; i < m->effects.Count(); ++i) {
        // The list is in priority order, so the first match is the one with the highest priority.
        // Callers get null when nothing fits.
        if (m->effects[i]->MatchesMaterial(material, skinned, lit)) return m->effects[i];
    }
    return nullptr;
}

void ShaderEffectManager::ReloadShaders() {
    ShaderEffectManager* m = Get();
    // New files are added first, so the loops below cover them as well.
    LoadMaterialEffects();
    vq_graphics_api_t* g = G();
    for (int i = 0; i < m->effects.Count(); ++i) {
        ShaderEffect* effect = m->effects[i];
        if (!effect->shader) continue;
        uint32_t start = VQ_GetTime();
        if (g && g->ReloadShader) g->ReloadShader(effect->shader);
        // Reads the indices and the priority of the reloaded shader. The effect objects stay where
        // they are, so the manager's named pointers remain valid.
        effect->ReadParameters();
        VQ_Log(0, "Reloading shader %s took %d msecs.", effect->shader->name ? effect->shader->name : "",
               (int)(VQ_GetTime() - start));
    }
    // Priorities may have changed, so the list is sorted from high to low again. Effects of equal
    // priority may change places, unlike with Insert.
    for (int i = 0; i < m->effects.Count(); ++i) {
        for (int k = i + 1; k < m->effects.Count(); ++k) {
            if (m->effects[i]->priority < m->effects[k]->priority) {
                ShaderEffect* t = m->effects[i];
                m->effects[i] = m->effects[k];
                m->effects[k] = t;
            }
        }
    }
    for (int i = 0; i < m->effects.Count(); ++i)
        VQ_Log(0, "Shader Effect %s priority %d", m->effects[i]->id.Get(), m->effects[i]->priority);
}

vq_bitmap_t* ShaderEffectManager::GetGeneralUsageRenderTarget(int32_t width, int32_t height) {
    ShaderEffectManager* m = Get();
    if (m->generalUsageTargets.IsEmpty()) return nullptr;
    int index = m->nextGeneralUsageTarget;
    if (index < 0 || index >= m->generalUsageTargets.Count()) index = 0;
    vq_bitmap_t* target = m->generalUsageTargets[index];
    // Steps to the next target and wraps at the end, so consecutive calls get different targets as
    // long as the ring holds more than one.
    m->nextGeneralUsageTarget = (index + 1) % m->generalUsageTargets.Count();
    vq_graphics_api_t* g = G();
    if (!target) return nullptr;
    // Targets only grow, each side for itself: a 1280 by 720 target asked for 300 by 900 becomes
    // 1280 by 900. Small requests then reuse the large texture without another resize.
    if (target->texture_width < width || target->texture_height < height) {
        int32_t w = target->texture_width > width ? target->texture_width : width;
        int32_t h = target->texture_height > height ? target->texture_height : height;
        if (g && g->ResizeBitmap) g->ResizeBitmap(target, w, h);
    }
    // The visible size is set to the request even when the texture is larger, so drawing the
    // target shows just the part asked for.
    target->width = width;
    target->height = height;
    target->pixel_width = width;
    target->pixel_height = height;
    if (g && g->SetBitmapRegion) g->SetBitmapRegion(target, 0, 0, width, height);
    return target;
}

uint32_t ShaderEffectManager::GetVertexFormat(const ShaderEffect* effect) {
    return effect ? effect->GetVertexFormat() : 7;
}

void ShaderEffectManager::Shutdown() {
    ShaderEffectManager* m = Get();
    // Deletes through effects alone: created holds the same pointers and is merely cleared, as a
    // second delete would free them twice.
    for (int i = 0; i < m->effects.Count(); ++i) delete m->effects[i];
    m->effects.Clear();
    m->created.Clear();
    m->generalUsageTargets.Clear();
    m->nextGeneralUsageTarget = 0;
    // The named members pointed at effects that are deleted now, so they are cleared until Init
    // fills them again.
    m->gaussianBlur = nullptr;
    m->highPass = nullptr;
    m->colorOverride = nullptr;
    m->modelDiffuseGlow = nullptr;
    m->fogLayer = m->fogLayerGlow = nullptr;
    m->postProcessing = m->bloomBlend = nullptr;
    m->skinningAndLighting = nullptr;
    m->diffuseAlphaDiscard = nullptr;
    m->uiIcon = m->uiText = m->uiGlitch = m->uiMap = nullptr;
}
