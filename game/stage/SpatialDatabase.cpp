#include "stage/SpatialDatabase.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <ctime>

#include "stage/Stage.h"
#include "stage/StageCamera.h"
#include "stage/StageObject.h"
#include "stage/WorldServices.h"

// Queries test four entries or children at a time with SSE2 where the processor has it (a build
// may set VQ_SPATIAL_SSE to 0 to try the plain path).
#ifndef VQ_SPATIAL_SSE
#if defined(__SSE2__)
#define VQ_SPATIAL_SSE 1
#else
#define VQ_SPATIAL_SSE 0
#endif
#endif
#if VQ_SPATIAL_SSE
#include <emmintrin.h>
#include <xmmintrin.h>
#endif

namespace {

const float kInverseCellSize = 0.011111111f;

int CountNodes(const SpatialNode* node) {
    int n = 1;
    for (int i = 0; i < node->children.Count(); ++i) n += CountNodes(node->children[i]);
    return n;
}

bool CountsMatch(const SpatialNode* node, int* total) {
    int below = node->objects.Count();
    for (int i = 0; i < node->children.Count(); ++i) {
        int child = 0;
        if (!CountsMatch(node->children[i], &child)) return false;
        below += child;
    }
    *total = below;
    return below == node->subtree_objects;
}

int CountObjects(const SpatialNode* node) {
    int n = node->objects.Count();
    for (int i = 0; i < node->children.Count(); ++i) n += CountObjects(node->children[i]);
    return n;
}

// fminf and fmaxf (a NaN gives way to the other value) without a call into the maths library:
// building a stage puts every object through many of these.
inline float Min(float a, float b) { return a < b || b != b ? a : b; }
inline float Max(float a, float b) { return a > b || b != b ? a : b; }

float Volume(const float min[3], const float max[3]) {
    return (max[0] - min[0]) * (max[1] - min[1]) * (max[2] - min[2]);
}

float UnionVolume(const SpatialNode* node, const StageObjectBounds& b) {
    float lo[3], hi[3];
    for (int i = 0; i < 3; ++i) {
        lo[i] = Min(node->min[i], b.min[i]);
        hi[i] = Max(node->max[i], b.max[i]);
    }
    return Volume(lo, hi);
}

bool Contains(const SpatialNode* node, const StageObjectBounds& b) {
    for (int i = 0; i < 3; ++i) {
        if (!(node->min[i] <= b.min[i] && b.max[i] <= node->max[i])) return false;
    }
    return true;
}

void Unite(SpatialNode* node, const StageObjectBounds& b) {
    for (int i = 0; i < 3; ++i) {
        node->min[i] = Min(node->min[i], b.min[i]);
        node->max[i] = Max(node->max[i], b.max[i]);
    }
}

// What a query reads for a node or cell without objects.
const SpatialEntryBlock kNoEntries[1] = {};
// A root's 6 x 6 children.
const int kRootBlocks = 9;

inline SpatialEntry EntryAt(const SpatialNode* node, int i) {
    const SpatialEntryBlock& b = node->entries[i >> 2];
    const int k = i & 3;
    return {{b.x[k], b.y[k], b.z[k]}, b.extent[k], b.kind[k], b.object[k]};
}

inline void SetLane(SpatialEntryBlock& b, int k, const SpatialEntry& e) {
    b.x[k] = e.centre[0];
    b.y[k] = e.centre[1];
    b.z[k] = e.centre[2];
    b.extent[k] = e.extent;
    b.kind[k] = e.kind;
    b.object[k] = e.object;
}

// Which of four children strictly overlap the query box and hold objects in their subtrees.
class BoxTest {
public:
    BoxTest(const float min[3], const float max[3]) {
        for (int i = 0; i < 3; ++i) {
#if VQ_SPATIAL_SSE
            qmin_[i] = _mm_set1_ps(min[i]);
            qmax_[i] = _mm_set1_ps(max[i]);
#else
            min_[i] = min[i];
            max_[i] = max[i];
#endif
        }
    }
    // Bit k for the block's child k.
    int operator()(const SpatialChildBlock& block) const {
#if VQ_SPATIAL_SSE
        __m128 x = _mm_and_ps(_mm_cmplt_ps(_mm_loadu_ps(block.min_x), qmax_[0]),
                              _mm_cmpgt_ps(_mm_loadu_ps(block.max_x), qmin_[0]));
        __m128 y = _mm_and_ps(_mm_cmplt_ps(_mm_loadu_ps(block.min_y), qmax_[1]),
                              _mm_cmpgt_ps(_mm_loadu_ps(block.max_y), qmin_[1]));
        __m128 z = _mm_and_ps(_mm_cmplt_ps(_mm_loadu_ps(block.min_z), qmax_[2]),
                              _mm_cmpgt_ps(_mm_loadu_ps(block.max_z), qmin_[2]));
        __m128i held = _mm_cmpgt_epi32(_mm_loadu_si128(reinterpret_cast<const __m128i*>(block.subtree_objects)),
                                       _mm_setzero_si128());
        return _mm_movemask_ps(_mm_and_ps(_mm_and_ps(x, y), _mm_and_ps(z, _mm_castsi128_ps(held))));
#else
        int bits = 0;
        for (int k = 0; k < 4; ++k) {
            bits |= (int)((max_[0] > block.min_x[k]) & (min_[0] < block.max_x[k]) & (max_[1] > block.min_y[k]) &
                          (min_[1] < block.max_y[k]) & (max_[2] > block.min_z[k]) & (min_[2] < block.max_z[k]) &
                          (block.subtree_objects[k] > 0))
                    << k;
        }
        return bits;
#endif
    }

private:
#if VQ_SPATIAL_SSE
    __m128 qmin_[3], qmax_[3];
#else
    float min_[3], max_[3];
#endif
};

// The sphere test of entries (every entry passes without a sphere), four at a time.
class EntryTest {
public:
    EntryTest(const float c[3], float r) : sphere_(r >= 0.0f) {
#if VQ_SPATIAL_SSE
        cx_ = _mm_set1_ps(c[0]);
        cy_ = _mm_set1_ps(c[1]);
        cz_ = _mm_set1_ps(c[2]);
        rv_ = _mm_set1_ps(r);
#else
        for (int i = 0; i < 3; ++i) c_[i] = c[i];
        r_ = r;
#endif
    }
    // Writes every entry's object at results + count (four at a time, the lanes past n too: at
    // most n + 4 results, n rounded up to four and at least four) and counts those that pass;
    // returns the new count.
    __attribute__((always_inline)) int32_t KeepGroups(const SpatialEntryBlock* block, const int n,
                                                      StageObject** results, int32_t count) const {
        int i = 0;
        do {
            int left = n - i;
            int bits = left >= 4 ? 15 : (1 << left) - 1;
            if (sphere_) {
#if VQ_SPATIAL_SSE
                __m128 dx = _mm_sub_ps(_mm_loadu_ps(block->x), cx_);
                __m128 dy = _mm_sub_ps(_mm_loadu_ps(block->y), cy_);
                __m128 dz = _mm_sub_ps(_mm_loadu_ps(block->z), cz_);
                __m128 d2 = _mm_add_ps(_mm_add_ps(_mm_mul_ps(dx, dx), _mm_mul_ps(dy, dy)), _mm_mul_ps(dz, dz));
                __m128 reach = _mm_add_ps(_mm_loadu_ps(block->extent), rv_);
                bits &= _mm_movemask_ps(_mm_cmplt_ps(d2, _mm_mul_ps(reach, reach)));
#else
                int hit = 0;
                for (int k = 0; k < 4; ++k) {
                    float dx = block->x[k] - c_[0], dy = block->y[k] - c_[1], dz = block->z[k] - c_[2];
                    float reach = block->extent[k] + r_;
                    hit |= (int)(dx * dx + dy * dy + dz * dz < reach * reach) << k;
                }
                bits &= hit;
#endif
            }
            results[count] = block->object[0];
            count += bits & 1;
            results[count] = block->object[1];
            count += (bits >> 1) & 1;
            results[count] = block->object[2];
            count += (bits >> 2) & 1;
            results[count] = block->object[3];
            count += bits >> 3;
            ++block;
            i += 4;
        } while (i < n);
        return count;
    }

private:
    bool sphere_;
#if VQ_SPATIAL_SSE
    __m128 cx_, cy_, cz_, rv_;
#else
    float c_[3];
    float r_;
#endif
};

int64_t ProcessorTicks() { return (int64_t)clock(); }

inline SpatialEntry EntryFor(StageObject* object) {
    const StageObjectBounds& b = object->bounds;
    return {{b.centre[0], b.centre[1], b.centre[2]}, b.extent, object->kind, object};
}

bool SummaryMatches(const SpatialSummary& s, const SpatialNode* node) {
    return s.subtree_objects == node->subtree_objects && s.entry_count == node->objects.Count() &&
           s.entries == (node->objects.Count() ? node->entries.Data() : kNoEntries) &&
           s.child_count == node->child_summaries.Count() && s.child_summaries == node->child_summaries.Data() &&
           s.child_blocks == node->child_blocks.Data() &&
           node->child_blocks.Count() == std::max(2, (node->children.Count() + 3) / 4);
}

bool EntriesMatch(const SpatialNode* node, bool boxesStale = false) {
    if (node->entries.Count() < (node->objects.Count() + 3) / 4) return false;
    for (int i = 0; i < node->objects.Count(); ++i) {
        StageObject* object = node->objects[i];
        SpatialEntry e = EntryFor(object);
        const SpatialEntry kept = EntryAt(node, i);
        if (object->spatial_node != node || object->spatial_slot != i || kept.kind != e.kind || kept.object != object)
            return false;
        if (!boxesStale && (memcmp(kept.centre, e.centre, sizeof e.centre) != 0 ||
                            memcmp(&kept.extent, &e.extent, sizeof e.extent) != 0))
            return false;
    }
    if (node->child_summaries.Count() != node->children.Count()) return false;
    for (int i = 0; i < node->children.Count(); ++i) {
        const SpatialNode* child = node->children[i];
        if (child->summary_index != i || child->parent != node || !SummaryMatches(node->child_summaries[i], child))
            return false;
        const SpatialChildBlock& block = node->child_blocks[i / 4];
        const int k = i % 4;
        if (block.min_x[k] != child->min[0] || block.min_y[k] != child->min[1] || block.min_z[k] != child->min[2] ||
            block.max_x[k] != child->max[0] || block.max_y[k] != child->max[1] || block.max_z[k] != child->max[2] ||
            block.subtree_objects[k] != child->subtree_objects)
            return false;
        if (!EntriesMatch(child)) return false;
    }
    return true;
}

}  // namespace

