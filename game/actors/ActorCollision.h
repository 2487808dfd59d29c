#pragma once
// The record the movement pass hands to ActorAI::OnCollision; built on the stack. Handlers read
// mover, other, normal and the resolve flag, and may clear the flag to cancel the response.
class Actor;

struct ActorCollision {
    Actor* mover;
    Actor* other;
    float displacement[4];
    float displacement_again[3];
    bool resolve;
    float reserved;
    float contact_point[3];
    float normal[3];
    float push_normal[3];
};

// Separates two overlapping actors by velocity; false when a handler cancelled it or they do not
// overlap.
bool ResolveActorOverlap(Actor* a, Actor* b);
// The mass-split push of a resolved overlap along the collision's unit push normal.
void ComputeActorPush(ActorCollision* collision);

// The radius of a sphere around the actor's bounds: its collider sphere, or for other collider
// types the half diagonal of its bounding box.
float ActorBoundingRadius(const Actor* actor);
// How far the actor's edge outline reaches from its position (scaled).
float ActorEdgeReach(const Actor* actor);
