#pragma once
// The collision shape of an actor type: a sphere, a vertical cylinder or a 2D edge outline with a
// height band (boxes and meshes are outlines). Collider space is the actor's local space; z grows
// downwards.
#include <cstdint>

#include "actors/ColliderEdgeList.h"

class DMNode;
class Model;

struct ColliderHit {
    float point[3];
    float normal[3];
};

class ActorCollider {
public:
    enum Type { NONE = 0, SPHERE = 1, CYLINDER = 2, EDGES = 3 };

    ActorCollider() { Reset(); }
    void Reset();

    // Reads the collider keys of the node (COLLIDER, else PARAMETERS); model may be null.
    void Load(const DMNode* node, Model* model);
    // Clears the list and reads edge_0, edge_1, ... (at most 64, to the first missing one), then
    // merges collinear edges.
    void LoadEdges(const DMNode* node);
    void SetBox(const float dimensions[3], const float offset[3]);
    // Any value that overflowed becomes 0 (one report).
    void KeepFinite();

    // Push-out of a circle against the edges; the caller moves the point by minus the push.
    bool CollideCircle(const float point[2], float radius, float push[2]) const;
    bool CircleOverlapsEdges(const float point[2], float radius) const;
    bool SegmentCrossesEdges(const float a[2], const float b[2]) const;
    bool RayIntersect(ColliderHit* hit, const float from[3], const float to[3]) const;
    // transform: the actor's world matrix; inverse: its inverse.
    bool RayIntersectTransformed(ColliderHit* hit, const float from[3], const float to[3], const float transform[16],
                                 const float inverse[16]) const;
    void GetBounds(float outMin[3], float outMax[3]) const;
    // Lines of the shape in local space, handed to a sink (the graphics service draws them).
    typedef void (*LineSink)(void* context, const float a[3], const float b[3]);
    void DebugDraw(LineSink sink, void* context) const;
    // Top-view outline (ActorColliderOutline.cpp) in the current world transform: circles of
    // cylinders and spheres as lines, each edge as a tri-patch line of the bitmap and width.
    void DrawOutline(struct vq_bitmap_t* lineBitmap, float width) const;

    uint8_t type;
    float sphere_radius;
    float cylinder_offset[3];
    float cylinder_min_z;
    float cylinder_max_z;
    float cylinder_radius;
    Model* generation_model;
    ColliderEdgeList edge_list;
    float bounds_min[3];
    float bounds_max[3];
};

// The circle (centre p, radius r) touches the segment a-b.
bool CircleOverlapsSegment2D(const float p[2], float r, const float a[2], const float b[2]);

// Ray from origin o along d (hits beyond t = 1 do not count) against the cylinder with base b,
// axis a and radius r.
bool RayIntersectCylinder(const float base[3], const float axis[3], float radius, const float origin[3],
                          const float direction[3], ColliderHit* hit);

// Segment from the ray's origin over its direction (t in (0, 1)) against an axis-aligned box.
bool RayIntersectsBox(const float origin[3], const float direction[3], const float boxMin[3], const float boxMax[3]);

// Comma-separated numbers read field by field into out (count fields); missing fields, fields
// longer than 511 characters and non-finite values keep their defaults. Returns how many were read.
int ParseFloatList(const char* text, float* out, int count);