// Filters.

int ActorQueryFilterFlags::Test(Actor* actor) { return actor && (actor->flags & (uint32_t)flag_mask) != 0; }

int SpatialQueryFilterActorQueryFilter::Test(StageObject* object) {
    if (!filter || !object || object->kind != STAGE_OBJECT_ACTOR) return 0;
    return filter->Test(static_cast<Actor*>(object));
}

// Database.

// Nodes made while building: 9 trees of 1 + 36 + 144.
const int kBuiltNodesPerTree = 181;

SpatialNode* SpatialDatabaseImplementation::NewNode(SpatialNode* parent, int depth, bool gridCell) {
    SpatialNode* node;
    if (block_used_ < block_size_) {
        node = &block_[block_used_++];
        node->in_block = true;
    } else {
        node = new SpatialNode();
        node->in_block = false;
    }
    for (int i = 0; i < 3; ++i) node->min[i] = node->max[i] = 0.0f;
    node->parent = parent;
    node->summary_index = -1;
    node->depth = depth;
    node->grid_cell = gridCell;
    node->cell_index = 0;
    node->subtree_objects = 0;
    if (!gridCell) {
        // Two blocks from the start (zeroed): a query looks at both blocks of every node below
        // the roots, which never has more than five children.
        if (node->child_blocks.Capacity() < 2) node->child_blocks.SetCapacity(2);
        node->child_blocks.Add(SpatialChildBlock());
        node->child_blocks.Add(SpatialChildBlock());
    }
    return node;
}

