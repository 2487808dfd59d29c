/*
 * Builds 2D collision outlines and answers questions about them. Edges enter one at a time through
 * AddEdge, or from SliceModel, which cuts a model's triangles with a plane and then joins
 * collinear neighbours. MakeConvexHull may rebuild the same list from its corners, again through
 * AddEdge. Here only SliceModel sets the height band and radius; adding, merging or hulling edges
 * leaves them alone.
 */
#include "actors/ColliderEdgeList.h"

#include <algorithm>
#include <array>
#include <cmath>

#include "core/Log.h"
#include "render/Model.h"

namespace {

// Scales in double to keep float error out; 0.125 becomes 0.13 and -0.125 becomes -0.13, so
// mirrored shapes stay mirrored.
float RoundHundredth(float v) {
    double r = std::round((double)v * 100.0) / 100.0;  // std::round is half away from zero
    return (float)r;
}

bool Near(const float a[2], const float b[2]) { return fabsf(a[0] - b[0]) <= 0.01f && fabsf(a[1] - b[1]) <= 0.01f; }

void Copy2(float out[2], const float in[2]) {
    out[0] = in[0];
    out[1] = in[1];
}

const float kTwoPi = 6.28318530717958647692f;

}  // namespace

// The normal is the direction turned a quarter clockwise: (0,0) to (2,0) gives (0,-1). It points
// outwards when the outline runs counter-clockwise with y up, the order MakeConvexHull feeds in.
void ColliderEdgeList::AddEdge(const float start[2], const float end[2]) {
    ColliderEdge edge;
    float nx = end[1] - start[1], ny = start[0] - end[0];
    float len = sqrtf(nx * nx + ny * ny);
    edge.normal[0] = len > 0.0f ? nx / len : 0.0f;
    edge.normal[1] = len > 0.0f ? ny / len : 0.0f;
    edge.start[0] = RoundHundredth(start[0]);
    edge.start[1] = RoundHundredth(start[1]);
    edge.end[0] = RoundHundredth(end[0]);
    edge.end[1] = RoundHundredth(end[1]);
    edges.push_back(edge);
}

// Joins one pair, then starts again, because the erase shifts indices and the longer edge may now
// meet another. Edges with matching normals and a shared end lie on one line, so (0,0)-(1,0) and
// (1,0)-(3,0) become (0,0)-(3,0). Every join shortens the list, so the loop ends.
void ColliderEdgeList::MergeCollinearEdges() {
    bool merged = true;
    while (merged) {
        merged = false;
        for (size_t i = 0; i < edges.size() && !merged; ++i) {
            for (size_t j = 0; j < edges.size() && !merged; ++j) {
                if (i == j) continue;
                ColliderEdge& a = edges[i];
                const ColliderEdge& b = edges[j];
                if (fabsf(a.normal[0] - b.normal[0]) > 0.01f || fabsf(a.normal[1] - b.normal[1]) > 0.01f) continue;
                if (Near(a.start, b.start)) {
                    Copy2(a.start, b.end);
                } else if (Near(a.end, b.end)) {
                    Copy2(a.end, b.start);
                } else if (Near(a.end, b.start)) {
                    Copy2(a.end, b.end);
                } else if (Near(a.start, b.end)) {
                    Copy2(a.start, b.start);
                } else {
                    continue;
                }
                edges.erase(edges.begin() + (long)j);
                merged = true;
            }
        }
    }
}

