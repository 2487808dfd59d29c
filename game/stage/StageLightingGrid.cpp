/*
 * Keeps a grid of coloured ground samples lit by the stage's lights and draws it as chunk meshes
 * with the ground texture. Init sizes the arrays, Reset paints ambient, and ApplyLight adds one
 * light at a time into the packed vertex colours. For a local change a region is opened, widened
 * by lights, filled with ambient, lit again while still open and then closed by Invalidate. Colour
 * changes reach the graphics late: chunks are marked dirty, and DrawGroundLighting refills those
 * in view. SampleAt reads the samples directly.
 */
#include "stage/StageLightingGrid.h"

#include <atomic>
#include <cmath>
#include <cstring>
#include <vector>

#include "actors/Actor.h"
#include "actors/ActorType.h"
#include "core/Log.h"
#include "core/MathUtil.h"
#include "core/vq_api.h"
#include "graphics/GraphicsTypes.h"
#include "render/ModelLighting.h"
#include "renderer_vulkan/RendererRecords.h"
#include "stage/GroundTile.h"
#include "stage/Stage.h"
#include "stage/StageObject.h"
#include "stage/WorldServices.h"

namespace {

vq_graphics_api_t* G() { return vq ? vq->graphics : nullptr; }

// Packs red, green, blue and alpha floats as 0xAARRGGBB: (0.2, 0.4, 0.6, 1) gives 51, 102, 153 and
// 255, so 0xFF336699.
uint32_t PackColour(const float c[4]) {
    // Products truncated; the blue one is not masked, as the stage's colours are 0..1.
    return (((uint32_t)(int)(ClampUnit(c[3]) * 255.0f) & 0xFF) << 24) |
           (((uint32_t)(int)(ClampUnit(c[0]) * 255.0f) & 0xFF) << 16) |
           (((uint32_t)(int)(ClampUnit(c[1]) * 255.0f) & 0xFF) << 8) | (uint32_t)(int)(ClampUnit(c[2]) * 255.0f);
}

// int(v) saturated into [lo, hi] (NaN gives lo).
int ClampIndex(float v, int lo, int hi) {
    // Both bounds are tested before the cast, because converting a float that does not fit an int
    // is undefined.
    if (!(v > (float)lo)) return lo;
    if (v >= (float)hi) return hi;
    return (int)v;
}

int ClampInt(int v, int lo, int hi) { return v < lo ? lo : (v > hi ? hi : v); }

// A cell without a tile or bitmap is neither opaque nor transparent, so neither drawing pass shows
// it. Opaque cells go into the chunk meshes, transparent ones are drawn as single quads.
bool OpaqueTile(const StageCell* cell) {
    const GroundTileType* tile = cell->tile.tile;
    return tile && tile->bitmap && !(tile->bitmap->flags & VQ_BITMAP_FLAG_ALPHA);
}

bool TransparentTile(const StageCell* cell) {
    const GroundTileType* tile = cell->tile.tile;
    return tile && tile->bitmap && (tile->bitmap->flags & VQ_BITMAP_FLAG_ALPHA);
}

float Dot3(const float a[3], const float b[3]) { return a[0] * b[0] + a[1] * b[1] + a[2] * b[2]; }

// Whether the actor's collider stands between the sample and the light.
bool Occludes(Actor* actor, const float sample[3], const float light[3]) {
    const float* c = actor->sphereCenter;
    float r = actor->sphereRadius;
    // Sample and light relative to the sphere's centre. The quick test applies only when both lie
    // outside the sphere.
    float sc[3] = {sample[0] - c[0], sample[1] - c[1], sample[2] - c[2]};
    float lc[3] = {light[0] - c[0], light[1] - c[1], light[2] - c[2]};
    // The sphere only rules actors out quickly; an actor without one (no model) takes the exact test.
    if (r > 0.0f && Dot3(sc, sc) > r * r && Dot3(lc, lc) > r * r) {
        float d[3] = {light[0] - sample[0], light[1] - sample[1], light[2] - sample[2]};
        float length = sqrtf(Dot3(d, d));
        if (length > 0.0f) {
            for (float& v : d) v /= length;
            float b = Dot3(sc, d);
            // Solves |sc + t * d| = r for t. A negative D means the line misses the sphere, and a
            // negative far root sqrt(D) - b means the sphere lies behind the sample. With sc =
            // (-10, 0, 0), d = (1, 0, 0) and r = 3, b is -10, D is 9 and the far root is 13, so
            // the exact test still has to decide.
            float D = r * r - Dot3(sc, sc) + b * b;
            if (D < 0.0f || sqrtf(D) - b < 0.0f) return false;
        }
    }
    // The segment is moved into the actor's own space, so the collider's edges can be used as they
    // are. The collider is a flat outline, so x and y are enough.
    const float* inverse = actor->transform.node.inverse_world_matrix;
    float a[2], e[2];
    for (int row = 0; row < 2; ++row) {
        a[row] = inverse[row * 4] * sample[0] + inverse[row * 4 + 1] * sample[1] + inverse[row * 4 + 2] * sample[2] +
                 inverse[row * 4 + 3];
        e[row] = inverse[row * 4] * light[0] + inverse[row * 4 + 1] * light[1] + inverse[row * 4 + 2] * light[2] +
                 inverse[row * 4 + 3];
    }
    // An actor without a type has no collider and blocks nothing.
    return actor->type && actor->type->collider.SegmentCrossesEdges(a, e);
}

}  // namespace

