/*
 * Builds and updates a lattice of nodes whose edges say which actor sizes can walk between
 * neighbours and what sound pays to pass. ComputeConnectivity places the nodes, then
 * RecomputeRegion sweeps the edges; UpdateRegion later redoes an area at once in full mode, or
 * queues it for ProcessQueuedRegion, which handles one merged area per call in additive mode.
 * Walking edges are stored before sound edges, since LinkSound prices an edge by the class bits it
 * finds. EdgeValidator answers the geometric questions and reports open ground when there is no
 * stage.
 */
#include "actors/NavigationGrid.h"

#include <math.h>
#include <string.h>

#include <atomic>

#include "core/CoreServices.h"
#include "core/Log.h"
#include "core/vq_api.h"
#include "actors/ActorType.h"
#include "stage/Stage.h"

namespace Pathfinding {

namespace {

// Gates RecomputeRegion in both modes: with the setting off, ComputeConnectivity still resets and
// places the nodes but leaves them without edges.
bool UpdatesOn() { return EngineSettings::GetBool("update_pathfinding_connections"); }

int ClampInt(int v, int lo, int hi) { return v < lo ? lo : (v > hi ? hi : v); }

float Area(const NavigationRegion& r) { return (r.max_column - r.min_column) * (r.max_row - r.min_row); }

// One sweep test of an edge: radius, class whose height it uses, class bits on success.
struct SweepTest {
    float radius;
    int height_class;
    int32_t bits;
};
// Ordered from widest to narrowest, so the first sweep that passes also grants the smaller
// classes: radius 40 gives 0x0f, the low four bits. The last two radii differ by only 0.5, but
// class 1 is swept at the low height and class 0 at the high one.
const SweepTest kSweepTests[5] = {
    {120.0f, 4, 0x1f}, {40.0f, 3, 0x0f}, {27.5f, 2, 0x07}, {20.5f, 1, 0x03}, {20.0f, 0, 0x01},
};
// Highest class a test grants; additive mode skips tests whose class the edge already has.
const int32_t kHighestBit[5] = {0x10, 0x08, 0x04, 0x02, 0x01};

}  // namespace

bool EdgeValidator::IsEdgeTraversable(const float from[2], const float to[2], float radius, float z) {
    // Both ends may be the same point; ComputeConnectivity uses that to ask whether a node can
    // stand there.
    return !stage || stage->IsLineWalkable(from, to, nullptr, nullptr, 0, radius, z);
}

bool EdgeValidator::IsEdgeBlockedByIndestructibleWall(const float from[2], const float to[2]) {
    if (!stage) return false;
    const uint32_t wall = ACTOR_FLAG_WALL | ACTOR_FLAG_INDESTRUCTIBLE;
    float a[3] = {from[0], from[1], -10.0f}, b[3] = {to[0], to[1], -10.0f};
    // Cast from both ends; a hit either way counts as blocked.
    return stage->RayCastHitPoint(a, b, nullptr, wall) || stage->RayCastHitPoint(b, a, nullptr, wall);
}

bool EdgeValidator::IsLineOfSightClear(const float from[2], const float to[2], float z) {
    if (!stage) return true;
    float a[3] = {from[0], from[1], z}, b[3] = {to[0], to[1], z};
    return stage->IsLineOfSightClear(a, b, ACTOR_FLAG_STATIC, ACTOR_FLAG_SEETHROUGH);
}

NavigationGrid::NavigationGrid(Stage* s, int w, int h, EdgeValidator* v)
    : last_expansions(0),
      stage(s),
      nodes(nullptr),
      width(w),
      height(h),
      world_width(s ? s->world_width : w * 30),
      world_height(s ? s->world_height : h * 30),
      cell_size(s ? s->cell_size : 60),
      validator(v ? v : &own_validator_),
      sound_wall_multiplier(8.0f),
      sound_indestructible_wall_multiplier(100.0f),
      own_validator_(s),
      search_stamp_(0) {
    if (width < 1) width = 1;
    if (height < 1) height = 1;
    if (cell_size < 1) cell_size = 1;
    nodes = new NavigationNode[(size_t)width * height];
    memset(nodes, 0, sizeof(NavigationNode) * (size_t)width * height);
    float high = validator->GetHighSweepHeight();
    float low = validator->GetLowSweepHeight();
    for (int c = 0; c < kClassCount; ++c) sweep_heights[c] = (c == 0 || c == kSoundClass) ? high : low;
}

NavigationGrid::~NavigationGrid() { delete[] nodes; }

float NavigationGrid::SpacingX() const { return (float)(world_width / width); }
float NavigationGrid::SpacingY() const { return (float)(world_height / height); }

void NavigationGrid::ComputeConnectivity() {
    float sx = SpacingX(), sy = SpacingY();
    static const float kOffsets[7] = {0.0f, -3.0f, 3.0f, -6.0f, 6.0f, -9.0f, 9.0f};
    for (int r = 0; r < height; ++r) {
        for (int c = 0; c < width; ++c) {
            NavigationNode* n = &nodes[c + width * r];
            memset(n, 0, sizeof *n);
            n->column = (int16_t)c;
            n->row = (int16_t)r;
            float x = c * sx, y = r * sy;
            n->position[0] = x;
            n->position[1] = y;
            // A node whose lattice point is free stays there; otherwise up to 48 shifted points
            // are tried, nearest rows first. When none fits, the node keeps its lattice point and
            // the edge sweeps decide whether it gets connected.
            if (validator->IsEdgeTraversable(n->position, n->position, 20.5f, sweep_heights[1])) continue;
            bool placed = false;
            for (int j = 0; j < 7 && !placed; ++j) {
                float dy = kOffsets[j];
                // dx = 0 first (skipped for dy = 0: already tested), then ±3, ±6, ±9.
                for (int i = (j == 0 ? 1 : 0); i < 7 && !placed; ++i) {
                    float p[2] = {x + kOffsets[i], y + dy};
                    if (validator->IsEdgeTraversable(p, p, 20.5f, sweep_heights[1])) {
                        n->position[0] = p[0];
                        n->position[1] = p[1];
                        placed = true;
                    }
                }
            }
        }
    }
    uint32_t t0 = VQ_GetTime();
    float min[2] = {0.0f, 0.0f};
    float max[2] = {(float)(width - 1), (float)(height - 1)};
    RecomputeRegion(min, max, kFullMode);
    VQ_Print("Node connectivity calculation took %d msecs.", (int)(VQ_GetTime() - t0));
}

int32_t NavigationGrid::FindEdge(const NavigationNode* a, const NavigationNode* b) const {
    for (int i = 0; i < a->neighbour_count; ++i) {
        if (a->neighbours[i] == b) return i;
    }
    return -1;
}

// Writes the edge at both ends, so a caller needs to visit a pair from one side only. Bits are
// added to those present, while the cost is overwritten by the latest call.
void NavigationGrid::StoreEdge(NavigationNode* a, NavigationNode* b, int32_t cost, int32_t bits, bool diagonal) {
    NavigationNode* ends[2][2] = {{a, b}, {b, a}};
    for (auto& e : ends) {
        NavigationNode* from = e[0];
        NavigationNode* to = e[1];
        int i = FindEdge(from, to);
        if (i < 0) {
            // Grid neighbours are at most eight; a full list cannot gain another.
            if (from->neighbour_count >= 8) continue;
            i = from->neighbour_count++;
            from->neighbours[i] = to;
            from->edge_flags[i] = 0;
        }
        from->edge_costs[i] = cost;
        from->edge_flags[i] |= bits | (diagonal ? kDiagonalEdge : 0);
        from->class_flags |= bits;
    }
}

void NavigationGrid::RecomputeRegion(const float min[2], const float max[2], int mode) {
    if (!UpdatesOn()) return;
    // Regions from UpdateRegion may reach past the lattice, for example to column -1; clamping
    // keeps the indexes inside it.
    int c0 = ClampInt((int)min[0], 0, width - 1), r0 = ClampInt((int)min[1], 0, height - 1);
    int c1 = ClampInt((int)max[0], 0, width - 1), r1 = ClampInt((int)max[1], 0, height - 1);
    if (mode == kFullMode) {
        for (int r = r0; r <= r1; ++r) {
            for (int c = c0; c <= c1; ++c) {
                NavigationNode* n = &nodes[c + width * r];
                memset(n->edge_costs, 0, sizeof n->edge_costs);
                memset(n->edge_flags, 0, sizeof n->edge_flags);
                n->neighbour_count = 0;
                n->class_flags = 0;
            }
        }
        // Widened by one node: the cleared nodes lost their edges to neighbours outside the area,
        // and as kForward looks only to the right and to the next row, the neighbours on the other
        // sides must be visited to restore them. Columns 4 to 6 become 3 to 7.
        c0 = ClampInt(c0 - 1, 0, width - 1);
        r0 = ClampInt(r0 - 1, 0, height - 1);
        c1 = ClampInt(c1 + 1, 0, width - 1);
        r1 = ClampInt(r1 + 1, 0, height - 1);
    }
    // Half of the eight directions; StoreEdge supplies the way back.
    static const int kForward[4][3] = {{1, 0, 0}, {0, 1, 0}, {-1, 1, 1}, {1, 1, 1}};
    for (int r = r0; r <= r1; ++r) {
        for (int c = c0; c <= c1; ++c) {
            NavigationNode* a = &nodes[c + width * r];
            for (const auto& f : kForward) {
                NavigationNode* b = GetNode(c + f[0], r + f[1]);
                if (!b) continue;
                float dx = b->position[0] - a->position[0], dy = b->position[1] - a->position[1];
                int32_t d = (int32_t)sqrtf(dx * dx + dy * dy);
                int32_t existing = 0;
                if (mode == kAdditiveMode) {
                    int i = FindEdge(a, b);
                    if (i >= 0) existing = a->edge_flags[i];
                }
                int32_t bits = 0;
                // Additive mode starts at the second sweep, so the widest class, 0x10, is granted
                // only in full mode. For an edge that has 0x07 it tries radius 40 and nothing
                // else, as the smaller bits are present; when no sweep passes, the edge is left as
                // it was.
                for (int t = (mode == kFullMode ? 0 : 1); t < 5; ++t) {
                    if (mode == kAdditiveMode && (existing & kHighestBit[t])) continue;
                    const SweepTest& s = kSweepTests[t];
                    if (validator->IsEdgeTraversable(a->position, b->position, s.radius,
                                                     sweep_heights[s.height_class])) {
                        bits = s.bits;
                        break;
                    }
                }
                if (bits) StoreEdge(a, b, d, bits, f[2] != 0);
            }
        }
    }
    // The sound lattice joins every second node through the node between them.
    int sc0 = c0 & ~1, sr0 = r0 & ~1;
    // Rounded outwards to even nodes: columns 3 to 5 give 2 to 6. The null tests below cover nodes
    // past the border.
    int sc1 = (c1 + 1) & ~1, sr1 = (r1 + 1) & ~1;
    static const int kSoundDirections[4][2] = {{1, 0}, {-1, 1}, {0, 1}, {1, 1}};
    for (int r = sr0; r <= sr1; r += 2) {
        for (int c = sc0; c <= sc1; c += 2) {
            NavigationNode* a = GetNode(c, r);
            if (!a) continue;
            for (const auto& dir : kSoundDirections) {
                bool diagonal = dir[0] != 0 && dir[1] != 0;
                NavigationNode* b = GetNode(c + dir[0], r + dir[1]);
                NavigationNode* d = GetNode(c + 2 * dir[0], r + 2 * dir[1]);
                if (b) LinkSound(a, b, diagonal);
                if (b && d) LinkSound(b, d, diagonal);
            }
        }
    }
}

void NavigationGrid::LinkSound(NavigationNode* a, NavigationNode* b, bool diagonal) {
    float u = sound_wall_multiplier;
    int i = FindEdge(a, b);
    // Any walking class bit lets sound pass at plain distance, which also leaves the walking cost
    // unchanged when StoreEdge overwrites it. With the constructor's multipliers a gap of 30 costs
    // 30 when walkable, 3000 when an indestructible wall blocks it and 240 otherwise.
    if (i >= 0 && (a->edge_flags[i] & ~(kSoundEdge | kDiagonalEdge)) != 0) {
        u = 1.0f;
    } else if (validator->IsEdgeBlockedByIndestructibleWall(a->position, b->position)) {
        u = sound_indestructible_wall_multiplier;
    }
    float dx = b->position[0] - a->position[0], dy = b->position[1] - a->position[1];
    int32_t cost = (int32_t)(u * (float)(int32_t)sqrtf(dx * dx + dy * dy));
    StoreEdge(a, b, cost, kSoundEdge, diagonal);
}

void NavigationGrid::UpdateRegion(const float point[2], bool deferred, float radius) {
    double sx = (double)(world_width / width), sy = (double)(world_height / height);
    NavigationRegion region;
    // The circle's bounding square in whole lattice steps, rounded outwards: at spacing 30, x 100
    // with radius 25 spans 75 to 125 and gives columns 2 to 5.
    region.min_column = (float)floor((point[0] - radius) / sx);
    region.min_row = (float)floor((point[1] - radius) / sy);
    region.max_column = (float)ceil((point[0] + radius) / sx);
    region.max_row = (float)ceil((point[1] + radius) / sy);
    if (!deferred) {
        float min[2] = {region.min_column, region.min_row};
        float max[2] = {region.max_column, region.max_row};
        RecomputeRegion(min, max, kFullMode);
        return;
    }
    if (pending_regions.Count() >= pending_regions.Capacity()) {
        int grown = pending_regions.Count() == 0 ? 32 : pending_regions.Count() * 2;
        pending_regions.SetCapacity(grown);
    }
    pending_regions.Add(region);
}

void NavigationGrid::ProcessQueuedRegion() {
    if (pending_regions.IsEmpty()) return;
    NavigationRegion r = pending_regions[0];
    pending_regions.RemoveAt(0);
    // A single backward pass: regions tested before r grew are not tried again and wait in the
    // queue for a later call.
    for (int i = pending_regions.Count() - 1; i >= 0; --i) {
        const NavigationRegion& s = pending_regions[i];
        NavigationRegion u = {fminf(r.min_column, s.min_column), fminf(r.min_row, s.min_row),
                              fmaxf(r.max_column, s.max_column), fmaxf(r.max_row, s.max_row)};
        // Merges when the union is clearly smaller than the two areas swept separately. Two 4 by 4
        // areas shifted by one column give 20 < 24 and join; shifted by two they give 24 and stay
        // apart.
        if (Area(u) < 0.75f * (Area(s) + Area(r))) {
            pending_regions.RemoveAt(i);
            r = u;
        }
    }
    float min[2] = {r.min_column, r.min_row};
    float max[2] = {r.max_column, r.max_row};
    // Additive mode can open edges but takes no class away from one.
    RecomputeRegion(min, max, kAdditiveMode);
}

void NavigationGrid::DebugDraw() {
    if (!vq || !vq->graphics || !vq->graphics->DrawLine || !vq->graphics->SetColor) return;
    for (int i = 0; i < width * height; ++i) {
        const NavigationNode* n = &nodes[i];
        for (int e = 0; e < n->neighbour_count; ++e) {
            float r, g, b;
            // Coloured by the widest class, as the bits are nested: 0x07 is masked to 0x06. Edges
            // whose only class bit is 0x01 reach the default and are not drawn.
            switch (n->edge_flags[e] & 0x1e) {
                case 0x02:
                    r = g = b = 0.75f;
                    break;
                case 0x06:
                    r = 0.0f, g = 0.75f, b = 0.75f;
                    break;
                case 0x0e:
                    r = 0.0f, g = 1.0f, b = 0.0f;
                    break;
                case 0x1e:
                    r = 1.0f, g = 1.0f, b = 0.0f;
                    break;
                default:
                    continue;
            }
            vq->graphics->SetColor(&r, &g, &b);
            const NavigationNode* o = n->neighbours[e];
            vq->graphics->DrawLine(&n->position[0], &n->position[1], &o->position[0], &o->position[1]);
        }
    }
}

}  // namespace Pathfinding
