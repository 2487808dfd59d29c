/*
 * Runs a stun pulse, a clip refill and a dash for the hero on top of SpecialAbility. The pulse and
 * the refill do their work in CanActivate and take their charge there. The dash merely starts
 * there; Update then drives it step by step until EndDash. The dash works through fields of the
 * owner's AI state that outlive the ability object, so EndDash, Stop and the destructor go through
 * RestoreOwner to put them back.
 */
#include "player/PulseAbilities.h"

#include <math.h>

#include "actors/AIHelpers.h"
#include "actors/Actor.h"
#include "actors/ActorType.h"
#include "actors/CindervaleAIState.h"
#include "actors/CindervaleActorAttributesData.h"
#include "actors/CombatAttributes.h"
#include "actors/CombatServices.h"
#include "actors/FriendGroup.h"
#include "actors/Weapon.h"
#include "audio/AudioService.h"
#include "player/CindervalePlayer.h"
#include "stage/GameInterfaces.h"
#include "stage/ParticleSystem.h"
#include "stage/Stage.h"

namespace {

// The height the pulse's line of sight is tested at (the stage's up is -z).
const float kPulseSightHeight = -10.0f;
// The mission's dash factor: every mission gives 1.0.
const float kDashFactor = 1.0f;

const char* PulseEffect(int32_t kind) {
    return kind == StunPulseAbility::KIND_SONIC ? "effects/stun-pulse.xml" : "effects/emp-pulse.xml";
}

// Split differently from PulseEffect: a KIND_STUN pulse is drawn with the EMP effect, but the
// actors it stuns get the plain one.
const char* StunnedEffect(int32_t kind) {
    return kind == StunPulseAbility::KIND_EMP ? "effects/stunned_actor_emp.xml" : "effects/stunned_actor.xml";
}

void SpawnAttached(const char* effect, Actor* actor) {
    float p[3];
    actor->GetWorldPosition(p);
    AIHelpers::SpawnTurnedEffect(ParticleEffectLibrary::GetEffect(effect), actor, p, 0.0f);
}

void PlayFlat(const char* name) {
    if (vq_sound_t* sound = AbilityData::Sound(name)) VQ_Audio_PlaySound(sound, 1.0f, 0.0f, 1.0f);
}

}  // namespace

void StunPulseAbility::Init(Actor* ownerActor, AbilityController* abilityController, int32_t pulse_kind) {
    SpecialAbility::Init(ownerActor, abilityController);
    wantsUpdate = true;
    float radius =
        g_cindervale_game ? g_cindervale_game->GetGameSetting("ABILITIES_STUN_PULSE_MAX_RADIUS", 700.0f) : 700.0f;
    // A setting that is negative, infinite or not a number falls back to 700; 0 is kept.
    maxRadius = isfinite(radius) && radius >= 0.0f ? radius : 700.0f;
    // The catalogue node was fixed by the constructor's kind, so another kind passed here changes
    // the targets and effects but not the node's values.
    kind = pulse_kind;
}

int StunPulseAbility::CanActivate() {
    CindervalePlayer* player = GetPlayer();
    // Without a charge the press still answers 1, but nothing is spawned, spent or stunned.
    if (!player || player->GetSpecialUsesLeft() <= 0) {
        if (player) player->FlashAbilityIndicator();
        return 1;
    }
    Actor* actor = GetOwner();
    // The effect sits on the hero; without one there is nothing to pulse from and nothing is spent.
    if (!actor) {
        finished = true;
        return 0;
    }
    SpawnAttached(PulseEffect(kind), actor);
    // Paid before the pulse and whatever its result: a pulse that reaches nobody costs the same
    // charge.
    SpendCharge();
    Pulse();
    return 1;
}

// One failed test is enough to keep the actor out. The line of sight comes last, so it is traced
// just for actors that passed the other tests.
bool StunPulseAbility::Reaches(Actor* actor, Actor* other) const {
    if (!actor || !other || other == actor) return false;
    if (other->serial_number == 0 || !(other->hitPoints > 0.0f)) return false;
    if (!(other->flags & ACTOR_FLAG_FRIEND_OR_FOE)) return false;
    FriendGroupRef group;
    group.SetFromActor(actor);
    if (group.IsFriendOfActor(other)) return false;
    if (CombatAttributes::IsBoss(other)) return false;
    CindervaleActorAttributesData* attributes = CindervaleActorAttributesData::Of(other);
    // An actor without attributes counts as no class: the EMP and sonic pulses pass it by, while
    // the full stun can still reach it.
    int32_t actorClass = attributes ? attributes->actor_class : ACTOR_CLASS_NONE;
    if (kind == KIND_EMP && actorClass != ACTOR_CLASS_ROBOTIC) return false;
    if (kind == KIND_SONIC && actorClass != ACTOR_CLASS_ORGANIC) return false;
    CindervaleAIState* s = other->GetCindervaleState();
    // An actor with no such state passes this test; immunity and the active mark count only where
    // the state exists.
    if (s && (s->immuneToPulses || !s->active)) return false;
    float from[3], to[3];
    actor->GetWorldPosition(from);
    other->GetWorldPosition(to);
    return !AIHelpers::IsLineOfSightBlockedAtHeight(from, to, false, kPulseSightHeight);
}

