#pragma once
// GameStage: the game mode that plays stages ("Stage" in the game manager). It loads levels into
// the one Stage, advances it every frame, passes the stage screen's input and clicks to the game
// and draws the frame: the world into "rt_color"/"rt_depth" at the render scale, the
// post-processing passes (pixelation, dynamic brightness, bloom), then the overlays and the
// listener's HUD hooks. Main thread, except InitLevel on the next-stage task's thread.
#include <cstdint>

#include "framework/GameManager.h"

struct vq_bitmap_t;

class GameStage : public GameImplementation {
public:
    // The one instance (made on first use).
    static GameStage* Get();

    const char* GetName() override { return "Stage"; }
    void Load() override;
    // Off the main thread the level is loaded only: the caller's main-thread step finishes it
    // with FinishLevelStart (StartGame runs listener, script and rules hooks, main thread only).
    void InitLevel(const char* name) override;
    bool SupportsInGameSave() override { return true; }
    void Update(float dt) override;
    void PreDraw() override;
    void Draw() override;
    void PostDraw() override;
    bool OnInputEvent(const vq_event_t* event) override;
    void OnClick(UIComp* component) override;

    // Starts the level a thread loaded (StartGame, "Total level init took ..."); nothing when no
    // level waits.
    void FinishLevelStart();
    bool IsLevelStartPending() const { return start_pending_; }

    // A soft glow of a bitmap (world rendering's actor drawing).
    void DrawGlowLayer(vq_bitmap_t* bitmap, bool highPass, float x, float y, float alpha, float scale, float spread);
    // A blurred copy of a target drawn with alpha and scale in the current blend (reflections).
    void DrawBlurredTarget(vq_bitmap_t* target, int flag, float x, float y, float alpha, float ratio, float scale);

    // A stage file name that may be loaded for play: a valid path of the game's own folders (no
    // network scheme, no "..") ending in ".xml" or ".nut".
    static bool IsPlayableStageName(const char* name);

    // The scale the next frame's targets are made at (1.0 when constructed).
    float GetRenderScale() const { return render_scale_; }
    void SetRenderScale(float scale) { render_scale_ = scale; }
    // Whether the world goes through the off-screen targets with the current settings.
    static bool UsesOffscreenTargets();
    // The sizes of the bloom's level chain for a "rt_color" of that size; returns the count
    // (at most 15 levels, "rt_color" itself not counted).
    static int BloomLevelSizes(int width, int height, int sizes[][2], int capacity);

    vq_bitmap_t* color_target = nullptr;  // "rt_color"
    vq_bitmap_t* depth_target = nullptr;  // "rt_depth"

private:
    void Composite(int sw, int sh, float ox, float oy);
    void DrawPixelated(int sw, int sh, float ox, float oy);
    void DrawDynamicBrightness(int sw, int sh, float ox, float oy);
    void DrawBloom(int sw, int sh, float ox, float oy);
    void DrawBloomViews(vq_bitmap_t* base, vq_bitmap_t* half, vq_bitmap_t* quarter, vq_bitmap_t* eighth, int sw, int sh,
                        float ox, float oy);
    // One bloom pass: source into target at the target's height, through the high-pass effect or
    // plainly, then blurred with that many passes and strength.
    void BloomStep(vq_bitmap_t* source, vq_bitmap_t* target, float strength, bool highPass, int passes);
    void DrawOverlays(bool editorMode);

    float render_scale_ = 1.0f;
    bool start_pending_ = false;
    uint32_t level_start_time_ = 0;
};
