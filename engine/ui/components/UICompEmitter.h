// The emitter: shows UI particle effects inside a screen. It owns a particle pool, emits an effect
// of the UI effect library at a fixed interval (while active, or always while "emitting" is set)
// and spawns effects on demand at screen positions (SpawnEmitterFX). Its particles live in the
// component's drawing frame, so they move, scale and fade with it. Main thread only.
#pragma once

#include "ui/components/UIComp.h"
#include "ui/fx/UIParticlePool.h"

struct vq_font_t;
struct UIParticleBurst;

class UICompEmitter : public UIComp {
public:
    UICompEmitter();
    UIComp* Clone(const char* name) override;
    void Update(float seconds) override;
    void Draw() override;
    void OnScreenEnterLeave(int kind) override;
    void EditorResize() override;
    void WriteScript(vq_file_t* file) override;
    int GetProperty(const char* name, lua_State* state) override;
    int SetProperty(const char* name, lua_State* state) override;
    bool CopyFrom(UIComp* source) override;
    void RefreshLayout() override;

    void SetFX(UIParticleBurst* effect);
    void FitPoolToFX();
    // Screen positions in the component's frame; the pool grows to 2048 first when smaller.
    void SpawnFX(UIParticleBurst* effect, bool play_sounds, float x, float y, float angle, float delay);
    // The named effect (cached on first use) spawned with its sounds at a screen position; nothing
    // when the component is not an emitter or the effect cannot be made.
    static void SpawnNamedFX(UIComp* component, const char* effect, float x, float y);
    // The text's particle (null when the pool is full), for callers that set it moving.
    UIParticle* SpawnTextFX(vq_font_t* font, const char* text, float x, float y, float lifetime);
    // Runs Update(0.05) until that much time has passed.
    void SimulateInitially(float seconds);

    UIParticleBurst* effect = nullptr;  // not owned
    UIParticlePool pool;
    bool emitting = false;
    float time_interval = 0;
    float interval_clock = 0;
    float initial_simulation_time = 0;

private:
    void ToComponentFrame(float x, float y, float* out_x, float* out_y);
    void GrowForSpawn();
};
