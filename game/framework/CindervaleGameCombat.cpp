// Neutral bodies of the rules' damage and collision filters, kills, sound events, bosses and
// attribute computation until those land: each reports once and answers as the engine does
// without the rules (contacts and damage pass, nothing is counted or delivered).
#include "actors/Actor.h"
#include "actors/Weapon.h"
#include "framework/CindervaleGame.h"
#include "stage/WorldServices.h"

namespace {
// Every caller passes a string literal, which lives for the whole program, so the name stays valid
// even if the pointer is kept after the call.
void Waiting(const char* name) { CombatServices_ReportAbsent(name); }
}  // namespace

// Static, so it answers without a rules object; neither actor is read, so null pointers do no harm
// here.
bool CindervaleGame::ActorCollisionBaseFilter(Actor*, Actor*) {
    Waiting("ActorCollisionBaseFilter");
    return true;
}
// Answers by itself without asking ActorCollisionBaseFilter, so changing that filter alone does
// not change this result.
bool CindervaleGame::ShouldCollide(Actor*, Actor*) {
    Waiting("CindervaleGame::ShouldCollide");
    return true;
}
// The amount comes back untouched and unclamped, whatever the damage type: 25 in gives 25 out, and
// a negative amount stays negative.
float CindervaleGame::ModifyDamage(Actor*, StageObject*, int, float amount) {
    Waiting("CindervaleGame::ModifyDamage");
    return amount;
}
void CindervaleGame::OnActorKilled(Actor*) { Waiting("CindervaleGame::OnActorKilled"); }
// Appends nothing to sound_events, so no timer starts for DispatchSoundEvent to follow.
void CindervaleGame::AddSoundEvent(Actor*, int) { Waiting("CindervaleGame::AddSoundEvent"); }
void CindervaleGame::DispatchSoundEvent(const SoundEvent&) { Waiting("CindervaleGame::DispatchSoundEvent"); }
void CindervaleGame::AddBoss(const char*) { Waiting("CindervaleGame::AddBoss"); }
// False for every id, null included, which agrees with AddBoss above storing no boss to remove.
bool CindervaleGame::RemoveBoss(const char*) {
    Waiting("CindervaleGame::RemoveBoss");
    return false;
}
void CindervaleGame::SetBossHealth(const char*, float) { Waiting("CindervaleGame::SetBossHealth"); }
void CindervaleGame::SetBossName(const char*, const char*) { Waiting("CindervaleGame::SetBossName"); }
void CindervaleGame::SetBossHealthMarkers(const char*, const nArray<float>&) {
    Waiting("CindervaleGame::SetBossHealthMarkers");
}
void CindervaleGame::OnBossFightStarted(Actor*) { Waiting("CindervaleGame::OnBossFightStarted"); }
// The index is not checked against GetBossCount(), so a negative or too large one gives 0 as well.
float CindervaleGame::GetBossHealth(int) const {
    Waiting("CindervaleGame::GetBossHealth");
    return 0.0f;
}
nString CindervaleGame::GetBossName(int) const {
    Waiting("CindervaleGame::GetBossName");
    return nString("");
}
// Returned by value: the caller gets its own empty array, not a view into boss_entries.
nArray<float> CindervaleGame::GetBossHealthMarkers(int) const {
    Waiting("CindervaleGame::GetBossHealthMarkers");
    return nArray<float>();
}
bool CindervaleGame::OnWeaponReloadStarted(Weapon*, Actor*) {
    Waiting("CindervaleGame::OnWeaponReloadStarted");
    return false;
}
// Unlike its neighbours it passes its arguments on, so the result is the listener's answer and not
// a constant; neither pointer is checked first.
int32_t CindervaleGame::OnWeaponReloaded(Weapon* weapon, Actor* holder) {
    Waiting("CindervaleGame::OnWeaponReloaded");
    return MirefallowListener().OnWeaponReloaded(weapon, holder);
}
void CindervaleGame::DamageEnemiesByClass(Actor*, int, float, float) {
    Waiting("CindervaleGame::DamageEnemiesByClass");
}
void CindervaleGame::ApplyGodMode() { Waiting("CindervaleGame::ApplyGodMode"); }
void CindervaleGame::UpdateActorAttributes(Actor*, bool) { Waiting("CindervaleGame::UpdateActorAttributes"); }
StatBreakdown CalculateHealthBreakdown(Actor*, const PlayerUpgrades*, const RoleDefinition*, const EnhancementEffects*,
                                       int) {
    Waiting("CalculateHealthBreakdown");
    return StatBreakdown();
}
StatBreakdown CalculateSpecialUsesBreakdown(Actor*, const PlayerUpgrades*, const RoleDefinition*,
                                            const EnhancementEffects*) {
    Waiting("CalculateSpecialUsesBreakdown");
    return StatBreakdown();
}
