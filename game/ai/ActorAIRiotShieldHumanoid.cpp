#include "ai/ActorAIRiotShieldHumanoid.h"

ActorAIRiotShieldHumanoid::ActorAIRiotShieldHumanoid() : ActorAIHumanoid("RiotShieldHumanoid") {}
void ActorAIRiotShieldHumanoid::PreloadAssets() { ActorAIHumanoid::PreloadAssets(); }
void ActorAIRiotShieldHumanoid::CreateState(Actor* actor) { ActorAIHumanoid::CreateState(actor); }
void ActorAIRiotShieldHumanoid::Update(Actor* actor, ActorControls* controls, float dt) {
    ActorAIHumanoid::Update(actor, controls, dt);
}
void ActorAIRiotShieldHumanoid::OnBumpedBy(Actor* actor, Actor* mover, void* contact) {
    ActorAIHumanoid::OnBumpedBy(actor, mover, contact);
}
float ActorAIRiotShieldHumanoid::TakeDamage(Actor* actor, Actor* attacker, int damageType, float amount) {
    return ActorAIHumanoid::TakeDamage(actor, attacker, damageType, amount);
}
void ActorAIRiotShieldHumanoid::RemoveShield(Actor*) {}
