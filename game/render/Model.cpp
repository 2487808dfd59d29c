// The in-memory model: materials, surfaces, derived data (bounds, tangents, simple vertices), the
// surface optimiser and the GPU buffers built from a surface.
#include "render/Model.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <unordered_map>
#include <vector>

#include "core/CoreServices.h"
#include "core/Log.h"
#include "core/vq_api.h"
#include "filesystem/VirtualPath.h"
#include "graphics/GraphicsBuffers.h"
#include "graphics/GraphicsTypes.h"
#include "render/ShaderEffect.h"

namespace {

// The place in the table is the bit number, so format 15 (bits 0 to 3) reads as position, colour,
// first texture coordinate and normal.
const char* const kFormatBitNames[9] = {
    "POSITION", "COLOR",     "TEXTURE_COORDINATE_0", "NORMAL",        "TEXTURE_COORDINATE_1",
    "TANGENT",  "BITANGENT", "4_BONE_INDICES",       "4_BONE_WEIGHTS"};

// The place in this table is the slot in ModelSurface::vertex_buffers. Slots 0 to 3 are static
// layouts, each adding one array to the one before (15 = 7 + 8, 47 = 15 + 32, 111 = 47 + 64).
// Slots 4 and 5 carry bone data: 399 = 15 + 384 and 495 = 111 + 384. FillBuffer is called with
// these slot numbers, so reordering the table breaks its callers.
const uint32_t kSurfaceFormats[6] = {7, 15, 47, 111, 399, 495};

// Gives -1 for a format outside the table, so a caller has to check before indexing vertex_buffers
// with the result.
int FormatSlot(uint32_t format) {
    for (int i = 0; i < 6; ++i) {
        if (kSurfaceFormats[i] == format) return i;
    }
    return -1;
}

// Null until the services are set up. Callers also test the single function pointers, so a model
// can be loaded and changed without a graphics service.
vq_graphics_api_t* Graphics() { return vq ? vq->graphics : nullptr; }

// At least one element is allocated, because malloc(0) may return null and Allocate would then
// take an empty surface for a failed one. The contents are uninitialised, and the block is
// released with free, so T has to be plain data.
template <class T>
T* AllocateArray(int count) {
    return (T*)malloc(sizeof(T) * (size_t)(count > 0 ? count : 1));
}

// Moves the elements after index `at` down one place (per-vertex arrays of `width` floats).
template <class T>
void EraseElement(T* array, int count, int at, int width) {
    // Optional arrays such as the tangents may be missing, and a missing one has nothing to close
    // up.
    if (!array) return;
    // Source and target overlap, hence memmove. With count 5, at 2 and width 3, the six floats
    // from place 9 on move to place 6.
    memmove(array + (size_t)at * width, array + (size_t)(at + 1) * width, sizeof(T) * (size_t)(count - at - 1) * width);
}

float Length3(const float* v) { return sqrtf(v[0] * v[0] + v[1] * v[1] + v[2] * v[2]); }

void Normalize3(float* v) {
    float l = Length3(v);
    // A zero vector stays zero instead of turning into NaN. Vertices that no triangle touches rely
    // on this when tangents and normals are averaged.
    if (l != 0.0f) {
        v[0] /= l;
        v[1] /= l;
        v[2] /= l;
    }
}

}  // namespace

nString GetVertexFormatName(uint32_t format) {
    // The nine names take 103 characters and the loop adds at most 16 commas, so 256 holds even a
    // format with all 16 bits set. A bit above 8 has no name and leaves just its comma.
    char text[256];
    size_t n = 0;
    for (int bit = 0; bit < 16; ++bit) {
        if (!(format & (1u << bit))) continue;
        const char* name = bit < 9 ? kFormatBitNames[bit] : "";
        size_t length = strlen(name);
        memcpy(text + n, name, length);
        n += length;
        text[n++] = ',';
    }
    if (n > 0) --n;  // one trailing comma goes
    text[n] = 0;
    return nString(text);
}

// ---- materials ----

ModelSurfaceMaterial::ModelSurfaceMaterial()
    : effect(nullptr), render_layer(1), self_illuminated(false), transparent(false), blend_mode(3) {
    for (TextureSlotRecord& slot : textures) {
        slot.bitmap = nullptr;
        for (float& f : slot.factors) f = 1.0f;
        slot.flag0 = slot.flag1 = 0;
        slot.words[0] = slot.words[1] = 0;
    }
}

const char* ModelSurfaceMaterial::GetSlotName(int slot) {
    static const char* const kNames[SLOT_COUNT] = {"unknown",      "diffuse_map", "normal_map",
                                                   "specular_map", "glow_map",    "sphere_map"};
    return slot >= 0 && slot < SLOT_COUNT ? kNames[slot] : "unknown";
}

int ModelSurfaceMaterial::FindSlot(const char* slotName) {
    if (!slotName) return -1;
    // The search starts at 1 because slot 0 is "unknown", the name GetSlotName also gives for a
    // slot out of range. Asking for "unknown" therefore yields -1 like any other unmatched name.
    for (int slot = 1; slot < SLOT_COUNT; ++slot) {
        if (strcmp(slotName, GetSlotName(slot)) == 0) return slot;
    }
    return -1;
}

void ModelSurfaceMaterial::LoadTexture(int slot, const char* path) {
    vq_graphics_api_t* graphics = Graphics();
    vq_bitmap_t* bitmap = graphics && graphics->LoadBitmap ? graphics->LoadBitmap(path, 4) : nullptr;
    if (slot >= 0 && slot < SLOT_COUNT) textures[slot].bitmap = bitmap;
    // A failed load leaves a null bitmap in the slot and clears the flag. ResolveMaterialEffects
    // reads the flag to choose layer and blend mode, so textures have to be loaded before it runs.
    transparent = bitmap && (bitmap->flags & VQ_BITMAP_FLAG_ALPHA);
}

nString ResolveModelTexturePath(const char* textureName, const char* directory) {
    if (!textureName || !directory) return nString();
    nString path;
    // A leading "./" means relative to the given directory: "./wood.tga" with "models/hut" gives
    // "models/hut/wood.tga", and the slash is added only if the directory lacks one. Any other
    // name is taken as a full path.
    if (strncmp(textureName, "./", 2) == 0) {
        path.Set(directory);
        size_t n = strlen(directory);
        if (n > 0 && directory[n - 1] != '/') path.Append("/");
        path.Append(textureName + 2);
    } else {
        path.Set(textureName);
    }
    return ResolveRelativePath(path.Get());
}

// ---- surfaces ----

ModelSurface::ModelSurface(Model* model)
    : material(nullptr),
      vertex_count(0),
      positions(nullptr),
      normals(nullptr),
      colours(nullptr),
      texcoords(nullptr),
      tangents(nullptr),
      bitangents(nullptr),
      weights(nullptr),
      weight_count(0),
      indices(nullptr),
      index_count(0),
      simple_vertices(nullptr),
      current_vertex_buffer(nullptr),
      vertex_buffers{},
      index_buffer(nullptr),
      box_min{0, 0, 0},
      box_max{0, 0, 0},
      sphere_centre{0, 0, 0},
      sphere_radius(0.0f),
      owner(model) {}

ModelSurface::~ModelSurface() { FreeData(); }

