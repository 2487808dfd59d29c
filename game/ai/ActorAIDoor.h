#pragma once
// Sliding doors ("Door"): open by themselves for a suitable actor nearby and close when nobody is
// near, sliding sideways into the wall beside them. Coloured doors open for good once a player
// used them with the keycards; two doors in line move together; a hacked door stays open; a one-way
// door opens only from the side a player first came from; a door dies with its wall. Every change of
// passability is reported to the pathfinder. "DoorUnlit" is a motionless door-shaped obstacle that
// switches off the glow of the door frames around it.
#include <cstdint>

#include "actors/ActorAI.h"

class DoorState;
class Stage;
struct vq_sound_t;

class ActorAIDoor : public ActorAI {
public:
    ActorAIDoor() : ActorAI("Door") {}
    ~ActorAIDoor() override;
    void PreloadAssets() override;
    void ReleaseAssets() override;
    void CreateState(Actor* actor) override;
    void DestroyState(Actor* actor) override;
    void OnGameStart(Actor* actor) override;
    void OnUsedByActor(Actor* actor, Actor* user) override;
    void Update(Actor* actor, ActorControls* controls, float dt) override;
    void OnDeath(Actor* actor) override;
    void OnCommand(Actor* actor, const char* name, const char* value) override;
    bool ShouldStayAwake(Actor* actor, float shake) override;

    static const uint32_t kFlags = 0xC012;
    static constexpr float kScanInterval = 0.15f;

    // The lock colour of the door's type: red 1 .. collectible 7, else 0.
    static int LockColour(const Actor* door);

private:
    void PlayMovementSound(Actor* door, DoorState* s, bool opening, int colour);
    vq_sound_t* open_ = nullptr;
    vq_sound_t* heavyOpen_ = nullptr;
    vq_sound_t* close_ = nullptr;
    vq_sound_t* unlock_ = nullptr;
    vq_sound_t* unlockFail_ = nullptr;
};

class ActorAIDoorUnlit : public ActorAI {
public:
    ActorAIDoorUnlit() : ActorAI("DoorUnlit") {}
    void CreateState(Actor* actor) override;
    void DestroyState(Actor* actor) override;
    void OnGameStart(Actor* actor) override;

    static const uint32_t kFlags = 0x8012;
};