StageLightingGrid::~StageLightingGrid() { Free(); }

// Can be called again for another stage, since it frees the old arrays first. For a missing or
// empty stage it returns early with no arrays, and the other methods test for that.
void StageLightingGrid::Init(Stage* owner, int k) {
    Free();
    stage = owner;
    if (k < 1 || k > MAX_SAMPLES_PER_CELL_EDGE) {
        static std::atomic<bool> reported(false);
        // The exchange lets the message through once per process, even when several threads get
        // here together.
        if (!reported.exchange(true))
            VQ_Log(1, "StageLightingGrid: %d samples per cell edge is outside 1..8; clamped.", k);
        k = ClampInt(k, 1, MAX_SAMPLES_PER_CELL_EDGE);
    }
    samples_per_cell_edge = k;
    if (!owner || owner->width < 1 || owner->height < 1) return;
    cells_wide = owner->width;
    cells_high = owner->height;
    // Neighbouring cells share the samples on their common edge, and one more closes the far side:
    // 100 cells with k = 2 need 201 samples.
    samples_wide = k * cells_wide + 1;
    samples_high = k * cells_high + 1;
    grid_changed = true;
    size_t n = (size_t)samples_wide * (size_t)samples_high;
    samples = new StageLightingSample[n];
    vertices = new StageLightingVertex[n];
    for (size_t i = 0; i < n; ++i) {
        // Starts as flat ground: height 0 and a normal along -z.
        samples[i] = StageLightingSample{0, 0.0f, 0.0f, {0.0f, 0.0f, -1.0f}};
        vertices[i] = StageLightingVertex{0, 0, 0, 0xFFFFFFFFu, 0, 0};
    }
    // The extra column covers a remainder. A stage exactly two chunks wide gets three columns, the
    // last with width 0, which the clamp below produces and which holds no cells.
    chunks_wide = cells_wide / CHUNK_WIDTH + 1;
    chunks_high = cells_high / CHUNK_HEIGHT + 1;
    chunks = new StageLightingChunk[(size_t)chunks_wide * (size_t)chunks_high];
    for (int cy = 0; cy < chunks_high; ++cy) {
        for (int cx = 0; cx < chunks_wide; ++cx) {
            StageLightingChunk& c = chunks[cy * chunks_wide + cx];
            c.dirty = 0;
            c.x = CHUNK_WIDTH * cx;
            c.y = CHUNK_HEIGHT * cy;
            c.width = ClampInt(cells_wide - c.x, 0, CHUNK_WIDTH);
            c.height = ClampInt(cells_high - c.y, 0, CHUNK_HEIGHT);
            c.lit_cells = 0;
            c.vertex_buffer = nullptr;
            c.index_buffer = nullptr;
        }
    }
    // Samples sit at their place from the start; the ground texture's rebuild places them again.
    SetSamplePositions(cells_wide, cells_high, 0.0f, 0.0f, 0.0f);
}

// The graphics buffers go first, as their handles are stored in the chunks. Pointers and counts
// are zeroed, so a second call does nothing and later loops over the grid are empty.
void StageLightingGrid::Free() {
    if (chunks) {
        for (int i = 0; i < chunks_wide * chunks_high; ++i) FreeChunkBuffers(&chunks[i]);
    }
    delete[] chunks;
    delete[] samples;
    delete[] vertices;
    chunks = nullptr;
    samples = nullptr;
    vertices = nullptr;
    cells_wide = cells_high = samples_wide = samples_high = chunks_wide = chunks_high = 0;
    stage = nullptr;
    region_open = false;
    region_empty = true;
    region_lights.Clear();
    applied_lights.Clear();
    all_cells_dirty = region_cells_dirty = false;
    ground_texture = nullptr;
}

