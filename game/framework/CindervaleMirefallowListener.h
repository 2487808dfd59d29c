#pragma once
// The game's one framework listener: registers the game's AI types, renderers and script
// functions, loads the game's shared bitmaps and starts the game rules, preloads the game's assets;
// its stage, damage, drawing and input hooks forward to the game rules.
#include <vector>

#include "stage/WorldServices.h"

class ActorAI;
class ActorType;
class CindervalePlayer;
class StageMarker;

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
    // The actor types' game attributes (CUSTOM_DATA).
    void ReadActorCustomData(ActorType* type, DMDatabase* database) override;
    void FreeActorCustomData(ActorType* type) override;
    // The stage's mission texts and fog colour (MissionDetails.h).
    void WriteStageInfo(Stage* stage, TextBuffer* text) override;
    void ReadStageInfo(Stage* stage, DMDatabase* database) override;
    void ReadStageKeyValues(Stage* stage, DMDatabase* database) override;

    // Stage, frame, drawing and input hooks (CindervaleListenerHooks.cpp).
    void OnStagePrepared(Stage* stage) override;
    void OnGameStart(Stage* stage) override;
    void OnEditorModeEntered(bool restartMode) override;
    void OnEditorModeLeft(bool restartMode) override;
    float ModifyDamage(Actor* target, StageObject* source, int damageType, float amount) override;
    void OnActorSpawned(Actor* actor) override;
    void OnActorKilled(Actor* actor) override;
    void DrawWorldOverlay(Stage* stage) override;
    void DrawActorExtras(Actor* actor) override;
    void DrawActorOverlay(Actor* actor) override;
    void DrawBeforeWorld(Stage* stage) override;
    void DrawStageExtras(Stage* stage, int view) override;
    void DrawHud() override;
    void OnUIComponentDraw(UIComp* component) override;
    void Update(Stage* stage, float seconds) override;
    bool OnInputEvent(const vq_event_t* event) override;
    void OnWeaponReloadStarted(Weapon* weapon, Actor* owner) override;
    int32_t OnWeaponReloaded(Weapon* weapon, Actor* owner) override;
    bool ShouldCollide(Actor* a, Actor* b) override;
    void OnWeaponPropAttached(Actor* actor, Weapon* weapon, void* prop) override;

    // The "Humanoid" prototype, null until registered.
    ActorAI* GetHumanoidPrototype() const { return humanoid_; }
    // Every bitmap InitGame and LoadAssets get, in their order (the data must hold them).
    static std::vector<const char*> GetBitmapNames();
    // The sounds preloaded with them, named as the sound service takes them (no extension).
    static std::vector<const char*> GetSoundNames();
    // Bitmaps and sounds LoadAssets holds for the run (tests count them).
    int GetHeldAssetCount() const { return (int)held_bitmaps_.size() + (int)held_sounds_.size(); }

    // "actors/bullet-railgun.xml", fetched by the first game start.
    ActorType* GetRailgunType() const { return railgun_type_; }

private:
    void UpdateTriggers(CindervalePlayer* player);
    void DrawExitTips(Stage* stage);
    // The glow at the muzzle of a player's charging weapon.
    void DrawChargeGlow(Actor* actor);
    static StageMarker* NearestMarker(Stage* stage, const char* id, const float at[3], float* distance);

    ActorAI* humanoid_ = nullptr;
    ActorType* railgun_type_ = nullptr;
    bool railgun_fetched_ = false;
    vq_bitmap_t* plasma_bitmap_ = nullptr;  // "actors/gfx/bullet-plasma.png", fetched on first use
    std::vector<vq_bitmap_t*> held_bitmaps_;
    std::vector<vq_sound_t*> held_sounds_;
};
