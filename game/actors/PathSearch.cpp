// Searches and distance fields on the navigation grid.
#include <float.h>
#include <math.h>

#include "actors/Actor.h"
#include "actors/NavigationGrid.h"
#include "core/CoreServices.h"
#include "core/Log.h"
#include "stage/Stage.h"

namespace Pathfinding {

namespace {

// The open list of searches and floods: a binary min-heap of {node, key}.
class NodeHeap {
public:
    // The key is fixed when the entry is pushed. A node whose cost drops later is pushed again, so
    // one node can be in the heap several times with different keys.
    struct Entry {
        NavigationNode* node;
        int32_t key;
    };
    NodeHeap() { entries_.SetCapacity(32); }
    bool IsEmpty() const { return entries_.IsEmpty(); }
    int32_t TopKey() const { return entries_[0].key; }
    // Sifts the new entry up while its key is strictly below its parent's. Equal keys stop the
    // climb, so ties are not popped in any particular order.
    void Push(NavigationNode* node, int32_t key) {
        entries_.Add(Entry{node, key});
        int i = entries_.Count() - 1;
        while (i > 0) {
            int parent = (i - 1) / 2;
            if (!(entries_[i].key < entries_[parent].key)) break;
            Swap(i, parent);
            i = parent;
        }
    }
    // The heap must not be empty. The last entry takes the root's place and sinks towards its
    // smaller child; with a single entry the count drops to 0 and the loop ends at once.
    NavigationNode* Pop() {
        NavigationNode* top = entries_[0].node;
        entries_[0] = entries_.Last();
        entries_.RemoveLast();
        int n = entries_.Count(), i = 0;
        for (;;) {
            int l = 2 * i + 1, r = l + 1;
            if (l >= n) break;
            int child = (r < n && entries_[r].key < entries_[l].key) ? r : l;
            if (!(entries_[child].key < entries_[i].key)) break;
            Swap(i, child);
            i = child;
        }
        return top;
    }

private:
    void Swap(int a, int b) {
        Entry t = entries_[a];
        entries_[a] = entries_[b];
        entries_[b] = t;
    }
    nArray<Entry> entries_;
};

// The octile estimate with the game's factor (slightly above 2 - sqrt 2, so it may overestimate
// by up to about one per cent).
const float kOctileFactor = 0.58579004f;

// A zero vector stays zero instead of being divided by 0, so callers can use it to mean "no
// direction".
void Normalise2(float v[2]) {
    float l = sqrtf(v[0] * v[0] + v[1] * v[1]);
    if (l > 0.0f) {
        v[0] /= l;
        v[1] /= l;
    }
}

}  // namespace

// A* without a closed set: a node goes back into the heap whenever a cheaper way to it turns up,
// so last_expansions can count one node more than once. Parents and costs stay in the nodes, which
// means the next search on the same grid overwrites them.
void NavigationGrid::Search(NavigationNode* start, NavigationNode* goal, int sizeClass, int maxCells,
                            bool allowDiagonal, nArray<NavigationNode*>* path) {
    path->Clear();
    last_expansions = 0;
    if (!start || !goal) return;
    // Nodes are stamped per search instead of resetting every node: an unstamped node reads as
    // unreached (infinite cost, no parent).
    if (++search_stamp_ == 0) {
        // The counter has wrapped, so stamps left by very old searches could match new ones.
        // Clearing them and restarting at 1 keeps 0 free to mean "never touched".
        for (int i = 0; i < width * height; ++i) nodes[i].search_stamp = 0;
        search_stamp_ = 1;
    }
    const uint32_t stamp = search_stamp_;
    auto touch = [stamp](NavigationNode* n) {
        if (n->search_stamp != stamp) {
            n->search_stamp = stamp;
            n->cost_so_far = kInfiniteCost;
            n->estimate = kInfiniteCost;
            n->parent = nullptr;
        }
    };
    const int gx = (int)goal->position[0], gy = (int)goal->position[1];
    touch(start);
    // The goal needs a fresh stamp even if the search never gets to it: the test after the loop
    // reads its parent, which could otherwise be left over from an earlier search.
    touch(goal);
    start->parent = nullptr;
    goal->parent = nullptr;
    start->cost_so_far = 0;
    {
        int dx = abs((int)start->position[0] - gx), dy = abs((int)start->position[1] - gy);
        // Straight plus diagonal distance: dx 96 and dy 32 give 128 - 0.58579 * 32 = 109.25,
        // stored as 109.
        start->estimate = (int32_t)((float)(dx + dy) - kOctileFactor * (float)(dx < dy ? dx : dy));
    }
    const int32_t classBit = 1 << sizeClass;
    // The bound is on path cost and is exclusive: with maxCells 10 and a cell_size of 32, a step
    // that brings the cost to exactly 320 is refused.
    const float limit = (float)maxCells * (float)cell_size;
    NodeHeap open;
    // The key does not matter here, since the start is alone in the heap.
    open.Push(start, 0);
    while (!open.IsEmpty()) {
        NavigationNode* node = open.Pop();
        // Stops when the goal is popped, not when it is first reached, so a cheaper parent found
        // in between still replaces the earlier one.
        if (node == goal) break;
        ++last_expansions;
        for (int e = 0; e < node->neighbour_count; ++e) {
            int32_t flags = node->edge_flags[e];
            if (!allowDiagonal && (flags & kDiagonalEdge)) continue;
            if (!(flags & classBit)) continue;
            NavigationNode* next = node->neighbours[e];
            touch(next);
            int32_t g = node->cost_so_far + node->edge_costs[e];
            // Only a strict improvement counts. On equal cost the first parent stays and nothing
            // is pushed again, which also keeps the loop from circling.
            if (!(g < next->cost_so_far) || !((float)g < limit)) continue;
            next->parent = node;
            next->cost_so_far = g;
            int dx = abs((int)next->position[0] - gx), dy = abs((int)next->position[1] - gy);
            next->estimate = (int32_t)((float)(dx + dy + g) - kOctileFactor * (float)(dx < dy ? dx : dy));
            open.Push(next, next->estimate);
        }
    }
    // No parent means the goal was not reached within the limit, or that it is the start itself;
    // both leave the path empty.
    if (!goal->parent) return;
    for (NavigationNode* n = goal; n; n = n->parent) {
        path->Add(n);
        if (n == start) break;
    }
}

// Scales world coordinates to grid indices: with width 40 and world_width 640, x = 100 and no
// offset give 6.25, so column 6. The column and row are written only when the point lies inside
// the grid.
NavigationNode* NavigationGrid::NodeAt(const float point[2], float offset, int* column, int* row) {
    // Truncation toward zero, as the grid has always placed points; NaN and far-off points
    // (which would overflow the conversion) are outside.
    float fc = (point[0] + offset) * (float)width / (float)world_width;
    float fr = (point[1] + offset) * (float)height / (float)world_height;
    // The lower limit is -1 and not 0 because truncation turns anything between -1 and 0 into
    // index 0, so points slightly off that edge still belong to the first column or row.
    if (!(fc > -1.0f && fc < (float)width && fr > -1.0f && fr < (float)height)) return nullptr;
    *column = (int)fc;
    *row = (int)fr;
    return GetNode(*column, *row);
}

// Tries the point's own node, then square rings of nodes up to four steps out. The first ring with
// a suitable node decides, so the result is the nearest within its ring.
NavigationNode* NavigationGrid::GetNearestNode(const float point[2], int sizeClass, bool lineOfSight) {
    int column, row;
    // An offset of just over half a node spacing turns truncation into rounding. With a spacing of
    // 16 it is 8.16: x = 100 gives 6.76, node 6, while x = 104 gives 7.01, node 7.
    NavigationNode* here = NodeAt(point, 0.51f * (float)world_width / (float)width, &column, &row);
    if (!here) return nullptr;
    const int32_t classBit = 1 << sizeClass;
    auto qualifies = [classBit](const NavigationNode* n) {
        // A node without edges is no use as a start or goal, whatever its flags say. The null test
        // covers ring cells that fall off the grid.
        return n && n->neighbour_count > 0 && (n->class_flags & classBit);
    };
    // The own node is taken without a line-of-sight test, even when the caller asked for one.
    if (qualifies(here)) return here;
    const float z = sweep_heights[sizeClass < 0 || sizeClass >= kClassCount ? 0 : sizeClass];
    for (int ring = 1; ring <= 4; ++ring) {
        NavigationNode* best = nullptr;
        float bestDistance = FLT_MAX;
        for (int c = column - ring; c <= column + ring; ++c) {
            for (int r = row - ring; r <= row + ring; ++r) {
                // Keeps only the border of the square; the cells inside it were tried by the
                // smaller rings.
                if (c != column - ring && c != column + ring && r != row - ring && r != row + ring) continue;
                NavigationNode* n = GetNode(c, r);
                if (!qualifies(n)) continue;
                float dx = n->position[0] - point[0], dy = n->position[1] - point[1];
                float d = dx * dx + dy * dy;
                // The distance is compared first so that the line query below runs only for nodes
                // that would beat the current best.
                if (!(d < bestDistance)) continue;
                if (lineOfSight && !validator->IsLineOfSightClear(point, n->position, z)) continue;
                best = n;
                bestDistance = d;
            }
        }
        if (best) return best;
    }
    return nullptr;
}

DistanceField::DistanceField(NavigationGrid* g, int sizeClass)
    : grid(g),
      size_class(sizeClass),
      entries(nullptr),
      generation(0),
      has_target(false),
      class_mask(1 << sizeClass),
      node_offset(0.51f * (float)g->world_width / (float)g->width),
      floods(0),
      goal_marks_(nullptr) {
    target[0] = target[1] = 0.0f;
    int count = g->width * g->height;
    entries = new DistanceEntry[count];
    // entries[i] belongs to nodes[i] for the life of the field, which is why a node's offset from
    // grid->nodes also indexes entries and goal_marks_. A grid of another size needs new fields.
    for (int i = 0; i < count; ++i) entries[i] = DistanceEntry{&g->nodes[i], 0, 0};
}

DistanceField::~DistanceField() {
    delete[] entries;
    delete[] goal_marks_;
}

// Uses the same offset as GetEntryAt, so both pick the same node for a point.
NavigationNode* DistanceField::NodeFor(const float point[2]) {
    int column, row;
    return grid->NodeAt(point, node_offset, &column, &row);
}

int DistanceField::FloodWithin(const float source[2], int32_t maxCost, NavigationNode* const* goals, int goalCount) {
    has_target = false;
    NavigationNode* s = grid->GetNearestNode(source, size_class, false);
    if (!s || maxCost < 0) return 0;
    const int count = grid->width * grid->height;
    // Allocated on the first bounded flood only, as UpdateTarget does not need the marks.
    if (!goal_marks_) {
        goal_marks_ = new int32_t[count];
        for (int i = 0; i < count; ++i) goal_marks_[i] = 0;
    }
    // Raising the generation outdates all entries and goal marks of earlier floods at once,
    // without clearing the arrays.
    ++generation;
    ++floods;
    int remaining = 0;
    for (int i = 0; goals && i < goalCount; ++i) {
        if (!goals[i]) continue;
        int32_t& mark = goal_marks_[goals[i] - grid->nodes];
        // A goal listed twice is counted once, and null goals were skipped above: A, null, A, B
        // leaves 2 remaining. Counting duplicates would keep the early stop from ever happening.
        if (mark != generation) ++remaining;
        mark = generation;
    }
    auto entryOf = [this](const NavigationNode* n) { return &entries[n - grid->nodes]; };
    *entryOf(s) = DistanceEntry{s, generation, 0};
    NodeHeap heap;
    heap.Push(s, 0);
    int settled = 0;
    while (!heap.IsEmpty()) {
        // Read before Pop, which returns only the node and drops the key.
        int32_t key = heap.TopKey();
        NavigationNode* node = heap.Pop();
        const int32_t base = entryOf(node)->cost;
        if (key > base) continue;  // a stale entry: the node was settled cheaper
        ++settled;
        int32_t& mark = goal_marks_[node - grid->nodes];
        if (mark == generation) {
            mark = 0;
            // Nodes come out of the heap in order of rising cost, so the goals' costs are final by
            // now. Without goals no mark matches the generation and the flood runs until the heap
            // is empty.
            if (--remaining == 0 && goals) break;
        }
        for (int e = 0; e < node->neighbour_count; ++e) {
            if (!(node->edge_flags[e] & class_mask)) continue;
            NavigationNode* next = node->neighbours[e];
            DistanceEntry* entry = entryOf(next);
            // In 64 bits: a bound near the largest cost must not wrap.
            int64_t c = (int64_t)base + node->edge_costs[e];
            // The bound is inclusive: a node costing exactly maxCost is still entered.
            if (c > maxCost || (entry->stamp == generation && c >= entry->cost)) continue;
            *entry = DistanceEntry{next, generation, (int32_t)c};
            heap.Push(next, (int32_t)c);
        }
    }
    return settled;
}

void DistanceField::UpdateTarget(const float newTarget[2], const float boxCentre[2], const float halfExtents[2]) {
    if (has_target) {
        float dx = newTarget[0] - target[0], dy = newTarget[1] - target[1];
        float cell = (float)grid->cell_size;
        // Measured from the target of the last flood, not from the last call, so small moves add
        // up. With a cell_size of 32, a shift of (20, 20) gives 800 < 1024 and keeps the field;
        // (24, 24) gives 1152 and floods again. A changed box alone does not cause a flood.
        if (dx * dx + dy * dy < cell * cell) return;
    }
    target[0] = newTarget[0];
    target[1] = newTarget[1];
    has_target = true;
    uint32_t t0 = VQ_GetTime();
    NavigationNode* s = grid->GetNearestNode(newTarget, size_class, false);
    if (!s) return;
    ++generation;
    ++floods;
    auto entryOf = [this](const NavigationNode* n) { return &entries[n - grid->nodes]; };
    *entryOf(s) = DistanceEntry{s, generation, 0};
    NodeHeap heap;
    heap.Push(s, 0);
    while (!heap.IsEmpty()) {
        // Outdated heap entries are not filtered here: they expand with the node's current, lower
        // cost and find nothing left to improve.
        NavigationNode* node = heap.Pop();
        const int32_t base = entryOf(node)->cost;
        for (int e = 0; e < node->neighbour_count; ++e) {
            if (!(node->edge_flags[e] & class_mask)) continue;
            NavigationNode* next = node->neighbours[e];
            DistanceEntry* entry = entryOf(next);
            int32_t c = base + node->edge_costs[e];
            if (entry->stamp == generation && c >= entry->cost) continue;
            // Nodes outside the box are neither entered nor crossed, so a route that has to leave
            // the box is not found. The starting node is exempt, as it was entered before the
            // loop.
            if (fabsf(next->position[0] - boxCentre[0]) > halfExtents[0] ||
                fabsf(next->position[1] - boxCentre[1]) > halfExtents[1])
                continue;
            *entry = DistanceEntry{next, generation, c};
            heap.Push(next, c);
        }
    }
    uint32_t elapsed = VQ_GetTime() - t0;
    if (elapsed > 2) VQ_Print("Path finding to point took %d msecs.", (int)elapsed);
}

// Null means outside the grid or not reached. The pointer leads into the field's own array, so the
// next flood may change what it shows.
const DistanceEntry* DistanceField::GetEntryAt(const float point[2]) {
    int column, row;
    NavigationNode* here = grid->NodeAt(point, node_offset, &column, &row);
    if (!here) return nullptr;
    const DistanceEntry* e = &entries[here - grid->nodes];
    if (Current(e)) return e;
    // Helps points whose own node is closed to this class, for example close to a wall. If the own
    // node does qualify but was not reached, the look-up returns that same node and the result is
    // null.
    NavigationNode* nearest = grid->GetNearestNode(point, size_class, false);
    if (nearest && Current(&entries[nearest - grid->nodes])) return &entries[nearest - grid->nodes];
    return nullptr;
}

// Heads for the linked neighbour with the lowest cost, which is downhill towards the target. The
// result is a unit vector, or zero when there is nowhere to go.
void DistanceField::GetDirectionAt(const float point[2], float out[2]) {
    out[0] = out[1] = 0.0f;
    int column, row;
    NavigationNode* here = grid->NodeAt(point, node_offset, &column, &row);
    if (!here) return;
    const DistanceEntry* e = &entries[here - grid->nodes];
    const NavigationNode* toward = nullptr;
    if (Current(e)) {
        // Starting from the node's own cost admits only neighbours that are closer to the target.
        // At the target's node, cost 0, none is, and the direction stays zero.
        int32_t best = e->cost;
        for (int i = 0; i < here->neighbour_count; ++i) {
            const DistanceEntry* n = &entries[here->neighbours[i] - grid->nodes];
            if (Current(n) && n->cost < best) {
                best = n->cost;
                toward = here->neighbours[i];
            }
        }
    } else {
        // The point's own node was not reached, so steer to the nearest reached one first.
        const DistanceEntry* found = GetEntryAt(point);
        if (found) toward = found->node;
    }
    if (!toward) return;
    // Measured from the point itself rather than its node, so an actor standing off the node is
    // led back onto the path.
    out[0] = toward->position[0] - point[0];
    out[1] = toward->position[1] - point[1];
    Normalise2(out);
}

Pathfinder::Pathfinder() : grid(nullptr), validator(nullptr) {
    for (auto& f : fields) f = nullptr;
}

Pathfinder::~Pathfinder() { Free(); }

// Pointers are reset so that Free can run repeatedly, as it does through Build and the destructor.
// The validator is left in place for the next Build.
void Pathfinder::Free() {
    for (auto& f : fields) {
        delete f;
        f = nullptr;
    }
    delete grid;
    grid = nullptr;
}

// The old grid goes first, so a null or empty stage leaves no grid, and the queries then give
// their fallback results.
void Pathfinder::Build(Stage* stage) {
    Free();
    if (!stage || stage->width < 1 || stage->height < 1) return;
    // The validator is handed over here, so SetEdgeValidator has to be called before Build to have
    // an effect on this grid.
    grid = new NavigationGrid(stage, 2 * stage->width, 2 * stage->height, validator);
    grid->ComputeConnectivity();
    // One field per class, so that queries for different classes do not throw away each other's
    // floods.
    for (int c = 0; c < kClassCount; ++c) fields[c] = new DistanceField(grid, c);
}

void Pathfinder::UpdateConnectionsAround(const float point[2], bool deferred, float radius) {
    // Recorded before the setting is checked, so requests count even when there is no grid or
    // updates are switched off.
    ++update_requests;
    last_update_point[0] = point[0];
    last_update_point[1] = point[1];
    last_update_radius = radius;
    last_update_deferred = deferred;
    if (grid && EngineSettings::GetBool("update_pathfinding_connections")) grid->UpdateRegion(point, deferred, radius);
}

void Pathfinder::ProcessQueuedUpdate(Stage* stage) {
    (void)stage;
    if (grid && EngineSettings::GetBool("update_pathfinding_connections")) grid->ProcessQueuedRegion();
}

float Pathfinder::GetSweepHeight(int sizeClass) const {
    if (!grid || sizeClass < 0 || sizeClass >= kClassCount) return 0.0f;
    return grid->sweep_heights[sizeClass];
}

void Pathfinder::DebugDraw() {
    if (grid) grid->DebugDraw();
}

void Pathfinder::FindPath(const float from[2], const float to[2], int sizeClass, int maxCells, bool allowDiagonal,
                          nArray<float>* points) {
    points->Clear();
    // Logged ahead of the checks below, so requests that get refused are in the log too.
    if (search_log)
        search_log->Add(SearchRequest{{from[0], from[1]}, {to[0], to[1]}, sizeClass, maxCells, allowDiagonal});
    if (!grid || sizeClass < 0 || sizeClass >= kClassCount) return;
    // Line of sight keeps either end from snapping to a node behind a wall. If no node is found,
    // Search takes the null and returns an empty path.
    NavigationNode* a = grid->GetNearestNode(from, sizeClass, true);
    NavigationNode* b = grid->GetNearestNode(to, sizeClass, true);
    nArray<NavigationNode*> path;
    grid->Search(a, b, sizeClass, maxCells, allowDiagonal, &path);
    // Coordinates are stored flat as x, y pairs, so a path of 3 nodes gives 6 floats, the goal's
    // pair first.
    for (int i = 0; i < path.Count(); ++i) {
        points->Add(path[i]->position[0]);
        points->Add(path[i]->position[1]);
    }
}

// Both outputs may be null, and they are left untouched whenever the result is false.
bool Pathfinder::GetPathDistance(const float from[2], const float to[2], int sizeClass, float* outDistance,
                                 float outDirection[2], float maxDistance) {
    if (!grid || sizeClass < 0 || sizeClass >= kClassCount) return false;
    NavigationNode* a = grid->GetNearestNode(from, sizeClass, true);
    NavigationNode* b = grid->GetNearestNode(to, sizeClass, true);
    if (!a || !b) return false;
    // Has to be handled before the search, whose empty path for start equal to goal would read as
    // "no path".
    if (a == b) {
        if (outDistance) *outDistance = 0.0f;
        if (outDirection) outDirection[0] = outDirection[1] = 0.0f;
        return true;
    }
    nArray<NavigationNode*> path;
    // The bound is cut to whole cells: a maxDistance of 100 with a cell_size of 32 becomes 3
    // cells, a limit of 96.
    grid->Search(a, b, sizeClass, (int)(maxDistance / (float)grid->cell_size), true, &path);
    if (path.IsEmpty()) return false;
    // The path begins with the goal, whose cost_so_far is the length of the whole path. It must be
    // read before another search overwrites it.
    if (outDistance) *outDistance = (float)path[0]->cost_so_far;
    if (outDirection) {
        // The path runs from goal to start, so the last node is the start and the one before it
        // the first step.
        const float* p = path.Count() > 1 ? path.Last()->position : from;
        const float* q = path.Count() > 1 ? path[path.Count() - 2]->position : to;
        outDirection[0] = q[0] - p[0];
        outDirection[1] = q[1] - p[1];
        Normalise2(outDirection);
    }
    return true;
}

// Falls back to the point itself, so the output is filled in either case.
void Pathfinder::GetNearestNodePosition(const float point[2], int sizeClass, float out[2]) {
    NavigationNode* n = grid ? grid->GetNearestNode(point, sizeClass, false) : nullptr;
    out[0] = n ? n->position[0] : point[0];
    out[1] = n ? n->position[1] : point[1];
}

void Pathfinder::UpdateField(const float target[2], int sizeClass) {
    // Half extents: with a cell_size of 32 the flood reaches 512 units to either side of the
    // target in x and 384 in y.
    float half[2] = {16.0f * (float)grid->cell_size, 12.0f * (float)grid->cell_size};
    fields[sizeClass]->UpdateTarget(target, target, half);
}

// FLT_MAX stands for every kind of failure, including a point beyond the flooded box. Each class
// remembers one target, so asking in turn about two targets more than a cell apart floods on each
// call.
float Pathfinder::GetFieldDistance(const float point[2], const float target[2], int sizeClass) {
    if (!grid || sizeClass < 0 || sizeClass >= kClassCount) return FLT_MAX;
    UpdateField(target, sizeClass);
    const DistanceEntry* e = fields[sizeClass]->GetEntryAt(point);
    return e ? (float)e->cost : FLT_MAX;
}

void Pathfinder::GetDirectionTowards(const float point[2], const float target[2], int sizeClass, float out[2]) {
    out[0] = out[1] = 0.0f;
    if (!grid || sizeClass < 0 || sizeClass >= kClassCount) return;
    UpdateField(target, sizeClass);
    fields[sizeClass]->GetDirectionAt(point, out);
}

// Works in the plane: the third coordinate of both positions is ignored. A null actor gives the
// zero direction.
void Pathfinder::GetDirectionTowardsActor(Actor* actor, Actor* targetActor, int sizeClass, float out[2]) {
    out[0] = out[1] = 0.0f;
    if (!actor || !targetActor) return;
    float p[3], t[3];
    actor->GetWorldPosition(p);
    targetActor->GetWorldPosition(t);
    GetDirectionTowards(p, t, sizeClass, out);
}

}  // namespace Pathfinding