bool ModelSurface::Allocate(int vertexCount, int indexCount) {
    // Old arrays and GPU buffers go first, so a surface can be allocated again. Tangents,
    // bitangents and weights stay null here; CalculateTangents creates the first two on demand.
    FreeData();
    vertex_count = vertexCount < 0 ? 0 : vertexCount;
    index_count = indexCount < 0 ? 0 : indexCount;
    simple_vertices = AllocateArray<ModelSimpleVertex>(vertex_count);
    // After a failure the counts keep the requested sizes while some arrays are null, so code that
    // walks the surface has to test the arrays and not just the counts. What was allocated stays
    // until FreeData.
    if (!simple_vertices) return false;
    positions = AllocateArray<float>(vertex_count * 3);
    normals = AllocateArray<float>(vertex_count * 3);
    colours = AllocateArray<uint32_t>(vertex_count);
    texcoords = AllocateArray<float>(vertex_count * 2);
    indices = AllocateArray<uint16_t>(index_count);
    return positions && normals && colours && texcoords && indices;
}

void ModelSurface::ReleaseBuffers() {
    vq_graphics_api_t* graphics = Graphics();
    if (index_buffer && graphics && graphics->FreeIndexBuffer) graphics->FreeIndexBuffer(index_buffer);
    index_buffer = nullptr;
    for (vq_vertex_buffer_t*& buffer : vertex_buffers) {
        if (buffer && graphics && graphics->FreeVertexBuffer) graphics->FreeVertexBuffer(buffer);
        buffer = nullptr;
    }
    // This pointer is an alias of one of the buffers released above, so it is cleared and not
    // freed a second time.
    current_vertex_buffer = nullptr;
}

void ModelSurface::FreeData() {
    // Pointers and counts are all reset below, so this can run again at no cost; Allocate and the
    // destructor both call it.
    ReleaseBuffers();
    for (void* array : {(void*)positions, (void*)normals, (void*)colours, (void*)texcoords, (void*)tangents,
                        (void*)bitangents, (void*)weights, (void*)indices, (void*)simple_vertices})
        free(array);
    positions = normals = texcoords = tangents = bitangents = nullptr;
    colours = nullptr;
    weights = nullptr;
    indices = nullptr;
    simple_vertices = nullptr;
    vertex_count = index_count = weight_count = 0;
}

namespace {

// Loads run these scans over every vertex and index of a container, so they go four floats or
// eight indices at a time.
typedef float F32x4 __attribute__((vector_size(16)));
typedef uint16_t U16x8 __attribute__((vector_size(16)));

// Lane j holds the largest of the values at positions i with i % 8 == j.
U16x8 LaneMaxima(const void* words, size_t n) {
    const uint16_t* p = (const uint16_t*)words;
    U16x8 m = {0, 0, 0, 0, 0, 0, 0, 0};
    size_t i = 0;
    for (; i + 8 <= n; i += 8) {
        U16x8 v;
        // The arrays are only aligned for their own element type, so the vector is loaded with
        // memcpy instead of through a cast pointer.
        memcpy(&v, p + i, sizeof v);
        m = v > m ? v : m;
    }
    for (; i < n; ++i) {
        uint16_t v;
        memcpy(&v, p + i, sizeof v);
        // The loop above stops at a multiple of 8, so i % 8 carries the lane rule on into the
        // tail. DropInvalidReferences depends on it to tell bones from vertices.
        m[i % 8] = v > m[i % 8] ? v : m[i % 8];
    }
    return m;
}

// Box, sphere and the two radii about the model's axis and origin of one surface, in two passes
// over the positions: the box, then the distances.
void SurfaceBounds(ModelSurface* s, float* horizontal2, float* origin2) {
    *horizontal2 = *origin2 = 0.0f;
    // An empty surface gets a zero box and sphere at the origin. Model::CalculateBounds leaves
    // such a surface out, or the zeros would pull the model's box towards the origin.
    if (s->vertex_count <= 0 || !s->positions) {
        for (int k = 0; k < 3; ++k) s->box_min[k] = s->box_max[k] = s->sphere_centre[k] = 0.0f;
        s->sphere_radius = 0.0f;
        return;
    }
    const float* p = s->positions;
    const int n = s->vertex_count;
    // Four vertices are three vectors (x0 y0 z0 x1), (y1 z1 x2 y2), (z2 x3 y3 z3): each lane keeps
    // one coordinate, gathered at the end.
    F32x4 lo[3], hi[3];
    for (int k = 0; k < 3; ++k) {
        // Every lane starts from vertex 0, in the same x y z x, y z x y, z x y z pattern the loads
        // below have. The lanes are therefore valid even when there are fewer than four vertices
        // and the vector loop does not run.
        const F32x4 first = {p[k % 3], p[(k + 1) % 3], p[(k + 2) % 3], p[k % 3]};
        lo[k] = hi[k] = first;
    }
    int i = 0;
    for (; i + 4 <= n; i += 4) {
        for (int k = 0; k < 3; ++k) {
            F32x4 v;
            // Three loads of four floats cover the twelve floats of vertices i to i + 3.
            memcpy(&v, p + i * 3 + k * 4, sizeof v);
            lo[k] = v < lo[k] ? v : lo[k];
            hi[k] = v > hi[k] ? v : hi[k];
        }
    }
    // Lanes of each coordinate: x in (0,0) (0,3) (1,2) (2,1); y in (0,1) (1,0) (1,3) (2,2); z in (0,2) (1,1) (2,0) (2,3).
    static const int kLanes[3][4][2] = {
        {{0, 0}, {0, 3}, {1, 2}, {2, 1}}, {{0, 1}, {1, 0}, {1, 3}, {2, 2}}, {{0, 2}, {1, 1}, {2, 0}, {2, 3}}};
    float mn[3], mx[3];
    for (int c = 0; c < 3; ++c) {
        mn[c] = mx[c] = p[c];
        for (const auto& lane : kLanes[c]) {
            mn[c] = fminf(mn[c], lo[lane[0]][lane[1]]);
            mx[c] = fmaxf(mx[c], hi[lane[0]][lane[1]]);
        }
    }
    // The one to three vertices left over after the groups of four.
    for (; i < n; ++i) {
        for (int c = 0; c < 3; ++c) {
            mn[c] = fminf(mn[c], p[i * 3 + c]);
            mx[c] = fmaxf(mx[c], p[i * 3 + c]);
        }
    }
    // The sphere is centred on the middle of the box, which is why the distances need a second
    // pass: the centre is not known until every vertex has been seen. The sphere encloses the
    // vertices but need not be the smallest that does.
    const float cx = (mn[0] + mx[0]) * 0.5f, cy = (mn[1] + mx[1]) * 0.5f, cz = (mn[2] + mx[2]) * 0.5f;
    F32x4 best = {0, 0, 0, 0}, h2 = best, o2 = best;
    for (i = 0; i + 4 <= n; i += 4) {
        const float* q = p + i * 3;
        const F32x4 x = {q[0], q[3], q[6], q[9]}, y = {q[1], q[4], q[7], q[10]}, z = {q[2], q[5], q[8], q[11]};
        const F32x4 dx = x - cx, dy = y - cy, dz = z - cz;
        // All three are squared lengths: d from the box centre, h from the z axis, o from the
        // origin. A vertex at (3, 4, 12) gives h = 25 and o = 169, which become radii 5 and 13
        // once the root is taken.
        const F32x4 d = dx * dx + dy * dy + dz * dz, h = x * x + y * y, o = h + z * z;
        best = d > best ? d : best;
        h2 = h > h2 ? h : h2;
        o2 = o > o2 ? o : o2;
    }
    float bestD = 0.0f, bestH = 0.0f, bestO = 0.0f;
    for (int k = 0; k < 4; ++k) {
        bestD = fmaxf(bestD, best[k]);
        bestH = fmaxf(bestH, h2[k]);
        bestO = fmaxf(bestO, o2[k]);
    }
    for (; i < n; ++i) {
        const float x = p[i * 3], y = p[i * 3 + 1], z = p[i * 3 + 2];
        const float dx = x - cx, dy = y - cy, dz = z - cz;
        const float h = x * x + y * y;
        bestD = fmaxf(bestD, dx * dx + dy * dy + dz * dz);
        bestH = fmaxf(bestH, h);
        bestO = fmaxf(bestO, h + z * z);
    }
    memcpy(s->box_min, mn, sizeof mn);
    memcpy(s->box_max, mx, sizeof mx);
    s->sphere_centre[0] = cx;
    s->sphere_centre[1] = cy;
    s->sphere_centre[2] = cz;
    // The root is taken once, for the winner. The other two results go back squared, so that
    // Model::CalculateBounds can compare them across surfaces first.
    s->sphere_radius = sqrtf(bestD);
    *horizontal2 = bestH;
    *origin2 = bestO;
}

}  // namespace

