#pragma once
// The world rendering the stage's frame draws through: the lighting grid's samples, texture and lit
// floor, and the actor step (acceptance into the draw list, animation, shadows, the solid,
// transparent and glow passes, the prop render lists and the attached-decal batch).
#include <cstdint>

#include "core/nArray.h"
#include "stage/StageDraw.h"

class Actor;

// The accepted actors of one scene draw; storage is kept from frame to frame.
struct StageDrawList {
    void Reset();
    // Takes an actor with a model that is in view and allowed by the draw switches.
    void AddActor(Stage* stage, Actor* actor);
    // Each visible actor's animation once per draw counter value.
    void UpdateActorAnimations(Stage* stage);
    void DrawActors(Stage* stage);

    nArray<Actor*> opaque;
    nArray<Actor*> transparent;
    nArray<Actor*> visible;
};

class StageWorldRendering : public StageWorldRenderer {
public:
    void SetSamplePositions(Stage* stage, int width, int height) override;
    void SetGroundTexture(Stage* stage, vq_bitmap_t* texture) override;
    void RefreshLighting(Stage* stage) override;
    void DrawGroundLighting(Stage* stage, int layer, int x0, int y0, int x1, int y1) override;
    void DrawActorPasses(Stage* stage) override;

    StageDrawList draw_list;
};

// Registers the actor and prop renderers this build has (the core's, then the game's) and installs
// the world rendering into the stage's frame draw. Safe to call more than once.
void RenderStage_Install();
// Back to the stage's reporting default (tests).
void RenderStage_Uninstall();
StageWorldRendering* RenderStage_Get();