// Gives 0 without a stage, which is why callers test the size before they divide by it.
void StageLightingGrid::StageSize(float* w, float* h) const {
    *w = stage ? (float)stage->world_width : 0.0f;
    *h = stage ? (float)stage->world_height : 0.0f;
}

// Spreads the samples evenly from (ox, oy). Cells are square, sized from the stage's width. With
// 10 cells of 64 and k = 2 there are 21 samples across, and number 5 lies at 640 * 5 / 20 = 160.
void StageLightingGrid::SetSamplePositions(int cellsWide, int cellsHigh, float ox, float oy, float oz) {
    if (!vertices || !stage || cellsWide < 1 || cellsHigh < 1) return;
    float cellSize = (float)stage->world_width / (float)cellsWide;
    for (int j = 0; j < samples_high; ++j) {
        for (int i = 0; i < samples_wide; ++i) {
            int index = j * samples_wide + i;
            StageLightingVertex& v = vertices[index];
            // Placing the samples also whitens them, so the lighting has to be applied again
            // afterwards.
            v.colour = 0xFFFFFFFFu;
            v.x = ox + cellSize * (float)cellsWide * (float)i / (float)(samples_wide - 1);
            v.y = oy + cellSize * (float)cellsHigh * (float)j / (float)(samples_high - 1);
            v.z = samples[index].height + oz;
            // Texture coordinates run from 0 to 1 across the whole grid, because one ground
            // texture covers the entire stage.
            v.u = (float)i / (float)(samples_wide - 1);
            v.v = (float)j / (float)(samples_high - 1);
        }
    }
    // The vertex buffers hold copies of these vertices and are now out of date.
    MarkChunksDirty();
}

void StageLightingGrid::MarkChunksDirty() {
    for (int i = 0; i < chunks_wide * chunks_high; ++i) chunks[i].dirty = 1;
}

void StageLightingGrid::MarkAllCellsDirty() {
    all_cells_dirty = true;
    MarkChunksDirty();
}

void StageLightingGrid::Reset(const float colour[4]) {
    // A full repaint would wipe samples outside the region that its update does not light again,
    // so an open region must be closed with Invalidate first.
    if (region_open) return;
    for (int c = 0; c < 4; ++c) ambient[c] = colour[c];
    // The samples hold no light any more, so the list starts over with them.
    applied_lights.Clear();
    uint32_t packed = PackColour(colour);
    for (int i = 0; i < samples_wide * samples_high; ++i) vertices[i].colour = packed;
    MarkAllCellsDirty();
}

void StageLightingGrid::BeginRegionUpdate() {
    ++update_counter;
    region_open = true;
    region_empty = true;
    region_lights.Clear();
    region_cells_dirty = false;
    // Minimum and maximum start at opposite ends, so the first light added sets both. Until then
    // the range is inverted and LightRange finds nothing in it.
    region_min[0] = samples_wide - 1;
    region_min[1] = samples_high - 1;
    region_max[0] = region_max[1] = 0;
}

// Grows the region to cover the light, kept twice: region in world units and region_min and
// region_max in samples.
void StageLightingGrid::AddLightToRegion(const StageLight* light) {
    if (!region_open || !light) return;
    float p[3];
    light->GetWorldPosition(p);
    // A light higher above or further below the plane z = 0 than its radius cannot reach it. The
    // negated test also turns away a NaN radius.
    if (!(light->radius >= fabsf(p[2]))) return;
    float r = light->radius;
    float box[4] = {p[0] - r, p[1] - r, p[0] + r, p[1] + r};
    if (region_empty) {
        for (int i = 0; i < 4; ++i) region[i] = box[i];
        region_empty = false;
    } else {
        region[0] = box[0] < region[0] ? box[0] : region[0];
        region[1] = box[1] < region[1] ? box[1] : region[1];
        region[2] = box[2] > region[2] ? box[2] : region[2];
        region[3] = box[3] > region[3] ? box[3] : region[3];
    }
    region_lights.Add(light);
    float size[2];
    StageSize(&size[0], &size[1]);
    const int n[2] = {samples_wide, samples_high};
    for (int axis = 0; axis < 2; ++axis) {
        if (!(size[axis] > 0.0f)) continue;
        // One sample of slack on each side makes up for the truncation. On a stage 1000 wide with
        // 101 samples, a light at 500 with radius 100 gives 40.4 - 1, so 39, and 60.6 + 1, so 61.
        int low = ClampIndex((p[axis] - r) * (float)n[axis] / size[axis] - 1.0f, 0, n[axis]);
        // The upper end may equal the sample count, one past the last index, so code that uses it
        // as an index must clamp it.
        int high = ClampIndex((p[axis] + r) * (float)n[axis] / size[axis] + 1.0f, 0, n[axis]);
        if (low < region_min[axis]) region_min[axis] = low;
        if (high > region_max[axis]) region_max[axis] = high;
    }
}

