// The last steps before writing. The engine cleans a model it reads from XML (welds vertices,
// drops degenerate triangles and small weights, orders triangles) and logs what it changed; the
// builder does the same work first, so the files it writes are read without a message and the
// container equals what the engine would make from the XML.
#include <errno.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <math.h>
#include <stdio.h>
#include <string.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <unordered_map>

#include "ModelTool.h"

namespace vqmodel {

namespace {

// The engine's test for two vertices it would merge.
bool SameVertex(const Vertex& a, const Vertex& b) {
    // The comparisons are written as !(x < eps), so a NaN difference means the vertices differ.
    // Positions 1 and 1.00005 match, 1 and 1.0002 do not.
    const float eps = 0.0001f;
    for (int k = 0; k < 3; ++k) {
        if (!(fabsf(a.p[k] - b.p[k]) < eps) || !(fabsf(a.n[k] - b.n[k]) < eps)) return false;
    }
    return fabsf(a.uv[0] - b.uv[0]) < eps && fabsf(a.uv[1] - b.uv[1]) < eps;
}

// Neighbouring cells have keys that differ in few bits; the multiplication spreads them. The
// constant is too large for a signed long long, so the product is unsigned and wraps.
struct CellHash {
    size_t operator()(int64_t k) const { return (size_t)(k * 0x9E3779B97F4A7C15ll); }
};

int64_t CellKey(int64_t x, int64_t y, int64_t z) {
    // Each cell number keeps its low 21 bits, 63 in total. Cells 2097152 apart on an axis
    // therefore share a key, which only adds candidates, since SameVertex makes the decision.
    return ((x & 0x1FFFFF) << 42) | ((y & 0x1FFFFF) << 21) | (z & 0x1FFFFF);
}

// Merges vertices the engine would merge (the first one stays), keeping every other in order.
void Weld(Mesh* mesh) {
    // A cell is ten times as wide as SameVertex's tolerance, so a match lies in the vertex's own
    // cell or one next to it, and 27 lookups are enough.
    const float cell = 0.001f;
    std::unordered_map<int64_t, std::vector<uint32_t>, CellHash> grid;
    std::vector<uint32_t> remap(mesh->vertices.size());
    std::vector<Vertex> kept;
    for (size_t i = 0; i < mesh->vertices.size(); ++i) {
        const Vertex& v = mesh->vertices[i];
        // Coordinates are bounded before welding, so the cells fit.
        const int64_t cx = (int64_t)floorf(v.p[0] / cell), cy = (int64_t)floorf(v.p[1] / cell),
                      cz = (int64_t)floorf(v.p[2] / cell);
        int64_t found = -1;
        for (int dx = -1; dx <= 1 && found < 0; ++dx)
            for (int dy = -1; dy <= 1 && found < 0; ++dy)
                for (int dz = -1; dz <= 1 && found < 0; ++dz) {
                    auto it = grid.find(CellKey(cx + dx, cy + dy, cz + dz));
                    if (it == grid.end()) continue;
                    // Candidates are kept vertices only, so merging does not chain. With x at 0,
                    // 0.00008 and 0.00016 the second joins the first, but the third is too far
                    // from 0 and stays.
                    for (uint32_t k : it->second)
                        if (SameVertex(kept[k], v)) {
                            found = k;
                            break;
                        }
                }
        if (found >= 0) {
            remap[i] = (uint32_t)found;
            continue;
        }
        remap[i] = (uint32_t)kept.size();
        // Stored in its own cell only; the search above visits the neighbours instead.
        grid[CellKey(cx, cy, cz)].push_back((uint32_t)kept.size());
        kept.push_back(v);
    }
    // Triangles may now name one vertex twice, which DropDegenerate removes afterwards.
    for (uint32_t& index : mesh->indices) index = remap[index];
    mesh->vertices.swap(kept);
}

// Looks at positions only: corners that differ in normal or texture coordinate survive welding as
// separate vertices, yet can still span no area.
bool NearPositions(const Vertex& a, const Vertex& b) {
    for (int k = 0; k < 3; ++k)
        if (!(fabsf(a.p[k] - b.p[k]) < 0.000001f)) return false;
    return true;
}

// Drops triangles the engine calls degenerate, then vertices no triangle uses.
void DropDegenerate(Mesh* mesh) {
    std::vector<uint32_t> indices;
    for (size_t t = 0; t + 2 < mesh->indices.size(); t += 3) {
        const uint32_t i0 = mesh->indices[t], i1 = mesh->indices[t + 1], i2 = mesh->indices[t + 2];
        if (i0 == i1 || i1 == i2 || i0 == i2) continue;
        const Vertex &a = mesh->vertices[i0], &b = mesh->vertices[i1], &c = mesh->vertices[i2];
        if (NearPositions(a, b) || NearPositions(b, c) || NearPositions(a, c)) continue;
        indices.insert(indices.end(), {i0, i1, i2});
    }
    // Here -1 means unused. Used vertices are first marked 0, then given their new index, so the
    // kept ones stay in their old order.
    std::vector<int64_t> remap(mesh->vertices.size(), -1);
    for (uint32_t i : indices) remap[i] = 0;
    std::vector<Vertex> kept;
    for (size_t i = 0; i < mesh->vertices.size(); ++i) {
        if (remap[i] < 0) continue;
        remap[i] = (int64_t)kept.size();
        kept.push_back(mesh->vertices[i]);
    }
    for (uint32_t& i : indices) i = (uint32_t)remap[i];
    mesh->indices.swap(indices);
    mesh->vertices.swap(kept);
}

void NormaliseNormals(Mesh* mesh) {
    for (Vertex& v : mesh->vertices) {
        // Adding +0 turns -0 into +0 and leaves other values alone.
        for (float& p : v.p) p += 0.0f;
        const double l = sqrt((double)v.n[0] * v.n[0] + (double)v.n[1] * v.n[1] + (double)v.n[2] * v.n[2]);
        // A normal with practically no length has no direction to keep and would divide by almost
        // zero, so it becomes (0, 0, -1).
        if (l < 1e-9) {
            v.n[0] = v.n[1] = 0;
            v.n[2] = -1;
            continue;
        }
        for (float& n : v.n) n = (float)(n / l) + 0.0f;  // no negative zeros in the files
    }
}

// At most four weights a vertex, none below the engine's threshold, one bone once, summing to 1.
void CleanWeights(Vertex* v) {
    // There is room for eight different bones, so the caller must not pass a vertex with more.
    int bone[8];
    double weight[8];
    int n = 0;
    for (int i = 0; i < v->weight_count; ++i) {
        int k = 0;
        while (k < n && bone[k] != v->bone[i]) ++k;
        if (k == n) {
            bone[n] = v->bone[i];
            weight[n++] = 0;
        }
        // Repeated bones are summed: bone 3 given twice at 0.25 becomes one entry of 0.5.
        weight[k] += v->weight[i];
    }
    // Largest first; equal weights keep the lower bone first.
    for (int i = 1; i < n; ++i)
        for (int j = i; j > 0 && (weight[j] > weight[j - 1] || (weight[j] == weight[j - 1] && bone[j] < bone[j - 1]));
             --j) {
            std::swap(weight[j], weight[j - 1]);
            std::swap(bone[j], bone[j - 1]);
        }
    // Cut to the limit before summing, so the threshold below is measured against the weights that
    // can still be stored.
    n = std::min(n, (int)kMaxWeightsPerVertex);
    double sum = 0;
    for (int i = 0; i < n; ++i) sum += weight[i];
    int kept = 0;
    for (int i = 0; i < n; ++i) {
        // A sum of zero drops each weight before the division is reached, leaving the vertex with
        // none.
        if (sum <= 0 || weight[i] / sum < kMinWeight) continue;
        bone[kept] = bone[i];
        weight[kept++] = weight[i];
    }
    // Summed again because small weights may have gone: survivors of 0.6 and 0.2 become 0.75 and
    // 0.25.
    sum = 0;
    for (int i = 0; i < kept; ++i) sum += weight[i];
    v->weight_count = kept;
    for (int i = 0; i < kept; ++i) {
        v->bone[i] = bone[i];
        v->weight[i] = (float)(weight[i] / sum);
    }
}

// The engine's bounds of one surface: the box's middle and the farthest vertex from it.
void SurfaceSphere(const Mesh& mesh, float centre[3], float* radius) {
    float mn[3], mx[3];
    // Needs at least one vertex; ModelSphere skips empty surfaces before calling.
    for (int c = 0; c < 3; ++c) mn[c] = mx[c] = mesh.vertices[0].p[c];
    for (const Vertex& v : mesh.vertices)
        for (int c = 0; c < 3; ++c) {
            mn[c] = fminf(mn[c], v.p[c]);
            mx[c] = fmaxf(mx[c], v.p[c]);
        }
    for (int c = 0; c < 3; ++c) centre[c] = (mn[c] + mx[c]) * 0.5f;
    // Squared distances are enough for the comparison, so one square root at the end will do.
    float best = 0.0f;
    for (const Vertex& v : mesh.vertices) {
        const float dx = v.p[0] - centre[0], dy = v.p[1] - centre[1], dz = v.p[2] - centre[2];
        best = fmaxf(best, dx * dx + dy * dy + dz * dz);
    }
    *radius = sqrtf(best);
}

float Length3(const float v[3]) { return sqrtf(v[0] * v[0] + v[1] * v[1] + v[2] * v[2]); }

// The engine's model sphere: the surfaces' spheres merged in order, radii rounded up to whole units.
void ModelSphere(const BuiltModel& model, float centre[3], float* radius) {
    bool first = true;
    centre[0] = centre[1] = centre[2] = 0.0f;
    *radius = 0.0f;
    for (const Surface& s : model.surfaces) {
        if (s.mesh.vertices.empty()) continue;
        float c[3], r;
        SurfaceSphere(s.mesh, c, &r);
        if (first) {
            memcpy(centre, c, sizeof c);
            *radius = r;
            first = false;
            continue;
        }
        float u[3] = {c[0] - centre[0], c[1] - centre[1], c[2] - centre[2]};
        const float d = Length3(u);
        // The new sphere already lies inside the current one when d + r is no larger than the
        // radius.
        if (!(*radius < d + r)) continue;
        // With equal centres u stays zero, so the merged centre does not move and nothing is
        // divided by zero.
        if (d != 0.0f)
            for (float& x : u) x /= d;
        float merged[3];
        // The middle of the two far ends along u. Radius 1 at x = 0 and radius 3 at x = 10 span -1
        // to 13, giving centre 6 and radius 7.
        for (int k = 0; k < 3; ++k) merged[k] = (centre[k] + c[k] + u[k] * (r - *radius)) * 0.5f;
        const float a[3] = {centre[0] - merged[0], centre[1] - merged[1], centre[2] - merged[2]};
        const float b[3] = {c[0] - merged[0], c[1] - merged[1], c[2] - merged[2]};
        // Rounding happens only when spheres merge; a model with one surface keeps its exact
        // radius. Merging in another order can give another result, so surface order matters.
        const float ra = ceilf(Length3(a) + *radius), rb = ceilf(Length3(b) + r);
        memcpy(centre, merged, sizeof merged);
        *radius = std::max(ra, rb);
    }
}

// Triangles nearest the point first, as the engine orders an opaque surface it reads from XML;
// the engine then finds nothing to move.
void SortTriangles(Mesh* mesh, const float point[3]) {
    const size_t count = mesh->indices.size() / 3;
    std::vector<std::pair<float, size_t>> order(count);
    for (size_t t = 0; t < count; ++t) {
        float c[3] = {0, 0, 0};
        for (int k = 0; k < 3; ++k)
            for (int a = 0; a < 3; ++a) c[a] += mesh->vertices[mesh->indices[t * 3 + k]].p[a];
        float d2 = 0.0f;
        // The corner sum is scaled by a third to get the triangle's centre. The squared distance
        // orders triangles just as the distance would.
        for (int a = 0; a < 3; ++a) {
            const float d = c[a] * 0.33333334f - point[a];
            d2 += d * d;
        }
        order[t] = {d2, t};
    }
    // The stable sort leaves equally distant triangles in their existing order, so the output is
    // repeatable.
    std::stable_sort(
        order.begin(), order.end(),
        [](const std::pair<float, size_t>& a, const std::pair<float, size_t>& b) { return a.first < b.first; });
    std::vector<uint32_t> sorted;
    sorted.reserve(mesh->indices.size());
    // A triangle's three corners move together in their old order, which keeps its winding.
    for (const auto& o : order)
        for (int k = 0; k < 3; ++k) sorted.push_back(mesh->indices[o.second * 3 + k]);
    mesh->indices.swap(sorted);
}

}  // namespace

bool FinishModel(BuiltModel* model, Error* error) {
    // Filled in before any check, so later failures only add the line and message.
    error->file = model->source_file.empty() ? model->source_dir + model->name + ".xml" : model->source_file;
    error->line = 0;
    if (model->materials.empty()) {
        error->message = "the model has no material";
        return false;
    }
    if (model->surfaces.empty()) {
        error->message = "the model has no surface";
        return false;
    }
    if ((int)model->surfaces.size() > kMaxSurfaces) {
        error->message = "more than 8 surfaces";
        return false;
    }
    for (Surface& s : model->surfaces) {
        error->line = s.line;
        for (const Vertex& v : s.mesh.vertices) {
            // This must come before Weld, which converts coordinates to integer cells; NaN or
            // infinity has no valid conversion.
            const float values[5] = {v.p[0], v.p[1], v.p[2], v.uv[0], v.uv[1]};
            for (float x : values)
                if (!std::isfinite(x) || fabsf(x) > kMaxCoordinate) {
                    error->message = "surface '" + s.name + "' has a vertex outside +-1000000";
                    return false;
                }
        }
        // The order matters. Normals get unit length first because welding compares them: (0, 0,
        // 2) and (0, 0, 1) then match. Welding in turn creates the repeated indices that
        // DropDegenerate removes.
        NormaliseNormals(&s.mesh);
        Weld(&s.mesh);
        DropDegenerate(&s.mesh);
        // Welding ignores weights, so a merged vertex keeps those of the first one.
        for (Vertex& v : s.mesh.vertices) CleanWeights(&v);
        // Limits apply to the cleaned mesh, so a surface that starts above the maximum passes if
        // welding brings it down.
        if (s.mesh.vertices.size() > (size_t)kMaxSurfaceVertices) {
            error->message = "surface '" + s.name + "' has " + std::to_string(s.mesh.vertices.size()) +
                             " vertices, more than " + std::to_string(kMaxSurfaceVertices);
            return false;
        }
        if (s.mesh.indices.empty()) {
            error->message = "surface '" + s.name + "' has no triangle left";
            return false;
        }
    }
    // A skeleton whose every weight is bone 0 at 1 draws rigidly: the engine drops such weights.
    bool rigid = true;
    // A model without any weights also passes this test, and clearing its counts changes nothing.
    for (const Surface& s : model->surfaces)
        for (const Vertex& v : s.mesh.vertices)
            for (int k = 0; k < v.weight_count; ++k)
                rigid = rigid && v.bone[k] == 0 && fabsf(v.weight[k] - 1.0f) <= 0.000001f;
    if (rigid)
        for (Surface& s : model->surfaces)
            for (Vertex& v : s.mesh.vertices) v.weight_count = 0;
    float centre[3], radius;
    // Comes after the loop above because the sphere must be measured on the final vertices.
    ModelSphere(*model, centre, &radius);
    // A point far out along negative z: centre (0, 0, 5) and radius 10 give (0, 0, -995).
    const float point[3] = {centre[0], centre[1], centre[2] - 100.0f * radius};
    for (Surface& s : model->surfaces) {
        // Transparent surfaces keep their triangle order. A surface whose material name matches
        // none is treated as opaque.
        bool transparent = false;
        for (const Material& m : model->materials)
            if (m.name == s.material) transparent = m.transparent;
        if (!transparent) SortTriangles(&s.mesh, point);
    }
    return true;
}

bool ReadFileBytes(const std::string& path, std::string* bytes) {
    FILE* f = fopen(path.c_str(), "rb");
    if (!f) return false;
    bytes->clear();
    char buffer[65536];
    size_t n;
    while ((n = fread(buffer, 1, sizeof buffer, f)) > 0) bytes->append(buffer, n);
    const bool ok = !ferror(f);
    fclose(f);
    return ok;
}

bool WriteFileAtomic(const std::string& path, const void* data, size_t size) {
    // The temporary file stands beside the target because rename cannot cross file systems.
    std::string temporary = path + ".XXXXXX";
    const int fd = mkstemp(&temporary[0]);
    if (fd < 0) return false;
    const uint8_t* p = (const uint8_t*)data;
    size_t left = size;
    bool ok = true;
    while (ok && left > 0) {
        const ssize_t n = write(fd, p, left);
        // An interrupted call wrote nothing and is simply repeated. Partial writes advance the
        // pointer, and a result of 0 counts as failure, so the loop cannot spin.
        if (n < 0 && errno == EINTR) continue;
        ok = n > 0;
        if (ok) {
            p += n;
            left -= (size_t)n;
        }
    }
    // mkstemp creates the file readable by its owner alone, so the mode is widened here. fsync
    // comes before the rename, so the data is flushed before the final name points to it.
    ok = ok && fchmod(fd, 0644) == 0 && fsync(fd) == 0;
    ok = close(fd) == 0 && ok;
    // rename replaces the target in one step: readers see either the old file or the complete new
    // one. On failure the old file stays and the temporary one is removed.
    if (ok) ok = rename(temporary.c_str(), path.c_str()) == 0;
    if (!ok) unlink(temporary.c_str());
    return ok;
}

}  // namespace vqmodel