void ModelSurface::CalculateBounds() {
    float horizontal2, origin2;
    // The two radii matter to the whole model only and are dropped here; the box and sphere are
    // stored in the surface by the call.
    SurfaceBounds(this, &horizontal2, &origin2);
}

namespace {

// The corner indices and positions of triangle t; false when a corner is outside the vertices.
bool TriangleCorners(const ModelSurface* s, int t, int i[3], const float* p[3]) {
    for (int k = 0; k < 3; ++k) {
        // t is the place of the first corner in the index array, not a triangle number: callers
        // pass 0, 3, 6 and so on.
        i[k] = s->indices[t + k];
        if (i[k] >= s->vertex_count) return false;
        p[k] = s->positions + i[k] * 3;
    }
    return true;
}

}  // namespace

void ModelSurface::CalculateTangents() {
    // Arrays from an earlier call are reused and must still have room for vertex_count vertices.
    // Removing vertices keeps that true, since it lowers the count without shrinking the arrays.
    if (!tangents) tangents = AllocateArray<float>(vertex_count * 3);
    if (!bitangents) bitangents = AllocateArray<float>(vertex_count * 3);
    if (!tangents || !bitangents) return;
    // The arrays serve as running sums below, so they have to start from zero even when they are
    // reused.
    memset(tangents, 0, sizeof(float) * 3 * (size_t)vertex_count);
    memset(bitangents, 0, sizeof(float) * 3 * (size_t)vertex_count);
    if (!positions || !indices) return;
    for (int t = 0; t + 2 < index_count; t += 3) {
        int i[3];
        const float* p[3];
        if (!TriangleCorners(this, t, i, p)) continue;
        float e1[3] = {p[1][0] - p[0][0], p[1][1] - p[0][1], p[1][2] - p[0][2]};
        float e2[3] = {p[2][0] - p[0][0], p[2][1] - p[0][1], p[2][2] - p[0][2]};
        float du1 = 0, dv1 = 0, du2 = 0, dv2 = 0;
        if (texcoords) {
            const float* t0 = texcoords + i[0] * 2;
            const float* t1 = texcoords + i[1] * 2;
            const float* t2 = texcoords + i[2] * 2;
            du1 = t1[0] - t0[0];
            dv1 = t1[1] - t0[1];
            du2 = t2[0] - t0[0];
            dv2 = t2[1] - t0[1];
        }
        // The determinant of the triangle's texture-space edges. With texture corners (0,0),
        // (1,0), (0,1) it is 1, and the formulas below give tangent = e1 and bitangent = e2.
        float det = du1 * dv2 - du2 * dv1;
        float tangent[3], bitangent[3];
        if (fabsf(det) >= 0.000001f) {
            for (int k = 0; k < 3; ++k) {
                tangent[k] = (dv2 * e1[k] - dv1 * e2[k]) / det;
                bitangent[k] = (du1 * e2[k] - du2 * e1[k]) / det;
            }
        } else {
            // Without texture coordinates, or with corners on one line in texture space, no
            // direction can be solved for and the division would blow up. Fixed vectors stand in;
            // a vertex with no other triangle ends at (0, -1, 0) and (0, 0, 1) after normalising.
            tangent[0] = 0.0f, tangent[1] = -0.2f, tangent[2] = 0.0f;
            bitangent[0] = 0.0f, bitangent[1] = 0.0f, bitangent[2] = 0.2f;
        }
        for (int c = 0; c < 3; ++c) {
            for (int k = 0; k < 3; ++k) {
                // Corners shared by several triangles collect a sum, and the loop at the end turns
                // it into an averaged direction. The contributions are not normalised first, so
                // longer ones weigh more.
                tangents[i[c] * 3 + k] += tangent[k];
                bitangents[i[c] * 3 + k] += bitangent[k];
            }
        }
    }
    for (int v = 0; v < vertex_count; ++v) {
        Normalize3(tangents + v * 3);
        Normalize3(bitangents + v * 3);
    }
}

void ModelSurface::CalculateNormals() {
    if (!normals) normals = AllocateArray<float>(vertex_count * 3);
    if (!normals) return;
    memset(normals, 0, sizeof(float) * 3 * (size_t)vertex_count);
    if (!positions || !indices) return;
    for (int t = 0; t + 2 < index_count; t += 3) {
        int i[3];
        const float* p[3];
        if (!TriangleCorners(this, t, i, p)) continue;
        float a[3] = {p[2][0] - p[0][0], p[2][1] - p[0][1], p[2][2] - p[0][2]};
        float b[3] = {p[1][0] - p[0][0], p[1][1] - p[0][1], p[1][2] - p[0][2]};
        // The cross product of the third corner's edge with the second's, so the winding decides
        // the side. Corners (0,0,0), (1,0,0), (0,1,0) give (0, 0, -1); swapping two indices flips
        // the normal.
        float n[3] = {a[1] * b[2] - a[2] * b[1], a[2] * b[0] - a[0] * b[2], a[0] * b[1] - a[1] * b[0]};
        // Normalising before adding makes each triangle count the same at a shared vertex,
        // whatever its area. A triangle with no area adds zero.
        Normalize3(n);
        for (int c = 0; c < 3; ++c) {
            for (int k = 0; k < 3; ++k) normals[i[c] * 3 + k] += n[k];
        }
    }
    for (int v = 0; v < vertex_count; ++v) Normalize3(normals + v * 3);
}

// The matrix is three rows of four with the translation in the fourth column, at m[3], m[7] and
// m[11]. Only positions and normals are changed: bounds, tangents, simple vertices and GPU buffers
// have to be refreshed by the caller.
void ModelSurface::Transform(const float m[12]) {
    for (int v = 0; v < vertex_count && positions; ++v) {
        float* p = positions + v * 3;
        // The old values are copied first because each row's result overwrites a component the
        // next rows still need.
        float x = p[0], y = p[1], z = p[2];
        for (int r = 0; r < 3; ++r) p[r] = m[r * 4] * x + m[r * 4 + 1] * y + m[r * 4 + 2] * z + m[r * 4 + 3];
    }
    for (int v = 0; v < vertex_count && normals; ++v) {
        float* n = normals + v * 3;
        float x = n[0], y = n[1], z = n[2];
        // A normal is a direction, so the translation is left out. It is normalised again to undo
        // a scale in the matrix, which suits rotation with uniform scale.
        for (int r = 0; r < 3; ++r) n[r] = m[r * 4] * x + m[r * 4 + 1] * y + m[r * 4 + 2] * z;
        Normalize3(n);
    }
}

