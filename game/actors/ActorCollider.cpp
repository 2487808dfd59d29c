/*
 * Builds an actor's collision shape from a data node and an optional model, then answers overlap,
 * crossing and ray queries against it in the collider's own space. Load sets a base shape, lets
 * edges and a type from the node override it, applies multipliers and explicit values, removes
 * non-finite numbers and finally stores the outline's bounds. The 2D circle and segment tests read
 * the edge list whatever the type is, while RayIntersect, GetBounds and DebugDraw branch on the
 * type. RayIntersectTransformed wraps RayIntersect for a collider placed by a matrix.
 */
#include "actors/ActorCollider.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "core/Log.h"
#include "core/MathUtil.h"
#include "data/DataManager.h"
#include "render/Model.h"

namespace {

// The match is exact: other spellings such as "True" or "yes" count as false, as does a missing
// value.
bool IsTrueText(const char* text) {
    return text && (strcmp(text, "1") == 0 || strcmp(text, "true") == 0 || strcmp(text, "TRUE") == 0);
}

// A finite number from the value text, else the default (one report for a non-finite value).
float ReadKeyFloat(const DMNode* node, const char* key, float fallback, bool* present) {
    const char* text = node ? node->GetValue(key) : nullptr;
    // Tells whether the key exists, even if its value is then rejected as non-finite. Load uses
    // this to decide whether to try a second key.
    if (present) *present = text != nullptr;
    if (!text) return fallback;
    float v = strtof(text, nullptr);
    if (!std::isfinite(v)) {
        VQ_Log(1, "Collider value %s '%s' is not a finite number; using %g.", key, text, (double)fallback);
        return fallback;
    }
    return v;
}

float Dot2(const float a[2], const float b[2]) { return a[0] * b[0] + a[1] * b[1]; }

void Circle(ActorCollider::LineSink sink, void* context, float cx, float cy, float z, float radius, int axis) {
    // Larger circles get more segments, up to 512: a radius of 20 gives 20, and from a radius of
    // 1004 on the cap holds.
    int segments = std::min(512, std::max(3, (int)(0.5f * radius + 10.0f)));
    for (int i = 0; i < segments; ++i) {
        float a0 = 6.2831853f * i / segments, a1 = 6.2831853f * (i + 1) / segments;
        float p[3], q[3];
        float c0 = cosf(a0) * radius, s0 = sinf(a0) * radius, c1 = cosf(a1) * radius, s1 = sinf(a1) * radius;
        // The axis is the one the circle is perpendicular to: 2 draws it flat in x and y, 1 in x
        // and z, 0 in y and z.
        if (axis == 2) {
            p[0] = cx + c0, p[1] = cy + s0, p[2] = z;
            q[0] = cx + c1, q[1] = cy + s1, q[2] = z;
        } else if (axis == 1) {
            p[0] = cx + c0, p[1] = cy, p[2] = z + s0;
            q[0] = cx + c1, q[1] = cy, q[2] = z + s1;
        } else {
            p[0] = cx, p[1] = cy + c0, p[2] = z + s0;
            q[0] = cx, q[1] = cy + c1, q[2] = z + s1;
        }
        sink(context, p, q);
    }
}

}  // namespace

// Fields keep their positions, and a field that is empty, too long or not a finite number leaves
// its slot as the caller set it. "1,,3" writes out[0] and out[2] and returns 2, so the result is a
// count and not the index of the last value. Callers fill in defaults first.
int ParseFloatList(const char* text, float* out, int count) {
    if (!text) return 0;
    int read = 0;
    const char* p = text;
    for (int field = 0; field < count; ++field) {
        const char* end = strchr(p, ',');
        size_t length = end ? (size_t)(end - p) : strlen(p);
        // The buffer needs one byte for the terminator, so 511 characters is the longest field
        // accepted.
        if (length > 0 && length <= 511) {
            char buffer[512];
            memcpy(buffer, p, length);
            buffer[length] = '\0';
            char* stop = nullptr;
            float v = strtof(buffer, &stop);
            if (stop != buffer && std::isfinite(v)) {
                out[field] = v;
                ++read;
            }
        }
        if (!end) break;
        p = end + 1;
    }
    return read;
}

