#pragma once
// A stage world for the bitmap, projectile and beam renderers: a recording graphics table that
// also keeps every bitmap drawn with its alpha, depth, blend and colour, a bitmap per name, a HUD
// that keeps its rings, and AI states owned by the fixture.
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "../stage/StageDrawTestSupport.h"
#include "ActorsTestSupport.h"
#include "stage/GameInterfaces.h"

struct DrawnBitmap {
    vq_bitmap_t* bitmap;
    float x, y, angle, scale, alpha, depth;
    int32_t blend;
    float colour[3];
};

struct DrawnRing {
    float colour[4];
    int kind;
    float x, y, z, radius;
};

class RendererWorld : public ActorWorld, public GameHUD {
protected:
    void SetUp() override;
    void TearDown() override;
    void DrawRing(const float colour[4], int kind, float x, float y, float z, float radius) override;

    ActorType* Type(const std::string& file, const std::string& parameters, const std::string& custom = "");
    Actor* Spawn(ActorType* type, float x, float y, float z = 0.0f);
    // Gives the actor a state the fixture frees.
    template <class S>
    S* Give(Actor* actor) {
        S* state = new S();
        actor->aiState = state;
        states_.push_back({actor, state});
        return state;
    }
    // The bitmap LoadBitmap and GetBitmap answer for the name (64 x 32 at each set-up until
    // changed). The records live for the whole run: drawing helpers keep bitmaps they fetched once.
    vq_bitmap_t* Bitmap(const std::string& name);
    // Quads queued in a stage batch, over every blend mode.
    int QueuedQuads(int batch) const;
    std::vector<BitmapBatchQuad> Quads(int batch) const;
    void ClearDrawn();

    std::unique_ptr<RecordingGraphics> graphics;
    std::vector<DrawnBitmap> drawn;
    std::vector<DrawnRing> rings;
    std::vector<std::string> loaded;  // LoadBitmap names in order
    std::vector<std::pair<vq_bitmap_t*, int>> frames;
    float colour[3] = {1, 1, 1};

private:
    std::vector<std::pair<Actor*, ActorAIState*>> states_;
};