void ModelSurface::SortTriangles(const float point[3]) {
    if (index_count < 3 || !positions) return;
    const int triangles = index_count / 3;
    std::vector<float> distance((size_t)triangles);
    for (int t = 0; t < triangles; ++t) {
        float c[3] = {0, 0, 0};
        for (int k = 0; k < 3; ++k) {
            int i = indices[t * 3 + k];
            if (i >= vertex_count) continue;
            for (int a = 0; a < 3; ++a) c[a] += positions[i * 3 + a];
        }
        // The squared distance from the triangle's centre to the point gives the same order as the
        // distance itself, so no root is needed.
        float d2 = 0.0f;
        for (int a = 0; a < 3; ++a) {
            float d = c[a] * 0.33333334f - point[a];
            d2 += d * d;
        }
        distance[(size_t)t] = d2;
    }
    // Insertion by swaps: triangle k trades places with every earlier one lying farther away.
    for (int k = 1; k < triangles; ++k) {
        // After each k the first k + 1 triangles are in order, nearest first. Distances 9, 4, 1
        // become 4, 9, 1 after k = 1 and 1, 4, 9 after k = 2. The time grows with the square of
        // the triangle count.
        for (int j = 0; j < k; ++j) {
            if (distance[(size_t)j] > distance[(size_t)k]) {
                std::swap(distance[(size_t)j], distance[(size_t)k]);
                for (int a = 0; a < 3; ++a) std::swap(indices[j * 3 + a], indices[k * 3 + a]);
            }
        }
    }
}

bool ModelSurface::IsSameVertex(int i, int j) const {
    const float eps = 0.0001f;
    for (const float* array : {positions, normals, tangents, bitangents}) {
        if (!array) continue;
        for (int k = 0; k < 3; ++k) {
            // Written as "not less than" so that a NaN counts as different; NaN vertices are
            // therefore never merged.
            if (!(fabsf(array[i * 3 + k] - array[j * 3 + k]) < eps)) return false;
        }
    }
    if (texcoords) {
        for (int k = 0; k < 2; ++k) {
            if (!(fabsf(texcoords[i * 2 + k] - texcoords[j * 2 + k]) < eps)) return false;
        }
    }
    // Colours have to match exactly, unlike the values above. Bone weights are not compared, and
    // the weights of a merged vertex are dropped with it.
    return !colours || colours[i] == colours[j];
}

namespace {

// Removes the weights for which drop() holds, keeping the order of the others.
template <class F>
int CompactWeights(ModelSurface* s, F drop) {
    // The list is closed up in place: kept never runs ahead of w, so no weight is overwritten
    // before it has been read.
    int kept = 0;
    for (int w = 0; w < s->weight_count; ++w) {
        if (!drop(s->weights[w])) s->weights[kept++] = s->weights[w];
    }
    int removed = s->weight_count - kept;
    s->weight_count = kept;
    return removed;
}

}  // namespace

void ModelSurface::RemoveVertex(int v) {
    if (v < 0 || v >= vertex_count) return;
    EraseElement(positions, vertex_count, v, 3);
    EraseElement(normals, vertex_count, v, 3);
    EraseElement(colours, vertex_count, v, 1);
    EraseElement(texcoords, vertex_count, v, 2);
    EraseElement(tangents, vertex_count, v, 3);
    EraseElement(bitangents, vertex_count, v, 3);
    EraseElement(simple_vertices, vertex_count, v, 1);
    for (int i = 0; i < index_count; ++i) {
        // Indices equal to v are left alone and so name the vertex that moves into its place. A
        // caller that needs those triangles has to redirect them first. Removing vertex 3 turns
        // indices 2, 3, 5 into 2, 3, 4.
        if (indices[i] > v) --indices[i];
    }
    --vertex_count;
    // The weights of v have to go before the renumbering below. Afterwards the weights of the old
    // v + 1 also carry the number v and could not be told apart.
    CompactWeights(this, [v](const ModelVertexWeight& w) { return w.vertex == v; });
    for (int w = 0; w < weight_count; ++w) {
        if (weights[w].vertex > v) --weights[w].vertex;
    }
}

int ModelSurface::DropInvalidReferences(int boneCount) {
    // Bone numbers go into a single byte in the skinning buffers, so numbers from 256 on cannot be
    // kept even if the skeleton has more bones.
    const int bones = std::min(boneCount, 256);
    const int vertices = vertex_count;
    // A surface whose arrays were never filled (a read that stopped part-way) has nothing to keep.
    if (!indices) index_count = 0;
    if (!weights) weight_count = 0;
    // Whole files are the rule: one cheap look decides whether anything needs moving.
    const U16x8 indexLanes = LaneMaxima(indices, (size_t)(index_count > 0 ? index_count : 0));
    uint16_t highestIndex = 0;
    for (int k = 0; k < 8; ++k) highestIndex = indexLanes[k] > highestIndex ? indexLanes[k] : highestIndex;
    // A weight is four 16-bit words: bone, vertex and the two halves of its value.
    const U16x8 weightLanes = LaneMaxima(weights, (size_t)(weight_count > 0 ? weight_count : 0) * 4);
    // Eight lanes hold two weights, so bones fall in lanes 0 and 4 and vertices in lanes 1 and 5.
    // Lanes 2, 3, 6 and 7 hold pieces of the float values and are ignored.
    const int highestBone = std::max(weightLanes[0], weightLanes[4]);
    const int highestVertex = std::max(weightLanes[1], weightLanes[5]);
    const bool weightsFit = weight_count <= 0 || (highestBone < bones && highestVertex < vertices);
    // The quick exit also asks for whole triangles, since a leftover index or two has to be cut
    // off below.
    if (index_count % 3 == 0 && (index_count <= 0 || highestIndex < vertices) && weightsFit) return 0;

    // Triangles and weights are counted together for the return value. A cut-off partial triangle
    // is not counted: seven valid indices become six and the result is still 0.
    const int before = index_count / 3 + weight_count;
    int kept = 0;
    for (int t = 0; t + 2 < index_count; t += 3) {
        // One bad corner drops the whole triangle. The later ones move down in order, so the
        // drawing order of those kept does not change.
        if (indices[t] >= vertices || indices[t + 1] >= vertices || indices[t + 2] >= vertices) continue;
        for (int k = 0; k < 3; ++k) indices[kept + k] = indices[t + k];
        kept += 3;
    }
    index_count = kept;
    CompactWeights(this, [bones, vertices](const ModelVertexWeight& w) {
        return (int)w.bone >= bones || (int)w.vertex >= vertices;
    });
    return before - (index_count / 3 + weight_count);
}