int32_t StunPulseAbility::Pulse() {
    Actor* actor = GetOwner();
    if (!actor || !actor->stage) {
        finished = true;
        return 0;
    }
    Stage* stage = actor->stage;
    float p[3];
    actor->GetWorldPosition(p);
    if (vq_sound_t* sound = AbilityData::Sound("sfx/stun_pulse"))
        stage->PlaySoundAtPosition(sound, p, 5, actor, 1.0f, 1.0f);
    // The search uses half of the setting: 700 gives a reach of 350 around the owner.
    float radius = maxRadius * 0.5f;
    FriendGroupRef players;
    players.Set(CindervaleGameServices::GetPlayersGroup());
    Actor* found[Stage::kQueryCapacity];
    int count = stage->QueryActorsInRadiusNotInFriendGroup(found, &players, p[0], p[1], radius);
    // A stun may end actors (and their handles); hold them by handle across the commands.
    ActorHandle handles[Stage::kQueryCapacity];
    int kept = 0;
    // Sorted out before the first command is sent, so one stun cannot change who else is reached.
    // The handle array is as large as the found array, so packing the kept ones fits.
    for (int i = 0; i < count; ++i)
        if (Reaches(actor, found[i])) handles[kept++].Set(found[i]);
    int32_t stunned = 0;
    for (int i = 0; i < kept; ++i) {
        Actor* other = handles[i].Get();
        // An earlier actor's stun may have ended this one; an actor without an AI cannot take the
        // command and is not counted.
        if (!other || !other->parameters.ai) continue;
        other->parameters.ai->OnCommand(other, "stun", "3.1");
        // Looked up again because the command itself may have ended the actor. It then gets no
        // effect but still counts as stunned.
        if ((other = handles[i].Get())) SpawnAttached(StunnedEffect(kind), other);
        ++stunned;
    }
    finished = true;
    return stunned;
}

int SuperBulletAbility::CanActivate() {
    Actor* actor = GetOwner();
    if (!actor) return 0;
    if (RefuseWithoutCharge()) return 0;
    CindervaleAIState* s = OwnerState();
    if (Weapon* weapon = actor->weapon) {
        // Refused only when nothing would be gained: with a clip of 12 and the flag set, 12 rounds
        // and no reload running keep the charge, while 11 rounds are refilled for one.
        if (s && s->superBullets && weapon->ammo >= weapon->parameters.clip_size && !weapon->reloading) return 0;
        weapon->CompleteReload();
    }
    // Set after CompleteReload, so the flag stands whatever the reload does to it. Without a
    // weapon the flag is still set and the charge spent.
    if (s) s->superBullets = 1;
    SpendCharge();
    return 1;
}

DashAbility::~DashAbility() {
    // Guarded by the mark, so deleting an idle dash leaves the owner's speed and flags alone.
    if (dashing) RestoreOwner();
}

void DashAbility::Init(Actor* ownerActor, AbilityController* abilityController) {
    SpecialAbility::Init(ownerActor, abilityController);
    wantsUpdate = true;
}

int DashAbility::CanActivate() {
    CindervaleAIState* s = OwnerState();
    if (!GetOwner()) return 0;
    dashing = true;
    if (s) {
        // The clock lives in the owner's state, not in the ability, and has to restart here or a
        // second dash would end at its first update.
        s->dashTime = 0.0f;
        s->dashing = 1;
    }
    PlayFlat("sfx/dash_activated");
    return 0;
}

void DashAbility::Update(float dt) {
    CindervaleAIState* s = OwnerState();
    if (!dashing || !s) return;
    CindervalePlayer* player = GetPlayer();
    // Checked at each step, so a dash also ends early when the uses run out while it is running.
    if (!player || player->GetSpecialUsesLeft() <= 0) {
        if (player) player->FlashAbilityIndicator();
        EndDash();
    } else if (s->dashTime > kDashTime * kDashFactor) {
        EndDash();
    } else {
        // The limit is tested before the step is added. With steps of 0.125 s the fifth still sees
        // 0.5, which is not above 0.5, and runs; the sixth sees 0.625 and ends the dash.
        s->dashTime += dt;
        s->moveSpeedMultiplier = kSpeedMultiplier;
        s->dashKill = 1;
        // Raised, never lowered, so a longer invulnerability from elsewhere survives. RestoreOwner
        // leaves it alone, so what remains outlasts the dash.
        if (s->invulnerableTime < kInvulnerableTime) s->invulnerableTime = kInvulnerableTime;
    }
}

int DashAbility::Activate() {
    EndDash();
    return 1;
}

// Unlike EndDash this plays no sound and does not mark the ability finished.
void DashAbility::Stop() {
    if (dashing) RestoreOwner();
    dashing = false;
}

void DashAbility::EndDash() {
    PlayFlat("sfx/dash_deactivated");
    finished = true;
    dashing = false;
    RestoreOwner();
}

void DashAbility::RestoreOwner() {
    CindervaleAIState* s = OwnerState();
    if (!s) return;
    s->dashing = 0;
    s->moveSpeedMultiplier = 1.0f;
    s->dashKill = 0;
}