void SpatialDatabaseImplementation::FreeTree(SpatialNode* node) {
    if (!node) return;
    for (int i = 0; i < node->children.Count(); ++i) FreeTree(node->children[i]);
    for (int i = 0; i < node->objects.Count(); ++i) {
        node->objects[i]->spatial_node = nullptr;
        node->objects[i]->spatial_slot = -1;
    }
    if (!node->in_block) delete node;
}

SpatialDatabaseImplementation::SpatialDatabaseImplementation()
    : stage_(nullptr),
      columns_(0),
      rows_(0),
      last_column_(-1.0f),
      last_row_(-1.0f),
      grid_margin_(0.0f),
      block_(nullptr),
      block_used_(0),
      block_size_(0) {
    for (auto& root : roots_) root = nullptr;
}

SpatialDatabaseImplementation::~SpatialDatabaseImplementation() { Clear(); }

void SpatialDatabaseImplementation::Build(Stage* stage) {
    float width = (float)stage->world_width, height = (float)stage->world_height;
    int columns = (int)ceilf(width * kInverseCellSize);
    int rows = (int)ceilf(height * kInverseCellSize);
    if (columns < 1) columns = 1;
    if (rows < 1) rows = 1;
    const int blockSize = kNumberOfTrees * kBuiltNodesPerTree + columns * rows + 1;
    // Built again for a world of the same size, the database keeps its block of nodes and their
    // arrays' storage (emptied): a stage initialised again and again then allocates nothing here.
    SpatialNode* kept = block_ && block_size_ == blockSize ? block_ : nullptr;
    if (kept) block_ = nullptr;
    Clear();
    stage_ = stage;
    block_size_ = blockSize;
    if (kept) {
        for (int i = 0; i < blockSize; ++i) {
            SpatialNode& node = kept[i];
            node.children.Clear();
            node.child_summaries.Clear();
            node.child_blocks.Clear();
            node.objects.Clear();
            node.entries.Clear();
        }
        block_ = kept;
    } else {
        block_ = new SpatialNode[block_size_];
    }
    block_used_ = 0;
    nArray<SpatialNode*> work;
    for (int kind = 0; kind < kNumberOfTrees; ++kind) {
        SpatialNode* root = NewNode(nullptr, 0, false);
        root->min[2] = -1.0f;
        root->max[0] = width;
        root->max[1] = height;
        root->max[2] = 1.0f;
        roots_[kind] = root;
        root->summary_index = kind;
        Sync(root);
        work.Add(root);
        while (!work.IsEmpty()) {
            SpatialNode* node = work.Last();
            work.RemoveLast();
            int n = node->depth == 0 ? 6 : 2;
            float w = (node->max[0] - node->min[0]) / n, h = (node->max[1] - node->min[1]) / n;
            for (int k = 0; k < n; ++k) {
                for (int l = 0; l < n; ++l) {
                    SpatialNode* child = NewNode(node, node->depth + 1, false);
                    child->min[0] = node->min[0] + l * w;
                    child->min[1] = node->min[1] + k * h;
                    child->min[2] = node->min[2];
                    child->max[0] = child->min[0] + w;
                    child->max[1] = child->min[1] + h;
                    child->max[2] = node->max[2];
                    AddChild(node, child);
                    if (child->depth <= 1) work.Add(child);
                }
            }
        }
    }
    columns_ = columns;
    rows_ = rows;
    last_column_ = (float)(columns - 1);
    last_row_ = (float)(rows - 1);
    int count = columns_ * rows_ + 1;
    cell_entries_.assign(count, kNoEntries);
    cell_stale_.assign(count, 0);
    cell_counts_.assign(count, 0);
    for (int i = 0; i < count; ++i) {
        SpatialNode* cell = NewNode(nullptr, 0, true);
        cell->summary_index = i;
        cells_.Add(cell);
        Sync(cell);
    }
    // Each ordinary cell keeps the range of centres that ClampedCell gives it, so that Update can
    // see an actor staying in its cell by four comparisons; no centre lies in the oversize cell's.
    std::vector<float> columnStart(columns + 1), rowStart(rows + 1);
    for (int c = 0; c <= columns; ++c) columnStart[c] = FirstCoordinateOfCell(c, last_column_);
    for (int r = 0; r <= rows; ++r) rowStart[r] = FirstCoordinateOfCell(r, last_row_);
    for (int r = 0; r < rows; ++r) {
        for (int c = 0; c < columns; ++c) {
            SpatialNode* cell = cells_[c + r * columns];
            cell->min[0] = columnStart[c];
            cell->max[0] = columnStart[c + 1];
            cell->min[1] = rowStart[r];
            cell->max[1] = rowStart[r + 1];
        }
    }
    SpatialNode* oversize = cells_[count - 1];
    oversize->min[0] = oversize->min[1] = INFINITY;
    oversize->max[0] = oversize->max[1] = -INFINITY;
    stack_.resize(100);
}