namespace {

// Keeps the vertices whose flag is set, in order, leaving the surface as removing the others one at
// a time (ModelSurface::RemoveVertex) would, in one pass: per-vertex arrays closed up, indices and
// weights renumbered (a value past the vertices moves down by the number removed), the weights of
// removed vertices dropped.
void KeepVertices(ModelSurface* s, const std::vector<char>& keep) {
    const int n = s->vertex_count;
    // rank[v] is the number of kept vertices before v, which is v's new number. With keep = 1, 0,
    // 1, 1 it holds 0, 1, 1, 2: a removed vertex maps to the kept one after it, as it does with
    // RemoveVertex.
    std::vector<int> rank((size_t)n);
    int kept = 0;
    for (int v = 0; v < n; ++v) {
        rank[(size_t)v] = kept;
        kept += keep[(size_t)v] ? 1 : 0;
    }
    const int removed = n - kept;
    if (removed == 0) return;
    auto close = [&](auto* array, int width) {
        if (!array) return;
        int out = 0;
        for (int v = 0; v < n; ++v) {
            if (!keep[(size_t)v]) continue;
            // out is at most v, so moving forward through the array overwrites nothing that is
            // still to be read.
            if (out != v) memmove(array + (size_t)out * width, array + (size_t)v * width, sizeof(*array) * width);
            ++out;
        }
    };
    close(s->positions, 3);
    close(s->normals, 3);
    close(s->colours, 1);
    close(s->texcoords, 2);
    close(s->tangents, 3);
    close(s->bitangents, 3);
    close(s->simple_vertices, 1);
    auto renumber = [&](int value) { return value < n ? rank[(size_t)value] : value - removed; };
    for (int i = 0; i < s->index_count; ++i) s->indices[i] = (uint16_t)renumber(s->indices[i]);
    // This has to come before the weights are renumbered, because keep is indexed by the old
    // vertex numbers.
    CompactWeights(s, [&](const ModelVertexWeight& w) { return (int)w.vertex < n && !keep[w.vertex]; });
    for (int w = 0; w < s->weight_count; ++w) s->weights[w].vertex = (uint16_t)renumber(s->weights[w].vertex);
    // The count changes last; everything above works with the old one.
    s->vertex_count = kept;
}

// Vertices whose positions lie within 0.0001 of each other on every axis share a cell of this grid
// or a neighbouring one; far from the origin, where floats are that far apart, equal values share one.
struct VertexGrid {
    struct Key {
        int64_t c[3];
        bool operator==(const Key& o) const { return c[0] == o.c[0] && c[1] == o.c[1] && c[2] == o.c[2]; }
    };
    struct Hash {
        size_t operator()(const Key& k) const {
            uint64_t h = 1469598103934665603ull;
            // Mixes the three cell numbers into one value. Different cells may share a hash, and
            // operator== then tells them apart.
            for (int64_t v : k.c) h = (h ^ (uint64_t)v) * 1099511628211ull;
            return (size_t)h;
        }
    };
    // Cells are 0.001 wide, ten times the tolerance of IsSameVertex, so two matching vertices are
    // at most one cell apart on each axis. For example, 0.00195 and 0.00203 fall in cells 1 and 2.
    // False means the vertex stays out of the grid.
    static bool CellOf(const float* p, Key* key) {
        for (int k = 0; k < 3; ++k) {
            // An infinite or NaN coordinate can match nothing in IsSameVertex, as the difference
            // is infinite or NaN, so leaving the vertex out loses no merge.
            if (!std::isfinite(p[k])) return false;
            const double q = std::floor((double)p[k] * 1000.0);
            if (std::fabs(q) < 4e15) {
                // Ordinary cells get even keys and the very large values below get odd ones, so
                // the two kinds cannot meet. Neighbouring ordinary cells are therefore 2 apart.
                key->c[k] = (int64_t)q * 2;
            } else {
                uint32_t bits;
                memcpy(&bits, &p[k], sizeof bits);
                // At this size neighbouring floats are much farther apart than the tolerance, so
                // only equal values can match, and equal values have equal bits. It also avoids
                // converting a double too large for 64 bits.
                key->c[k] = (int64_t)bits * 2 + 1;
            }
        }
        return true;
    }
    std::unordered_map<Key, std::vector<int>, Hash> cells;
};

}  // namespace

