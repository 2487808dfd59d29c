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
    // Takes an actor with a model that is in view (or, for a reflecting type, whose mirror image is)
    // and allowed by the draw switches.
    void AddActor(Stage* stage, Actor* actor);
    // Each visible actor's animation once per draw counter value.
    void UpdateActorAnimations(Stage* stage);
    void DrawActors(Stage* stage);
    // The opaque members' and the combined scenery's solid pass (blend REPLACE, depth tested and
    // written, back faces culled), as DrawActors draws it.
    void DrawOpaqueSolid(Stage* stage);
    // Members of one list into the floor reflection (colour writes on) or as its blockers (off).
    void DrawReflectedActors(const nArray<Actor*>& list, int pass);
    // Farthest first by projected depth.
    void SortTransparent(Stage* stage);
    // The reflection's colour and depth targets for the screen size: made once and kept, made
    // again when the size changes.
    void GetReflectionTargets(int screenWidth, int screenHeight);
    // Gives the targets back (shutdown).
    void ReleaseReflectionTargets();

    nArray<Actor*> opaque;
    nArray<Actor*> transparent;
    nArray<Actor*> visible;
    nArray<float> depths;  // sort scratch
    vq_bitmap_t* reflection_color = nullptr;
    vq_bitmap_t* reflection_depth = nullptr;
    int reflection_width = 0;
    const void* reflection_owner = nullptr;  // the graphics table the targets came from
    int screen_size[2] = {0, 0};             // when set, used instead of the display's size (tests)
    bool opaque_drawn = false;               // this frame's solid pass of the opaque ones is drawn

private:
    void DrawReflection(Stage* stage);
};

// The reflection targets' width for a screen: 360 high, the screen's aspect.
int StageDrawList_ReflectionWidth(int screenWidth, int screenHeight);

// The twelve edges of an axis-aligned box (min x, y, z, max x, y, z), each drawn from both ends.
void DrawBoxEdges(const float box[6]);

class StageWorldRendering : public StageWorldRenderer {
private:
    // The frame's draw list: the in-view actors accepted, their animation brought up to date.
    void PrepareDrawList(Stage* stage);

public:
    void SetSamplePositions(Stage* stage, int width, int height) override;
    void SetGroundTexture(Stage* stage, vq_bitmap_t* texture) override;
    void RefreshLighting(Stage* stage) override;
    void DrawGroundLighting(Stage* stage, int layer, int x0, int y0, int x1, int y1) override;
    void DrawActorPasses(Stage* stage) override;
    bool DrawOpaqueActorsFirst(Stage* stage) override;
    // The draw list's visible actors: a circle for those not static, and their boxes as edges.
    void DrawDeveloperBoxes(Stage* stage) override;
    StageCombinedModels* CreateCombinedModels(Stage* stage) override;

    StageDrawList draw_list;

private:
    bool prepared_ = false;  // the draw list was prepared before the ground this frame
};

// Registers the actor and prop renderers this build has (the core's, then the game's) and installs
// the world rendering into the stage's frame draw. Safe to call more than once.
void RenderStage_Install();
// Back to the stage's reporting default (tests).
void RenderStage_Uninstall();
StageWorldRendering* RenderStage_Get();
