#pragma once
// The stage's navigation graph: nodes at twice the cell resolution linked to their eight
// neighbours by edges that record for which actor size classes the step is walkable, plus a
// coarser sound lattice whose edges also cross walls at a penalty. The searches and distance
// fields on it live in PathSearch.cpp. Built where the stage is started; queried and updated on
// the main thread only.
#include <cstdint>

#include "core/nArray.h"

class Stage;
class Actor;

namespace Pathfinding {

// Size classes: 0 ignores size, 1..4 by collision radius, 5 is the sound lattice.
static const int kClassCount = 6;
static const int kSoundClass = 5;
static const int32_t kSoundEdge = 0x20;
static const int32_t kDiagonalEdge = (int32_t)0x80000000u;
static const int32_t kInfiniteCost = 2147483647;

// Decides whether two points are connected. The base sweeps through the stage's line queries.
class EdgeValidator {
public:
    explicit EdgeValidator(Stage* s) : stage(s) {}
    virtual ~EdgeValidator() {}
    virtual bool IsEdgeTraversable(const float from[2], const float to[2], float radius, float z);
    virtual bool IsEdgeBlockedByIndestructibleWall(const float from[2], const float to[2]);
    virtual float GetHighSweepHeight() { return -49.0f; }
    virtual float GetLowSweepHeight() { return -12.0f; }
    // The nearest-node look-up's line-of-sight test (static actors block, see-through ones not).
    virtual bool IsLineOfSightClear(const float from[2], const float to[2], float z);
    Stage* stage;
};

struct NavigationNode {
    int16_t column, row;
    float position[2];
    NavigationNode* neighbours[8];
    int32_t edge_costs[8];
    int32_t edge_flags[8];
    int32_t neighbour_count;
    int32_t class_flags;
    // Search bookkeeping; valid only while search_stamp is the grid's current search.
    NavigationNode* parent;
    int32_t cost_so_far;
    int32_t estimate;
    uint32_t search_stamp;
};

struct NavigationRegion {
    float min_column, min_row, max_column, max_row;
};

class NavigationGrid {
public:
    // Full mode clears and widens the region; additive only adds what newly passes.
    enum { kFullMode = 0, kAdditiveMode = 1 };

    NavigationGrid(Stage* stage, int width, int height, EdgeValidator* validator);
    ~NavigationGrid();

    void ComputeConnectivity();
    void RecomputeRegion(const float min[2], const float max[2], int mode);
    void UpdateRegion(const float point[2], bool deferred, float radius);
    void ProcessQueuedRegion();
    void DebugDraw();

    NavigationNode* GetNode(int column, int row) {
        return column >= 0 && row >= 0 && column < width && row < height ? &nodes[column + width * row] : nullptr;
    }
    // Goal first, start last; empty when there is no path (also when start is goal).
    void Search(NavigationNode* start, NavigationNode* goal, int sizeClass, int maxCells, bool allowDiagonal,
                nArray<NavigationNode*>* path);
    NavigationNode* GetNearestNode(const float point[2], int sizeClass, bool lineOfSight);
    // The node of the cell a point falls in (offset added to both coordinates), or null outside.
    NavigationNode* NodeAt(const float point[2], float offset, int* column, int* row);

    float SpacingX() const;
    float SpacingY() const;
    // Node expansions of the last search (benchmarks).
    int32_t last_expansions;