bool ModelSurface::Optimize() {
    // The order of the steps matters: merging vertices can make triangles degenerate, dropping
    // triangles can leave vertices unreferenced, and removing those takes their weights along. The
    // counts kept here decide the return value, since each change lowers at least one of them.
    const int verticesBefore = vertex_count, indicesBefore = index_count, weightsBefore = weight_count;
    // 1. Identical vertices: each is compared with the later ones in order, and a later one that is
    // the same is merged into it. Only vertices in neighbouring cells of a grid can be the same, so
    // only those are compared. When one is removed, the vertex that moves into its place is passed
    // over in this round (the next round of OptimizeSurfaces compares it), as the one-by-one
    // removal always did.
    if (vertex_count > 1 && positions) {
        const int n = vertex_count;
        VertexGrid grid;
        std::vector<char> alive((size_t)n, 1);
        // next and previous link the vertices still alive, and survivor names the vertex each one
        // was merged into, or itself. Vertices keep their old numbers until KeepVertices closes
        // the arrays.
        std::vector<int> next((size_t)n), previous((size_t)n), survivor((size_t)n);
        // Alive vertices before each one, for the place a removal reports (a Fenwick tree).
        std::vector<int> tree((size_t)n + 1, 0);
        auto add = [&](int v, int d) {
            for (int k = v + 1; k <= n; k += k & -k) tree[(size_t)k] += d;
        };
        // Vertex v is stored at place v + 1 of the tree, so the sum up to v leaves v itself out.
        // With vertex 2 gone, before(4) is 3, the place vertex 4 would have after one-by-one
        // removal.
        auto before = [&](int v) {
            int sum = 0;
            for (int k = v; k > 0; k -= k & -k) sum += tree[(size_t)k];
            return sum;
        };
        for (int v = 0; v < n; ++v) {
            next[(size_t)v] = v + 1;
            previous[(size_t)v] = v - 1;
            survivor[(size_t)v] = v;
            add(v, 1);
            VertexGrid::Key key;
            if (VertexGrid::CellOf(positions + v * 3, &key)) grid.cells[key].push_back(v);
        }
        std::vector<int> candidates;
        bool merged = false;
        // Following next skips the vertices merged away so far.
        for (int i = 0; i < n; i = next[(size_t)i]) {
            VertexGrid::Key centre;
            if (!VertexGrid::CellOf(positions + i * 3, &centre)) continue;
            candidates.clear();
            for (int dx = -1; dx <= 1; ++dx)
                for (int dy = -1; dy <= 1; ++dy)
                    for (int dz = -1; dz <= 1; ++dz) {
                        // The step is 2 because CellOf doubles the cell numbers. Together the
                        // loops visit the vertex's own cell and its 26 neighbours.
                        VertexGrid::Key key = {{centre.c[0] + 2 * dx, centre.c[1] + 2 * dy, centre.c[2] + 2 * dz}};
                        auto found = grid.cells.find(key);
                        if (found == grid.cells.end()) continue;
                        for (int j : found->second)
                            if (j > i && alive[(size_t)j]) candidates.push_back(j);
                    }
            // Candidates come from several cells, but they have to be tried in vertex order for
            // the skipping below to give the same result as a plain scan.
            std::sort(candidates.begin(), candidates.end());
            int passed = -1;
            for (int j : candidates) {
                // With four identical vertices 0 to 3, vertex 1 goes and 2 is passed over, then 3
                // goes. Vertices 0 and 2 remain, and the next round merges them.
                if (j == passed || !IsSameVertex(i, j)) continue;
                VQ_Log(0, "ModelSurface::Optimize removing identical vertex #%d.", before(j));
                alive[(size_t)j] = 0;
                // Vertex i cannot be merged away later, because the outer loop moves upwards and
                // only removes vertices with larger numbers. One lookup in survivor is therefore
                // enough when the indices are redirected.
                survivor[(size_t)j] = i;
                add(j, -1);
                merged = true;
                const int after = next[(size_t)j], prior = previous[(size_t)j];
                if (prior >= 0) next[(size_t)prior] = after;
                if (after < n) previous[(size_t)after] = prior;
                passed = after;
            }
        }
        if (merged) {
            for (int k = 0; k < index_count; ++k) {
                // Indices are redirected while they still hold old numbers; KeepVertices then
                // renumbers them. In the other order survivor would be indexed with new numbers.
                if (indices[k] < n) indices[k] = (uint16_t)survivor[indices[k]];
            }
            KeepVertices(this, alive);
        }
    }
    // 2. Degenerate triangles, closed up in one pass; each is reported at its place then.
    if (index_count >= 3) {
        // One or two indices may follow the last whole triangle. They are kept and moved up behind
        // the remaining triangles: ten indices with one triangle dropped become 6 + 1 = 7.
        const int triangles = index_count / 3, rest = index_count % 3;
        int kept = 0;
        for (int k = 0; k < triangles; ++k) {
            const uint16_t* tri = indices + k * 3;
            bool degenerate = false;
            if (tri[0] == tri[1] || tri[0] == tri[2] || tri[1] == tri[2]) {
                VQ_Log(0, "ModelSurface::Optimize Surface triangle #%d degenerated (indices %d %d %d)", kept, tri[0],
                       tri[1], tri[2]);
                degenerate = true;
            } else if (tri[0] < vertex_count && tri[1] < vertex_count && tri[2] < vertex_count) {
                static const int kPairs[3][2] = {{0, 1}, {0, 2}, {1, 2}};
                for (const auto& pair : kPairs) {
                    // Two corners may differ in normal or texture coordinate, so step 1 keeps them
                    // apart, and yet lie in the same place. Such a triangle has no area and goes
                    // as well.
                    const float* a = positions + tri[pair[0]] * 3;
                    const float* b = positions + tri[pair[1]] * 3;
                    if (fabsf(a[0] - b[0]) < 0.000001f && fabsf(a[1] - b[1]) < 0.000001f &&
                        fabsf(a[2] - b[2]) < 0.000001f)
                        degenerate = true;
                }
                if (degenerate)
                    VQ_Log(0,
                           "ModelSurface::Optimize Surface triangle #%d degenerated, same positions (indices %d %d %d)",
                           kept, tri[0], tri[1], tri[2]);
            }
            if (degenerate) continue;
            if (kept != k) memmove(indices + kept * 3, tri, sizeof(uint16_t) * 3);
            ++kept;
        }
        if (kept != triangles) {
            memmove(indices + kept * 3, indices + triangles * 3, sizeof(uint16_t) * (size_t)rest);
            index_count = kept * 3 + rest;
        }
    }
    // 3. Unreferenced vertices, each reported at its place when it goes.
    {
        std::vector<char> referenced((size_t)vertex_count, 0);
        for (int k = 0; k < index_count; ++k) {
            // An index past the vertices marks nothing, and its triangle is left as it is.
            if (indices[k] < vertex_count) referenced[indices[k]] = 1;
        }
        int kept = 0;
        for (int v = 0; v < vertex_count; ++v) {
            if (referenced[(size_t)v]) {
                ++kept;
                continue;
            }
            VQ_Log(0, "ModelSurface::Optimize Surface vertex #%d never referenced.", kept);
        }
        if (kept != vertex_count) KeepVertices(this, referenced);
    }
    // 4. Weights.
    const int weightsBeforeStep = weight_count;
    // Sums are corrected only when this drops something. Weights 0.6, 0.36 and 0.04 lose the last
    // one, the rest sum to 0.96, and dividing gives 0.625 and 0.375. A vertex whose sum is still 1
    // or more is left as it is.
    if (CompactWeights(this, [](const ModelVertexWeight& w) { return w.weight < 0.05f; }) > 0) {
        std::vector<float> sums((size_t)vertex_count, 0.0f);
        for (int w = 0; w < weight_count; ++w) {
            if (weights[w].vertex < vertex_count) sums[weights[w].vertex] += weights[w].weight;
        }
        for (int w = 0; w < weight_count; ++w) {
            if (weights[w].vertex >= vertex_count) continue;
            float sum = sums[weights[w].vertex];
            if (sum < 1.0f && sum > 0.0f) weights[w].weight /= sum;
        }
    }
    // Weights of the same bone and vertex add up in the first of them, in order.
    {
        std::unordered_map<uint32_t, int> first;
        int kept = 0;
        for (int w = 0; w < weight_count; ++w) {
            // Bone and vertex are 16 bits each, so the two together fit one 32-bit key without
            // clashes.
            const uint32_t key = (uint32_t)weights[w].bone << 16 | weights[w].vertex;
            auto found = first.find(key);
            if (found != first.end()) {
                // found->second is a place in the closed-up list, at or before w, so it already
                // holds the kept weight.
                weights[found->second].weight += weights[w].weight;
                continue;
            }
            first.emplace(key, kept);
            weights[kept++] = weights[w];
        }
        weight_count = kept;
    }
    if (weight_count < weightsBeforeStep)
        VQ_Log(0, "ModelSurface::Optimize %d vertex weights with near zero (less than %g) weight removed.",
               weightsBeforeStep - weight_count, 0.05);
    return vertex_count != verticesBefore || index_count != indicesBefore || weight_count != weightsBefore;
}

// ---- GPU buffers ----

