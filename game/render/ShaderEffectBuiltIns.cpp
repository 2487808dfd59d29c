// The built-in effects: their settings and the constants they feed their shaders.
#include <cmath>
#include <cstring>

#include "core/MathUtil.h"
#include "core/vq_api.h"
#include "graphics/GraphicsTypes.h"
#include "render/Model.h"
#include "render/RenderSettings.h"
#include "render/ShaderEffect.h"
#include "renderer_vulkan/RendererRecords.h"

namespace {

// Null while vq is unset, so the callers here test the table as well as the entry they are about
// to call.
vq_graphics_api_t* G() { return vq ? vq->graphics : nullptr; }

// Tap 0 uses this weight and tap k, from 1 to 14, uses kBlurWeights[k - 1]. The centre gives about
// 0.187 and the others together about 0.813, so at strength 1 the fifteen weights sum to 1.
// Changing one value means rebalancing the rest.
const float kBlurCentre = 0.187035337f;
const float kBlurWeights[14] = {0.2359038f,      0.199688256f,     0.151256889f,     0.102523364f,     0.0621835627f,
                                0.0337499753f,   0.0163914096f,    0.00712367753f,   0.00277036661f,   0.00096408464f,
                                0.000300219137f, 0.0000836578183f, 0.0000208602523f, 0.00000465455196f};

// Works in place: the effects pass their own color field, so an out-of-range setting stays clamped
// after the first SetConstants.
void ClampColour(float c[4]) {
    for (int i = 0; i < 4; ++i) c[i] = ClampUnit(c[i]);
}

}  // namespace

// ---- blur ----

ShaderEffectGaussianBlur::ShaderEffectGaussianBlur(const char* effectId, const char* file)
    : ShaderEffect(effectId, file), spacing(1.0f), passes(1), strength(1.0f), offsets{}, weights{} {
    // Constants are looked up by name once, here, and the index is kept for SetConstants, which
    // then needs no name search per draw.
    c_sample_offsets = PixelConstant("sample_offsets");
    c_sample_weights = PixelConstant("sample_weights");
}

// Prepares one axis per call, so a two-way blur needs a call with horizontal true and another with
// false. A null bitmap or a zero texture size gives a step of 0, which puts all taps on the centre
// instead of dividing by zero.
void ShaderEffectGaussianBlur::SetConstants(vq_bitmap_t* bitmap, bool horizontal) {
    float tx = bitmap && bitmap->texture_width > 0 ? 1.0f / (float)bitmap->texture_width : 0.0f;
    float ty = bitmap && bitmap->texture_height > 0 ? 1.0f / (float)bitmap->texture_height : 0.0f;
    float step = spacing * (horizontal ? tx : ty);
    // The loop writes just one axis of each offset. Without this clearing, a vertical pass after a
    // horizontal one would keep the old x offsets and sample along a diagonal.
    memset(offsets, 0, sizeof offsets);
    memset(weights, 0, sizeof weights);
    weights[0][0] = kBlurCentre;
    for (int k = 1; k <= 14; ++k) {
        // Odd taps go to the positive side and even taps to the negative, at half-texel distances.
        // With spacing 1 and a texture 200 wide the step is 0.005, so taps 1, 2 and 3 lie at
        // +0.0025, -0.0075 and +0.0125.
        float at = ((k % 2 == 1) ? 1.0f : -1.0f) * ((float)k - 0.5f) * step;
        offsets[k][horizontal ? 0 : 1] = at;
        // Strength scales the outer taps but not the centre. At 0 the weights sum to about 0.187,
        // and above 1 they sum to more than 1.
        weights[k][0] = strength * kBlurWeights[k - 1];
    }
    SetPixel(c_sample_offsets, offsets, sizeof offsets);
    SetPixel(c_sample_weights, weights, sizeof weights);
}

// ---- high pass, colour override, diffuse glow, fog ----

ShaderEffectHighPass::ShaderEffectHighPass(const char* effectId, const char* file)
    : ShaderEffect(effectId, file), exponent(3.0f) {
    c_exponent = PixelConstant("exponent");
}

void ShaderEffectHighPass::SetConstants() {
    // One value is padded to four floats, the size in which the constants here are sent.
    float value[4] = {exponent, 0, 0, 0};
    SetPixel(c_exponent, value, sizeof value);
}

ShaderEffectColorOverride::ShaderEffectColorOverride(const char* effectId, const char* file)
    : ShaderEffect(effectId, file), color{1, 1, 1, 1} {
    c_color_override = VertexConstant("color_override");
}

void ShaderEffectColorOverride::SetConstants() {
    ClampColour(color);
    SetVertex(c_color_override, color, sizeof color);
}

