#pragma once
// Renderers of particular scenery: water whose vertices bob in a wave repeating every second, fog
// volumes in the game's fog colour, mines showing their trigger range, and door frames kept out of
// the combined models.
#include "actors/ActorRendererModels.h"

class ActorRendererModelWater : public ActorRendererModel {
public:
    explicit ActorRendererModelWater(const char* name) : ActorRendererModel(name) {}
    // The wave replaces the instance update: world vertices move along z, normals do not tilt.
    void UpdateAnimation(Actor* actor) override;
    bool CanCombineModel(Actor* actor) override { return false; }

    // How far a world point rises (negative z is up) at a stage time in milliseconds.
    static float WaveOffset(float x, float y, uint32_t milliseconds);
};

class ActorRendererModelFog : public ActorRendererModel {
public:
    explicit ActorRendererModelFog(const char* name) : ActorRendererModel(name) {}
    void Draw(Actor* actor, int pass) override;
    void InitActor(Actor* actor) override;
};

class ActorRendererModelMine : public ActorRendererCindervaleModel {
public:
    explicit ActorRendererModelMine(const char* name) : ActorRendererCindervaleModel(name) {}
    float GetVisualRadius(Actor* actor) override;
    void Draw(Actor* actor, int pass) override;
    bool IsRemovedAfterDeath(Actor* actor) override { return true; }
};

class ActorRendererDoorFrame : public ActorRendererCindervaleModel {
public:
    explicit ActorRendererDoorFrame(const char* name) : ActorRendererCindervaleModel(name) {}
    bool CanCombineModel(Actor* actor) override { return false; }
};