// With the type NONE, RayIntersect reports no hit and GetBounds gives a box of zero size.
void ActorCollider::Reset() {
    type = NONE;
    sphere_radius = 0.0f;
    cylinder_offset[0] = cylinder_offset[1] = cylinder_offset[2] = 0.0f;
    cylinder_min_z = cylinder_max_z = cylinder_radius = 0.0f;
    generation_model = nullptr;
    edge_list = ColliderEdgeList();
    for (int k = 0; k < 3; ++k) bounds_min[k] = bounds_max[k] = 0.0f;
}

// Replaces the list with the keys edge_0 to edge_63, each holding start x, start y, end x, end y.
// Reading stops at the first missing key, so a gap in the numbering hides the edges after it. A
// field that can't be read stays 0.
void ActorCollider::LoadEdges(const DMNode* node) {
    edge_list.Clear();
    for (int i = 0; i < 64; ++i) {
        char key[16];
        snprintf(key, sizeof key, "edge_%d", i);
        const char* text = node ? node->GetValue(key) : nullptr;
        if (!text) break;
        float v[4] = {0, 0, 0, 0};
        ParseFloatList(text, v, 4);
        edge_list.AddEdge(&v[0], &v[2]);
    }
    edge_list.MergeCollinearEdges();
}

// The x and y dimensions are full widths, while the z dimension is applied whole to both sides of
// the offset. Dimensions of 10, 10, 10 at offset 0 span -5 to 5 in x and y and give a band from
// -10 to 10.
void ActorCollider::SetBox(const float dim[3], const float off[3]) {
    edge_list.band_min_z = off[2] - dim[2];
    edge_list.band_max_z = off[2] + dim[2];
    float hw = dim[0] * 0.5f, hh = dim[1] * 0.5f, ox = off[0], oy = off[1];
    // The normals are written out and point away from the box. CollideCircle and RayIntersect use
    // their direction to tell outside from inside.
    const ColliderEdge sides[4] = {
        {{ox + hw, oy - hh}, {ox + hw, oy + hh}, {1, 0}},
        {{ox + hw, oy + hh}, {ox - hw, oy + hh}, {0, 1}},
        {{ox - hw, oy + hh}, {ox - hw, oy - hh}, {-1, 0}},
        {{ox + hw, oy - hh}, {ox - hw, oy - hh}, {0, -1}},
    };
    for (const ColliderEdge& edge : sides) edge_list.AppendRaw(edge);
    edge_list.MergeCollinearEdges();
}