namespace {

// Writes vertex i of the surface in the layout of the format; returns the bytes written.
uint8_t* WriteVertex(const ModelSurface* s, int i, uint32_t format, uint8_t* out) {
    auto put = [&out](const void* data, size_t n) {
        memcpy(out, data, n);
        out += n;
    };
    put(s->positions + i * 3, 12);
    // The colour goes out as white whatever the surface's colour array holds, as in
    // RefreshSimpleVertices.
    const uint32_t white = 0xFFFFFFFFu;
    put(&white, 4);
    put(s->texcoords + i * 2, 8);
    // The order and sizes have to agree with VQG_VertexStride: 24 bytes for format 7, then 12 more
    // for each of normal, tangent and bitangent. The arrays are not tested here, so callers have
    // to make sure the format's arrays exist.
    if (format & VQ_VERTEX_NORMAL) put(s->normals + i * 3, 12);
    if (format & VQ_VERTEX_TANGENT) put(s->tangents + i * 3, 12);
    if (format & VQ_VERTEX_BITANGENT) put(s->bitangents + i * 3, 12);
    return out;
}

// Creates the buffer of a format when missing and fills every vertex; skinning formats get their
// four bone indices and weights from the surface's weights.
void FillBuffer(ModelSurface* s, int slot) {
    vq_graphics_api_t* graphics = Graphics();
    if (!graphics || !graphics->CreateVertexBuffer || !graphics->LockVertexBuffer || !graphics->UnlockVertexBuffer)
        return;
    const uint32_t format = kSurfaceFormats[slot];
    vq_vertex_buffer_t*& buffer = s->vertex_buffers[slot];
    // An existing buffer is refilled at the size it was created with. If vertex_count has changed
    // since, ReleaseBuffers has to come first, as in RebuildVertexBuffers.
    if (!buffer) buffer = graphics->CreateVertexBuffer(format, nullptr, (uint32_t)s->vertex_count, 4);
    if (!buffer || !graphics->LockVertexBuffer(buffer) || !buffer->mapped) return;
    const bool skinning = (format & VQ_VERTEX_4_BONE_INDICES) != 0;
    const size_t stride = VQG_VertexStride(format);
    uint8_t* base = (uint8_t*)buffer->mapped;
    uint8_t* out = base;
    for (int i = 0; i < s->vertex_count; ++i) {
        out = WriteVertex(s, i, format, out);
        if (skinning) {
            // Four one-byte bone numbers and four float weights make 20 bytes. Zeroing them means
            // slots without a weight add nothing to the vertex.
            memset(out, 0, 20);
            out += 20;
        }
    }
    if (skinning) {
        // Four slots per vertex: the first four weights in array order, then each further one
        // replaces the smallest (the lowest slot on a tie). Full vertices summing below 1 are scaled up.
        const size_t skinOffset = stride - 20;
        std::vector<uint8_t> counter((size_t)s->vertex_count, 0);
        for (int w = 0; w < s->weight_count; ++w) {
            const ModelVertexWeight& weight = s->weights[w];
            if (weight.vertex >= s->vertex_count) continue;
            uint8_t* skin = base + (size_t)weight.vertex * stride + skinOffset;
            float* slots = (float*)(skin + 4);
            // Counts the filled slots and stops at 4, which also marks the vertex as full for the
            // scaling pass below.
            uint8_t& n = counter[weight.vertex];
            int slot;
            if (n < 4) {
                slot = n++;
            } else {
                slot = 0;
                // Slots 0.4, 0.2, 0.1, 0.1 and a fifth weight of 0.2: the comparison is strict, so
                // of the two 0.1 slots the first one, slot 2, is replaced.
                for (int k = 1; k < 4; ++k) {
                    if (slots[k] < slots[slot]) slot = k;
                }
            }
            skin[slot] = (uint8_t)(weight.bone & 0xFF);
            slots[slot] = weight.weight;
        }
        for (int v = 0; v < s->vertex_count; ++v) {
            // Vertices with fewer than four weights keep them as stored. Full ones may have lost
            // some to replacement: 0.4, 0.2, 0.2, 0.1 sum to 0.9 and become about 0.444, 0.222,
            // 0.222, 0.111.
            if (counter[(size_t)v] != 4) continue;
            float* slots = (float*)(base + (size_t)v * stride + skinOffset + 4);
            float sum = slots[0] + slots[1] + slots[2] + slots[3];
            if (sum < 1.0f && sum > 0.0f) {
                for (int k = 0; k < 4; ++k) slots[k] /= sum;
            }
        }
    }
    graphics->UnlockVertexBuffer(buffer);
}

}  // namespace

void ModelSurface::BuildVertexBuffers() {
    vq_graphics_api_t* graphics = Graphics();
    // An index buffer that exists is kept as it is, so after the indices change ReleaseBuffers has
    // to run before this.
    if (!index_buffer && graphics && graphics->CreateIndexBuffer)
        index_buffer = graphics->CreateIndexBuffer(indices, (uint32_t)index_count, 4);
    // Each richer layout needs the arrays of the one before plus one more, which is why the tests
    // are nested: without normals only slot 0 is filled.
    if (positions && colours && texcoords) {
        FillBuffer(this, 0);
        if (normals) {
            FillBuffer(this, 1);
            if (tangents) {
                FillBuffer(this, 2);
                if (bitangents) FillBuffer(this, 3);
            }
        }
    }
    // The material's effect decides which layout the surface is drawn with, so effects should be
    // resolved before the buffers are built. A surface without a material asks with a null effect.
    uint32_t format = ShaderEffectManager::GetVertexFormat(material ? material->effect : nullptr);
    int slot = FormatSlot(format);
    // The built formats are taken as they stand: a format whose arrays are missing gives none here
    // instead of building again.
    current_vertex_buffer =
        slot >= 0 && slot < 4 ? vertex_buffers[slot] : Model::GetVertexBufferForVertexFormat(this, format);
}

// Does nothing unless the surface has weights and normals, so the slots may stay null. The index
// buffer is not made here; that is left to BuildVertexBuffers.
void ModelSurface::BuildSkinningVertexBuffers() {
    if (!positions || !colours || !texcoords || !normals || !weights) return;
    FillBuffer(this, 4);
    if (tangents && bitangents) FillBuffer(this, 5);
}

vq_vertex_buffer_t* Model::GetVertexBufferForVertexFormat(ModelSurface* surface, uint32_t format) {
    if (!surface) return nullptr;
    switch (format) {
        case 7:
            // This layout is handed out without being built on demand, so it is null until
            // BuildVertexBuffers has run.
            return surface->vertex_buffers[0];
        case 15:
        case 47:
        case 111: {
            int slot = FormatSlot(format);
            // Tangents are worked out when a layout first needs them. They have to exist before
            // the build below, because BuildVertexBuffers leaves out layouts whose arrays are
            // missing.
            if ((format == 47 && !surface->tangents) || (format == 111 && !surface->bitangents)) {
                if (surface->texcoords) surface->CalculateTangents();
            }
            if (!surface->vertex_buffers[slot]) surface->BuildVertexBuffers();
            // Still null when an array the layout needs is missing or the graphics service could
            // not create the buffer, so callers have to test it.
            return surface->vertex_buffers[slot];
        }
        case 399:
            if (!surface->vertex_buffers[4]) surface->BuildSkinningVertexBuffers();
            return surface->vertex_buffers[4];
        default:
            VQ_Popup(1, "Model::GetVertexBufferForVertexFormat failed to return vertex buffer for format '%s'.",
                     GetVertexFormatName(format).Get());
            return nullptr;
    }
}

// ---- the model ----

Model::Model()
    : reference_count(0),
      skeleton(nullptr),
      bbox_min{1000000.0f, 1000000.0f, 1000000.0f},
      bbox_max{-1000000.0f, -1000000.0f, -1000000.0f},
      sphere_centre{0, 0, 0},
      sphere_radius(0.0f),
      horizontal_radius(0.0f),
      bounding_radius(0.0f),
      bone_maps_resolved(false),
      built_in(false),
      loading(false),
      loader_thread(0) {}

Model::~Model() { FreeData(); }

void Model::FreeData() {
    delete skeleton;
    skeleton = nullptr;
    // Surfaces point to these materials without owning them. Deleting the materials first works
    // because the ModelSurface destructor does not touch its material.
    for (ModelSurfaceMaterial* material : materials) delete material;
    materials.clear();
    for (ModelSurface* surface : surfaces) delete surface;
    surfaces.clear();
}

ModelSurfaceMaterial* Model::FindMaterial(const char* materialName) const {
    if (!materialName) return nullptr;
    for (ModelSurfaceMaterial* material : materials) {
        if (material->name == materialName) return material;
    }
    return nullptr;
}

