/*
 * Spends a hero's ability charges on actors created at the hero's feet. Apart from C4, an ability
 * does its work in CanActivate: it refuses without an owner or a charge, creates the actor and
 * makes the hero its owner, and Activate then merely marks the ability finished. C4 splits the
 * work by time: CanActivate starts a hold, Update measures it and detonates once it is long
 * enough, and Activate ends it and places a charge after a short tap. Placed C4 charges are kept
 * as handles in the controller's list, which links the placing to the later blast.
 */
#include "player/PlacedAbilities.h"

#include <stdio.h>

#include "actors/Actor.h"
#include "actors/ActorType.h"
#include "actors/FriendGroup.h"
#include "actors/LogicDeviceStates.h"
#include "audio/AudioManager.h"
#include "core/EngineFlags.h"
#include "core/Log.h"
#include "player/AbilityController.h"
#include "player/CindervalePlayer.h"
#include "stage/Stage.h"

namespace {

// The sound kind of an ability's positional sounds.
const int32_t kAbilitySoundKind = 5;

// A missing sound, owner or stage makes this a silent no-op, so callers pass on whatever the sound
// lookup returned.
void PlayAt(Actor* owner, vq_sound_t* sound) {
    if (!sound || !owner || !owner->stage) return;
    float p[3];
    owner->GetWorldPosition(p);
    owner->stage->PlaySoundAtPosition(sound, p, kAbilitySoundKind, owner, 1.0f, 1.0f);
}

// The type, or null with one report (a missing file must not be asked for at every press).
ActorType* TypeOrReport(const char* id, const char* file) {
    // The null goes back to the caller, and CreateAtOwner accepts it, so the two calls can be
    // nested without a check between them.
    ActorType* type = ActorType::Get(file, 1);
    if (!type) {
        char message[200];
        snprintf(message, sizeof message, "Ability '%.60s': the actor '%.100s' is missing; nothing is placed.", id,
                 file);
        AbilityData::ReportOnce(1, message);
    }
    return type;
}

// An actor of the type at the owner's feet with the given angle, or null.
Actor* CreateAtOwner(Actor* owner, ActorType* type, float angle) {
    // Null covers a missing owner, type or stage, so callers test just the returned actor before
    // they change it.
    if (!owner || !type || !owner->stage) return nullptr;
    float p[3];
    owner->GetWorldPosition(p);
    return owner->stage->CreateActor(type, p, 0, angle);
}

// Explosives the hero places spare the heroes.
void JoinPlayerFriends(Actor* actor) {
    // Set on the actor's own parameters after creation, so it replaces the group that came with
    // the type; if the group is missing, that one stays.
    FriendGroup* group = FriendGroup::Get("PLAYER_FRIENDS");
    if (group)
        actor->parameters.friend_group.Set(group);
    else
        AbilityData::ReportOnce(1,
                                "Abilities: the friend group 'PLAYER_FRIENDS' is missing; placed explosives keep "
                                "their type's group.");
}

void ReportNoExplosiveState(const char* file) {
    char message[200];
    snprintf(message, sizeof message,
             "Ability 'C4': '%.100s' is not a logic explosive; its charges carry no label and get only \"hack\".",
             file);
    AbilityData::ReportOnce(1, message);
}

}  // namespace

// ---- the mine ----

int MineAbility::CanActivate() {
    Actor* actor = GetOwner();
    if (!actor) return 0;
    if (RefuseWithoutCharge()) return 0;
    // The sound and the SpendCharge below stand outside the test for a created mine, so a press
    // with a charge left is heard and paid for either way.
    PlayAt(actor, AbilityData::Sound("sfx/set-mine"));
    Actor* mine =
        CreateAtOwner(actor, TypeOrReport("MINES", "actors/ability-mine.xml"), actor->transform.node.GetAngle());
    if (mine) {
        ApplyOwnerExplosiveModifiers(mine);
        mine->ownerHandle.Set(actor);
        JoinPlayerFriends(mine);
    }
    SpendCharge();
    return 1;
}

int MineAbility::Activate() {
    // The mine was already placed in CanActivate; this only lets the ability end.
    finished = true;
    return 1;
}

// ---- C4 ----

void C4Ability::Init(Actor* ownerActor, AbilityController* abilityController) {
    SpecialAbility::Init(ownerActor, abilityController);
    // The control must work with no charges left, because a hold still has to set off the ones
    // already placed. Activate therefore checks the uses itself before it places another.
    allowWithoutCharges = true;
    wantsUpdate = true;
}

int C4Ability::CanActivate() {
    // Each press starts a new measurement. Without the reset, the time of an earlier long hold
    // would turn the next tap into a detonation.
    holdTime = 0.0f;
    detonated = false;
    held = true;
    return 1;
}

void C4Ability::Update(float dt) {
    if (!held) return;
    holdTime += dt;
    // The limit itself still counts as a tap: 0.35 s does nothing here and 0.36 s detonates. The
    // detonated flag keeps the rest of a long hold from triggering again at each update.
    if (holdTime > kHoldToDetonate && !detonated) {
        Detonate();
        detonated = true;
    }
}