ColliderEdgeList ColliderEdgeList::SliceModel(const Model* model, const float* m, const float plane[4]) {
    ColliderEdgeList list;
    list.band_min_z = 3.4028235e38f;
    list.band_max_z = -3.4028235e38f;
    if (!model) return list;
    list.horizontal_radius = model->horizontal_radius;
    static const float kIdentity[12] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0};
    if (!m) m = kIdentity;
    for (const ModelSurface* part : model->surfaces) {
        if (part->index_count < 3 || !part->positions) continue;
        size_t vertexCount = (size_t)part->vertex_count;
        for (size_t t = 0; t + 2 < (size_t)part->index_count; t += 3) {
            float p[3][3];
            bool valid = true;
            for (int k = 0; k < 3; ++k) {
                size_t index = part->indices[t + (size_t)k];
                if (index >= vertexCount) {
                    valid = false;
                    break;
                }
                const float* v = &part->positions[index * 3];
                for (int row = 0; row < 3; ++row)
                    p[k][row] = m[row * 4] * v[0] + m[row * 4 + 1] * v[1] + m[row * 4 + 2] * v[2] + m[row * 4 + 3];
                // Taken before the plane test, so the band spans the model's transformed height
                // and not just the triangles that are cut.
                list.band_min_z = std::min(list.band_min_z, p[k][2]);
                list.band_max_z = std::max(list.band_max_z, p[k][2]);
            }
            if (!valid) continue;
            float e1[3] = {p[1][0] - p[0][0], p[1][1] - p[0][1], p[1][2] - p[0][2]};
            float e2[3] = {p[2][0] - p[0][0], p[2][1] - p[0][1], p[2][2] - p[0][2]};
            float n[3] = {e1[1] * e2[2] - e1[2] * e2[1], e1[2] * e2[0] - e1[0] * e2[2], e1[0] * e2[1] - e1[1] * e2[0]};
            float nl = sqrtf(n[0] * n[0] + n[1] * n[1] + n[2] * n[2]);
            if (nl > 0.0f) {
                for (float& c : n) c /= nl;
            }
            float d[3];
            for (int k = 0; k < 3; ++k) d[k] = plane[0] * p[k][0] + plane[1] * p[k][1] + plane[2] * p[k][2] + plane[3];
            static const int kPairs[3][2] = {{0, 1}, {0, 2}, {1, 2}};
            float cut[3][2];
            int cuts = 0;
            for (const auto& pair : kPairs) {
                float da = d[pair[0]], db = d[pair[1]];
                // Both corners lie strictly on one side, so this side is not cut. A corner on the
                // plane gives a product of 0 and counts.
                if (da * db > 0.0f) continue;
                const float* pa = p[pair[0]];
                const float* pb = p[pair[1]];
                // Share of the way from pa to pb where the distance reaches 0: distances 1 and -3
                // give 1 / 4. Nearly equal distances would blow up the division, so the cut is put
                // at pa.
                float f = fabsf(da - db) >= 1e-6f ? da / (da - db) : 0.0f;
                cut[cuts][0] = pa[0] + f * (pb[0] - pa[0]);
                cut[cuts][1] = pa[1] + f * (pb[1] - pa[1]);
                ++cuts;
            }
            if (cuts != 2) continue;
            // A triangle touching the plane with one corner yields the same point twice. Dropping
            // such pieces also keeps len well above 0 for the division below.
            if (fabsf(cut[0][0] - cut[1][0]) < 0.01f && fabsf(cut[0][1] - cut[1][1]) < 0.01f) continue;
            ColliderEdge edge;
            Copy2(edge.start, cut[0]);
            Copy2(edge.end, cut[1]);
            float nx = edge.end[1] - edge.start[1], ny = edge.start[0] - edge.end[0];
            float len = sqrtf(nx * nx + ny * ny);
            nx /= len;
            ny /= len;
            // The cuts come in the order of kPairs, not of the winding, so start and end do not
            // tell the sides apart. The edge normal is turned to oppose the triangle's own normal
            // instead.
            if (nx * n[0] + ny * n[1] > 0.0f) {
                nx = -nx;
                ny = -ny;
            }
            edge.normal[0] = nx;
            edge.normal[1] = ny;
            list.edges.push_back(edge);
        }
    }
    list.MergeCollinearEdges();
    return list;
}

ColliderEdgeList ColliderEdgeList::GenerateFromModel(const Model* model, float height) {
    const float plane[4] = {0.0f, 0.0f, 1.0f, -height};
    return SliceModel(model, nullptr, plane);
}

