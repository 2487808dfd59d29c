#pragma once
// Static scenery merged for drawing: the transformed and lit vertices of many model instances that
// share one surface layout (and so one set of materials) copied into one vertex and one 16-bit
// index buffer per surface, drawn with one call per surface and pass. The stage's manager (world
// rendering) decides who joins; the merged data is rebuilt lazily by the next draw after any change.
#include <cstdint>

#include "core/nArray.h"
#include "render/Model.h"

class ModelInstance;
class ActorRenderer;
struct vq_vertex_buffer_t;
struct vq_index_buffer_t;

// A merged surface never holds more vertices than 16-bit indices reach (0xFFFF stays unused).
const int kCombinedModelMaxVertices = 65534;

struct CombinedModelSurface {
    ModelSimpleVertex* vertices;  // world space, lit at compile time (format 7)
    int vertex_count;
    uint16_t* indices;
    int index_count;
    int vertex_fill;
    int index_fill;
    vq_vertex_buffer_t* vertex_buffer;
    vq_index_buffer_t* index_buffer;
};

class CombinedModel {
public:
    CombinedModel();
    ~CombinedModel();

    void SetReferenceModel(Model* model) { reference_model = model; }
    // Same surface count as the reference model and every surface's material batches with the
    // reference's of the same index.
    bool MaterialsMatch(const ModelInstance* instance) const;
    // Every merged surface still within kCombinedModelMaxVertices with the instance's added.
    bool HasRoomFor(const ModelInstance* instance) const;
    void AddInstance(ModelInstance* instance);
    void RemoveInstance(ModelInstance* instance);
    // Drops every member and merged surface and the reference model; storage stays.
    void Release();
    void FreeSurfaces();
    // Rebuilds the merged surfaces when stale. Members whose model no longer has the reference's
    // surface count (a reloaded model) are dropped first.
    void Compile();
    // Passes 0 solid, 1 transparent, 3 glow; blend mode is the caller's except for the glow.
    void Draw(int pass);
    void DrawGlow();
    bool ShowsInReflection() const;
    bool DrawsPass(int pass) const;

    // Every surface's material batches with itself: a model without materials (a built mesh) is
    // drawn by itself, since no combined model would ever take it.
    static bool CanMerge(const Model* model);
    // A model's data was read again: every combined model using it is rebuilt on its next draw.
    static void MarkModelReloaded(const Model* model);
    // Buffers created by compiles (counted with the instances' "vbs rec").
    static uint32_t buffer_creations;

    bool needs_compile;
    nArray<ModelInstance*> members;
    float bounds_min[3];
    float bounds_max[3];
    nArray<CombinedModelSurface*> surfaces;
    Model* reference_model;   // not owned: the model of the member added last
    ActorRenderer* renderer;  // not owned: the renderer of the type that created it

private:
    CombinedModel(const CombinedModel&) = delete;
    CombinedModel& operator=(const CombinedModel&) = delete;
    bool UsesModel(const Model* model) const;
    void DropMismatchedMembers();
    void DrawSurface(int index, int slot);
};