void SpatialDatabaseImplementation::Clear() {
    for (auto& root : roots_) {
        FreeTree(root);
        root = nullptr;
    }
    for (int i = 0; i < cells_.Count(); ++i) FreeTree(cells_[i]);
    cells_.Clear();
    delete[] block_;
    block_ = nullptr;
    block_used_ = block_size_ = 0;
    stack_.clear();
    cell_entries_.clear();
    cell_stale_.clear();
    cell_counts_.clear();
    for (auto& summary : root_summaries_) summary = SpatialSummary();
    columns_ = rows_ = 0;
    last_column_ = last_row_ = -1.0f;
    grid_margin_ = 0.0f;
}

bool SpatialDatabaseImplementation::CheckSubtreeCounts() const {
    for (auto* root : roots_) {
        int total = 0;
        if (root && !CountsMatch(root, &total)) return false;
    }
    return true;
}

bool SpatialDatabaseImplementation::CheckEntries() const {
    for (int kind = 0; kind < kNumberOfTrees; ++kind) {
        const SpatialNode* root = roots_[kind];
        if (root && (!EntriesMatch(root) || !SummaryMatches(root_summaries_[kind], root))) return false;
    }
    if ((int)cell_entries_.size() != cells_.Count() || (int)cell_counts_.size() != cells_.Count()) return false;
    for (int i = 0; i < cells_.Count(); ++i) {
        const SpatialNode* cell = cells_[i];
        // A stale cell's boxes are brought up to date by the next query; the rest must hold.
        if (!EntriesMatch(cell, cell_stale_[i] != 0) ||
            cell_entries_[i] != (cell->objects.Count() ? cell->entries.Data() : kNoEntries) ||
            cell_counts_[i] != cell->objects.Count())
            return false;
    }
    return true;
}

void SpatialDatabaseImplementation::AdjustCounts(SpatialNode* node, int delta) {
    for (; node; node = node->parent) {
        node->subtree_objects += delta;
        Sync(node);
    }
}

inline void SpatialDatabaseImplementation::Sync(SpatialNode* node) {
    if (node->summary_index < 0) return;
    SpatialSummary* s;
    const int count = node->objects.Count();
    if (node->grid_cell) {
        // A scan reads only a cell's entries and count.
        cell_entries_[node->summary_index] = count ? node->entries.Data() : kNoEntries;
        cell_counts_[node->summary_index] = count;
        return;
    }
    if (node->parent) {
        s = &node->parent->child_summaries[node->summary_index];
        SpatialChildBlock& block = node->parent->child_blocks[node->summary_index / 4];
        const int k = node->summary_index % 4;
        block.min_x[k] = node->min[0];
        block.min_y[k] = node->min[1];
        block.min_z[k] = node->min[2];
        block.max_x[k] = node->max[0];
        block.max_y[k] = node->max[1];
        block.max_z[k] = node->max[2];
        block.subtree_objects[k] = node->subtree_objects;
    } else {
        s = &root_summaries_[node->summary_index];
    }
    s->subtree_objects = node->subtree_objects;
    s->entry_count = count;
    s->child_count = node->child_summaries.Count();
    s->entries = count ? node->entries.Data() : kNoEntries;
    s->child_summaries = node->child_summaries.Data();
    s->child_blocks = node->child_blocks.Data();
}

void SpatialDatabaseImplementation::AddChild(SpatialNode* parent, SpatialNode* child) {
    child->summary_index = parent->children.Count();
    parent->children.Add(child);
    // Room for all the children at once: a root gets 36, any other node at most five.
    if (parent->child_summaries.Capacity() == 0) parent->child_summaries.SetCapacity(parent->parent ? 8 : 36);
    parent->child_summaries.Add(SpatialSummary());
    while (parent->child_blocks.Count() <= child->summary_index / 4) parent->child_blocks.Add(SpatialChildBlock());
    Sync(child);
    // The parent's summary names its children's summaries, which may have moved.
    Sync(parent);
}

void SpatialDatabaseImplementation::UniteAncestors(SpatialNode* node, const StageObjectBounds& b) {
    for (SpatialNode* a = node->parent; a; a = a->parent) {
        Unite(a, b);
        Sync(a);
    }
}

int SpatialDatabaseImplementation::CountTreeNodes(int tree) const {
    return tree >= 0 && tree < kNumberOfTrees && roots_[tree] ? CountNodes(roots_[tree]) : 0;
}

int SpatialDatabaseImplementation::CountEntries() const {
    int n = 0;
    for (auto* root : roots_) {
        if (root) n += CountObjects(root);
    }
    for (int i = 0; i < cells_.Count(); ++i) n += cells_[i]->objects.Count();
    return n;
}

inline bool SpatialDatabaseImplementation::LivesInGrid(const StageObject* object) {
    if (object->kind != STAGE_OBJECT_ACTOR) return false;
    uint32_t flags = static_cast<const Actor*>(object)->flags;
    // STATIC actors stay in the tree unless they are doors.
    return (flags & (ACTOR_FLAG_STATIC | ACTOR_FLAG_DOOR)) != ACTOR_FLAG_STATIC;
}

inline int SpatialDatabaseImplementation::ClampedCell(float coordinate, float last) {
    // Clamped while still a float: NaN and huge values never reach the integer conversion.
    float cell = coordinate * (1.0f / kCellSize);
    cell = cell > 0.0f ? cell : 0.0f;
    cell = cell < last ? cell : last;
    return (int)cell;
}