// Later steps win over earlier ones. A model with a horizontal radius of 50 gets a cylinder radius
// of 30 from the default multiplier of 0.6, but a cylinder_radius of 40 in the node makes it 40,
// because explicit values are read last and are not scaled.
void ActorCollider::Load(const DMNode* node, Model* model) {
    const char* method = node ? node->GetValue("generation_method") : nullptr;
    bool manual = false;
    if (method) {
        if (strcmp(method, "MANUAL") == 0) {
            manual = true;
        } else if (strcmp(method, "AUTOMATIC") != 0) {
            VQ_Log(1, "Invalid collider_generation_method value '%s'. Fix the value. Using AUTOMATIC instead.", method);
        }
    }
    bool present = false;
    float height = ReadKeyFloat(node, "edge_generation_height", -2.0f, &present);
    // The longer key is consulted when the short one is absent. A short key with a non-finite
    // value still counts as present and yields -2.
    if (!present) height = ReadKeyFloat(node, "collider_edge_generation_height", -2.0f, nullptr);
    bool hull = IsTrueText(node ? node->GetValue("generate_convex_hull_for_edges") : nullptr);

    bool generated = false;
    // A missing model is treated like MANUAL: the shape starts as a sphere of radius 0, which no
    // ray can hit, until the node supplies a type or sizes. The edge list is not touched here.
    if (manual || !model) {
        type = SPHERE;
        sphere_radius = 0.0f;
        cylinder_offset[0] = cylinder_offset[1] = cylinder_offset[2] = 0.0f;
        cylinder_min_z = cylinder_max_z = cylinder_radius = 0.0f;
        generation_model = nullptr;
    } else {
        generation_model = model;
        cylinder_radius = model->horizontal_radius;
        cylinder_min_z = model->bbox_min[2];
        cylinder_max_z = model->bbox_max[2];
        sphere_radius = model->bounding_radius;
        edge_list = ColliderEdgeList::GenerateFromModel(model, height);
        if (hull) edge_list.MakeConvexHull();
        type = EDGES;
        generated = true;
    }

    // Edges from the node replace the generated outline, and this happens whatever type is chosen
    // below.
    if (node && node->GetValue("edge_0")) LoadEdges(node);

    const char* typeName = node ? node->GetValue("type") : nullptr;
    if (typeName) {
        if (strcmp(typeName, "EDGE_LIST") == 0 || strcmp(typeName, "MESH") == 0) {
            type = EDGES;
        } else if (strcmp(typeName, "SPHERE") == 0) {
            type = SPHERE;
        } else if (strcmp(typeName, "CYLINDER") == 0) {
            type = CYLINDER;
        } else if (strcmp(typeName, "BOX") == 0) {
            // These defaults stand for the fields the node leaves out, since ParseFloatList skips
            // what it can't read.
            float dim[3] = {10.0f, 10.0f, 10.0f};
            float off[3] = {0.0f, 0.0f, 0.0f};
            ParseFloatList(node->GetValue("box_dimensions"), dim, 3);
            ParseFloatList(node->GetValue("box_offset"), off, 3);
            SetBox(dim, off);
            type = EDGES;
        } else {
            VQ_Log(1, "Unknown collider type '%s'", typeName);
        }
    }

    // The multipliers scale sizes taken from a model, so a MANUAL collider skips them.
    if (!manual) {
        cylinder_radius *= ReadKeyFloat(node, "cylinder_radius_multiplier", 0.6f, nullptr);
        sphere_radius *= ReadKeyFloat(node, "sphere_radius_multiplier", 1.0f, nullptr);
    }

    cylinder_radius = ReadKeyFloat(node, "cylinder_radius", cylinder_radius, nullptr);
    cylinder_min_z = ReadKeyFloat(node, "cylinder_min_z", cylinder_min_z, nullptr);
    cylinder_max_z = ReadKeyFloat(node, "cylinder_max_z", cylinder_max_z, nullptr);
    cylinder_offset[0] = ReadKeyFloat(node, "cylinder_offset_x", cylinder_offset[0], nullptr);
    cylinder_offset[1] = ReadKeyFloat(node, "cylinder_offset_y", cylinder_offset[1], nullptr);
    cylinder_offset[2] = ReadKeyFloat(node, "cylinder_offset_z", cylinder_offset[2], nullptr);
    edge_list.band_min_z = ReadKeyFloat(node, "edge_list_min_z", edge_list.band_min_z, nullptr);
    edge_list.band_max_z = ReadKeyFloat(node, "edge_list_max_z", edge_list.band_max_z, nullptr);
    sphere_radius = ReadKeyFloat(node, "sphere_radius", sphere_radius, nullptr);

    // Has to run before the bounds are derived, or an infinite edge or band value would end up in
    // them.
    KeepFinite();

    // Bounds of an outline: the model box grown by the edges (or the edges alone).
    float emin[3], emax[3];
    edge_list.GetBounds(emin, emax);
    if (generated) {
        for (int k = 0; k < 3; ++k) {
            bounds_min[k] = model->bbox_min[k];
            bounds_max[k] = model->bbox_max[k];
        }
        // Without edges the model's box stands alone, so the bounds of an empty list are not mixed
        // in.
        if (edge_list.Count() > 0) {
            for (int k = 0; k < 3; ++k) {
                bounds_min[k] = std::min(bounds_min[k], emin[k]);
                bounds_max[k] = std::max(bounds_max[k], emax[k]);
            }
        }
    } else {
        for (int k = 0; k < 3; ++k) {
            bounds_min[k] = emin[k];
            bounds_max[k] = emax[k];
        }
    }
}

