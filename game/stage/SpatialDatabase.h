#pragma once
// The stage's spatial index: nine loose bounding-box trees (one per object kind) for objects that
// stay put, and a uniform 90 x 90 grid (plus one cell for oversized ones) for moving actors, whose
// per-step update is then an index computation. Queries fill caller arrays and stop silently at
// capacity. Main thread only; queries must not nest.
#include <cstdint>
#include <vector>

#include "core/nArray.h"

class Stage;
class StageObject;
struct StageObjectBounds;
class StageCamera;
class Actor;

// What a query tests of an object, kept beside it in its node or cell so that a scan reads
// compact blocks instead of every object's record. Insert and Update copy it from the object's box;
// queries therefore see the box as of the object's last Insert or Update.
struct SpatialEntry {
    float centre[3];
    float extent;
    int32_t kind;
    StageObject* object;
};

// Four entries side by side, so that a query tests four objects at once; lanes past the last
// object are left as they were and never looked at. Two cache lines: the numbers a query tests, then what it keeps.
struct alignas(64) SpatialEntryBlock {
    float x[4] = {}, y[4] = {}, z[4] = {}, extent[4] = {};
    StageObject* object[4] = {};
    int32_t kind[4] = {};
};

struct SpatialChildBlock;

// What a query needs of a node without reading the node: its object counts, and where its entries
// and its children lie (its box stands in its parent's child block). A node's summary is kept by its parent beside the child pointers
// (a root's by the database), so a query goes from a summary straight to the arrays below it.
struct SpatialSummary {
    int32_t subtree_objects;
    int32_t entry_count;
    int32_t child_count;
    const SpatialEntryBlock* entries;
    const SpatialSummary* child_summaries;
    const SpatialChildBlock* child_blocks;
};

// The boxes and object counts of four children side by side, so that a query tests four children
// at once; lanes past the last child hold nothing (count 0).
struct SpatialChildBlock {
    float min_x[4] = {}, min_y[4] = {}, min_z[4] = {};
    float max_x[4] = {}, max_y[4] = {}, max_z[4] = {};
    int32_t subtree_objects[4] = {};
};

struct SpatialNode {
    float min[3];
    float max[3];
    // Objects of this node and all its descendants.
    int32_t subtree_objects;
    int32_t depth;
    SpatialNode* parent;
    nArray<SpatialNode*> children;
    nArray<SpatialSummary> child_summaries;  // one per child, same order
    nArray<SpatialChildBlock> child_blocks;  // one per four children, same order; two at least in a tree
    nArray<StageObject*> objects;
    nArray<SpatialEntryBlock> entries;  // one lane per object, same order; blocks are kept when emptied
    // Where the node's summary lies: its index among its parent's children, a root's kind, a grid
    // cell's index in the cell array; -1 until placed.
    int32_t summary_index;
    bool grid_cell;
    int32_t cell_index;
    // Part of the database's block of built nodes and cells (not freed one by one).
    bool in_block;
};

class SpatialQueryFilter {
public:
    virtual ~SpatialQueryFilter() {}
    virtual int Test(StageObject* object) = 0;
};

class ActorQueryFilter {
public:
    virtual ~ActorQueryFilter() {}
    // The base keeps every actor.
    virtual int Test(Actor* actor) { return 1; }
};

class ActorQueryFilterFlags : public ActorQueryFilter {
public:
    int Test(Actor* actor) override;
    int32_t flag_mask = -1;
};

struct FriendGroupRef;

// Actors with a flag of the mask that the group reference counts as friends (or not).
class ActorQueryFilterInFriendGroup : public ActorQueryFilter {
public:
    explicit ActorQueryFilterInFriendGroup(const FriendGroupRef* g) : group(g) {}
    int Test(Actor* actor) override;
    const FriendGroupRef* group;
    int32_t flag_mask = -1;
};

class ActorQueryFilterNotInFriendGroup : public ActorQueryFilter {
public:
    explicit ActorQueryFilterNotInFriendGroup(const FriendGroupRef* g) : group(g) {}
    int Test(Actor* actor) override;
    const FriendGroupRef* group;
    int32_t flag_mask = -1;
};

// Hands actors to an actor filter.
class SpatialQueryFilterActorQueryFilter : public SpatialQueryFilter {
public:
    explicit SpatialQueryFilterActorQueryFilter(ActorQueryFilter* f) : filter(f) {}
    int Test(StageObject* object) override;
    ActorQueryFilter* filter;
};

struct SpatialQuery {
    int32_t kind_mask;
    SpatialQueryFilter* filter;
    StageObject** results;
    int32_t count;
    int32_t capacity;
};

struct SpatialViewQuery {
    int32_t kind_mask;
    SpatialQueryFilter* filter;
    nArray<StageObject*>* lists;  // nine, one per kind 0..8; appended to
};

class SpatialDatabase {
public:
    virtual ~SpatialDatabase() {}
    virtual void Build(Stage* stage) = 0;
    virtual void Clear() = 0;
    virtual bool IsReady() = 0;
    virtual void Insert(StageObject* object) = 0;
    virtual void Update(StageObject* object) = 0;
    virtual void Remove(StageObject* object) = 0;
    virtual void QuerySphere(SpatialQuery* query, float x, float y, float z, float radius) = 0;
    virtual void QueryBox(SpatialQuery* query, float x, float y, float z, float sx, float sy, float sz) = 0;
    virtual void QueryView(SpatialViewQuery* query, StageCamera* camera) = 0;
    virtual void QueryCapsule(SpatialQuery* query, const float a[3], const float b[3], float width) = 0;
};