void StageLightingGrid::FillRegionAmbient(const float colour[4]) {
    if (!vertices) return;
    uint32_t packed = PackColour(colour);
    // region_max can lie one past the last sample, and an unused region is inverted; the clamps
    // keep the writes inside the array.
    int x1 = ClampInt(region_max[0], 0, samples_wide - 1), y1 = ClampInt(region_max[1], 0, samples_high - 1);
    for (int j = ClampInt(region_min[1], 0, samples_high - 1); j <= y1; ++j) {
        for (int i = ClampInt(region_min[0], 0, samples_wide - 1); i <= x1; ++i)
            vertices[j * samples_wide + i].colour = packed;
    }
}

void StageLightingGrid::MarkRegionCellsDirty() {
    region_cells_dirty = true;
    if (!chunks || samples_per_cell_edge < 1) return;
    int k = samples_per_cell_edge;
    // A sample index divided by k gives the cell, and the cell divided by the chunk width gives
    // the chunk. With k = 2, sample 70 belongs to cell 35.
    int cx0 = ClampInt(region_min[0] / k / CHUNK_WIDTH, 0, chunks_wide - 1);
    int cx1 = ClampInt(region_max[0] / k / CHUNK_WIDTH, 0, chunks_wide - 1);
    int cy0 = ClampInt(region_min[1] / k / CHUNK_HEIGHT, 0, chunks_high - 1);
    int cy1 = ClampInt(region_max[1] / k / CHUNK_HEIGHT, 0, chunks_high - 1);
    for (int cy = cy0; cy <= cy1; ++cy) {
        for (int cx = cx0; cx <= cx1; ++cx) chunks[cy * chunks_wide + cx].dirty = 1;
    }
}

// Converts the sample range back to world units, so it is approximate: samples 39 to 61 of 101 on
// a stage 1000 wide give about 495 for a light that stands at 500.
void StageLightingGrid::GetRegionCenter(float* x, float* y) const {
    float size[2];
    StageSize(&size[0], &size[1]);
    *x = samples_wide > 0 ? (float)(region_min[0] + region_max[0]) * 0.5f * size[0] / (float)samples_wide : 0.0f;
    *y = samples_high > 0 ? (float)(region_min[1] + region_max[1]) * 0.5f * size[1] / (float)samples_high : 0.0f;
}

void StageLightingGrid::GetRegionSize(float* w, float* h) const {
    float size[2];
    StageSize(&size[0], &size[1]);
    *w = samples_wide > 0 ? (float)(int)((float)(region_max[0] - region_min[0]) * size[0]) / (float)samples_wide : 0.0f;
    *h = samples_high > 0 ? (float)(int)((float)(region_max[1] - region_min[1]) * size[1]) / (float)samples_high : 0.0f;
}

// Closes the region without touching a sample. Reset works again after this, and LightRange no
// longer clips.
void StageLightingGrid::Invalidate() {
    region_open = false;
    ++update_counter;
}

// Finds the samples a light can reach, low included and high excluded, and returns false when
// there are none. The two clamps shift the limits inwards for callers that need a rim around the
// range.
bool StageLightingGrid::LightRange(const StageLight* light, int lowClamp, int highClamp, int low[2],
                                   int high[2]) const {
    float p[3], size[2];
    light->GetWorldPosition(p);
    StageSize(&size[0], &size[1]);
    const int n[2] = {samples_wide, samples_high};
    float r = light->radius;
    for (int axis = 0; axis < 2; ++axis) {
        if (!(size[axis] > 0.0f)) return false;
        low[axis] = ClampIndex((p[axis] - r) * (float)n[axis] / size[axis] - 1.0f, lowClamp, n[axis] + highClamp);
        high[axis] = ClampIndex((p[axis] + r) * (float)n[axis] / size[axis] + 1.0f, lowClamp, n[axis] + highClamp);
        // While a region is open, samples outside it still contain this light, so the range is cut
        // to the region to keep them from getting it twice.
        if (region_open) {
            if (low[axis] < region_min[axis]) low[axis] = region_min[axis];
            if (high[axis] > region_max[axis]) high[axis] = region_max[axis];
        }
        if (low[axis] >= high[axis]) return false;
    }
    return true;
}

