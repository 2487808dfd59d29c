/*
 * Joins the surfaces of several model instances into one vertex and one index buffer per surface,
 * so that a group is drawn with one call per surface. A reference model supplies the surface count
 * and the materials, and has to be set before AddInstance accepts a member. Changes to the
 * members, or a reload of a model in use, just set needs_compile; the next Draw rebuilds the
 * buffers through Compile. Members are not owned: each points back through combined_model, and
 * that link is cleared when it leaves. A list of live objects under a lock lets MarkModelReloaded
 * find the groups to rebuild.
 */
#include "render/CombinedModel.h"

#include <cfloat>
#include <cstdlib>
#include <cstring>
#include <mutex>

#include "core/CoreServices.h"
#include "core/Log.h"
#include "core/vq_api.h"
#include "render/ModelInstance.h"
#include "render/ShaderEffect.h"
#include "render/StageRenderLists.h"
#include "renderer_vulkan/RendererRecords.h"

uint32_t CombinedModel::buffer_creations = 0;

namespace {

// Null while the engine interface or its graphics part is absent, so callers test the result.
vq_graphics_api_t* G() { return vq ? vq->graphics : nullptr; }

// Every live combined model, so that a reloaded model can find those built from it.
std::mutex s_liveLock;
nArray<CombinedModel*> s_live;

int SurfaceCount(const Model* model) { return model ? (int)model->surfaces.size() : 0; }

// The model must not be null and s must be in range. A null surface or a negative count gives 0,
// which keeps the sums and copy sizes in Compile valid.
int SurfaceVertices(const Model* model, int s) {
    const ModelSurface* surface = model->surfaces[(size_t)s];
    return surface && surface->vertex_count > 0 ? surface->vertex_count : 0;
}

// A surface without an index array counts as 0 indices, so the copy loop in Compile does not read
// through a null pointer.
int SurfaceIndices(const Model* model, int s) {
    const ModelSurface* surface = model->surfaces[(size_t)s];
    return surface && surface->indices && surface->index_count > 0 ? surface->index_count : 0;
}

ModelSurfaceMaterial* SurfaceMaterial(const Model* model, int s) {
    const ModelSurface* surface = model->surfaces[(size_t)s];
    return surface ? surface->material : nullptr;
}

// The instance's prepared data still belongs to its model's surfaces: the same surfaces with the
// same vertex counts as when the model was attached, and as many as the reference model has.
bool MemberMatches(const ModelInstance* member, int surfaceCount) {
    const Model* model = member->model;
    if (!model || SurfaceCount(model) != surfaceCount || (int)member->surfaces.size() != surfaceCount) return false;
    for (int s = 0; s < surfaceCount; ++s) {
        const ModelInstanceSurface& is = member->surfaces[(size_t)s];
        if (is.surface != model->surfaces[(size_t)s] || is.vertex_count != SurfaceVertices(model, s)) return false;
    }
    return true;
}

}  // namespace

CombinedModel::CombinedModel() : needs_compile(true), reference_model(nullptr), renderer(nullptr) {
    for (int k = 0; k < 3; ++k) bounds_min[k] = bounds_max[k] = 0.0f;
    std::lock_guard<std::mutex> lock(s_liveLock);
    s_live.Add(this);
}

// Release runs before the lock is taken; the entry must leave the list before the memory goes, or
// MarkModelReloaded would follow a dead pointer.
CombinedModel::~CombinedModel() {
    Release();
    std::lock_guard<std::mutex> lock(s_liveLock);
    s_live.Remove(this);
}

// Only the flag is set under the lock; the costly rebuild waits for the next Draw.
void CombinedModel::MarkModelReloaded(const Model* model) {
    if (!model) return;
    std::lock_guard<std::mutex> lock(s_liveLock);
    for (int i = 0; i < s_live.Count(); ++i) {
        if (s_live[i]->UsesModel(model)) s_live[i]->needs_compile = true;
    }
}

