#pragma once
// Actors drawn as flat bitmaps in the stage's space: walkers made of sprite sheets chosen by life
// state ("Bitmap"), single icons ("SingleBitmap", "SingleBitmapCollectible"), and three model
// renderers that change what the model renderer draws: fire and gas seen only through their
// particles ("FireAndGas"), actors shown only in the editor ("Invisible") and weapon pickups with
// a pulsing glow ("Weapon").
#include "actors/ActorRendererModels.h"
#include "core/nString.h"

class ActorRendererBitmap : public ActorRenderer {
public:
    explicit ActorRendererBitmap(const char* name) : ActorRenderer(name) {}
    // The base's keys, then the move, upper, attack and death bitmaps; "base" names the files of
    // those of the three without a key.
    void LoadActorTypeData(ActorRendererData* data, DMDatabase* database) override;
    // The larger side of the move bitmap; 16 without one.
    float GetVisualRadius(Actor* actor) override;
    void GetVisualCenter(Actor* actor, float out[3]) override;
    void GetVisualExtents(Actor* actor, float out[3]) override;
    // Pass 1 only: the body by life state and the upper body turned to the heading.
    void Draw(Actor* actor, int pass) override;
    void DrawPaletteIcon(ActorType* type, float size) override;

    // The factors of a life state at phase p: body scale (times the node's own scale), the upper
    // body's alpha and how far the body stands raised (1 = 20 units); false for no known state.
    static bool LifeStateFactors(int lifeState, float p, float* scale, float* upperAlpha, float* sink);
    // The palette icon's scale for a type: size over the larger side of its bitmaps, at most 1.
    static float PaletteIconScale(const ActorRendererData& data, float size);
    // Alpha of a single bitmap at z: 1 on and above the floor, 0 at 10000 below it.
    static float DepthFade(float z);
};

class ActorRendererSingleBitmap : public ActorRendererBitmap {
public:
    explicit ActorRendererSingleBitmap(const char* name) : ActorRendererBitmap(name) {}
    void DrawShadow(Actor* actor) override {}
    void Draw(Actor* actor, int pass) override;
};

class ActorRendererSingleBitmapCollectible : public ActorRendererBitmap {
public:
    explicit ActorRendererSingleBitmapCollectible(const char* name) : ActorRendererBitmap(name) {}
    void DrawShadow(Actor* actor) override {}
    void Draw(Actor* actor, int pass) override;
};

class ActorRendererFire : public ActorRendererModel {
public:
    explicit ActorRendererFire(const char* name) : ActorRendererModel(name) {}
    // Spawns the fire state's effect at the first update inside its time window, then once a
    // second while the actor's age stays 0.2 s short of the end.
    void Update(Actor* actor, float dt) override;
    void Draw(Actor* actor, int pass) override {}
};

class ActorRendererInvisible : public ActorRendererModel {
public:
    explicit ActorRendererInvisible(const char* name) : ActorRendererModel(name) {}
    void Draw(Actor* actor, int pass) override;
    void DrawShadow(Actor* actor) override;
    bool CanCombineModel(Actor* actor) override { return false; }
};

class ActorRendererWeapon : public ActorRendererModel {
public:
    explicit ActorRendererWeapon(const char* name) : ActorRendererModel(name) {}
    void InitActor(Actor* actor) override;
    void Draw(Actor* actor, int pass) override;

private:
    vq_bitmap_t* glow_ = nullptr;  // "fxs/gun_glow.png", shared by every weapon pickup
};

// The collectible catalogue of the mission logic, as the collectible renderer reads it. Its owner
// installs the look-up; until then every id is unknown (said once).
class CollectibleCatalog {
public:
    // True when the catalogue has the id; its "bm" value (empty when none) goes to bitmapName and
    // its "name" (empty when none) to displayName when that is not null.
    typedef bool (*Lookup)(const char* id, nString* bitmapName, nString* displayName);
    static void SetLookup(Lookup lookup);
    static bool FindCollectible(const char* id, nString* bitmapName, nString* displayName = nullptr);
};