// Builds on the colour already stored, which is how several lights add up in one sample.
inline void StageLightingGrid::AddColour(int index, float f, const float colour[3]) {
    vertices[index].colour = ModelLighting_AddColour(vertices[index].colour, f * 255.0f, colour);
}

void StageLightingGrid::ApplyLight(const StageLight* light) {
    if (!light || !light->affects_static_actors) return;
    // The light is recorded before the tests below, so the list also holds lights that change no
    // sample, such as directional ones or those with radius 0.
    applied_lights.Add(light);
    if (!vertices || !(light->radius > 0.0f)) return;
    // The spot length is a divisor in Falloff, so it has to be above 0.
    if (light->light_type == StageLight::kSpot && !(light->spot_falloff_length > 0.0f)) return;
    if (light->light_type != StageLight::kPoint && light->light_type != StageLight::kSpot) return;
    if (light->cast_shadows)
        ApplyShadowed(light);
    else
        ApplyPlain(light);
}

namespace {

// f of a light at a sample: the point falloff with the sample's normal, or a spot's cone times its
// distance falloff; 0 when the sample lies beyond the spot's length.
template <bool Spot>
inline float Falloff(const StageLight* light, const float L[3], const float P[3], const float N[3]) {
    // Spot is a template constant, so this choice is settled at compile time and costs nothing per
    // sample.
    if (!Spot) return StageLight::SurfaceFalloff(L, light->radius, P, N);
    float e =
        (L[0] - P[0]) * light->direction[0] + (L[1] - P[1]) * light->direction[1] + (L[2] - P[2]) * light->direction[2];
    if (e > light->spot_falloff_length) return 0.0f;
    return ClampUnit(1.0f - e / light->spot_falloff_length) * StageLight::DistanceFalloff(L, light->radius, P);
}

// Chooses the form at run time, for ApplyShadowed, which has a single loop for both light types.
float Falloff(const StageLight* light, const float L[3], const float P[3], const float N[3]) {
    return light->light_type == StageLight::kSpot ? Falloff<true>(light, L, P, N) : Falloff<false>(light, L, P, N);
}

}  // namespace

// Expects a range from LightRange, whose clamps keep each index inside the arrays. Samples with no
// falloff are skipped, so their colour is not packed again for nothing.
template <bool Spot>
void StageLightingGrid::ApplyPlainOf(const StageLight* light, const int low[2], const int high[2]) {
    float L[3];
    light->GetWorldPosition(L);
    for (int j = low[1]; j < high[1]; ++j) {
        for (int i = low[0]; i < high[0]; ++i) {
            int index = j * samples_wide + i;
            const StageLightingVertex& v = vertices[index];
            const float P[3] = {v.x, v.y, v.z};
            float f = Falloff<Spot>(light, L, P, samples[index].normal);
            if (f > 0.0f) AddColour(index, f, light->colour);
        }
    }
}

void StageLightingGrid::ApplyPlain(const StageLight* light) {
    int low[2], high[2];
    // Zero clamps let the range take in the edge samples, as no neighbours are read here.
    if (!LightRange(light, 0, 0, low, high)) return;
    if (light->light_type == StageLight::kSpot)
        ApplyPlainOf<true>(light, low, high);
    else
        ApplyPlainOf<false>(light, low, high);
}