float SpatialDatabaseImplementation::FirstCoordinateOfCell(int cell, float last) {
    if (cell <= 0) return -INFINITY;
    if ((float)cell > last) return INFINITY;
    // Near cell * kCellSize; then stepped to the exact float where the rounded product crosses.
    float x = (float)cell * kCellSize;
    while (ClampedCell(x, last) >= cell) x = nextafterf(x, -INFINITY);
    while (ClampedCell(x, last) < cell) x = nextafterf(x, INFINITY);
    return x;
}

inline int SpatialDatabaseImplementation::CellIndexFor(const StageObject* object) const {
    if (object->bounds.extent > kOversizeRadius) return cells_.Count() - 1;
    int column = ClampedCell(object->bounds.centre[0], last_column_);
    int row = ClampedCell(object->bounds.centre[1], last_row_);
    return column + row * columns_;
}

inline void SpatialDatabaseImplementation::NoteGridExtent(const StageObject* object) {
    float extent = object->bounds.extent;
    if (extent > grid_margin_ && extent <= kOversizeRadius) grid_margin_ = extent;
}

inline int SpatialDatabaseImplementation::SlotOf(const SpatialNode* node, const StageObject* object) {
    int slot = object->spatial_slot;
    if (slot >= 0 && slot < node->objects.Count() && node->objects[slot] == object) return slot;
    for (int i = 0; i < node->objects.Count(); ++i)
        if (node->objects[i] == object) return i;
    return -1;
}

inline void SpatialDatabaseImplementation::WriteEntry(SpatialNode* node, int slot, StageObject* object) {
    if (slot < 0) return;
    // The object and its kind stay; its box is what changes.
    SpatialEntryBlock& block = node->entries[slot >> 2];
    const int k = slot & 3;
    const StageObjectBounds& b = object->bounds;
    block.x[k] = b.centre[0];
    block.y[k] = b.centre[1];
    block.z[k] = b.centre[2];
    block.extent[k] = b.extent;
}

inline void SpatialDatabaseImplementation::Append(SpatialNode* node, StageObject* object) {
    object->spatial_slot = node->objects.Count();
    node->objects.Add(object);
    // Blocks stay once made (lanes past the last object are never looked at), so that objects
    // coming and going every step make and drop none.
    if (object->spatial_slot >= 4 * node->entries.Count()) {
        // Most nodes and cells hold a few objects: a small first allocation.
        if (node->entries.Capacity() == 0) node->entries.SetCapacity(2);
        node->entries.Add(SpatialEntryBlock());
    }
    SetLane(node->entries[object->spatial_slot >> 2], object->spatial_slot & 3, EntryFor(object));
}

void SpatialDatabaseImplementation::RemoveFromCell(SpatialNode* cell, StageObject* object) {
    // The cell's last object moves into the hole.
    int slot = SlotOf(cell, object);
    if (slot < 0) return;
    nArray<StageObject*>& objects = cell->objects;
    StageObject* last = objects.Last();
    objects[slot] = last;
    const int end = objects.Count() - 1;
    SetLane(cell->entries[slot >> 2], slot & 3, EntryAt(cell, end));
    last->spatial_slot = slot;
    objects.RemoveLast();
    object->spatial_slot = -1;
    Sync(cell);
}

SpatialNode* SpatialDatabaseImplementation::ChooseLeaf(StageObject* object, bool create) {
    int kind = object->kind >= 0 && object->kind < kNumberOfTrees ? object->kind : 0;
    SpatialNode* node = roots_[kind];
    const StageObjectBounds& b = object->bounds;
    float objectVolume = Volume(b.min, b.max);
    while (node->children.Count() > 0) {
        const int n = node->children.Count();
        SpatialNode* const* children = node->children.Data();
        SpatialNode* containing = nullptr;
        int fewest = 0;
        for (int i = 0; i < n; ++i) {
            SpatialNode* child = children[i];
            if (Contains(child, b)) {
                int count = child->subtree_objects;
                if (!containing || count < fewest) {
                    containing = child;
                    fewest = count;
                }
            }
        }
        // The least enlargement matters only when no child holds the box already.
        SpatialNode* cheapest = nullptr;
        float least = 0.0f;
        if (!containing) {
            for (int i = 0; i < n; ++i) {
                SpatialNode* child = children[i];
                float enlargement = UnionVolume(child, b) - Volume(child->min, child->max) - objectVolume;
                if (!cheapest || enlargement < least) {
                    cheapest = child;
                    least = enlargement;
                }
            }
        }
        SpatialNode* chosen = containing ? containing : cheapest;
        if (!create || node->children.Count() > 4 || (!containing && least <= objectVolume)) {
            node = chosen;
            continue;
        }
        SpatialNode* child = NewNode(node, node->depth + 1, false);
        for (int i = 0; i < 3; ++i) {
            child->min[i] = b.min[i];
            child->max[i] = b.max[i];
        }
        AddChild(node, child);
        node = child;
    }
    return node;
}

void SpatialDatabaseImplementation::AddToNode(SpatialNode* node, StageObject* object) {
    Append(node, object);
    AdjustCounts(node, 1);
    object->spatial_node = node;
    const StageObjectBounds& b = object->bounds;
    if (node->objects.Count() == 1) {
        for (int i = 0; i < 3; ++i) {
            node->min[i] = b.min[i];
            node->max[i] = b.max[i];
        }
    } else if (Contains(node, b)) {
        return;
    } else {
        Unite(node, b);
    }
    Sync(node);
    UniteAncestors(node, b);
}