void Model::CalculateBounds() {
    for (int k = 0; k < 3; ++k) {
        // The box starts inside out so that the first surface's values win every comparison. A
        // model with no placed vertices keeps it that way, with its minimum above its maximum.
        bbox_min[k] = 1000000.0f;
        bbox_max[k] = -1000000.0f;
        sphere_centre[k] = 0.0f;
    }
    sphere_radius = 0.0f;
    bool first = true;
    float best2 = 0.0f, horizontal2 = 0.0f;
    for (ModelSurface* surface : surfaces) {
        float h2, o2;
        // This also refreshes the surface's own box and sphere, which the merging below reads.
        SurfaceBounds(surface, &h2, &o2);
        // A surface without vertices has no place: it moves neither the box nor the sphere.
        if (surface->vertex_count <= 0 || !surface->positions) continue;
        for (int k = 0; k < 3; ++k) {
            bbox_min[k] = std::min(bbox_min[k], surface->box_min[k]);
            bbox_max[k] = std::max(bbox_max[k], surface->box_max[k]);
        }
        horizontal2 = std::max(horizontal2, h2);
        best2 = std::max(best2, o2);
        if (first) {
            // The first surface with vertices gives its sphere unchanged; later ones are merged
            // into it, so the result can depend on the order of the surfaces.
            memcpy(sphere_centre, surface->sphere_centre, sizeof sphere_centre);
            sphere_radius = surface->sphere_radius;
            first = false;
            continue;
        }
        const float* c = surface->sphere_centre;
        const float r = surface->sphere_radius;
        float u[3] = {c[0] - sphere_centre[0], c[1] - sphere_centre[1], c[2] - sphere_centre[2]};
        float d = Length3(u);
        // The sphere so far already holds the new one when its radius reaches the new sphere's far
        // side, d + r.
        if (!(sphere_radius < d + r)) continue;
        // With equal centres there is no direction; u stays zero and the merged centre is the same
        // point.
        if (d != 0.0f) {
            for (float& x : u) x /= d;
        }
        float merged[3];
        // The middle of the span from one sphere's far side to the other's. Radius 1 at x = 0 and
        // radius 3 at x = 4 span -1 to 7, so the centre is (0 + 4 + 2) / 2 = 3 and the radius
        // below comes out as 4.
        for (int k = 0; k < 3; ++k) merged[k] = (sphere_centre[k] + c[k] + u[k] * (r - sphere_radius)) * 0.5f;
        float a[3] = {sphere_centre[0] - merged[0], sphere_centre[1] - merged[1], sphere_centre[2] - merged[2]};
        float b[3] = {c[0] - merged[0], c[1] - merged[1], c[2] - merged[2]};
        // Whole numbers rounded up, so that the merged sphere still holds both.
        float ra = ceilf(Length3(a) + sphere_radius);
        float rb = ceilf(Length3(b) + r);
        memcpy(sphere_centre, merged, sizeof merged);
        sphere_radius = std::max(ra, rb);
    }
    // These two radii are measured from the model's own z axis and origin, not from the sphere's
    // centre, and come straight from the vertices, so the rounding above does not affect them.
    horizontal_radius = sqrtf(horizontal2);
    bounding_radius = sqrtf(best2);
}

// Copies positions and texture coordinates into the packed vertices, so it has to run again after
// either changes, for instance after Transform. Missing arrays leave zeros, and the colour is
// white.
void Model::RefreshSimpleVertices() {
    for (ModelSurface* s : surfaces) {
        ModelSimpleVertex* out = s->simple_vertices;
        if (!out) continue;
        const float* p = s->positions;
        const float* t = s->texcoords;
        for (int i = 0; i < s->vertex_count; ++i) {
            ModelSimpleVertex v = {0.0f, 0.0f, 0.0f, 0xFFFFFFFFu, 0.0f, 0.0f};
            if (p) v.x = p[i * 3], v.y = p[i * 3 + 1], v.z = p[i * 3 + 2];
            if (t) v.u = t[i * 2], v.v = t[i * 2 + 1];
            out[i] = v;
        }
    }
}

void Model::ResolveMaterialEffects() {
    // The answer holds for the whole model, so the skeleton and all weights have to be in place
    // before the effects are chosen.
    const bool skinned = IsSkinned();
    for (ModelSurfaceMaterial* material : materials) {
        material->effect = ShaderEffectManager::FindMaterialEffect(material, skinned, true);
        if (material->transparent || TagSet::HasTag(material->tags, "WATER")) {
            material->render_layer = 3;
            material->blend_mode = 1;
        }
        // Tested after transparency so that it wins: foliage with an alpha texture is first moved
        // to layer 3 and then put back on layer 1, with blend mode 1 either way.
        if (TagSet::HasTag(material->tags, "FOLIAGE")) {
            material->render_layer = 1;
            material->blend_mode = 1;
        }
    }
}

bool Model::OptimizeSurfaces() {
    const uint32_t start = VQ_GetTime();
    const int vertices = GetVertexCount(), triangles = GetTriangleCount(), weights = GetVertexWeightCount();
    // One round can leave work behind, since Optimize passes over the vertex following each
    // removed one. Every further round needs a total to have dropped, and totals cannot fall below
    // zero, so the loop ends.
    for (;;) {
        int v = GetVertexCount(), t = GetTriangleCount(), w = GetVertexWeightCount();
        for (ModelSurface* surface : surfaces) surface->Optimize();
        if (v == GetVertexCount() && t == GetTriangleCount() && w == GetVertexWeightCount()) break;
    }
    // True means something was removed. GPU buffers are not touched here, and any made before hold
    // the old vertices until RebuildVertexBuffers runs.
    if (GetVertexCount() >= vertices && GetTriangleCount() >= triangles && GetVertexWeightCount() >= weights)
        return false;
    VQ_Log(1, "Model '%s' can be optimized (%d -> %d verts, %d -> %d tris in %d msecs).", name.Get(), vertices,
           GetVertexCount(), triangles, GetTriangleCount(), (int)(VQ_GetTime() - start));
    return true;
}

void Model::RebuildVertexBuffers() {
    for (ModelSurface* surface : surfaces) {
        // Without the release, BuildVertexBuffers would keep the old index buffer and refill
        // vertex buffers of the old size. Skinning buffers go too, and
        // GetVertexBufferForVertexFormat makes the one for format 399 again when asked.
        surface->ReleaseBuffers();
        surface->BuildVertexBuffers();
    }
}

void Model::CalculateTangents() {
    for (ModelSurface* surface : surfaces) surface->CalculateTangents();
}

int Model::GetVertexCount() const {
    int n = 0;
    for (const ModelSurface* s : surfaces) n += s->vertex_count;
    return n;
}

int Model::GetTriangleCount() const {
    int n = 0;
    for (const ModelSurface* s : surfaces) n += s->index_count / 3;
    return n;
}

int Model::GetVertexWeightCount() const {
    int n = 0;
    for (const ModelSurface* s : surfaces) n += s->weight_count;
    return n;
}

bool Model::IsSkinned() const {
    if (surfaces.empty() || !skeleton) return false;
    for (const ModelSurface* s : surfaces) {
        // A single surface without weights makes the whole model count as unskinned, and
        // ResolveMaterialEffects then picks unskinned effects for all of its materials.
        if (!s->weights || s->weight_count <= 0) return false;
    }
    return true;
}

bool Model::HasTransparentSurface() const {
    for (const ModelSurface* s : surfaces) {
        // The test goes through the surfaces, so a transparent material that no surface refers to
        // does not count.
        if (s->material && s->material->transparent) return true;
    }
    return false;
}

bool Model::HasGlowMap() const {
    for (const ModelSurface* s : surfaces) {
        // What counts is a loaded bitmap: a glow map that failed to load leaves the slot null and
        // the model without glow.
        if (s->material && s->material->textures[ModelSurfaceMaterial::SLOT_GLOW_MAP].bitmap) return true;
    }
    return false;
}