// Works in three passes: mark which samples see the light, average the marks over 3 x 3 neighbours
// to soften the shadow's edge, then add the light scaled by that average.
void StageLightingGrid::ApplyShadowed(const StageLight* light) {
    int low[2], high[2];
    // Clamps of 1 and -1 leave a rim of one sample. With 101 samples the range is at most 1 to 99,
    // so the neighbours 0 to 100 all exist.
    if (!LightRange(light, 1, -1, low, high)) return;
    float L[3];
    light->GetWorldPosition(L);
    // Static storage keeps the array off the stack, and thread_local gives each thread its own.
    static thread_local Actor* found[Stage::kQueryCapacity];
    int count = stage && stage->spatial_database
                    ? stage->QueryActorsInRadiusWithFlags(found, ACTOR_FLAG_STATIC, L[0], L[1], light->radius)
                    : 0;
    int blockers = 0;
    for (int a = 0; a < count; ++a) {
        uint32_t f = found[a]->flags;
        // Only static, solid actors that cannot be seen through cast shadows. They are moved to
        // the front of the same array; blockers never passes a, so no unread entry is overwritten.
        if ((f & ACTOR_FLAG_STATIC) && (f & ACTOR_FLAG_SOLID) && !(f & ACTOR_FLAG_SEETHROUGH))
            found[blockers++] = found[a];
    }
    // Runs one sample further on each side than the lit range, because the averaging below reads
    // those neighbours.
    for (int j = low[1] - 1; j <= high[1]; ++j) {
        for (int i = low[0] - 1; i <= high[0]; ++i) {
            int index = j * samples_wide + i;
            const StageLightingVertex& v = vertices[index];
            const float P[3] = {v.x, v.y, v.z};
            uint8_t lit = 1;
            // The loop ends at the first actor in the way.
            for (int a = 0; a < blockers && lit; ++a) {
                if (Occludes(found[a], P, L)) lit = 0;
            }
            samples[index].lit = lit;
            samples[index].shadow_factor = 0.0f;
        }
    }
    // A separate pass, since a sample's average needs the marks of neighbours that come after it.
    // Six lit samples out of nine give a factor of 0.67.
    for (int j = low[1]; j < high[1]; ++j) {
        for (int i = low[0]; i < high[0]; ++i) {
            int litCount = 0;
            for (int dj = -1; dj <= 1; ++dj) {
                for (int di = -1; di <= 1; ++di) litCount += samples[(j + dj) * samples_wide + i + di].lit;
            }
            samples[j * samples_wide + i].shadow_factor = (float)litCount / 9.0f;
        }
    }
    for (int j = low[1]; j < high[1]; ++j) {
        for (int i = low[0]; i < high[0]; ++i) {
            int index = j * samples_wide + i;
            float shadow = samples[index].shadow_factor;
            // A sample in full shadow gets nothing, so its falloff is not computed.
            if (!(shadow > 0.0f)) continue;
            const StageLightingVertex& v = vertices[index];
            const float P[3] = {v.x, v.y, v.z};
            float f = shadow * Falloff(light, L, P, samples[index].normal);
            if (f > 0.0f) AddColour(index, f, light->colour);
        }
    }
}

// Blends the four samples around the point. Alpha is always 1, and without a grid the colour is
// white.
void StageLightingGrid::SampleAt(const float point[2], float out[4]) const {
    out[3] = 1.0f;
    if (!vertices) {
        out[0] = out[1] = out[2] = 1.0f;
        return;
    }
    float size[2];
    StageSize(&size[0], &size[1]);
    const int n[2] = {samples_wide, samples_high};
    int index[2];
    float fraction[2];
    for (int axis = 0; axis < 2; ++axis) {
        // On a stage 1000 wide with 101 samples, x = 503 gives t = 50.3: index 50 and fraction
        // 0.3, so the samples weigh 0.7 and 0.3.
        float t = size[axis] > 0.0f ? point[axis] * (float)(n[axis] - 1) / size[axis] : 0.0f;
        // The limit n - 2 keeps index + 1 inside the grid for points at or past the far edge.
        float top = (float)(n[axis] - 2);
        // The negated test sends NaN to 0 as well, so the cast below is defined.
        if (!(t > 0.0f)) t = 0.0f;
        if (t > top) t = top;
        index[axis] = (int)t;
        fraction[axis] = t - (float)index[axis];
    }
    uint32_t c[4] = {GetSampleColour(index[0], index[1]), GetSampleColour(index[0] + 1, index[1]),
                     GetSampleColour(index[0], index[1] + 1), GetSampleColour(index[0] + 1, index[1] + 1)};
    float fx = fraction[0], fy = fraction[1];
    // The weights add up to 1, so four equal samples give back their own colour.
    float w[4] = {(1 - fx) * (1 - fy), fx * (1 - fy), (1 - fx) * fy, fx * fy};
    for (int ch = 0; ch < 3; ++ch) {
        // Shifts of 16, 8 and 0 pick red, green and blue out of the packed colour.
        int shift = 16 - 8 * ch;
        float v = 0.0f;
        for (int s = 0; s < 4; ++s) v += w[s] * (float)((c[s] >> shift) & 0xFF);
        out[ch] = v / 255.0f;
    }
}

// ---- chunk meshes ----