void ActorCollider::KeepFinite() {
    // Finite inputs may still overflow in products and sums (a huge radius times its multiplier).
    bool bad = false;
    // All values share one flag, so a collider with many bad numbers produces a single report.
    auto fix = [&bad](float* v) {
        if (!std::isfinite(*v)) {
            *v = 0.0f;
            bad = true;
        }
    };
    fix(&sphere_radius);
    for (float& v : cylinder_offset) fix(&v);
    fix(&cylinder_min_z);
    fix(&cylinder_max_z);
    fix(&cylinder_radius);
    fix(&edge_list.band_min_z);
    fix(&edge_list.band_max_z);
    fix(&edge_list.horizontal_radius);
    for (ColliderEdge& edge : edge_list.edges) {
        for (float* v : {&edge.start[0], &edge.start[1], &edge.end[0], &edge.end[1], &edge.normal[0], &edge.normal[1]})
            fix(v);
    }
    if (bad) VQ_Log(1, "Collider values out of range were set to 0.");
}

// Projects the centre onto the segment and clamps to its ends. For a segment from (0, 0) to (10,
// 0), centre (12, 1) and r = 3, t is 1.2 and becomes 1; the squared distance 5 is within 9, so
// they overlap. Exact contact counts, and a segment of zero length is tested as a point.
bool CircleOverlapsSegment2D(const float p[2], float r, const float a[2], const float b[2]) {
    float ab[2] = {b[0] - a[0], b[1] - a[1]};
    float ap[2] = {p[0] - a[0], p[1] - a[1]};
    float len2 = Dot2(ab, ab);
    float t = len2 > 0.0f ? Dot2(ap, ab) / len2 : 0.0f;
    t = std::max(0.0f, std::min(1.0f, t));
    float dx = a[0] + ab[0] * t - p[0], dy = a[1] + ab[1] * t - p[1];
    return dx * dx + dy * dy <= r * r;
}

// The push points from the circle into the geometry, so the circle is separated by subtracting it.
// With the centre at (0, 0), r = 5 and a corner at (3, 0), the push is (2, 0); moving the circle
// by (-2, 0) leaves it exactly 5 from the corner.
bool ActorCollider::CollideCircle(const float p[2], float r, float push[2]) const {
    push[0] = push[1] = 0.0f;
    float r2 = r * r;
    for (const ColliderEdge& edge : edge_list.edges) {
        // Corners are tried before sides, and the first one inside the circle decides the result
        // alone. The order of the edges therefore matters when several corners are within reach.
        for (const float* v : {edge.start, edge.end}) {
            float dx = v[0] - p[0], dy = v[1] - p[1];
            float d2 = dx * dx + dy * dy;
            if (d2 >= r2) continue;
            float dist = sqrtf(d2);
            if (dist < 1e-6f) {
                // Centre on the corner: no direction to the vertex; push out along the edge normal.
                push[0] = -edge.normal[0] * r;
                push[1] = -edge.normal[1] * r;
            } else {
                push[0] = dx * (r - dist) / dist;
                push[1] = dy * (r - dist) / dist;
            }
            return true;
        }
    }
    bool touched = false;
    for (const ColliderEdge& edge : edge_list.edges) {
        if (!CircleOverlapsSegment2D(p, r, edge.start, edge.end)) continue;
        float rel[2] = {p[0] - edge.start[0], p[1] - edge.start[1]};
        float s = Dot2(edge.normal, rel);
        // A centre behind an edge is ignored, so a side pushes only from the direction its normal
        // faces.
        if (s < 0.0f) continue;
        touched = true;
        // Pushes of several sides add up. With normal (1, 0), s = 2 and r = 5, this side adds (-3,
        // 0).
        push[0] += (s - r) * edge.normal[0];
        push[1] += (s - r) * edge.normal[1];
    }
    if (push[0] != 0.0f || push[1] != 0.0f) return true;
    // Reports contacts whose pushes are zero or cancel out, such as a centre exactly r away from a
    // side.
    return touched;
}

// Unlike CollideCircle, this has no facing test, so an edge counts from either side.
bool ActorCollider::CircleOverlapsEdges(const float p[2], float r) const {
    for (const ColliderEdge& edge : edge_list.edges) {
        if (CircleOverlapsSegment2D(p, r, edge.start, edge.end)) return true;
    }
    return false;
}