// Testing a material against itself asks whether it can be batched at all. A null model skips the
// loop and gives false, while a model with no surfaces gives true.
bool CombinedModel::CanMerge(const Model* model) {
    for (int s = 0; s < SurfaceCount(model); ++s) {
        const ModelSurfaceMaterial* material = SurfaceMaterial(model, s);
        if (!ModelSurfaceMaterial_CanBatchWith(material, material)) return false;
    }
    return model != nullptr;
}

bool CombinedModel::UsesModel(const Model* model) const {
    if (reference_model == model) return true;
    for (int i = 0; i < members.Count(); ++i) {
        if (members[i]->model == model) return true;
    }
    return false;
}

// Surfaces are compared by position, since Compile merges surface s of a member into surface s of
// the group. The same materials in another order therefore do not match.
bool CombinedModel::MaterialsMatch(const ModelInstance* instance) const {
    if (!instance || !reference_model || !instance->model) return false;
    int n = SurfaceCount(reference_model);
    if (SurfaceCount(instance->model) != n) return false;
    for (int s = 0; s < n; ++s) {
        if (!ModelSurfaceMaterial_CanBatchWith(SurfaceMaterial(reference_model, s),
                                               SurfaceMaterial(instance->model, s)))
            return false;
    }
    return true;
}

// The limit applies to each merged surface, not to the model as a whole, because each has its own
// buffer with 16-bit indices. Without a reference model, or with one that has no surfaces, the
// answer is true.
bool CombinedModel::HasRoomFor(const ModelInstance* instance) const {
    int n = SurfaceCount(reference_model);
    if (n < 1) return true;
    const Model* m = instance ? instance->model : nullptr;
    if (!m) return false;
    if (members.IsEmpty()) {
        for (int s = 0; s < SurfaceCount(m); ++s) {
            if (SurfaceVertices(m, s) > kCombinedModelMaxVertices) return false;
        }
        return true;
    }
    for (int s = 0; s < n; ++s) {
        // Summed in 64 bits, so large vertex counts cannot wrap round and slip under the limit.
        int64_t sum = s < SurfaceCount(m) ? SurfaceVertices(m, s) : 0;
        for (int i = 0; i < members.Count(); ++i) {
            const Model* mm = members[i]->model;
            if (mm && s < SurfaceCount(mm)) sum += SurfaceVertices(mm, s);
        }
        if (sum > kCombinedModelMaxVertices) return false;
    }
    return true;
}

// An instance that does not match is ignored without a report; its combined_model shows whether it
// was taken. Room is not tested here, so HasRoomFor has to be asked first.
void CombinedModel::AddInstance(ModelInstance* instance) {
    if (!instance || !reference_model || !MaterialsMatch(instance)) return;
    needs_compile = true;
    instance->combined_model = this;
    members.Add(instance);
}

// Order matters because members[0] decides the fog, the alpha discard and the passes for the whole
// group.
void CombinedModel::RemoveInstance(ModelInstance* instance) {
    for (int i = 0; i < members.Count(); ++i) {
        if (members[i] != instance) continue;
        instance->combined_model = nullptr;
        needs_compile = true;
        members.RemoveAt(i);  // later members move up: the order is kept
        return;
    }
}

// A back link is cleared only if it still points here, so a member that has moved to another group
// keeps its new link. Afterwards the object takes no members until it has a reference model again.
void CombinedModel::Release() {
    for (int i = 0; i < members.Count(); ++i) {
        if (members[i]->combined_model == this) members[i]->combined_model = nullptr;
    }
    members.Clear();
    needs_compile = true;
    FreeSurfaces();
    reference_model = nullptr;
}

// The arrays come from calloc, hence free; surfaces that never got arrays hold null, which free
// accepts.
void CombinedModel::FreeSurfaces() {
    vq_graphics_api_t* g = G();
    for (int i = 0; i < surfaces.Count(); ++i) {
        CombinedModelSurface* s = surfaces[i];
        free(s->vertices);
        free(s->indices);
        if (s->index_buffer && g && g->FreeIndexBuffer) g->FreeIndexBuffer(s->index_buffer);
        if (s->vertex_buffer && g && g->FreeVertexBuffer) g->FreeVertexBuffer(s->vertex_buffer);
        delete s;
    }
    surfaces.Clear();
}