int StageLightingGrid::CountLitCells(const StageLightingChunk& chunk) const {
    // The count decides the size of the chunk's buffers, and RefillChunk compares it to notice
    // that tiles have changed.
    int n = 0;
    for (int y = chunk.y; y < chunk.y + chunk.height; ++y) {
        for (int x = chunk.x; x < chunk.x + chunk.width; ++x) n += OpaqueTile(stage->GetCellUnchecked(x, y)) ? 1 : 0;
    }
    return n;
}

void StageLightingGrid::FreeChunkBuffers(StageLightingChunk* chunk) {
    vq_graphics_api_t* g = G();
    if (g && chunk->vertex_buffer && g->FreeVertexBuffer) g->FreeVertexBuffer(chunk->vertex_buffer);
    if (g && chunk->index_buffer && g->FreeIndexBuffer) g->FreeIndexBuffer(chunk->index_buffer);
    // Cleared handles make a second call harmless and tell the drawing code that there is nothing
    // to draw.
    chunk->vertex_buffer = nullptr;
    chunk->index_buffer = nullptr;
}

// Creates buffers that fit the chunk's opaque cells exactly. A chunk with none gets no buffers,
// and drawing skips it.
void StageLightingGrid::BuildChunkBuffers(StageLightingChunk* chunk) {
    chunk->lit_cells = CountLitCells(*chunk);
    vq_graphics_api_t* g = G();
    if (chunk->lit_cells == 0 || !g) return;
    int k = samples_per_cell_edge;
    // Each cell has k * k squares of two triangles, six vertices apiece: 10 cells with k = 2 need
    // 240.
    uint32_t count = (uint32_t)(chunk->lit_cells * k * k * 6);
    std::vector<uint16_t> indices(count);
    // Triangles do not share vertices, so the indices simply count up. They have 16 bits, so chunk
    // size and k must keep the count within 65536.
    for (uint32_t i = 0; i < count; ++i) indices[i] = (uint16_t)i;
    chunk->vertex_buffer = g->CreateVertexBuffer ? g->CreateVertexBuffer(7, nullptr, count, 1) : nullptr;
    chunk->index_buffer = g->CreateIndexBuffer ? g->CreateIndexBuffer(indices.data(), count, 4) : nullptr;
    // The vertex buffer is created without contents, so it must be filled before use.
    chunk->dirty = 1;
}

void StageLightingGrid::RefillChunk(StageLightingChunk* chunk) {
    chunk->dirty = 0;
    // A different number of opaque cells needs buffers of another size. Building them sets dirty,
    // which is cleared again because the fill follows right here.
    if (CountLitCells(*chunk) != chunk->lit_cells) {
        FreeChunkBuffers(chunk);
        BuildChunkBuffers(chunk);
        chunk->dirty = 0;
    }
    vq_graphics_api_t* g = G();
    if (!chunk->vertex_buffer || !g || !g->LockVertexBuffer || !g->LockVertexBuffer(chunk->vertex_buffer) ||
        !chunk->vertex_buffer->mapped)
        return;
    StageLightingVertex* out = static_cast<StageLightingVertex*>(chunk->vertex_buffer->mapped);
    uint32_t written = 0, capacity = chunk->vertex_buffer->count;
    const float left = 0.0f, top = 0.0f, right = 1.0f, bottom = 1.0f;
    int k = samples_per_cell_edge;
    for (int l = chunk->y * k; l < (chunk->y + chunk->height) * k; ++l) {
        for (int h = chunk->x * k; h < (chunk->x + chunk->width) * k; ++h) {
            const StageCell* cell = stage->GetCellUnchecked(h / k, l / k);
            // The capacity test keeps the writes inside the mapped buffer.
            if (!OpaqueTile(cell) || written + 6 > capacity) continue;
            // Two triangles that share the diagonal from (h, l) to (h + 1, l + 1). The extra
            // sample per row and column makes h + 1 and l + 1 valid at the far edge.
            const int corners[6][2] = {{h, l}, {h + 1, l}, {h + 1, l + 1}, {h, l}, {h + 1, l + 1}, {h, l + 1}};
            for (const auto& c : corners) {
                StageLightingVertex v = vertices[c[1] * samples_wide + c[0]];
                v.u = left + (right - left) * v.u;
                v.v = top + (bottom - top) * v.v;
                // The tile's offset goes into the copy alone. The sample itself is shared with
                // neighbouring tiles, which may have other offsets.
                v.z += cell->tile.tile->z_offset;
                out[written++] = v;
            }
        }
    }
    if (g->UnlockVertexBuffer) g->UnlockVertexBuffer(chunk->vertex_buffer);
}