ShaderEffectModelDiffuseGlow::ShaderEffectModelDiffuseGlow(const char* effectId, const char* file)
    : ShaderEffect(effectId, file), color{1, 1, 1, 1} {
    c_glow_color = PixelConstant("glow_color");
}

void ShaderEffectModelDiffuseGlow::SetConstants() {
    ClampColour(color);
    SetPixel(c_glow_color, color, sizeof color);
}

ShaderEffectFogLayer::ShaderEffectFogLayer(const char* effectId, const char* file)
    : ShaderEffect(effectId, file), range{0, 120, 0, 0}, color{1, 1, 1, 1} {
    c_fog_color = PixelConstant("fog_color");
    c_fog_range = PixelConstant("fog_range");
}

void ShaderEffectFogLayer::SetConstants() {
    ClampColour(color);
    SetPixel(c_fog_color, color, sizeof color);
    // The fourth element is sent as 0 whatever range[3] holds.
    float value[4] = {range[0], range[1], range[2], 0.0f};
    SetPixel(c_fog_range, value, sizeof value);
}

// ---- skinning and lighting ----

ShaderEffectSkinningAndLighting::ShaderEffectSkinningAndLighting(const char* effectId, const char* file)
    : ShaderEffect(effectId, file),
      black_texture(nullptr),
      bone_count(MAX_BONES),
      ambient{0, 0, 0, 1},
      glow_color{0, 0, 0, 0},
      material_color{1, 1, 1, 1},
      light_count(0),
      light_colors{},
      light_positions{} {
    // Identity bones give SetConstants defined matrices to send even when no pose has been set
    // yet.
    for (auto& m : bone_matrices) IdentityMatrix4x4(m);
    c_bone_transforms = VertexConstant("bone_transforms");
    c_glow_color = PixelConstant("glow_color");
    c_ambient_light = PixelConstant("ambient_light");
    c_light_position_radius = PixelConstant("light_position_radius");
    c_light_color = PixelConstant("light_color");
    c_material_color = PixelConstant("material_color");
    // With a shader present the count comes from its declaration, and a shader without
    // bone_transforms gets 0, which makes SetConstants skip the bone upload. Without a shader the
    // count stays at MAX_BONES.
    if (shader) bone_count = c_bone_transforms >= 0 ? DeclaredBoneCount(c_bone_transforms) : 0;
}

// The black bitmap is what DrawModel binds for surfaces that have no glow map. It stays null when
// there is no graphics table to ask.
void ShaderEffectSkinningAndLighting::LoadResources() {
    vq_graphics_api_t* g = G();
    black_texture = g && g->GetBitmap ? g->GetBitmap("models/textures/black.jpg") : nullptr;
}

// Lights fill the arrays in call order, with the radius packed behind the position as the fourth
// float (0 for a null radius). Once MAX_LIGHTS are held, further ones are dropped without a
// report.
void ShaderEffectSkinningAndLighting::AddLight(const float position[3], const float* radius, const float colour[4]) {
    if (light_count >= MAX_LIGHTS) return;
    memcpy(light_colors[light_count], colour, sizeof(float) * 4);
    light_positions[light_count][0] = position[0];
    light_positions[light_count][1] = position[1];
    light_positions[light_count][2] = position[2];
    light_positions[light_count][3] = radius ? *radius : 0.0f;
    ++light_count;
}

// Stores the skinning matrices S for the next SetConstants and sends nothing itself. Bones past
// MAX_BONES are left out, slots past the pose's last bone keep their earlier matrices, and a null
// or empty pose changes nothing.
void ShaderEffectSkinningAndLighting::SetBoneTransforms(const SkeletonPose* pose) {
    if (!pose || pose->bone_poses.empty()) return;
    int n = (int)pose->bone_poses.size();
    int written = n < MAX_BONES ? n : MAX_BONES;
    if (!RenderSettings::GetEngineSetting("twisted_bones")) {
        for (int k = 0; k < written; ++k) memcpy(bone_matrices[k], pose->bone_poses[(size_t)k].S, sizeof(float) * 16);
        return;
    }
    const float twoPi = 6.2831855f;
    float t = RenderSettings::GetUIPhase();
    for (int i = 0; i < written; ++i) {
        // Slot i takes its matrix from a scrambled bone index. With n = 20, slots 0, 1 and 2 take
        // bones 8, 16 and 6. The remainder is by n, not by written, so bones past MAX_BONES can be
        // picked too.
        int j = (int)(((int64_t)i * (i + 7) + 8) % n);
        float T[16];
        IdentityMatrix4x4(T);
        // T stands to the right of S, so vertices are shifted by up to 5 units per axis before the
        // bone moves them. Adding i staggers the slots, and z swings at twice the rate of x and y.
        T[3] = 5.0f * cosf(twoPi * t + (float)i);
        T[7] = 5.0f * sinf(twoPi * t + (float)i);
        T[11] = 5.0f * cosf(2.0f * twoPi * t + (float)i + 5.0f);
        MultiplyMatrix4x4(pose->bone_poses[(size_t)j].S, T, bone_matrices[i]);
    }
}

