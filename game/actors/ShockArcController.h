#pragma once
// Electric arcs from one owner actor to up to a number of nearby actors. Each arc is an actor of
// "actors/ion-shock-arc.xml" (a lightning bolt) from the owner to its target; the controller drops
// arcs whose target is gone, out of range or out of sight and adds at most one arc per relink.
// A plain value inside the owner's AI state (a bullet's, or an actor's enhancement record). Main
// thread only.
#include <cstdint>

#include "actors/ActorAI.h"

class ShockArcController {
public:
    ShockArcController();

    // Keeps the arcs already listed and counts the live ones against the new maximum (held to
    // 0..kMaxArcs; a range that is not a positive finite number gives no arcs).
    void Start(Actor* owner, int32_t maximumArcs, bool friendlyMode, float range, float arcDamage);
    // Relinks 0.10 to 0.15 s apart, the first time at the first update. Nothing without an owner.
    void Update(float dt);
    // Every live arc loses its target and is told "self_destruct" (also when the owner has gone:
    // an arc left alone would never fade); the list is forgotten.
    void Stop();
    // Prunes the list, then adds an arc to the nearest free visible candidate.
    void Relink();

    static constexpr int32_t kMaxArcs = 64;
    static constexpr const char* kArcType = "actors/ion-shock-arc.xml";

    ActorHandleList arcs;
    int32_t liveArcs;
    float relinkTimer;
    ActorHandle owner;
    float range;
    int32_t maximumArcs;
    uint8_t friendlyMode;
    uint8_t active;
    float arcDamage;

private:
    // Clears the arc's target and tells it to fade out and die.
    static void Dismiss(Actor* arc, Actor* sender);
    Actor* FindCandidate(Actor* owner);
};