void SpatialDatabaseImplementation::SplitLeaf(SpatialNode* leaf) {
    nArray<StageObject*>& objects = leaf->objects;
    int first = 0, second = 1;
    // Starts below any distance, so objects that all share one point still give two seeds.
    float best = -1.0f;
    for (int i = 0; i < objects.Count(); ++i) {
        float pi[3];
        objects[i]->GetWorldPosition(pi);
        for (int j = 0; j < objects.Count(); ++j) {
            if (i == j) continue;
            float pj[3];
            objects[j]->GetWorldPosition(pj);
            float dx = pi[0] - pj[0], dy = pi[1] - pj[1], dz = pi[2] - pj[2];
            float d = dx * dx + dy * dy + dz * dz;
            if (d > best) {
                best = d;
                first = i;
                second = j;
            }
        }
    }
    // The objects stay below the leaf; AddToNode counts them again on the way in.
    AdjustCounts(leaf, -objects.Count());
    SpatialNode* a = NewNode(leaf, leaf->depth + 1, false);
    SpatialNode* b = NewNode(leaf, leaf->depth + 1, false);
    // Listed as the leaf's children (A then B) before they fill, so that their boxes reach the leaf's
    // child boxes as they grow; nothing looks at the leaf's children during the split.
    AddChild(leaf, a);
    AddChild(leaf, b);
    StageObject* seedA = objects[first];
    StageObject* seedB = objects[second];
    AddToNode(a, seedA);
    AddToNode(b, seedB);
    objects.Remove(seedA);
    objects.Remove(seedB);
    for (int i = 0; i < objects.Count(); ++i) {
        StageObject* object = objects[i];
        float growA = UnionVolume(a, object->bounds) - Volume(a->min, a->max);
        float growB = UnionVolume(b, object->bounds) - Volume(b->min, b->max);
        AddToNode(growA < growB ? a : b, object);
    }
    objects.Clear();
    leaf->entries.Clear();
    Sync(leaf);
}

void SpatialDatabaseImplementation::Insert(StageObject* object) {
    if (!object || cells_.IsEmpty()) return;
    if (object->spatial_node) Remove(object);
    if (LivesInGrid(object)) {
        int index = CellIndexFor(object);
        NoteGridExtent(object);
        SpatialNode* cell = cells_[index];
        Append(cell, object);
        cell->cell_index = index;
        object->spatial_node = cell;
        Sync(cell);
        return;
    }
    SpatialNode* leaf = ChooseLeaf(object, true);
    AddToNode(leaf, object);
    if (leaf->objects.Count() > 8 && leaf->depth <= 9) SplitLeaf(leaf);
}

void SpatialDatabaseImplementation::Update(StageObject* object) {
    if (!object) return;
    SpatialNode* node = object->spatial_node;
    // The common case first: a moving actor that stays in its cell, four comparisons. A grid
    // object staying in its cell stays in the grid; one leaving it is placed again by its flags.
    // The rest lies in functions of their own, so that this path saves and restores no registers.
    if (node && node->grid_cell) {
        NoteGridExtent(object);
        const StageObjectBounds& b = object->bounds;
        if (b.centre[0] >= node->min[0] && b.centre[0] < node->max[0] && b.centre[1] >= node->min[1] &&
            b.centre[1] < node->max[1] && b.extent <= kOversizeRadius) {
            // The cell's entries are brought up to date by the next query that scans it.
            cell_stale_[node->summary_index] = 1;
            return;
        }
        if (LivesInGrid(object)) {
            int index = CellIndexFor(object);
            if (index != node->cell_index)
                MoveToCell(node, object, index);
            else
                cell_stale_[node->summary_index] = 1;
            return;
        }
    }
    UpdateElsewhere(object);
}

void SpatialDatabaseImplementation::RefreshCell(int index) {
    SpatialNode* cell = cells_[index];
    for (int i = 0; i < cell->objects.Count(); ++i) WriteEntry(cell, i, cell->objects[i]);
    cell_stale_[index] = 0;
}

void SpatialDatabaseImplementation::MoveToCell(SpatialNode* node, StageObject* object, int index) {
    RemoveFromCell(node, object);
    SpatialNode* cell = cells_[index];
    Append(cell, object);
    cell->cell_index = index;
    object->spatial_node = cell;
    Sync(cell);
}

void SpatialDatabaseImplementation::UpdateElsewhere(StageObject* object) {
    SpatialNode* node = object->spatial_node;
    if (cells_.IsEmpty()) return;
    if (!node || node->grid_cell != LivesInGrid(object)) {
        Insert(object);
        return;
    }
    SpatialNode* leaf = ChooseLeaf(object, false);
    if (leaf == node) {
        int slot = SlotOf(node, object);
        if (slot >= 0) WriteEntry(node, slot, object);
        const StageObjectBounds& b = object->bounds;
        if (node->objects.Count() == 1) {
            for (int i = 0; i < 3; ++i) {
                node->min[i] = b.min[i];
                node->max[i] = b.max[i];
            }
        } else if (Contains(node, b)) {
            return;
        } else {
            Unite(node, b);
        }
        Sync(node);
        UniteAncestors(node, b);
        return;
    }
    Remove(object);
    Insert(object);
}

void SpatialDatabaseImplementation::Remove(StageObject* object) {
    if (!object || !object->spatial_node) return;
    SpatialNode* node = object->spatial_node;
    if (node->grid_cell) {
        RemoveFromCell(node, object);
    } else {
        // Order kept: the later objects move down one place.
        int slot = SlotOf(node, object);
        if (slot >= 0) {
            const int n = node->objects.Count();
            for (int i = slot; i + 1 < n; ++i) {
                node->objects[i] = node->objects[i + 1];
                SetLane(node->entries[i >> 2], i & 3, EntryAt(node, i + 1));
                node->objects[i]->spatial_slot = i;
            }
            node->objects.RemoveLast();
            AdjustCounts(node, -1);
        }
    }
    object->spatial_node = nullptr;
    object->spatial_slot = -1;
}