class SpatialDatabaseImplementation final : public SpatialDatabase {
public:
    static const int kNumberOfTrees = 9;
    static constexpr float kCellSize = 90.0f;
    static constexpr float kOversizeRadius = 135.0f;

    SpatialDatabaseImplementation();
    ~SpatialDatabaseImplementation() override;
    void Build(Stage* stage) override;
    void Clear() override;
    bool IsReady() override { return true; }
    void Insert(StageObject* object) override;
    void Update(StageObject* object) override;
    void Remove(StageObject* object) override;
    void QuerySphere(SpatialQuery* query, float x, float y, float z, float radius) override;
    void QueryBox(SpatialQuery* query, float x, float y, float z, float sx, float sy, float sz) override;
    void QueryView(SpatialViewQuery* query, StageCamera* camera) override;
    void QueryCapsule(SpatialQuery* query, const float a[3], const float b[3], float width) override;

    // Inspection (tests, developer views).
    int CountTreeNodes(int tree) const;
    int GetNumberOfCells() const { return cells_.Count(); }
    int GetColumns() const { return columns_; }
    int GetRows() const { return rows_; }
    SpatialNode* GetCell(int index) const { return cells_[index]; }
    SpatialNode* GetOversizeCell() const { return cells_.Count() ? cells_[cells_.Count() - 1] : nullptr; }
    SpatialNode* GetRoot(int tree) const { return roots_[tree]; }
    // Objects held by every node and cell together.
    int CountEntries() const;
    // Whether every node's subtree count equals the objects below it.
    bool CheckSubtreeCounts() const;
    // Whether every node's and cell's entries and slots match its objects, and every summary its
    // node.
    bool CheckEntries() const;

private:
    static bool LivesInGrid(const StageObject* object);
    int CellIndexFor(const StageObject* object) const;
    // The cell of a coordinate along one side, whose last index is given as a float.
    static int ClampedCell(float coordinate, float last);
    // The least coordinate ClampedCell puts in the cell (-inf for the first, inf past the last).
    static float FirstCoordinateOfCell(int cell, float last);
    void RemoveFromCell(SpatialNode* cell, StageObject* object);
    static void Append(SpatialNode* node, StageObject* object);
    static void WriteEntry(SpatialNode* node, int slot, StageObject* object);
    // The object's index in the node: its slot, or a search should the slot not match.
    static int SlotOf(const SpatialNode* node, const StageObject* object);
    // Update's paths past an actor staying in its cell.
    __attribute__((noinline)) void MoveToCell(SpatialNode* node, StageObject* object, int index);
    // Copies the boxes of a stale cell's objects into its entries.
    void RefreshCell(int index);
    __attribute__((noinline)) void UpdateElsewhere(StageObject* object);
    void NoteGridExtent(const StageObject* object);
    SpatialNode* ChooseLeaf(StageObject* object, bool create);
    void AddToNode(SpatialNode* node, StageObject* object);
    void SplitLeaf(SpatialNode* leaf);
    // A new node, from the block while it lasts.
    SpatialNode* NewNode(SpatialNode* parent, int depth, bool gridCell);
    static void FreeTree(SpatialNode* node);
    void AdjustCounts(SpatialNode* node, int delta);
    // Appends a child whose box is set.
    void AddChild(SpatialNode* parent, SpatialNode* child);
    // Writes a node's summary from the node; after every change to its box, count or arrays.
    void Sync(SpatialNode* node);
    // Grows the ancestors of a node by a box.
    void UniteAncestors(SpatialNode* node, const StageObjectBounds& b);
    void RangeQuery(SpatialQuery* query, const float min[3], const float max[3], float radius);

    Stage* stage_;
    SpatialNode* roots_[kNumberOfTrees];
    int32_t columns_;
    int32_t rows_;
    // columns_ - 1 and rows_ - 1, converted once.
    float last_column_;
    float last_row_;
    nArray<SpatialNode*> cells_;
    // Largest extent of an object in an ordinary cell since Build (at most the oversize radius):
    // how far grid scans reach past the query box.
    float grid_margin_;
    std::vector<const SpatialSummary*> stack_;
    SpatialSummary root_summaries_[kNumberOfTrees];
    // Each cell's entries and object count, in the cell array's order, side by side for scans.
    std::vector<const SpatialEntryBlock*> cell_entries_;
    std::vector<int32_t> cell_counts_;
    // Cells whose objects moved within them by Update since their entries were written: an
    // actor moved there every step costs a mark, and a query scanning the cell copies the boxes.
    std::vector<uint8_t> cell_stale_;
    std::vector<float> columnDistance_;  // scratch of the grid scan, one entry per column
    // The nodes and cells made by Build, side by side so that scans walk memory in order.
    SpatialNode* block_;
    int32_t block_used_;
    int32_t block_size_;
};

// The per-frame visible objects of the stage, by kind.
class StageVisibleSet {
public:
    StageVisibleSet() : stage(nullptr) {}
    void Reset();
    void Update(float dt);
    Stage* stage;
    nArray<StageObject*> lists[9];
};
