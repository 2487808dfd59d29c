#pragma once
// "Lootable": the things a player uses to get something. Loot boxes and hacker boxes open and drop
// their loot, cash machines pay out after a second of hacking (or answer a player without the
// ability), autodocs heal, upgrade stations hand out a weapon stat point and unlock boxes pulse,
// send waves and play their opening animation. Used containers fade their glow.
#include <cstdint>

#include "actors/ActorAI.h"

class ParticleEffect;
class LootableState;
struct vq_sound_t;

class ActorAILootable : public ActorAI {
public:
    ActorAILootable() : ActorAI("Lootable") {}
    void PreloadAssets() override;
    void ReleaseAssets() override {}
    void CreateState(Actor* actor) override;
    void DestroyState(Actor* actor) override;
    void OnGameStart(Actor* actor) override;
    void OnUsedByActor(Actor* actor, Actor* user) override;
    void Update(Actor* actor, ActorControls* controls, float dt) override;
    void OnDeath(Actor* actor) override;
    void OnCommand(Actor* actor, const char* name, const char* value) override;

    static constexpr uint32_t kFlags = 0x48012;
    static constexpr const char* kHackerBox = "actors/hacker-box.xml";
    enum InteractionType { kAtm = 1, kBox = 3, kAutodoc = 4, kWeaponUpgrade = 7, kUnlockBox = 10 };

    // "hack" (value 0) to every linked actor that is in use and alive.
    static void HackLinkedObjects(Actor* actor);
    // Stops the current sound (0.3 s fade) and plays the sound, if any, at the container.
    static void PlayLootableSound(Actor* actor, vq_sound_t* sound);
    // A container looted on an earlier visit: used, dark and shown open.
    static void SetAlreadyLooted(Actor* actor);
    // The profile statistic counting uses of the type file: "USED" + the name with its first
    // "actors" removed and every "/" made "_" ("actors/hacker-box.xml" gives USED_hacker-box.xml).
    static void StatisticName(const char* typeName, char* out, int size);

private:
    // Takes the effects and responses the first time they are needed (tests skip PreloadAssets).
    void TakeAssets();
    bool assetsTaken_ = false;
    ParticleEffect* unlockEffect_ = nullptr;
    ParticleEffect* greenWave_ = nullptr;
    ParticleEffect* yellowWave_ = nullptr;
    ParticleEffect* upgradeEffect_ = nullptr;
    vq_sound_t* responses_[2] = {nullptr, nullptr};
};