// Solves for the crossing with 2D cross products; t runs along a to b and u along the edge, and
// touching an end counts. From (0, 0) to (10, 0) against an edge from (5, -5) to (5, 5), both are
// 0.5. Height plays no part, and a segment wholly inside the outline crosses nothing.
bool ActorCollider::SegmentCrossesEdges(const float a[2], const float b[2]) const {
    float d[2] = {b[0] - a[0], b[1] - a[1]};
    for (const ColliderEdge& edge : edge_list.edges) {
        float e[2] = {edge.end[0] - edge.start[0], edge.end[1] - edge.start[1]};
        float denom = d[0] * e[1] - d[1] * e[0];
        // Parallel lines have no single crossing point. Skipping them means a segment lying along
        // an edge is not reported by that edge.
        if (denom == 0.0f) continue;
        float w[2] = {edge.start[0] - a[0], edge.start[1] - a[1]};
        float t = (w[0] * e[1] - w[1] * e[0]) / denom;
        float u = (w[0] * d[1] - w[1] * d[0]) / denom;
        if (t >= 0.0f && t <= 1.0f && u >= 0.0f && u <= 1.0f) return true;
    }
    return false;
}

// B is the centre of one end, A the axis vector to the other end, and D the whole segment, so
// valid hits have t from 0 to 1. The cap tests read only z, which requires A to point along
// positive z.
bool RayIntersectCylinder(const float B[3], const float A[3], float r, const float O[3], const float D[3],
                          ColliderHit* hit) {
    float n[3] = {D[1] * A[2] - D[2] * A[1], D[2] * A[0] - D[0] * A[2], D[0] * A[1] - D[1] * A[0]};
    float nl = sqrtf(n[0] * n[0] + n[1] * n[1] + n[2] * n[2]);
    // D x A vanishes when the ray runs along the axis or either vector has no length; such rays
    // are reported as a miss. The negated comparison also catches NaN.
    if (!(nl >= 1e-6f)) return false;
    float nu[3] = {n[0] / nl, n[1] / nl, n[2] / nl};
    float ob[3] = {O[0] - B[0], O[1] - B[1], O[2] - B[2]};
    float dist = fabsf(nu[0] * ob[0] + nu[1] * ob[1] + nu[2] * ob[2]);
    if (dist > r) return false;
    float axob[3] = {A[1] * ob[2] - A[2] * ob[1], A[2] * ob[0] - A[0] * ob[2], A[0] * ob[1] - A[1] * ob[0]};
    // The point on the ray nearest the axis line. The ray is inside the infinite cylinder from tc
    // - s to tc + s.
    float tc = (nu[0] * axob[0] + nu[1] * axob[1] + nu[2] * axob[2]) / nl;
    float m[3] = {nu[1] * A[2] - nu[2] * A[1], nu[2] * A[0] - nu[0] * A[2], nu[0] * A[1] - nu[1] * A[0]};
    float ml = sqrtf(m[0] * m[0] + m[1] * m[1] + m[2] * m[2]);
    if (!(ml > 0.0f)) return false;
    float md = (m[0] * D[0] + m[1] * D[1] + m[2] * D[2]) / ml;
    if (md == 0.0f) return false;
    // Half the chord, expressed in units of t. With r = 5 and dist = 3 the half chord is 4; a ray
    // of length 20 square to the axis gives s = 0.2.
    float s = fabsf(sqrtf(r * r - dist * dist) / md);
    float t;
    // Takes the entry point unless it lies behind the start, then the exit, so a ray that starts
    // inside hits the wall from within. The small tolerance accepts a start right on the surface.
    if (tc - s >= -1e-6f)
        t = tc - s;
    else if (tc + s >= -1e-6f)
        t = tc + s;
    else
        return false;
    if (t > 1.0f) return false;
    float p[3] = {O[0] + t * D[0], O[1] + t * D[1], O[2] + t * D[2]};
    float top = B[2] + A[2];
    float normal[3] = {0, 0, 0};
    // The side was met beyond the end at the smaller z, so the ray can only enter through that
    // cap. For a base at z = 0, r = 5, O = (-10, 0, -8) and D = (20, 0, 20), the side is met at t
    // = 0.25 with z = -3; the cap plane follows at t = 0.4, where x = -2 is within the radius.
    if (p[2] < B[2]) {
        if (!(D[2] > 1e-6f)) return false;
        float tb = (B[2] - O[2]) / D[2];
        if (tb < 0.0f || tb > 1.0f) return false;
        for (int k = 0; k < 3; ++k) p[k] = O[k] + tb * D[k];
        float dx = p[0] - B[0], dy = p[1] - B[1];
        if (dx * dx + dy * dy > r * r) return false;
        normal[2] = -1.0f;
    } else if (p[2] > top) {
        if (!(D[2] < -1e-6f)) return false;
        float tt = (top - O[2]) / D[2];
        if (tt < 0.0f || tt > 1.0f) return false;
        for (int k = 0; k < 3; ++k) p[k] = O[k] + tt * D[k];
        float dx = p[0] - B[0], dy = p[1] - B[1];
        if (dx * dx + dy * dy > r * r) return false;
        normal[2] = 1.0f;
    } else {
        float dx = p[0] - B[0], dy = p[1] - B[1];
        float l = sqrtf(dx * dx + dy * dy);
        normal[0] = l > 0.0f ? dx / l : 0.0f;
        normal[1] = l > 0.0f ? dy / l : 0.0f;
    }
    if (hit) {
        memcpy(hit->point, p, sizeof p);
        memcpy(hit->normal, normal, sizeof normal);
    }
    return true;
}

