#pragma once
// A collider's 2D outline: edges with outward normals and a height band. Outlines are read from
// the type file, built from boxes, or sliced from the model at a height; collinear pieces merge,
// and on request the outline becomes its convex hull when that needs no more edges.
#include <vector>

class Model;

struct ColliderEdge {
    float start[2];
    float end[2];
    float normal[2];
};

class ColliderEdgeList {
public:
    ColliderEdgeList() : band_min_z(0.0f), band_max_z(0.0f), horizontal_radius(0.0f) {}

    // Rounded to 0.01 (half away from zero); the normal from the unrounded points, unit length
    // (zero for a zero-length edge).
    void AddEdge(const float start[2], const float end[2]);
    void AppendRaw(const ColliderEdge& edge) { edges.push_back(edge); }
    void MergeCollinearEdges();
    // The model cut by the plane (a, b, c, d) through the 3 x 4 transform (null = identity).
    static ColliderEdgeList SliceModel(const Model* model, const float* transform3x4, const float plane[4]);
    static ColliderEdgeList GenerateFromModel(const Model* model, float height);
    // Replaces the list by its convex hull when that needs no more edges; otherwise logs why not.
    void MakeConvexHull();
    // (min x, min y, band min z) .. (max x, max y, band max z); a zero box for an empty list.
    void GetBounds(float outMin[3], float outMax[3]) const;
    // Whether (x, y) lies inside the outline (even-odd rule over all edges, so holes stay out).
    bool ContainsPoint(float x, float y) const;
    int Count() const { return (int)edges.size(); }
    void Clear() { edges.clear(); }

    std::vector<ColliderEdge> edges;
    float band_min_z;
    float band_max_z;
    float horizontal_radius;
};