void ShaderEffectSkinningAndLighting::SetConstants() {
    // The shader's declared bones are at most the 32 matrices held here.
    if (bone_count > 0 && bone_count <= MAX_BONES) SetVertexBones(c_bone_transforms, bone_matrices, MAX_BONES);
    // The light arrays are sent whole, so slots that were not filled this time are zeroed.
    // Otherwise lights from an earlier draw would still shine.
    for (int i = light_count; i < MAX_LIGHTS; ++i) {
        memset(light_colors[i], 0, sizeof(float) * 4);
        memset(light_positions[i], 0, sizeof(float) * 4);
    }
    // Marks all slots as settled, so the repeat calls from DrawModel resend the same lights. It
    // also makes AddLight refuse new ones until light_count is set back.
    light_count = MAX_LIGHTS;
    SetPixel(c_glow_color, glow_color, sizeof glow_color);
    SetPixel(c_material_color, material_color, sizeof material_color);
    SetPixel(c_ambient_light, ambient, sizeof ambient);
    SetPixel(c_light_position_radius, light_positions, sizeof light_positions);
    SetPixel(c_light_color, light_colors, sizeof light_colors);
}

// Relies on SetConstants having run before the call, since the first surface is drawn with
// whatever constants are current. Inside the loop they are sent again only to undo a
// self-illuminated surface.
void ShaderEffectSkinningAndLighting::DrawModel(Model* model) {
    vq_graphics_api_t* g = G();
    if (!model || !g) return;
    bool previousSelfLit = false;
    for (ModelSurface* surface : model->surfaces) {
        ModelSurfaceMaterial* material = surface->material;
        if (!material || !material->textures[ModelSurfaceMaterial::SLOT_DIFFUSE_MAP].bitmap) break;
        // Buffers are built when a surface is first drawn and reused afterwards. Slot 4 holds the
        // skinning vertices drawn below.
        if (!surface->index_buffer) surface->BuildVertexBuffers();
        if (!surface->vertex_buffers[4]) surface->BuildSkinningVertexBuffers();
        if (g->SetTexture) {
            g->SetTexture(0, material->textures[ModelSurfaceMaterial::SLOT_DIFFUSE_MAP].bitmap);
            vq_bitmap_t* glow = material->textures[ModelSurfaceMaterial::SLOT_GLOW_MAP].bitmap;
            // Unit 1 is set for each surface drawn, because a glow map left over from the surface
            // before would otherwise light this one too.
            g->SetTexture(1, glow ? glow : black_texture);
        }
        // The surface before replaced the ambient light and the light colours, so the real ones go
        // back before this surface is drawn or overrides them again.
        if (previousSelfLit) SetConstants();
        // Full white ambient with black lights shows the material unshaded. The light positions
        // can stay, since lights without colour add nothing.
        if (material->self_illuminated) {
            float white[4] = {1, 1, 1, 1};
            float none[MAX_LIGHTS][4] = {};
            SetPixel(c_ambient_light, white, sizeof white);
            SetPixel(c_light_color, none, sizeof none);
        }
        // The build calls above may have left a buffer null, so both are tested again before
        // drawing.
        if (g->DrawVertexBuffer && surface->vertex_buffers[4] && surface->index_buffer)
            g->DrawVertexBuffer(surface->vertex_buffers[4], surface->index_buffer);
        previousSelfLit = material->self_illuminated;
    }
    // The last surface drawn may have been self-illuminated. Restoring here keeps its white
    // ambient out of the next model drawn with this effect.
    if (previousSelfLit) SetConstants();
}

// ---- post-processing ----

ShaderEffectPostProcessing::ShaderEffectPostProcessing(const char* effectId, const char* file)
    : ShaderEffect(effectId, file) {
    c_screen_dimensions = PixelConstant("screen_dimensions");
}

// Sends the texture's size in x and y. A null bitmap leaves the dimensions sent last in force.
void ShaderEffectPostProcessing::SetScreenDimensions(vq_bitmap_t* bitmap) {
    if (!bitmap) return;
    float value[4] = {(float)bitmap->texture_width, (float)bitmap->texture_height, 0, 0};
    SetPixel(c_screen_dimensions, value, sizeof value);
}

void ShaderEffectPostProcessing::DrawBitmap(ShaderEffectPostProcessing* effect, vq_bitmap_t* bitmap, float x, float y,
                                            float scale) {
    if (!effect || !bitmap) return;
    effect->SetScreenDimensions(bitmap);
    effect->Bind();
    ShaderEffect::DrawPlaced(bitmap, x, y, scale);
}