// Intersects the t ranges in which the segment lies between each pair of faces. Along x, a start
// of 0 and d of 10 against faces at 4 and 6 give 0.4 to 0.6. A segment inside the box counts, but
// one that merely touches it with an endpoint along its direction does not.
bool RayIntersectsBox(const float o[3], const float d[3], const float mn[3], const float mx[3]) {
    float tmin = -INFINITY, tmax = INFINITY;
    for (int k = 0; k < 3; ++k) {
        // A ray parallel to these faces can't be divided by d; it either stays between them
        // throughout or misses.
        if (d[k] == 0.0f) {
            if (o[k] < mn[k] || o[k] > mx[k]) return false;
            continue;
        }
        float inv = 1.0f / d[k];
        float t0 = (mn[k] - o[k]) * inv, t1 = (mx[k] - o[k]) * inv;
        if (inv < 0.0f) std::swap(t0, t1);
        tmin = std::max(tmin, t0);
        tmax = std::min(tmax, t1);
        if (tmin > tmax) return false;
    }
    return tmax > 0.0f && tmin < 1.0f;
}

bool ActorCollider::RayIntersect(ColliderHit* hit, const float from[3], const float to[3]) const {
    float d[3] = {to[0] - from[0], to[1] - from[1], to[2] - from[2]};
    switch (type) {
        case EDGES: {
            // With a source model the mesh decides alone, so neither edges from the node nor the
            // band affect the result. The local copy keeps the caller's hit unchanged on a miss.
            if (generation_model) {
                ColliderHit h;
                if (!CollisionMesh_RayIntersect(generation_model, from, to, h.point, h.normal)) return false;
                if (hit) *hit = h;
                return true;
            }
            // No triangles: the prism of the outline and its band, hit from outside its sides, its
            // top or its bottom (the editor's camera looks straight down on crates and walls).
            bool found = false;
            // Starts above the valid range of 0 to 1, so the first valid crossing is accepted and
            // later ones must be nearer.
            float best = 2.0f;
            for (const ColliderEdge& edge : edge_list.edges) {
                float facing = edge.normal[0] * d[0] + edge.normal[1] * d[1];
                if (facing >= 0.0f) continue;
                float e[2] = {edge.end[0] - edge.start[0], edge.end[1] - edge.start[1]};
                float denom = d[0] * e[1] - d[1] * e[0];
                if (denom == 0.0f) continue;
                float w[2] = {edge.start[0] - from[0], edge.start[1] - from[1]};
                float t = (w[0] * e[1] - w[1] * e[0]) / denom;
                float u = (w[0] * d[1] - w[1] * d[0]) / denom;
                if (t < 0.0f || t > 1.0f || u < 0.0f || u > 1.0f || t >= best) continue;
                float z = from[2] + t * d[2];
                if (z < edge_list.band_min_z || z > edge_list.band_max_z) continue;
                best = t;
                found = true;
                if (hit) {
                    for (int k = 0; k < 3; ++k) hit->point[k] = from[k] + t * d[k];
                    hit->normal[0] = edge.normal[0];
                    hit->normal[1] = edge.normal[1];
                    hit->normal[2] = 0.0f;
                }
            }
            // Negative z is up: the top (band min) is met going down, the bottom (band max) going up.
            const float capZ[2] = {edge_list.band_min_z, edge_list.band_max_z};
            // Besides choosing the cap the ray can enter, this guarantees that d[2] is not zero in
            // the division below.
            const bool capFacing[2] = {d[2] > 0.0f, d[2] < 0.0f};
            for (int cap = 0; cap < 2; ++cap) {
                if (!capFacing[cap]) continue;
                float t = (capZ[cap] - from[2]) / d[2];
                if (!(t >= 0.0f && t <= 1.0f) || t >= best) continue;
                float x = from[0] + t * d[0], y = from[1] + t * d[1];
                if (!edge_list.ContainsPoint(x, y)) continue;
                best = t;
                found = true;
                if (hit) {
                    for (int k = 0; k < 3; ++k) hit->point[k] = from[k] + t * d[k];
                    hit->normal[0] = 0.0f;
                    hit->normal[1] = 0.0f;
                    hit->normal[2] = cap == 0 ? -1.0f : 1.0f;
                }
            }
            return found;
        }
        case CYLINDER: {
            // The offset moves the whole cylinder, and the z range is measured from it. GetBounds
            // and DebugDraw combine them the same way.
            float base[3] = {cylinder_offset[0], cylinder_offset[1], cylinder_offset[2] + cylinder_min_z};
            float axis[3] = {0.0f, 0.0f, cylinder_max_z - cylinder_min_z};
            return RayIntersectCylinder(base, axis, cylinder_radius, from, d, hit);
        }
        // The sphere is centred on the collider's origin; the cylinder offset does not apply to
        // it.
        case SPHERE: {
            float r = sphere_radius;
            if (!(r > 0.0f)) return false;
            float a = d[0] * d[0] + d[1] * d[1] + d[2] * d[2];
            if (!(a > 0.0f)) return false;
            float b = 2.0f * (from[0] * d[0] + from[1] * d[1] + from[2] * d[2]);
            float c = from[0] * from[0] + from[1] * from[1] + from[2] * from[2] - r * r;
            float disc = b * b - 4.0f * a * c;
            if (disc < 0.0f) return false;
            float root = sqrtf(disc);
            // A start outside takes the near root, a start inside the far one, where the ray
            // leaves. From (10, 0, 0) to (-10, 0, 0) with r = 5, a = 400, b = -400 and c = 75, so
            // t = 200 / 800 = 0.25 and the hit is at x = 5.
            float t = c > 0.0f ? (-b - root) / (2.0f * a) : (-b + root) / (2.0f * a);
            if (t < 0.0f || t > 1.0f) return false;
            if (hit) {
                for (int k = 0; k < 3; ++k) hit->point[k] = from[k] + t * d[k];
                float l = sqrtf(hit->point[0] * hit->point[0] + hit->point[1] * hit->point[1] +
                                hit->point[2] * hit->point[2]);
                for (int k = 0; k < 3; ++k) hit->normal[k] = l > 0.0f ? hit->point[k] / l : 0.0f;
            }
            return true;
        }
        default:
            return false;
    }
}

