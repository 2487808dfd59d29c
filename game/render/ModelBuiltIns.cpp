// The built meshes registered by name ("box", "cylinder", "box_rigged") and the ray test
// against a model's triangles.
#include <cmath>
#include <cstring>
#include <vector>

#include "core/MathUtil.h"
#include "render/Model.h"

namespace {

// Builds box, cylinder and rigged box meshes in memory, and tests a segment against the triangles
// of a model. The shape functions append quads to a plain vertex and index list, which is then
// copied into a single-surface model; the rigged box adds a skeleton to a finished box.
// Registration makes one of each and puts them straight into the manager's list. Builder and ray
// test share one winding rule, the triangle's cross product pointing into the solid, so a change
// to one needs the same change in the other.
struct MeshBuilder {
    std::vector<float> vertices;  // x, y, z per vertex
    std::vector<uint16_t> indices;
};

// Appends a quad (a, b, c, d in order round the face) as two triangles wound so that
// (V1 - V0) x (V2 - V0) points into the solid, the side the ray test and the slicer expect.
void AddQuad(MeshBuilder* part, const float a[3], const float b[3], const float c[3], const float d[3],
             const float inward[3]) {
    // Taken before the corners are appended, so it is the index of the first new one. The second
    // quad of a mesh gets base 4 and, unflipped, the indices 4, 5, 6, 4, 6, 7. Being 16 bits wide,
    // it limits a mesh to 65536 vertices.
    uint16_t base = (uint16_t)(part->vertices.size() / 3);
    for (const float* v : {a, b, c, d}) part->vertices.insert(part->vertices.end(), v, v + 3);
    float e1[3] = {b[0] - a[0], b[1] - a[1], b[2] - a[2]};
    float e2[3] = {c[0] - a[0], c[1] - a[1], c[2] - a[2]};
    float n[3] = {e1[1] * e2[2] - e1[2] * e2[1], e1[2] * e2[0] - e1[0] * e2[2], e1[0] * e2[1] - e1[1] * e2[0]};
    // Only the sign matters, so inward need not be unit length. Callers may list the corners in
    // either direction round the face, but they must follow its outline, since both triangles
    // share the diagonal a to c.
    bool flip = n[0] * inward[0] + n[1] * inward[1] + n[2] * inward[2] < 0.0f;
    uint16_t t[6] = {0, 1, 2, 0, 2, 3};
    if (flip) {
        uint16_t f[6] = {0, 2, 1, 0, 3, 2};
        memcpy(t, f, sizeof t);
    }
    for (uint16_t i : t) part->indices.push_back((uint16_t)(base + i));
}

// A model of one surface holding the mesh: white, without texture coordinates' variation,
// smooth normals, bounds computed.
Model* MakeModel(const char* name, const MeshBuilder& mesh) {
    // The surface joins the model before its arrays are allocated. If that fails, the filling is
    // skipped and the model is still returned, so callers get a non-null pointer either way.
    Model* model = new Model();
    model->name = name;
    ModelSurface* surface = new ModelSurface(model);
    surface->name = "mesh";
    model->surfaces.push_back(surface);
    if (surface->Allocate((int)(mesh.vertices.size() / 3), (int)mesh.indices.size())) {
        memcpy(surface->positions, mesh.vertices.data(), sizeof(float) * mesh.vertices.size());
        memcpy(surface->indices, mesh.indices.data(), sizeof(uint16_t) * mesh.indices.size());
        for (int i = 0; i < surface->vertex_count; ++i) surface->colours[i] = 0xFFFFFFFFu;
        memset(surface->texcoords, 0, sizeof(float) * 2 * (size_t)surface->vertex_count);
        surface->CalculateNormals();
    }
    // Must follow the copy above, since the bounds come from the positions.
    model->CalculateBounds();
    model->RefreshSimpleVertices();
    return model;
}

// Corners 0 to 3 go round the z0 end and 4 to 7 repeat them at z1, so corner i + 4 lies directly
// below corner i. Each face appends its own four corners, giving 24 vertices and 36 indices.
void AddBox(MeshBuilder* part, float w, float h, float d) {
    float x0 = -w * 0.5f, x1 = w * 0.5f, y0 = -h * 0.5f, y1 = h * 0.5f, z0 = -d, z1 = 0.0f;
    float p[8][3] = {{x0, y0, z0}, {x1, y0, z0}, {x1, y1, z0}, {x0, y1, z0},
                     {x0, y0, z1}, {x1, y0, z1}, {x1, y1, z1}, {x0, y1, z1}};
    const float in[6][3] = {{0, 0, 1}, {0, 0, -1}, {0, 1, 0}, {0, -1, 0}, {-1, 0, 0}, {1, 0, 0}};
    AddQuad(part, p[0], p[1], p[2], p[3], in[0]);  // top (z0)
    AddQuad(part, p[4], p[5], p[6], p[7], in[1]);  // bottom (z1)
    AddQuad(part, p[0], p[1], p[5], p[4], in[2]);  // -y
    AddQuad(part, p[3], p[2], p[6], p[7], in[3]);  // +y
    AddQuad(part, p[1], p[2], p[6], p[5], in[4]);  // +x
    AddQuad(part, p[0], p[3], p[7], p[4], in[5]);  // -x
}

// The bind matrix is a pure translation, with the offset in elements 3, 7 and 11.
void AddBone(Skeleton* skeleton, const char* name, const char* parent, float x, float y, float z) {
    float bind[16];
    IdentityMatrix4x4(bind);
    bind[3] = x;
    bind[7] = y;
    bind[11] = z;
    skeleton->AddBone(name, parent, bind);
}

}  // namespace

