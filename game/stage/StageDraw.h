#pragma once
// The world-rendering pieces the stage's frame draws through: ground lighting, ground tiles and
// ground decals, the actor draw list with shadows, particles. They come with world rendering and
// the placed-object issues; until then each call of this default set reports once and draws
// nothing, and the stage draws what it owns itself (clears, the ground texture, highlights,
// overlays). Tests install a recording set.
class Stage;
class Actor;
struct StageCell;
struct vq_bitmap_t;

// The stage's combined scenery (world rendering's combined models): static actors merged for
// drawing. The stage owns it and offers, removes and clears actors; world rendering draws it.
class StageCombinedModels {
public:
    virtual ~StageCombinedModels() {}
    virtual void Init() = 0;   // Stage::Init
    virtual void Clear() = 0;  // Stage::Free
    // Offered when the game starts (after the actor's transform is set) and for placed wall tiles.
    virtual void AddActor(Actor* actor) = 0;
    // The actor is drawn by itself from now on (deleted, damaged).
    virtual void RemoveActor(Actor* actor) = 0;
};

class StageWorldRenderer {
public:
    virtual ~StageWorldRenderer() {}
    // Lighting grid.
    virtual void SetSamplePositions(Stage* stage, int width, int height);
    virtual void SetGroundTexture(Stage* stage, vq_bitmap_t* texture);
    virtual void RefreshLighting(Stage* stage);  // marks every cell dirty and relights
    virtual void DrawGroundLighting(Stage* stage, int layer, int x0, int y0, int x1, int y1);
    // Ground. The default draws the cell's tile the stage's own way (Stage::DrawCellGroundTile).
    virtual void DrawCellGroundTile(Stage* stage, StageCell* cell);
    virtual void DrawPlacedGroundDecals(Stage* stage);
    virtual void DrawGroundDecalNodes(Stage* stage, StageCell* cell, unsigned mask);
    virtual void SweepGroundDecalNodes(Stage* stage, StageCell* cell, unsigned mask);
    // Actors: selection into the draw list, shadows, models and attached decals.
    virtual void DrawActorPasses(Stage* stage);
    // The opaque models (solid pass) before the ground, depth written, so that the ground hidden
    // under walls and props fails the depth test instead of being shaded and then covered; the
    // frame's DrawActorPasses then leaves them out. False (the default) when nothing was drawn and
    // DrawActorPasses draws them in their usual place.
    virtual bool DrawOpaqueActorsFirst(Stage* stage);
    // Particles, emitters and model particles.
    virtual void DrawParticles(Stage* stage);
    // The developer boxes ("draw_aabbs") of the actors drawn this frame. The default outlines the
    // boxes of the in-view actors flat on the screen.
    virtual void DrawDeveloperBoxes(Stage* stage);
    // The stage's combined scenery, made once per stage; null (one report) without world rendering.
    virtual StageCombinedModels* CreateCombinedModels(Stage* stage);
};

// The installed set; never null (the reporting default when none is installed).
StageWorldRenderer* Stage_GetWorldRenderer();
void Stage_SetWorldRenderer(StageWorldRenderer* renderer);

// The game stage's blurred drawing of a target (the floor reflection's composite): the target
// blurred at half its size, drawn at the origin with the alpha and scale in the current blend.
// Installed by the game stage, which sits above the stage; null until then.
typedef void (*StageBlurredTargetDraw)(vq_bitmap_t* target, float alpha, float scale);
void Stage_SetBlurredTargetDraw(StageBlurredTargetDraw draw);
StageBlurredTargetDraw Stage_GetBlurredTargetDraw();

// A circle in the stage's plane, of min(int(r / 2 + 10), 512) segments (at least 3).
void Stage_DrawCircle(float cx, float cy, float r);

// The ground texture's size for a world: divided by the divisor (below 1 counts as 1), halved
// while a side exceeds the maximum (0 = the renderer's maximum texture size), at least 1 x 1.
void Stage_GroundTextureSize(int worldWidth, int worldHeight, int divisor, int maximum, int* width, int* height);

// The cells whose ground the camera may see: x0 <= x < x1, y0 <= y < y1, the partly visible last
// column and row included.
void Stage_VisibleCellRange(Stage* stage, int range[4]);

// Pass flags of Stage::DrawScene.
enum StageDrawPass {
    STAGE_DRAW_GROUND = 2,
    STAGE_DRAW_GROUND_DECALS = 4,
    STAGE_DRAW_ACTORS = 8,
    STAGE_DRAW_SCRIPTS_AND_PARTICLES = 16,
};
