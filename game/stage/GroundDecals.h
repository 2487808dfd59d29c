#pragma once
// Transient ground decals (blood, burn marks, the remains of removed actors): small records from a
// fixed pool of 512, hung on the cell under them. A node is either baked once into the stage's
// ground texture (flag 2) or, on a tile whose bitmap carries flag bit 0, drawn every frame and
// faded out over its fourth second (flag 8). Main thread only.
#include <cstdint>

#include "stage/Stage.h"

struct vq_bitmap_t;

enum GroundDecalNodeFlags {
    GROUND_DECAL_NODE_ADDED = 1,
    GROUND_DECAL_NODE_BAKE = 2,
    GROUND_DECAL_NODE_FADE = 8,
};

struct GroundDecalNode : GroundDecalLink {
    uint32_t flags;
    vq_bitmap_t* bitmap;
    float position[3];  // z is always 0
    float angle;        // radians
    float scale;
    float colour[4];
    int32_t blend_mode;
    uint32_t created;  // stage time in ms
};

class GroundDecalNodePool {
public:
    static constexpr int kSize = 512;
    // 512 zeroed nodes chained into the free list (the old array is freed first).
    static void Init();
    static void Free();
    // The head of the free list, or null when every node is in use.
    static GroundDecalNode* Allocate();
    static void Release(GroundDecalNode* node);
    static int GetFreeCount();
};

// Seconds a fading node stays fully visible, and when it is gone.
const float kGroundDecalFadeStart = 3.0f;
const float kGroundDecalFadeEnd = 4.0f;

// The alpha factor of a node of that age (seconds): 1 until 3 s, 0 from 4 s.
float GroundDecal_FadeFactor(float age);

// The default ground-decal drawing of the stage's world renderer: nodes of a cell whose flags
// meet the mask, and after a bake the nodes that are done (baked ones, faded-out ones).
void Stage_DrawGroundDecalNodes(Stage* stage, StageCell* cell, unsigned mask);
void Stage_SweepGroundDecalNodes(Stage* stage, StageCell* cell, unsigned mask);
// Every placed decal into the current target (the ground texture's rebuild).
void Stage_DrawPlacedGroundDecals(Stage* stage);
// Every node of the cells back to the pool (freeing or resizing the grid).
void Stage_ReleaseGroundDecalNodes(StageCell* cells, int count);
// Number of nodes hung on a cell (tests, the developer overlay).
int Stage_CountGroundDecalNodes(const StageCell* cell);
