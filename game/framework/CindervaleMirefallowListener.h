#pragma once
// The game's one framework listener: registers the game's AI types, renderers and script
// functions, loads the game's shared bitmaps and starts the game rules, preloads the game's assets;
// its stage, damage, drawing and input hooks forward to the game rules as those arrive.
#include <vector>

#include "stage/WorldServices.h"

class ActorAI;

// The bitmaps the drawing code shares, got by the listener's InitGame (null until then).
extern vq_bitmap_t* g_firefly_glow_bitmap;
extern vq_bitmap_t* g_firefly_streak_bitmap;
extern vq_bitmap_t* g_grey_bitmap;

class CindervaleMirefallowListener : public MirefallowListener {
public:
    const char* GetName() override { return "Cindervale"; }
    void RegisterScriptFunctions() override;
    void RegisterActorAIs() override;
    void RegisterActorRenderers() override;
    void InitGame() override;
    void LoadAssets() override;
    // The stage's mission texts and fog colour (MissionDetails.h).
    void WriteStageInfo(Stage* stage, TextBuffer* text) override;
    void ReadStageInfo(Stage* stage, DMDatabase* database) override;
    void ReadStageKeyValues(Stage* stage, DMDatabase* database) override;

    // The "Humanoid" prototype, null until registered.
    ActorAI* GetHumanoidPrototype() const { return humanoid_; }
    // Every bitmap InitGame and LoadAssets get, in their order (the data must hold them).
    static std::vector<const char*> GetBitmapNames();
    // The sounds preloaded with them, named as the sound service takes them (no extension).
    static std::vector<const char*> GetSoundNames();
    // Bitmaps and sounds LoadAssets holds for the run (tests count them).
    int GetHeldAssetCount() const { return (int)held_bitmaps_.size() + (int)held_sounds_.size(); }

private:
    ActorAI* humanoid_ = nullptr;
    std::vector<vq_bitmap_t*> held_bitmaps_;
    std::vector<vq_sound_t*> held_sounds_;
};