// Neither tests the flag nor looks for taken names, so a second call would list every mesh twice.
// It takes no lock itself.
void ModelManager::RegisterBuiltIns() {
    built_ins_ = true;
    for (Model* model : {MakeBox("box", 60.0f, 60.0f, 100.0f), MakeCylinder("cylinder", 20.0f, 80.0f, 16),
                         MakeRiggedBox("box_rigged", 30.0f, 30.0f, 80.0f)}) {
        // Set before the model is listed; it is what keeps the data when the reference count falls
        // to 0.
        model->built_in = true;
        models_.push_back(model);
    }
}

Model* ModelManager::MakeBox(const char* name, float w, float h, float d) {
    MeshBuilder mesh;
    AddBox(&mesh, w, h, d);
    return MakeModel(name, mesh);
}

Model* ModelManager::MakeCylinder(const char* name, float radius, float depth, int sides) {
    MeshBuilder mesh;
    if (sides < 3) sides = 3;
    // At 256 sides the wall has 1024 vertices, well within 16-bit indices.
    if (sides > 256) sides = 256;
    for (int i = 0; i < sides; ++i) {
        float a0 = 6.2831853f * i / sides, a1 = 6.2831853f * (i + 1) / sides;
        float p0[3] = {radius * cosf(a0), radius * sinf(a0), -depth};
        float p1[3] = {radius * cosf(a1), radius * sinf(a1), -depth};
        float p2[3] = {p1[0], p1[1], 0.0f};
        float p3[3] = {p0[0], p0[1], 0.0f};
        // The wall's inward direction is taken at the middle angle of the side. With 16 sides the
        // first spans 0 to 0.393, so inward is about (-0.98, -0.20, 0).
        float am = (a0 + a1) * 0.5f;
        float inward[3] = {-cosf(am), -sinf(am), 0.0f};
        AddQuad(&mesh, p0, p1, p2, p3, inward);
    }
    return MakeModel(name, mesh);
}

Model* ModelManager::MakeRiggedBox(const char* name, float w, float h, float d) {
    Model* model = MakeBox(name, w, h, d);
    model->skeleton = new Skeleton("box_rigged");
    AddBone(model->skeleton, "root", "", 0.0f, 0.0f, 0.0f);
    // Offsets are not reduced by the parent's: for a 30 x 30 x 80 box "weapon" is at (15, 0, -48)
    // and its child "barrel_position" at (35, 0, -48). Parents are added before their children,
    // and the bones are linked once all are in.
    AddBone(model->skeleton, "weapon", "root", w * 0.5f, 0.0f, -d * 0.6f);
    AddBone(model->skeleton, "barrel_position", "weapon", w * 0.5f + 20.0f, 0.0f, -d * 0.6f);
    AddBone(model->skeleton, "shell_eject_position", "weapon", w * 0.5f + 5.0f, 4.0f, -d * 0.6f);
    model->skeleton->LinkBones();
    return model;
}