void CombinedModel::DropMismatchedMembers() {
    int n = SurfaceCount(reference_model);
    // Walks backwards because RemoveAt moves later members down: going forwards, removing index 2
    // would put the old 3 in its place and skip it.
    for (int i = members.Count() - 1; i >= 0; --i) {
        if (MemberMatches(members[i], n)) continue;
        members[i]->combined_model = nullptr;
        members.RemoveAt(i);
    }
}

// Works in three passes: count and allocate for each surface, copy the members one after another,
// then create the graphics buffers. The counts and the copies must see the same members, so
// mismatched ones are dropped first.
void CombinedModel::Compile() {
    if (!needs_compile) return;
    FreeSurfaces();
    needs_compile = false;
    if (!reference_model) return;
    // A member whose model was read again with another layout would be copied past its data.
    DropMismatchedMembers();
    uint32_t t0 = VQ_GetTime();
    int n = SurfaceCount(reference_model);
    for (int s = 0; s < n; ++s) {
        CombinedModelSurface* merged = new CombinedModelSurface();
        for (int i = 0; i < members.Count(); ++i) {
            merged->vertex_count += SurfaceVertices(members[i]->model, s);
            merged->index_count += SurfaceIndices(members[i]->model, s);
        }
        // An empty surface gets no arrays but is still added below, so that index s means the same
        // surface here and in the reference model.
        if (merged->vertex_count >= 1 && merged->index_count >= 1) {
            // The zero fill matters: a member without prepared vertices copies nothing, and its
            // block then holds zeros rather than stray memory.
            merged->vertices = (ModelSimpleVertex*)calloc((size_t)merged->vertex_count, sizeof(ModelSimpleVertex));
            merged->indices = (uint16_t*)calloc((size_t)merged->index_count, sizeof(uint16_t));
            if (!merged->vertices || !merged->indices) {
                free(merged->vertices);
                free(merged->indices);
                merged->vertices = nullptr;
                merged->indices = nullptr;
                VQ_Log(1, "CombinedModel '%s': no memory for %d vertices.", reference_model->name.Get(),
                       merged->vertex_count);
            }
        }
        surfaces.Add(merged);
    }
    // Starts inside out so that the first member's bounds replace both ends.
    for (int k = 0; k < 3; ++k) {
        bounds_min[k] = FLT_MAX;
        bounds_max[k] = -FLT_MAX;
    }
    for (int i = 0; i < members.Count(); ++i) {
        ModelInstance* member = members[i];
        // Has to come before the copy and GetWorldBounds, which read the member's state.
        member->Update(false);
        for (int s = 0; s < surfaces.Count(); ++s) {
            CombinedModelSurface* merged = surfaces[s];
            const ModelSurface* surface = member->model->surfaces[(size_t)s];
            int vertices = SurfaceVertices(member->model, s), indices = SurfaceIndices(member->model, s);
            if (merged->vertices && merged->indices) {
                if (member->surfaces[(size_t)s].vertices)
                    memcpy(merged->vertices + merged->vertex_fill, member->surfaces[(size_t)s].vertices,
                           sizeof(ModelSimpleVertex) * (size_t)vertices);
                // Each index is moved by the vertices already placed: after a first member of 100
                // vertices, index 3 of the second becomes 103.
                for (int k = 0; k < indices; ++k)
                    merged->indices[merged->index_fill + k] =
                        (uint16_t)(surface->indices[k] + (uint16_t)merged->vertex_fill);
            }
            // Advances by the full counts even when nothing was copied, so the next member's block
            // starts where the totals expect it.
            merged->vertex_fill += vertices;
            merged->index_fill += indices;
        }
        float lo[3], hi[3];
        member->GetWorldBounds(lo, hi);
        for (int k = 0; k < 3; ++k) {
            if (lo[k] < bounds_min[k]) bounds_min[k] = lo[k];
            if (hi[k] > bounds_max[k]) bounds_max[k] = hi[k];
        }
    }
    vq_graphics_api_t* g = G();
    for (int s = 0; s < surfaces.Count(); ++s) {
        CombinedModelSurface* merged = surfaces[s];
        // A surface skipped here keeps null buffers, which DrawSurface tests for.
        if (!merged->vertices || !merged->indices || !g || !g->CreateVertexBuffer || !g->CreateIndexBuffer) continue;
        ++buffer_creations;
        ++ModelInstance::statistics.buffer_creations;
        merged->vertex_buffer = g->CreateVertexBuffer(7, merged->vertices, (uint32_t)merged->vertex_count, 4);
        merged->index_buffer = g->CreateIndexBuffer(merged->indices, (uint32_t)merged->index_count, 4);
    }
    // The unsigned difference stays right when the millisecond counter wraps: from 4294967290 to 5
    // gives 11.
    uint32_t elapsed = VQ_GetTime() - t0;
    if (elapsed > 3)
        VQ_Print("CombinedModel '%s' compilation took %d msecs.", reference_model->name.Get(), (int)elapsed);
}

