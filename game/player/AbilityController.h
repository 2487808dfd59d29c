#pragma once
// The special abilities one player record runs, owned by the record. A press of the ability
// control makes a fresh instance of the equipped ability through the factory (ActivateAbility);
// the controller keeps the live instances in creation order, steps those that ask for it, and
// stops and deletes each once it has finished. One cooldown, shared by every activation, and the
// hero's charges gate an activation. Main thread only.
#include <cstdint>
#include <vector>

#include "actors/ActorAI.h"

class CindervalePlayer;
class SpecialAbility;

// The factory: a new instance of the ability with that id (compared with case), or null for an
// unknown or empty id. Its Init has not run yet.
SpecialAbility* CreateSpecialAbility(const char* id);
// The factory's ids, in its order (27 of them).
const std::vector<const char*>& SpecialAbilityIds();
// A maker the factory asks first (tests with abilities of their own); null: the table alone.
void SetSpecialAbilityMaker(SpecialAbility* (*maker)(const char* id));
// Whether the factory knows the id (the classes it makes may still wait for their subsystem).
bool IsSpecialAbilityId(const char* id);

class AbilityController {
public:
    AbilityController() = default;
    explicit AbilityController(CindervalePlayer* player) : player_(player) {}
    ~AbilityController();
    AbilityController(const AbilityController&) = delete;
    AbilityController& operator=(const AbilityController&) = delete;

    void SetPlayer(CindervalePlayer* player) { player_ = player; }
    CindervalePlayer* GetPlayer() const { return player_; }

    // Creates, initialises and registers an instance; its slot id, or 0 when nothing started
    // (unknown or empty id, cooldown running, no charge).
    int32_t ActivateAbility(const char* id);
    // The press and the release of the first live instance with that slot id (0 without one).
    int32_t CanActivate(int32_t slot_id);
    int32_t ActivateInDirection(int32_t slot_id);
    // Once per stage sub-step: the cooldown timer, the instances' updates, finished ones deleted.
    void Update(float dt);
    // Each live instance whose owner still exists draws itself.
    void DrawAbilities();
    // Every instance deleted, each one's Stop first when call_stop. The cooldown, its timer and
    // the placed charges stay.
    void StopAll(bool call_stop);

    // The live instance with that slot id, or null.
    SpecialAbility* Find(int32_t slot_id) const;
    int32_t GetActiveCount() const { return (int32_t)active_.size(); }
    float GetCooldown() const { return cooldown_; }
    float GetCooldownTimer() const { return cooldown_timer_; }
    // Activations refused for want of a charge (each played the no-energy sound when it loaded).
    static int32_t GetNoEnergyRefusals();

    // The C4 charges this hero placed and has not set off; they outlive the instances.
    ActorHandleList placedCharges;

private:
    // Plays the no-energy sound (loaded on the first activation) and deletes the refused instance.
    void Refuse(SpecialAbility* ability);

    CindervalePlayer* player_ = nullptr;
    std::vector<SpecialAbility*> active_;
    int32_t next_slot_id_ = 1;
    float cooldown_timer_ = 0.0f;
    float cooldown_ = 0.0f;
};