// Mode 0 draws the chunk meshes of opaque tiles, mode 1 the transparent tiles. The limits are cell
// coordinates.
void StageLightingGrid::DrawGroundLighting(int mode, int x0, int y0, int x1, int y1) {
    if (!EngineSettings::GetBool("draw_ground_grid")) return;
    vq_graphics_api_t* g = G();
    if (!g || !chunks || !stage) return;
    // Buffers are made at the first draw after Init. Chunks with opaque cells come out of
    // BuildChunkBuffers dirty, so the loop below fills them once they are in view.
    if (grid_changed) {
        grid_changed = false;
        for (int i = 0; i < chunks_wide * chunks_high; ++i) {
            FreeChunkBuffers(&chunks[i]);
            chunks[i].dirty = 0;
            chunks[i].lit_cells = 0;
        }
        for (int i = 0; i < chunks_wide * chunks_high; ++i) BuildChunkBuffers(&chunks[i]);
    }
    g->SetBlend(VQ_BLEND_REPLACE);
    if (mode == 0) {
        g->SetRenderStateBool(4, 1);
        g->SetRenderStateBool(2, 1);
        // Here the chunk holding x1 and y1 is included, whereas DrawTransparentTiles stops before
        // them.
        int cy0 = ClampInt(y0 / CHUNK_HEIGHT, 0, chunks_high - 1),
            cy1 = ClampInt(y1 / CHUNK_HEIGHT, 0, chunks_high - 1);
        int cx0 = ClampInt(x0 / CHUNK_WIDTH, 0, chunks_wide - 1), cx1 = ClampInt(x1 / CHUNK_WIDTH, 0, chunks_wide - 1);
        for (int cy = cy0; cy <= cy1; ++cy) {
            for (int cx = cx0; cx <= cx1; ++cx) {
                StageLightingChunk* chunk = &chunks[cy * chunks_wide + cx];
                // Chunks out of view stay dirty and cost nothing until they are drawn.
                if (chunk->dirty) RefillChunk(chunk);
                if (!chunk->vertex_buffer) continue;
                g->SetTexture(0, ground_texture);
                g->DrawVertexBuffer(chunk->vertex_buffer, chunk->index_buffer);
            }
        }
        g->SetRenderStateBool(4, 0);
    }
    g->SetBlend(VQ_BLEND_NORMAL);
    if (mode == 1 && x0 < x1 && y0 < y1) DrawTransparentTiles(x0, y0, x1, y1);
}

// Draws one quad per transparent cell with the tile's own bitmap, tinted by the lighting samples
// at the start of the cell.
void StageLightingGrid::DrawTransparentTiles(int x0, int y0, int x1, int y1) {
    vq_graphics_api_t* g = G();
    int k = samples_per_cell_edge;
    float cellSize = cells_wide > 0 ? (float)stage->world_width / (float)cells_wide : 0.0f;
    // The far corners use the sample next to the cell's first one, only cellSize / k away, and m
    // adds the rest. With cells of 64 and k = 4 the samples are 16 apart and m is 48, so the quad
    // is 64 wide.
    float m = (float)(k - 1) * cellSize / (float)k;
    x0 = ClampInt(x0, 0, cells_wide);
    x1 = ClampInt(x1, 0, cells_wide);
    y0 = ClampInt(y0, 0, cells_high);
    y1 = ClampInt(y1, 0, cells_high);
    for (int y = y0; y < y1; ++y) {
        for (int x = x0; x < x1; ++x) {
            const StageCell* cell = stage->GetCellUnchecked(x, y);
            // TransparentTile comes first because it also proves that the tile pointer is not
            // null.
            if (!TransparentTile(cell) || cell->tile.tile->skip_rendering) continue;
            const int corner[4][2] = {{k * x, k * y}, {k * x + 1, k * y}, {k * x, k * y + 1}, {k * x + 1, k * y + 1}};
            const float move[4][2] = {{0, 0}, {m, 0}, {0, m}, {m, m}};
            const float uv[4][2] = {{0, 0}, {1, 0}, {0, 1}, {1, 1}};
            vq_vertex_t quad[4];
            for (int c = 0; c < 4; ++c) {
                const StageLightingVertex& s = vertices[corner[c][1] * samples_wide + corner[c][0]];
                quad[c] = vq_vertex_t{s.x + move[c][0], s.y + move[c][1], s.z, s.colour, uv[c][0], uv[c][1]};
            }
            g->DrawBitmapQuad(cell->tile.tile->bitmap, quad);
        }
    }
}