// The matrices are stored by rows with the translation in the fourth column, and inv must be the
// inverse of m. Both endpoints are moved into collider space, so t from 0 to 1 still covers the
// same segment.
bool ActorCollider::RayIntersectTransformed(ColliderHit* hit, const float from[3], const float to[3], const float m[16],
                                            const float inv[16]) const {
    auto apply = [](const float* mat, const float p[3], float out[3]) {
        for (int row = 0; row < 3; ++row)
            out[row] = mat[row * 4] * p[0] + mat[row * 4 + 1] * p[1] + mat[row * 4 + 2] * p[2] + mat[row * 4 + 3];
    };
    float f[3], t[3];
    apply(inv, from, f);
    apply(inv, to, t);
    ColliderHit local;
    if (!RayIntersect(&local, f, t)) return false;
    if (hit) {
        apply(m, local.point, hit->point);
        float n[3];
        // The normal is a direction, so the translation is left out. Normalising removes uniform
        // scale; the result is perpendicular to the surface for rotations and uniform scales.
        for (int row = 0; row < 3; ++row)
            n[row] = m[row * 4] * local.normal[0] + m[row * 4 + 1] * local.normal[1] + m[row * 4 + 2] * local.normal[2];
        float l = sqrtf(n[0] * n[0] + n[1] * n[1] + n[2] * n[2]);
        for (int k = 0; k < 3; ++k) hit->normal[k] = l > 0.0f ? n[k] / l : 0.0f;
    }
    return true;
}