void SpatialDatabaseImplementation::RangeQuery(SpatialQuery* query, const float min[3], const float max[3], float r) {
    query->count = 0;
    if (cells_.IsEmpty()) return;
    // Kept in locals: the result writes could otherwise alias the query's fields.
    const int32_t mask = query->kind_mask;
    SpatialQueryFilter* const filter = query->filter;
    StageObject** const results = query->results;
    const int32_t capacity = query->capacity;
    int32_t count = 0;
    const float c[3] = {(min[0] + max[0]) * 0.5f, (min[1] + max[1]) * 0.5f, (min[2] + max[2]) * 0.5f};
    const EntryTest test(c, r);
    const BoxTest overlaps(min, max);

    // Visits the entries of one node or cell; false once the results are full. Objects are read
    // through their entries, an object's own record only by a filter. Every kept entry's kind is
    // in the mask unless kinds are to be checked (the tree of kind 0 holds any stray kind).
    auto visit = [&](const SpatialEntryBlock* entries, const int n, const bool checkKinds)
        __attribute__((always_inline)) {
        if (!filter && !checkKinds && count + n + 4 <= capacity) {
            count = test.KeepGroups(entries, n, results, count);
            return true;
        }
        for (int i = 0; i < n; ++i) {
            const SpatialEntryBlock& b = entries[i >> 2];
            const int k = i & 3;
            const SpatialEntry e = {{b.x[k], b.y[k], b.z[k]}, b.extent[k], b.kind[k], b.object[k]};
            if (r >= 0.0f) {
                float dx = e.centre[0] - c[0], dy = e.centre[1] - c[1], dz = e.centre[2] - c[2];
                float reach = e.extent + r;
                if (!(dx * dx + dy * dy + dz * dz < reach * reach)) continue;
            }
            if (count >= capacity) return false;
            if (!(mask & (1 << e.kind))) continue;
            if (filter && !filter->Test(e.object)) continue;
            results[count++] = e.object;
        }
        return true;
    };

    // The walk goes from summary to summary, depth first, the last pushed first: the roots of the
    // mask's kinds are pushed in kind order, so each tree is walked whole, the last kind first.
    // Room is made on the stack before a node's children are looked at, so that each is written
    // and kept or not without a branch (whether a child overlaps follows no pattern).
    auto push = [&](const SpatialChildBlock& four, const SpatialSummary* first, const SpatialSummary** stack, int top)
        __attribute__((always_inline)) {
        const int bits = overlaps(four);
        stack[top] = first;
        top += bits & 1;
        stack[top] = first + 1;
        top += (bits >> 1) & 1;
        stack[top] = first + 2;
        top += (bits >> 2) & 1;
        stack[top] = first + 3;
        return top + (bits >> 3);
    };
    if ((int)stack_.size() < 4 * kRootBlocks + 8) stack_.resize(4 * kRootBlocks + 8);
    for (int kind = kNumberOfTrees - 1; kind >= 0 && count < capacity; --kind) {
        const SpatialSummary* root = &root_summaries_[kind];
        if (!(mask & (1 << kind)) || root->subtree_objects == 0) continue;
        // A tree holds only objects of its own kind, whose bit is in the mask; the tree of kind 0
        // also takes any stray kind, so its objects are checked.
        const bool checkKinds = kind == 0;
        if (root->entry_count > 0) visit(root->entries, root->entry_count, checkKinds);
        int top = 0;
        for (int b = 0; 4 * b < root->child_count; ++b)
            top = push(root->child_blocks[b], root->child_summaries + 4 * b, stack_.data(), top);
        while (top > 0 && count < capacity) {
            const SpatialSummary* node = stack_[--top];
            // Objects sit in the leaves: a node with children holds none but while it is split.
            if (node->child_count == 0) {
                visit(node->entries, node->entry_count, checkKinds);
                continue;
            }
            if (node->entry_count > 0) visit(node->entries, node->entry_count, checkKinds);
            if (top + 8 > (int)stack_.size()) stack_.resize((size_t)(top + 8) * 2);
            // Below the roots a node has at most five children: both blocks are looked at (an
            // absent one holds nothing), so that no loop ends where a predictor cannot tell.
            top = push(node->child_blocks[0], node->child_summaries, stack_.data(), top);
            top = push(node->child_blocks[1], node->child_summaries + 4, stack_.data(), top);
        }
    }
    // Only moving actors live in the grid: without the actor bit it holds nothing to return.
    if (mask != 0x1 && (mask & (1 << STAGE_OBJECT_ACTOR)) && count < capacity) {
        // An object in an ordinary cell may stick out of it by its extent: the scan reaches as far
        // past the query box as the largest extent in the grid (one and a half cells at most).
        int row0 = ClampedCell(min[1] - grid_margin_, last_row_);
        int row1 = ClampedCell(max[1] + grid_margin_, last_row_);
        int column0 = ClampedCell(min[0] - grid_margin_, last_column_);
        int column1 = ClampedCell(max[0] + grid_margin_, last_column_);
        // With a sphere, cells whose square lies farther from its centre than the radius plus
        // the margin hold nothing to return. Edge cells also hold what lies past the edge.
        const float reach = r + grid_margin_;
        const float reachSquared = r >= 0.0f ? reach * reach : INFINITY;
        // Squared distances from the centre to each scanned column.
        if ((int)columnDistance_.size() < columns_) columnDistance_.resize(columns_);
        float* columnDistance = columnDistance_.data();
        for (int column = column0; column <= column1; ++column) {
            float x0 = column == 0 ? -INFINITY : (float)column * kCellSize;
            float x1 = column == columns_ - 1 ? INFINITY : (float)(column + 1) * kCellSize;
            float dx = std::max(std::max(x0 - c[0], c[0] - x1), 0.0f);
            columnDistance[column] = dx * dx;
        }
        bool room = true;
        for (int row = row0; row <= row1 && room; ++row) {
            const SpatialEntryBlock* const* line = cell_entries_.data() + row * columns_;
            const int32_t* counts = cell_counts_.data() + row * columns_;
            const uint8_t* stale = cell_stale_.data() + row * columns_;
            float y0 = row == 0 ? -INFINITY : (float)row * kCellSize;
            float y1 = row == rows_ - 1 ? INFINITY : (float)(row + 1) * kCellSize;
            float dy = std::max(std::max(y0 - c[1], c[1] - y1), 0.0f);
            float rowLeft = reachSquared - dy * dy;
            // The cells of the row worth a visit (in reach and not empty) as bits, 64 columns at a
            // time; only those are visited, without a branch per cell.
            for (int base = column0; base <= column1 && room; base += 64) {
                const int last = column1 - base < 63 ? column1 : base + 63;
                uint64_t visits = 0;
                int column = base;
#if VQ_SPATIAL_SSE
                const __m128 left = _mm_set1_ps(rowLeft);
                for (; column + 3 <= last; column += 4) {
                    __m128i held = _mm_cmpgt_epi32(_mm_loadu_si128(reinterpret_cast<const __m128i*>(counts + column)),
                                                   _mm_setzero_si128());
                    __m128 near = _mm_cmplt_ps(_mm_loadu_ps(columnDistance + column), left);
                    visits |= (uint64_t)_mm_movemask_ps(_mm_and_ps(near, _mm_castsi128_ps(held))) << (column - base);
                }
#endif
                for (; column <= last; ++column)
                    visits |= (uint64_t)((counts[column] > 0) & (columnDistance[column] < rowLeft)) << (column - base);
                while (visits && room) {
                    const int at = base + __builtin_ctzll(visits);
                    visits &= visits - 1;
                    if (stale[at]) RefreshCell(row * columns_ + at);
                    room = visit(line[at], counts[at], false);
                }
            }
        }
        if (room) {
            if (cell_stale_.back()) RefreshCell(cells_.Count() - 1);
            visit(cell_entries_.back(), cell_counts_.back(), false);
        }
    }
    query->count = count;
}