// Unlike DrawBitmap, it builds the quad itself, stretched to w by h, and takes tint and depth from
// the current graphics state, falling back to white and 0 when those entries are absent.
void ShaderEffectPostProcessing::DrawBitmapTinted(ShaderEffectPostProcessing* effect, vq_bitmap_t* bitmap, float x,
                                                  float y, float w, float h) {
    vq_graphics_api_t* g = G();
    if (!effect || !bitmap || !g || !g->DrawBitmapQuad) return;
    effect->SetScreenDimensions(bitmap);
    effect->Bind();
    vq_color_t c = g->GetColor ? g->GetColor() : vq_color_t{1, 1, 1, 1};
    // Packs the tint as alpha, red, green, blue from the top byte down, with alpha forced to
    // opaque. Red 1, green 0.5 and blue 0 give 255, 127 and 0, so 0xFFFF7F00. The mask keeps just
    // the low byte, so components are expected within 0 to 1.
    uint32_t colour = 0xFF000000u | (((uint32_t)(int)(c.r * 255.0f) & 0xFF) << 16) |
                      (((uint32_t)(int)(c.g * 255.0f) & 0xFF) << 8) | ((uint32_t)(int)(c.b * 255.0f) & 0xFF);
    float z = g->GetDepth ? g->GetDepth() : 0.0f;
    // Corners go row by row, not around the edge, and the texture coordinates 0 to 1 span the
    // whole bitmap.
    vq_vertex_t v[4] = {{x, y, z, colour, 0, 0},
                        {x + w, y, z, colour, 1, 0},
                        {x, y + h, z, colour, 0, 1},
                        {x + w, y + h, z, colour, 1, 1}};
    g->DrawBitmapQuad(bitmap, v);
}

// ---- UI ----

ShaderEffectUI::ShaderEffectUI(const char* effectId, const char* file)
    : ShaderEffect(effectId, file), c_time_keys(-1), c_cursor_pos(-1) {}

// Until this has run both indices are -1, and SetImageDrawConstants skips constants with a
// negative index.
void ShaderEffectUI::ReadParameters() {
    c_time_keys = PixelConstant("time_keys");
    c_cursor_pos = PixelConstant("cursor_pos");
}

void ShaderEffectUI::SetDrawConstants(ShaderEffectUI* effect, const void*, const float* a, const float* b) {
    SetImageDrawConstants(effect, a, b);
}

// True means the icon shader is now bound and the caller should end with EndIconHighlight. False
// means nothing was changed. The text effect gets the same phase but is not bound here, and it may
// be null.
bool ShaderEffectUI::BeginIconHighlight(vq_bitmap_t* icon, float phase) {
    ShaderEffectManager* effects = ShaderEffectManager::Get();
    ShaderEffectUI* effect = effects ? effects->uiIcon : nullptr;
    if (!effect) return false;
    const float one = 1.0f;
    effect->Bind();
    SetDrawConstants(effect, icon, &phase, &one);
    SetDrawConstants(effects->uiText, nullptr, &phase, &one);
    return true;
}

void ShaderEffectUI::EndIconHighlight() {
    vq_graphics_api_t* g = G();
    if (g && g->SetShader) g->SetShader(nullptr);
}

// Maps the clock to a phase from 0 up to but not including 1, repeating every 2000 ms. A C++
// remainder keeps the sign, hence the added 2000: -500 becomes 1500 and gives 0.75, while 2500
// becomes 500 and gives 0.25.
float ShaderEffectUI::IconHighlightPhase(int64_t clock_ms) {
    return (float)(((clock_ms % 2000) + 2000) % 2000) * 0.0005f;
}

// Null pointers for a or b are sent as 0, and a null effect is ignored, so callers can pass
// effects that may not exist.
void ShaderEffectUI::SetImageDrawConstants(ShaderEffectUI* effect, const float* a, const float* b) {
    if (!effect) return;
    if (effect->c_time_keys >= 0) {
        // The remainder is taken before the conversion to float, which keeps the value small
        // enough to be exact. A clock of 250000 leaves 50000 and gives about 0.5.
        float clock = (float)(RenderSettings::GetUIClock() % 100000u) * 0.000010000000656873453f;
        float value[4] = {a ? *a : 0.0f, b ? *b : 0.0f, RenderSettings::GetUIPhase(), clock};
        effect->SetPixel(effect->c_time_keys, value, sizeof value);
    }
    if (effect->c_cursor_pos >= 0) {
        float x = 0, y = 0;
        int32_t w = 0, h = 0;
        RenderSettings::GetCursor(&x, &y);
        RenderSettings::GetUISize(&w, &h);
        float value[4] = {x, y, (float)w, (float)h};
        effect->SetPixel(effect->c_cursor_pos, value, sizeof value);
    }
}
