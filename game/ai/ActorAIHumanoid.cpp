#include "ai/ActorAIHumanoid.h"

#include "actors/Actor.h"
#include "actors/ActorType.h"

namespace {
uint32_t s_noticeCounter = 0;
uint32_t s_attackPathCounter = 0;
}  // namespace

void HumanoidAction::Begin(Actor* actor) {
    AIAction::Begin(actor);
    if (HumanoidState* s = HumanoidState::Of(actor)) s->targetSearchTimer = 0.0f;
}

void HumanoidAction::Resume(Actor* actor) {
    AIAction::Resume(actor);
    if (HumanoidState* s = HumanoidState::Of(actor)) s->targetSearchTimer = 0.0f;
}

ActorAIHumanoid::ActorAIHumanoid() : CindervaleActorAI("Humanoid") {}
ActorAIHumanoid::ActorAIHumanoid(const char* name) : CindervaleActorAI(name) {}
ActorAIHumanoid::~ActorAIHumanoid() {}

void ActorAIHumanoid::PreloadAssets() {}
void ActorAIHumanoid::ReleaseAssets() {}
void ActorAIHumanoid::CreateState(Actor* actor) {
    CindervaleActorAI::CreateState(actor);
    if (!actor->aiState) actor->aiState = new HumanoidState();
}
void ActorAIHumanoid::DestroyState(Actor* actor) { CindervaleActorAI::DestroyState(actor); }
void ActorAIHumanoid::OnGameStart(Actor* actor) {
    CindervaleActorAI::OnGameStart(actor);
    PushHumanoidAction(actor, &idle_action);
}
void ActorAIHumanoid::Update(Actor* actor, ActorControls* controls, float dt) {
    CindervaleActorAI::Update(actor, controls, dt);
    AIActionStack::Update(actor, controls, dt);
}
void ActorAIHumanoid::UpdateMovement(Actor* actor, ActorControls* controls, float dt) {
    CindervaleActorAI::UpdateMovement(actor, controls, dt);
}
void ActorAIHumanoid::OnBumpedBy(Actor* actor, Actor* mover, void* contact) {
    CindervaleActorAI::OnBumpedBy(actor, mover, contact);
}
void ActorAIHumanoid::OnCollision(Actor* actor, ActorCollision* collision) {
    CindervaleActorAI::OnCollision(actor, collision);
}
void ActorAIHumanoid::OnDeath(Actor* actor) { CindervaleActorAI::OnDeath(actor); }
void ActorAIHumanoid::OnCommand(Actor* actor, const char* name, const char* value) {
    CindervaleActorAI::OnCommand(actor, name, value);
}
bool ActorAIHumanoid::FireWeapon(Actor* actor, Weapon* weapon) { return CindervaleActorAI::FireWeapon(actor, weapon); }
float ActorAIHumanoid::TakeDamage(Actor* actor, Actor* attacker, int damageType, float amount) {
    return CindervaleActorAI::TakeDamage(actor, attacker, damageType, amount);
}
bool ActorAIHumanoid::ShouldStayAwake(Actor* actor, float shake) {
    return CindervaleActorAI::ShouldStayAwake(actor, shake);
}
void ActorAIHumanoid::ApplySpawnParameters(Actor* actor) { CindervaleActorAI::ApplySpawnParameters(actor); }
void ActorAIHumanoid::TakeExternalPush(Actor*, const float*) {}
void ActorAIHumanoid::OnSoundHeard(Actor*, int, const float*, const float*, bool, float) {}
bool ActorAIHumanoid::TryKnockIntoPit(Actor*, Actor*, float, float, float) { return false; }

ActorAIHumanoid* ActorAIHumanoid::Of(Actor* actor) {
    return actor ? dynamic_cast<ActorAIHumanoid*>(actor->parameters.ai) : nullptr;
}

Actor* ActorAIHumanoid::LiveTarget(Actor* actor) {
    Actor* t = actor ? actor->targetHandle.Get() : nullptr;
    return t && t->hitPoints > 0.0f ? t : nullptr;
}

bool ActorAIHumanoid::ReactToNoise(Actor*, float) { return false; }
bool ActorAIHumanoid::SearchTarget(Actor* actor, float) { return LiveTarget(actor) != nullptr; }
bool ActorAIHumanoid::ChooseAttackPosition(Actor*) { return false; }
void ActorAIHumanoid::PlanChasePath(Actor*) {}
void ActorAIHumanoid::UpdateGrenadierSelfDestruct(Actor*, float) {}
void ActorAIHumanoid::PushHumanoidAction(Actor* actor, AIAction* action) { AIActionStack::Push(actor, action); }
uint32_t ActorAIHumanoid::NextNoticeCount() { return ++s_noticeCounter; }
uint32_t ActorAIHumanoid::NextAttackPathCount() { return ++s_attackPathCounter; }
void ActorAIHumanoid::ResetStageCounters() {
    s_noticeCounter = 0;
    s_attackPathCounter = 0;
}

float HumanoidSetting(const char*, float fallback) { return fallback; }
