#pragma once
// Renderers of the mission's machinery and of in-world screens. A logic device shows its model
// only in the game when its "draw_in_game" says so (always in the editor), with a floating status
// label, a charge's countdown ring and, in the editor, its radius and wiring; an area killer draws
// its pending strikes. A screen shows one picture, or two taking turns, or what its script draws.
#include "actors/ActorRendererModels.h"

struct vq_font_t;
struct vq_shader_t;

class ActorRendererLogicDevice : public ActorRendererModel {
public:
    explicit ActorRendererLogicDevice(const char* name) : ActorRendererModel(name) {}
    float GetVisualRadius(Actor* actor) override;
    void DrawShadow(Actor* actor) override;
    void Draw(Actor* actor, int pass) override;
    void InitActor(Actor* actor) override;
    bool CanCombineModel(Actor* actor) override { return false; }
    // Each pending strike: its countdown ring with four eyes circling it, fading in over the first
    // quarter of its delay.
    virtual void DrawStrikes(Actor* actor, int pass);

    // Drawn in the game by its state's draw-in-game flag (without a state, its "draw_in_game"
    // key), always in the editor.
    static bool IsVisible(Actor* actor);
    // How far a countdown has run: 1 - left / total, a full ring for a total of 0; 0..1.
    static float CountdownFraction(float left, float total);

private:
    vq_font_t* font_ = nullptr;
};

class ActorRendererScreen : public ActorRendererModel {
public:
    explicit ActorRendererScreen(const char* name) : ActorRendererModel(name) {}
    void PreloadAssets() override;
    void UnloadAssets() override;
    void Draw(Actor* actor, int pass) override;
    void InitActor(Actor* actor) override {}
    void ReleaseActor(Actor* actor) override;
    void OnSetKeyValue(Actor* actor, KeyValue* value) override;
    bool CanCombineModel(Actor* actor) override { return false; }

    // The slide between the two pictures at a cycle time c (ms, 0..19999): 0 shows the current
    // picture, 1 the next one; the current one is the second from 10000 on.
    static float SlideAt(uint32_t cycle);

private:
    vq_bitmap_t* background_ = nullptr;
    vq_font_t* font_ = nullptr;
};