// Walks round the points counter-clockwise from the leftmost one, taking the smallest turn each
// time. The edges are replaced only once the walk is back at its start; every other way out leaves
// them as they were.
void ColliderEdgeList::MakeConvexHull() {
    std::vector<std::array<float, 2>> points;
    for (const ColliderEdge& edge : edges) {
        for (const float* q : {edge.start, edge.end}) {
            bool known = false;
            for (const auto& p : points) {
                float dx = p[0] - q[0], dy = p[1] - q[1];
                // A corner less than about 0.71 from a kept point counts as that point; kept
                // points are rounded to whole units.
                if (dx * dx + dy * dy < 0.5f) {
                    known = true;
                    break;
                }
            }
            if (!known) points.push_back({std::round(q[0]), std::round(q[1])});
        }
    }
    if (points.size() < 3) return;
    size_t start = 0;
    for (size_t i = 1; i < points.size(); ++i) {
        if (points[i][0] < points[start][0]) start = i;
    }
    std::vector<size_t> hull{start};
    float a = 0.0f;
    size_t limit = 4 * edges.size();
    while (hull.size() < limit) {
        const auto& c = points[hull.back()];
        long best = -1;
        float bestTurn = 0.0f, bestAngle = 0.0f;
        for (size_t i = 0; i < points.size(); ++i) {
            const auto& q = points[i];
            float dx = q[0] - c[0], dy = q[1] - c[1];
            if (dx * dx + dy * dy < 0.001f) continue;
            // Angle 0 points along -y and grows through +x, so the walk leaves the leftmost point
            // downwards.
            float o = atan2f(dx, -dy);
            if (o < 0.0f) o += kTwoPi;
            float t = o - a;
            if (t < 0.0f) t += kTwoPi;
            // Adding 2 pi to a tiny negative turn can round to 2 pi itself, which would make going
            // straight on look like the longest turn.
            if (t >= kTwoPi) t -= kTwoPi;
            // In a near tie the start wins, so the walk closes instead of going on to a point in
            // line with it.
            bool wins = best < 0 || t < bestTurn || (i == start && (size_t)best != start && t < bestTurn + 0.001f);
            if (wins) {
                best = (long)i;
                bestTurn = t;
                bestAngle = o;
            }
        }
        if (best < 0) return;
        if ((size_t)best == start) {
            // A closed hull has as many edges as corners: an L shape with 6 edges has 5 hull
            // corners and is replaced. Equal counts are replaced too.
            if ((int)edges.size() < (int)hull.size()) {
                VQ_Print("Skipping convex hull generation as it would add more edges.");
                return;
            }
            std::vector<size_t> closed = hull;
            closed.push_back(start);
            edges.clear();
            for (size_t k = 0; k + 1 < closed.size(); ++k) {
                float s[2] = {points[closed[k]][0], points[closed[k]][1]};
                float e[2] = {points[closed[k + 1]][0], points[closed[k + 1]][1]};
                AddEdge(s, e);
            }
            return;
        }
        // A step within 0.01 radians of the last direction moves the last corner on instead of
        // adding one. The first step is always added, or it would overwrite the start.
        if (fabsf(bestAngle - a) >= 0.01f || hull.size() < 2) {
            hull.push_back((size_t)best);
            a = bestAngle;
        } else {
            hull.back() = (size_t)best;
        }
    }
    VQ_Print("Unable to generate better convex hull.");
}

void ColliderEdgeList::GetBounds(float outMin[3], float outMax[3]) const {
    if (edges.empty()) {
        for (int k = 0; k < 3; ++k) outMin[k] = outMax[k] = 0.0f;
        return;
    }
    outMin[0] = outMax[0] = edges[0].start[0];
    outMin[1] = outMax[1] = edges[0].start[1];
    for (const ColliderEdge& edge : edges) {
        for (const float* p : {edge.start, edge.end}) {
            outMin[0] = std::min(outMin[0], p[0]);
            outMin[1] = std::min(outMin[1], p[1]);
            outMax[0] = std::max(outMax[0], p[0]);
            outMax[1] = std::max(outMax[1], p[1]);
        }
    }
    outMin[2] = band_min_z;
    outMax[2] = band_max_z;
}

bool ColliderEdgeList::ContainsPoint(float x, float y) const {
    bool inside = false;
    for (const ColliderEdge& edge : edges) {
        const float* a = edge.start;
        const float* b = edge.end;
        // Half-open in y, so a vertex shared by two edges counts once.
        if ((a[1] > y) == (b[1] > y)) continue;
        // Where the edge crosses height y; the test above ensures its two y values differ. For
        // (0,0)-(4,2) and y 1 this is 2, so x 1 flips the answer and x 3 does not.
        float cross = a[0] + (y - a[1]) * (b[0] - a[0]) / (b[1] - a[1]);
        if (x < cross) inside = !inside;
    }
    return inside;
}