    Stage* stage;
    NavigationNode* nodes;
    int32_t width, height;
    int32_t world_width, world_height, cell_size;
    float sweep_heights[kClassCount];
    EdgeValidator* validator;
    nArray<NavigationRegion> pending_regions;
    // The game settings SOUND_WALL_MULTIPLIER and SOUND_INDESTRUCTIBLE_WALL_MULTIPLIER.
    float sound_wall_multiplier;
    float sound_indestructible_wall_multiplier;

private:
    NavigationGrid(const NavigationGrid&) = delete;
    NavigationGrid& operator=(const NavigationGrid&) = delete;
    void StoreEdge(NavigationNode* a, NavigationNode* b, int32_t cost, int32_t bits, bool diagonal);
    int32_t FindEdge(const NavigationNode* a, const NavigationNode* b) const;
    void LinkSound(NavigationNode* a, NavigationNode* b, bool diagonal);
    EdgeValidator own_validator_;
    uint32_t search_stamp_;
};

struct DistanceEntry {
    NavigationNode* node;
    int32_t stamp;
    int32_t cost;
};

// A Dijkstra flood from a target point over one class, limited to a box around the target and
// reused until the target moves a cell.
class DistanceField {
public:
    DistanceField(NavigationGrid* grid, int sizeClass);
    ~DistanceField();
    void UpdateTarget(const float target[2], const float boxCentre[2], const float halfExtents[2]);
    // A flood from the source point that stops past the cost bound, or as soon as every goal node
    // is settled (the goals may be null). Nodes beyond it read as unreached. The field keeps no
    // target afterwards, so the next UpdateTarget floods again. The number of nodes settled.
    int FloodWithin(const float source[2], int32_t maxCost, NavigationNode* const* goals, int goalCount);
    // The node whose entry GetEntryAt reads first for the point, or null outside the grid.
    NavigationNode* NodeFor(const float point[2]);
    const DistanceEntry* GetEntryAt(const float point[2]);
    void GetDirectionAt(const float point[2], float out[2]);

    NavigationGrid* grid;
    int32_t size_class;
    DistanceEntry* entries;
    int32_t generation;
    float target[2];
    bool has_target;
    int32_t class_mask;
    float node_offset;
    // Floods run (tests and benchmarks).
    int32_t floods;

private:
    DistanceField(const DistanceField&) = delete;
    DistanceField& operator=(const DistanceField&) = delete;
    bool Current(const DistanceEntry* e) const { return e->stamp == generation; }
    // Per node: the generation in which it is a goal of FloodWithin not yet settled.
    int32_t* goal_marks_;
};

class Pathfinder {
public:
    Pathfinder();
    ~Pathfinder();
    void SetEdgeValidator(EdgeValidator* v) { validator = v; }
    void Build(Stage* stage);
    void Free();
    void UpdateConnectionsAround(const float point[2], bool deferred, float radius);
    void ProcessQueuedUpdate(Stage* stage);
    float GetSweepHeight(int sizeClass) const;
    void DebugDraw();

    // The requests UpdateConnectionsAround took and the last one's values (tests and benchmarks
    // count the refreshes a change makes).
    int32_t update_requests = 0;
    float last_update_point[2] = {0.0f, 0.0f};
    float last_update_radius = 0.0f;
    bool last_update_deferred = false;

    // A path request as FindPath took it. When `search_log` is set (benchmarks replay what a
    // caller asked for), every FindPath appends its request there.
    struct SearchRequest {
        float from[2], to[2];
        int size_class, max_cells;
        bool allow_diagonal;
    };
    nArray<SearchRequest>* search_log = nullptr;

    // Points from the node nearest `to` to the node nearest `from`; empty when there is no path.
    void FindPath(const float from[2], const float to[2], int sizeClass, int maxCells, bool allowDiagonal,
                  nArray<float>* points);
    bool GetPathDistance(const float from[2], const float to[2], int sizeClass, float* outDistance,
                         float outDirection[2], float maxDistance);
    void GetNearestNodePosition(const float point[2], int sizeClass, float out[2]);
    float GetFieldDistance(const float point[2], const float target[2], int sizeClass);
    void GetDirectionTowards(const float point[2], const float target[2], int sizeClass, float out[2]);
    void GetDirectionTowardsActor(Actor* actor, Actor* targetActor, int sizeClass, float out[2]);

    NavigationGrid* grid;
    DistanceField* fields[kClassCount];
    EdgeValidator* validator;

private:
    Pathfinder(const Pathfinder&) = delete;
    Pathfinder& operator=(const Pathfinder&) = delete;
    void UpdateField(const float target[2], int sizeClass);
};

}  // namespace Pathfinding