// Both counts are checked because the reference model's surfaces may have changed since the
// compile. A surface without a bitmap in the slot is left out, so the glow pass draws just those
// with a glow map.
void CombinedModel::DrawSurface(int index, int slot) {
    vq_graphics_api_t* g = G();
    if (!g || index >= surfaces.Count() || index >= SurfaceCount(reference_model)) return;
    CombinedModelSurface* merged = surfaces[index];
    ModelSurfaceMaterial* material = SurfaceMaterial(reference_model, index);
    if (!merged->vertex_buffer || !merged->index_buffer || !material || !material->textures[slot].bitmap) return;
    g->SetTexture(0, material->textures[slot].bitmap);
    g->DrawVertexBuffer(merged->vertex_buffer, merged->index_buffer);
}

// The first member speaks for the group. With alpha discard everything is drawn in pass 0;
// otherwise pass 0 takes the opaque surfaces, pass 1 the transparent ones and pass 3 the glow.
void CombinedModel::Draw(int pass) {
    if (members.IsEmpty()) return;
    Compile();
    if (members.IsEmpty()) return;  // every member dropped by the compile
    ModelInstance* first = members[0];
    first->BindFogEffect(pass);
    if (first->alpha_discard) {
        if (pass != 0) return;
        for (int s = 0; s < surfaces.Count(); ++s) DrawSurface(s, ModelSurfaceMaterial::SLOT_DIFFUSE_MAP);
        return;
    }
    if (pass == 3) {
        DrawGlow();
        return;
    }
    if (pass != 0 && pass != 1) return;
    for (int s = 0; s < surfaces.Count() && s < SurfaceCount(reference_model); ++s) {
        ModelSurfaceMaterial* material = SurfaceMaterial(reference_model, s);
        bool transparent = material && material->transparent;
        // A missing material counts as opaque here, and DrawSurface then skips it.
        if (transparent == (pass == 1)) DrawSurface(s, ModelSurfaceMaterial::SLOT_DIFFUSE_MAP);
    }
}

void CombinedModel::DrawGlow() {
    vq_graphics_api_t* g = G();
    if (!reference_model || !g) return;
    g->SetBlend(VQ_BLEND_ADDITIVE);
    // Combined scenery always glows white, never with the fog's glow.
    ShaderEffectColorOverride* effect = ShaderEffectManager::Get()->colorOverride;
    if (effect) {
        for (int k = 0; k < 4; ++k) effect->color[k] = 1.0f;
        effect->SetConstants();
        effect->Bind();
    }
    for (int s = 0; s < surfaces.Count(); ++s) DrawSurface(s, ModelSurfaceMaterial::SLOT_GLOW_MAP);
    // Takes the white override off again so that it does not colour later draws.
    g->SetShader(nullptr);
}

bool CombinedModel::ShowsInReflection() const { return !members.IsEmpty() && members[0]->glow_flag; }

// The range test must come before pass_flags is read; a pass outside 0 to 3 gives false.
bool CombinedModel::DrawsPass(int pass) const {
    return !members.IsEmpty() && pass >= 0 && pass < 4 && members[0]->pass_flags[pass];
}