// The segment must be in the model's own space, as no transform is applied. On a miss point and
// normal are left untouched.
bool CollisionMesh_RayIntersect(const Model* model, const float o[3], const float e[3], float point[3],
                                float normal[3]) {
    if (!model) return false;
    float d[3] = {e[0] - o[0], e[1] - o[1], e[2] - o[2]};
    bool hit = false;
    float bestDistance2 = 0.0f, bestT = 0.0f, bestN[3] = {0, 0, 0};
    for (const ModelSurface* part : model->surfaces) {
        if (part->index_count < 3 || !part->positions) continue;
        const int vertexCount = part->vertex_count;
        for (int i = 0; i + 2 < part->index_count; i += 3) {
            if (part->indices[i] >= vertexCount || part->indices[i + 1] >= vertexCount ||
                part->indices[i + 2] >= vertexCount)
                continue;
            const float* v0 = &part->positions[(size_t)part->indices[i] * 3];
            const float* v1 = &part->positions[(size_t)part->indices[i + 1] * 3];
            const float* v2 = &part->positions[(size_t)part->indices[i + 2] * 3];
            float e1[3] = {v1[0] - v0[0], v1[1] - v0[1], v1[2] - v0[2]};
            float e2[3] = {v2[0] - v0[0], v2[1] - v0[1], v2[2] - v0[2]};
            float n[3] = {e1[1] * e2[2] - e1[2] * e2[1], e1[2] * e2[0] - e1[0] * e2[2], e1[0] * e2[1] - e1[1] * e2[0]};
            float det = n[0] * d[0] + n[1] * d[1] + n[2] * d[2];
            // The determinant is positive only when the segment runs along the inward normal, that
            // is, enters from outside. The threshold also drops near-parallel and degenerate
            // triangles, and the negated form rejects NaN too.
            if (!(det >= 0.1f)) continue;
            float s[3] = {o[0] - v0[0], o[1] - v0[1], o[2] - v0[2]};
            // Scaled barycentrics: u' = D . (s x e2) and v' = D . (e1 x s), both over det.
            float sxe2[3] = {s[1] * e2[2] - s[2] * e2[1], s[2] * e2[0] - s[0] * e2[2], s[0] * e2[1] - s[1] * e2[0]};
            float e1xs[3] = {e1[1] * s[2] - e1[2] * s[1], e1[2] * s[0] - e1[0] * s[2], e1[0] * s[1] - e1[1] * s[0]};
            float u = d[0] * sxe2[0] + d[1] * sxe2[1] + d[2] * sxe2[2];
            float v = d[0] * e1xs[0] + d[1] * e1xs[1] + d[2] * e1xs[2];
            // u and v are still multiplied by det, which saves a division for rejected triangles.
            // The small negative allowance keeps hits on an edge from being lost to rounding.
            if (u < -0.1f || v < -0.1f || u + v > det) continue;
            // For the 60 x 60 x 100 box and a segment from (0, 0, -200) to the origin, the top
            // triangle has n = (0, 0, 3600), det = 720000 and s[2] = -100, so t = 0.5 and the hit
            // is at z = -100.
            float t = -(n[0] * s[0] + n[1] * s[1] + n[2] * s[2]) / det;
            if (!(t >= 0.0f && t <= 1.0f)) continue;
            float dist2 = t * t * (d[0] * d[0] + d[1] * d[1] + d[2] * d[2]);
            // Strictly nearer, so on a tie, such as a hit on the diagonal shared by a quad's two
            // triangles, the first one found stays.
            if (!hit || dist2 < bestDistance2) {
                hit = true;
                bestDistance2 = dist2;
                bestT = t;
                float len = sqrtf(n[0] * n[0] + n[1] * n[1] + n[2] * n[2]);
                // Negated because the winding normal points inward; the caller receives the
                // outward unit normal, (0, 0, -1) for the top of a box.
                for (int k = 0; k < 3; ++k) bestN[k] = len > 0.0f ? -n[k] / len : 0.0f;
            }
        }
    }
    if (!hit) return false;
    if (point) {
        for (int k = 0; k < 3; ++k) point[k] = o[k] + bestT * d[k];
    }
    if (normal) memcpy(normal, bestN, sizeof bestN);
    return true;
}