void SpatialDatabaseImplementation::QuerySphere(SpatialQuery* query, float x, float y, float z, float radius) {
    float min[3] = {x - radius, y - radius, z - radius};
    float max[3] = {x + radius, y + radius, z + radius};
    RangeQuery(query, min, max, radius);
}

void SpatialDatabaseImplementation::QueryBox(SpatialQuery* query, float x, float y, float z, float sx, float sy,
                                             float sz) {
    float min[3] = {x - sx / 2, y - sy / 2, z - sz / 2};
    float max[3] = {x + sx / 2, y + sy / 2, z + sz / 2};
    RangeQuery(query, min, max, -1.0f);
}

void SpatialDatabaseImplementation::QueryCapsule(SpatialQuery* query, const float a[3], const float b[3], float width) {
    float min[3], max[3];
    for (int i = 0; i < 3; ++i) {
        float centre = (a[i] + b[i]) / 2;
        float half = (width + fabsf(b[i] - a[i])) / 2;
        min[i] = centre - half;
        max[i] = centre + half;
    }
    RangeQuery(query, min, max, -1.0f);
}

void SpatialDatabaseImplementation::QueryView(SpatialViewQuery* query, StageCamera* camera) {
    if (!stage_ || !camera) return;
    for (int kind = 1; kind < kNumberOfTrees; ++kind) {
        if (!(query->kind_mask & (1 << kind))) continue;
        int count = stage_->GetNumberOfObjectsOfKind(kind);
        for (int i = 0; i < count; ++i) {
            StageObject* object = stage_->GetObjectOfKind(kind, i);
            if (!object || !object->IsVisible()) continue;
            if (query->filter && !query->filter->Test(object)) continue;
            const StageObjectBounds& b = object->bounds;
            bool seen = camera->IsSphereInView(b.centre, b.extent);
            if (!seen) {
                // Mirrored under the ground plane, for reflections.
                float mirrored[3] = {b.centre[0], b.centre[1], -b.centre[2]};
                seen = camera->IsSphereInView(mirrored, b.extent);
            }
            if (seen) query->lists[kind].Add(object);
        }
    }
}

void StageVisibleSet::Reset() {
    for (auto& list : lists) list.Clear();
}

void StageVisibleSet::Update(float dt) {
    int64_t start = ProcessorTicks();
    Reset();
    if (!stage || !stage->spatial_database) return;
    SpatialViewQuery query;
    query.kind_mask = EngineSettings::GetBool("draw_actors") ? 0xffffff : 0xfffff7;
    query.filter = nullptr;
    query.lists = lists;
    stage->spatial_database->QueryView(&query, &stage->view_camera);
    // Only actors in view wake; the others sleep once unseen long enough.
    const nArray<StageObject*>& seen = lists[STAGE_OBJECT_ACTOR];
    for (int i = 0; i < seen.Count(); ++i) static_cast<Actor*>(seen[i])->awake = true;
    for (auto& list : lists) {
        for (int i = 0; i < list.Count(); ++i) list[i]->UpdateVisible(dt);
    }
    DebugStats::Get()->visible_set_ticks += ProcessorTicks() - start;
}