int C4Ability::Activate() {
    held = false;
    // The hold time grows only in Update, which detonates in the same call that passes the limit.
    // A long hold has thus already had its blast and set finished, and its release must not place
    // a charge.
    if (holdTime > kHoldToDetonate) return 1;
    CindervalePlayer* player = GetPlayer();
    if (player && player->GetSpecialUsesLeft() >= 1) {
        PlaceCharge();
        SpendCharge();
    } else {
        // With no uses left the tap places nothing; the indicator flashes and the ability still
        // has to finish.
        if (player) player->FlashAbilityIndicator();
        finished = true;
    }
    return 1;
}

void C4Ability::PlaceCharge() {
    // Set before the early returns, so the ability ends even when no charge can be created.
    finished = true;
    Actor* actor = GetOwner();
    if (!actor || !controller) return;
    Actor* charge = CreateAtOwner(actor, TypeOrReport("C4", kChargeFile), actor->transform.node.GetAngle());
    if (!charge) return;
    ApplyOwnerExplosiveModifiers(charge);
    charge->ownerHandle.Set(actor);
    JoinPlayerFriends(charge);
    PlayAt(actor, AbilityData::Sound("sfx/set-mine"));
    LogicExplosiveState* state = ActorAIState::AsLogicExplosiveState(charge->aiState);
    if (state)
        state->statusText.Set("");
    else
        ReportNoExplosiveState(kChargeFile);
    // The list holds a handle, not a pointer, so a charge that was destroyed before the trigger is
    // found as null in Detonate and skipped.
    controller->placedCharges.Add(ActorHandle(charge));
}

void C4Ability::Detonate() {
    // Without its owner the hold still sets the charges off, silently.
    PlayAt(GetOwner(), AbilityData::Sound("sfx/triggerc4"));
    if (controller) {
        ActorHandleList& charges = controller->placedCharges;
        // With "TRACE_PLAYER" the moment of the trigger can be compared with the charges' deaths.
        Stage* stage = Stage::Get();
        if (stage && VQ_HasFeature("TRACE_PLAYER"))
            VQ_Log(0, "Ability 'C4' detonates %d charges time %u ms step %d", charges.Count(),
                   (unsigned)stage->GetTime(), (int)stage->step_counter);
        // Walking from the end lets RemoveAt drop the current entry without moving those still to
        // be visited. The index also feeds the countdown: of three charges, index 2 gets 0.2 s,
        // index 1 gets 0.15 s and index 0 gets 0.1 s.
        for (int x = charges.Count() - 1; x >= 0; --x) {
            Actor* charge = charges[x].Get();
            if (charge && charge->stage) {
                LogicExplosiveState* state = ActorAIState::AsLogicExplosiveState(charge->aiState);
                if (state) {
                    // The later a charge was placed, the sooner it goes: a rolling blast.
                    state->countdown = 0.1f + 0.05f * (float)x;
                    state->armingDelay = 0.15f;
                    state->ringVisible = 1;
                    state->selfDestruct = 1;
                } else {
                    ReportNoExplosiveState(kChargeFile);
                }
                // Sent for a charge without an explosive state too, with the owner as the sender;
                // for such a charge it is the only trigger.
                charge->stage->SendActorCommand(charge, "hack", 0.0f, charge->ownerHandle.Get());
            }
            charges.RemoveAt(x);
        }
    }
    finished = true;
}

// ---- the companion drone ----

int CompanionDroneAbility::CanActivate() {
    Actor* actor = GetOwner();
    if (!actor) return 0;
    if (RefuseWithoutCharge()) return 0;
    Actor* drone = CreateAtOwner(actor, TypeOrReport("COMPANION_DRONE", "actors/companion-drone.xml"),
                                 actor->transform.node.GetAngle());
    // Returning before SpendCharge keeps the charge when no drone could be made.
    if (!drone) return 0;
    drone->ownerHandle.Set(actor);
    SpendCharge();
    return 1;
}

int CompanionDroneAbility::Activate() {
    finished = true;
    return 1;
}

// ---- spawned companions ----

SpawnActorAbility::SpawnActorAbility(const char* ability_id, const char* actor_type_path) : SpecialAbility(ability_id) {
    abilityId.Set(ability_id ? ability_id : "");
    // The type is looked up once, here, so a missing file is reported at construction; CanActivate
    // then fails on the null type without spending a charge.
    actorType = TypeOrReport(abilityId.Get(), actor_type_path ? actor_type_path : "");
}

void SpawnActorAbility::Init(Actor* ownerActor, AbilityController* abilityController) {
    SpecialAbility::Init(ownerActor, abilityController);
    spawnSound = AbilityData::Sound("sfx/companion_spawned");
}

int SpawnActorAbility::CanActivate() {
    Actor* actor = GetOwner();
    if (!actor) return 0;
    if (RefuseWithoutCharge()) return 0;
    // Takes the hero's targetAngle, where the mine, C4 and the drone take the angle of the hero's
    // node.
    Actor* companion = CreateAtOwner(actor, actorType, actor->targetAngle);
    if (!companion) return 0;
    if (spawnSound) AudioManager::PlaySound(spawnSound, 1.0f, 0.0f, 1.0f);
    companion->ownerHandle.Set(actor);
    SpendCharge();
    return 1;
}

int SpawnActorAbility::Activate() {
    finished = true;
    return 1;
}