void ActorCollider::GetBounds(float outMin[3], float outMax[3]) const {
    switch (type) {
        // Corners are stored whole: callers read them back as vectors right away.
        case SPHERE:
            StoreFloat3(outMin, -sphere_radius, -sphere_radius, -sphere_radius);
            StoreFloat3(outMax, sphere_radius, sphere_radius, sphere_radius);
            break;
        case CYLINDER: {
            float mid = cylinder_offset[2] + (cylinder_min_z + cylinder_max_z) * 0.5f;
            // The absolute value keeps the box ordered when the z limits are swapped: a minimum of
            // 20 and a maximum of -10 still give -10 to 20.
            float half = fabsf(cylinder_max_z - cylinder_min_z) * 0.5f;
            StoreFloat3(outMin, cylinder_offset[0] - cylinder_radius, cylinder_offset[1] - cylinder_radius, mid - half);
            StoreFloat3(outMax, cylinder_offset[0] + cylinder_radius, cylinder_offset[1] + cylinder_radius, mid + half);
            break;
        }
        case EDGES:
            // Copies what Load stored, so a change made to the edges afterwards does not show here
            // until the bounds are computed again.
            memcpy(outMin, bounds_min, sizeof bounds_min);
            memcpy(outMax, bounds_max, sizeof bounds_max);
            break;
        default:
            StoreFloat3(outMin, 0.0f, 0.0f, 0.0f);
            StoreFloat3(outMax, 0.0f, 0.0f, 0.0f);
            break;
    }
}

// Lines are given in the collider's own space. The point arrays live on the stack, so the sink has
// to use or copy them before it returns.
void ActorCollider::DebugDraw(LineSink sink, void* context) const {
    if (!sink) return;
    if (type == CYLINDER) {
        Circle(sink, context, cylinder_offset[0], cylinder_offset[1], cylinder_min_z + cylinder_offset[2],
               cylinder_radius, 2);
        Circle(sink, context, cylinder_offset[0], cylinder_offset[1], cylinder_max_z + cylinder_offset[2],
               cylinder_radius, 2);
    } else if (type == SPHERE) {
        for (int axis = 0; axis < 3; ++axis) Circle(sink, context, 0.0f, 0.0f, 0.0f, sphere_radius, axis);
    } else if (type == EDGES) {
        for (float z : {edge_list.band_max_z, edge_list.band_min_z}) {
            for (const ColliderEdge& edge : edge_list.edges) {
                float a[3] = {edge.start[0], edge.start[1], z}, b[3] = {edge.end[0], edge.end[1], z};
                sink(context, a, b);
                float mid[3] = {(a[0] + b[0]) * 0.5f, (a[1] + b[1]) * 0.5f, z};
                // A short tick of 6 units from the middle of the edge shows which way its normal
                // faces.
                float tip[3] = {mid[0] + edge.normal[0] * 6.0f, mid[1] + edge.normal[1] * 6.0f, z};
                sink(context, mid, tip);
            }
        }
    }
}
