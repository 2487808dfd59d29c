#pragma once
// The stage's combined scenery: qualifying static actors join the first combined model whose
// materials match theirs and that still has room, or open a new one; the combined models draw them
// in the solid, transparent and glow passes and in the floor reflection.
#include "core/nArray.h"
#include "render/CombinedModel.h"
#include "stage/StageDraw.h"

class Actor;
class Stage;

class CombinedModelManager : public StageCombinedModels {
public:
    explicit CombinedModelManager(Stage* stage) : stage_(stage) {}
    ~CombinedModelManager() override;

    void Init() override;
    void Clear() override;
    void AddActor(Actor* actor) override;
    void RemoveActor(Actor* actor) override;
    bool CanCombineActor(Actor* actor) const;
    CombinedModel* FindOrCreate(Actor* actor);
    // Passes 0, 1 and 3 while "use_combined_model_atlases" and "draw_combined_model_atlases" are on.
    void Draw(int pass);
    // Into the floor reflection: those not reaching more than 200 below the floor that show in it.
    void DrawReflected(int pass);
    // Developer overlay: the count, then one line per combined model, most members first.
    void DrawStatistics();

    int Count() const { return models.Count(); }
    CombinedModel* Get(int index) const { return models[index]; }

    nArray<CombinedModel*> models;  // in creation order: the number in the log

private:
    bool Enabled() const;
    Stage* stage_;
    int explodes_tag_ = -1;
};

// The shown name of a combined model's texture: "models/textures/" taken off the front.
const char* CombinedModel_StatisticsName(const char* textureName);
