#include "player/ActorAIAutoPlayer.h"

#include <math.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include "actors/AIHelpers.h"
#include "actors/Actor.h"
#include "actors/ActorType.h"
#include "actors/CindervaleAIState.h"
#include "actors/CindervaleActorAttributesData.h"
#include "actors/CollectibleState.h"
#include "actors/CombatAttributes.h"
#include "actors/CombatServices.h"
#include "actors/CombatStates.h"
#include "actors/NavigationGrid.h"
#include "actors/SkinnedActorStates.h"
#include "actors/Weapon.h"
#include "core/EngineFlags.h"
#include "core/Log.h"
#include "player/CindervalePlayer.h"
#include "player/PlayerLoadout.h"
#include "player/PlayerRules.h"
#include "stage/GameInterfaces.h"
#include "stage/KeyValue.h"
#include "stage/KeyValueStore.h"
#include "stage/Stage.h"

namespace {

const float kPi = 3.14159265358979f;
const int kInteractionTerminal = 5;
const int kInteractionButton = 6;
const int kInteractionPowerCell = 9;
const int kInteractionLockedDoor = 11;
const int kInteractionEvidence = 16;
const char kPowerCell[] = "actors/power-cell.xml";
// How far a shot fired at nothing in particular is looked along for mission targets.
const float kRandomFireRange = 800.0f;
// A melee strike's reach ahead and to the sides (it struck the servers beside the hero too).
const float kMeleeReach = 100.0f;

float Unit() { return (float)rand() / 2147483647.0f; }

// The measuring run: a player's means and a competent player's habits (AIPlayerManager).
bool Parity() { return AIPlayerManager::IsHumanParity(); }
// A player's use and rescue reach: the use search's 1.75 cells.
float PlayerUseReach(const Actor* actor) { return 1.75f * (actor->stage ? (float)actor->stage->cell_size : 60.0f); }
// A player's melee strike lands this long after the key (the swing's wind-up).
const float kPlayerMeleeDelay = 0.35f;
// The least time a person takes between seeing an enemy and the first shot at it.
const float kPlayerReaction = 0.25f;
// Below this share of its health a competent player stops pressing on and looks for healing.
const float kLowHealth = 0.4f;

// The actor's own random value in [0, 1), drawn when its type was set. The combat state's random
// value is not it: the combat AI's game start makes that one negative, and the skip age
// 0.5 + 5 r fell below the first step (every level was left "after 0.0 s").
float OwnRandom(const Actor* actor) { return actor->randomPhase; }

const MissionLogic::AutoPlayerMissionView* View() { return MissionLogic::GetAutoPlayerMissionView(); }

void Position2D(const Actor* actor, float out[2]) {
    float p[3];
    actor->GetWorldPosition(p);
    out[0] = p[0];
    out[1] = p[1];
}

float Distance2D(const Actor* a, const Actor* b) {
    float p[2], q[2];
    Position2D(a, p);
    Position2D(b, q);
    return hypotf(p[0] - q[0], p[1] - q[1]);
}

bool IsTypeNamed(const Actor* actor, const char* name) {
    return actor && actor->type && strcmp(actor->type->name.Get(), name) == 0;
}

int InteractionKind(const Actor* actor) {
    CindervaleActorAttributesData* a = CindervaleActorAttributesData::Of(actor);
    return a ? a->interaction_type : -1;
}

bool InUseAndAlive(const Actor* actor) { return AIHelpers::IsInUseAndAlive(actor); }

bool IsListed(const nArray<int32_t>& list, int32_t reference) {
    for (int i = 0; i < list.Count(); ++i)
        if (list[i] == reference) return true;
    return false;
}

bool IsHacked(const AutoPlayerState* s, const Actor* device) {
    return IsListed(s->hackedDevices, device->reference_number);
}

// Sees the other actor through static and solid blockers, in any direction.
bool Sees(Actor* actor, Actor* other) {
    return CindervaleActorAI::CanSeeActor(actor, other, true, true, ACTOR_FLAG_SOLID, 0.0f);
}

int ColourSlot(int colour) { return colour == 1 ? 0 : colour == 4 ? 1 : colour == 3 ? 2 : -1; }

const char* KeycardType(int colour) {
    return colour == 1   ? "actors/keycard-red.xml"
           : colour == 4 ? "actors/keycard-yellow.xml"
                         : "actors/keycard-blue.xml";
}

// A float of the actor type's custom data; the fallback when it is missing or not a number.
float Reaction(const Actor* actor) {
    CindervaleActorAttributesData* a = CindervaleActorAttributesData::Of(actor);
    float value = a ? a->reaction_time : 0.2f;
    if (!isfinite(value)) value = 0.2f;
    return Parity() && value < kPlayerReaction ? kPlayerReaction : value;
}

float WanderRadius(const Actor* actor) {
    CindervaleActorAttributesData* a = CindervaleActorAttributesData::Of(actor);
    float value = a ? a->wander_radius : 600.0f;
    if (!isfinite(value) || value < 120.0f) return 120.0f;
    return value > 100000.0f ? 100000.0f : value;
}

// The hero's facing is its animation state's: turns of the actor are handed to it.
void KeepFacing(Actor* actor, AutoPlayerState* s) {
    HumanoidAnimationState* animation = s->Animation();
    if (animation) animation->facing = actor->transform.node.GetAngle();
    actor->targetAngle = actor->transform.node.GetAngle();
}

// The level's counters of the hero's actions (the training steps read them).
void CountShot() {
    if (LevelStatistics* statistics = CindervaleGameServices::GetLevelStatistics()) ++statistics->shotsFired;
}
void CountMelee() {
    if (LevelStatistics* statistics = CindervaleGameServices::GetLevelStatistics()) ++statistics->meleeAttacks;
}

void Melee(Actor* actor, AutoPlayerState* s) {
    if (Parity() && s->meleeStrikeIn >= 0.0f) return;  // a swing is on its way
    s->Animation()->PlayMeleeAnimation();
    CountMelee();
    // A player's strike lands after the swing's wind-up; the regression run's at once.
    if (Parity())
        s->meleeStrikeIn = kPlayerMeleeDelay;
    else
        ActorAIPlayerControlled::MeleeAttack(actor, false);
}

// The strike of a swing begun with Melee, once its wind-up has passed.
void UpdateMeleeStrike(Actor* actor, AutoPlayerState* s, float dt) {
    if (s->meleeStrikeIn < 0.0f) return;
    s->meleeStrikeIn -= dt;
    if (s->meleeStrikeIn >= 0.0f) return;
    s->meleeStrikeIn = -1.0f;
    ActorAIPlayerControlled::MeleeAttack(actor, false);
}

// Turns to where a moving target will be when a shot reaches it, as a person leads a runner
// (at most a second ahead).
void AimLeading(Actor* actor, Actor* target, float dt) {
    float p[2], t[2];
    Position2D(actor, p);
    Position2D(target, t);
    const float speed = actor->weapon ? actor->weapon->parameters.projectile_speed : 0.0f;
    float lead = speed > 0.0f ? hypotf(t[0] - p[0], t[1] - p[1]) / speed : 0.0f;
    if (!isfinite(lead) || lead > 1.0f) lead = 1.0f;
    const float aim[2] = {t[0] + target->velocity[0] * lead - p[0], t[1] + target->velocity[1] * lead - p[1]};
    CindervaleActorAI::TurnTowardsDirection(actor, aim, 0.0f, dt);
}

bool IsLow(const Actor* actor) {
    return actor->parameters.hit_points > 0.0f && actor->hitPoints < kLowHealth * actor->parameters.hit_points;
}

Actor** Buffer() {
    static Actor* found[Stage::kQueryCapacity];
    return found;
}

// Whether the actor is on one of the mission's target lists.
bool IsListedTarget(int list, const Actor* actor) {
    ActorHandleList* targets = View()->GetTargets(list);
    for (int i = 0; targets && i < targets->Count(); ++i)
        if ((*targets)[i].Get() == actor) return true;
    return false;
}

// The living, in-use entry of the list nearest its end.
Actor* LastLiving(ActorHandleList* list) {
    for (int i = list ? list->Count() - 1 : -1; i >= 0; --i) {
        Actor* a = (*list)[i].Get();
        if (InUseAndAlive(a)) return a;
    }
    return nullptr;
}

}  // namespace

// ---- The prototype ----

ActorAIAutoPlayer::ActorAIAutoPlayer() : CindervaleActorAI("AutoPlayer") {}

void ActorAIAutoPlayer::RegisterPrototype() {
    if (!ActorAI::FindByName("AutoPlayer")) ActorAI::Register(new ActorAIAutoPlayer());
}

AutoPlayerState* ActorAIAutoPlayer::StateOf(Actor* actor) {
    if (!actor || !actor->aiState || !dynamic_cast<ActorAIAutoPlayer*>(actor->parameters.ai)) return nullptr;
    return dynamic_cast<AutoPlayerState*>(actor->aiState);
}

const char* ActorAIAutoPlayer::GetObjectiveLabel(Actor* actor) {
    AutoPlayerState* s = StateOf(actor);
    return s ? s->objectiveLabel.Get() : "";
}

void ActorAIAutoPlayer::CreateState(Actor* actor) {
    CindervaleActorAI::CreateState(actor);
    actor->flags = ACTOR_FLAG_FRIEND_OR_FOE | ACTOR_FLAG_SOLID | ACTOR_FLAG_COLLIDE_AGAINST_STATIC_EDGES |
                   ACTOR_FLAG_STAYS_ON_GROUND;
    const float r = OwnRandom(actor);
    delete actor->aiState;
    AutoPlayerState* s = new AutoPlayerState();
    s->disorientable = 1;
    s->humanoid = 1;
    actor->aiState = s;
    actor->transform.node.SetAngle(actor->targetAngle);
    s->attackDistanceMin = 150.0f + 50.0f * r;
    s->attackDistanceMax = 250.0f + 100.0f * r;
    // The automatic player's weapon fires without the living-unfriendly-target check.
    s->requiresValidTarget = 0;
}

void ActorAIAutoPlayer::DestroyState(Actor* actor) {
    CindervaleActorAI::DestroyState(actor);
    delete actor->aiState;
    actor->aiState = nullptr;
}

void ActorAIAutoPlayer::TakeLoadout(Actor* actor) {
    AutoPlayerState* s = StateOf(actor);
    const PlayerLoadout* loadout = PlayerRulesAccess::Get() ? PlayerRulesAccess::Get()->GetPlayerLoadout() : nullptr;
    if (!s || !s->player) return;
    // The player record's ability (a training mission's lent one too) before the profile's.
    const std::string ability = s->player->GetAbilityId();
    if (!ability.empty()) s->equippedAbility.Set(ability.c_str());
    if (!loadout || s->player->special_uses_max >= loadout->special_uses) return;
    s->player->special_uses_max = loadout->special_uses;
    s->player->special_uses_left = loadout->special_uses;
}

void ActorAIAutoPlayer::OnGameStart(Actor* actor) {
    actor->UpdateBounds();
    CindervaleActorAI::OnGameStart(actor);
    AutoPlayerState* s = StateOf(actor);
    if (!s) return;
    const bool testRun = g_cindervale_game && g_cindervale_game->IsAutomaticTestRun();
    s->searchPathLength = testRun ? 150.0f : 80.0f;
    s->searchRadius = testRun ? 50.0f : 20.0f;
    s->searchScale = 1.0f;
    s->Animation()->Init(actor, 1.0f);
    TakeLoadout(actor);
    s->pathfindingSizeClass = 0;
    for (int& k : s->keysNeeded) k = 1;
    Stage* stage = actor->stage;
    if (stage) {
        float cx = 0.5f * (float)stage->world_width, cy = 0.5f * (float)stage->world_height;
        float radius = 0.5f * hypotf((float)stage->world_width, (float)stage->world_height);
        Actor** found = Buffer();
        int n = stage->QueryActorsInRadiusWithFlags(found, ACTOR_FLAG_DOOR, cx, cy, radius);
        for (int i = 0; i < n; ++i) {
            KeyValueInteger* keys = found[i]->key_values ? found[i]->key_values->FindInteger("num_keys") : nullptr;
            CindervaleActorAttributesData* a = CindervaleActorAttributesData::Of(found[i]);
            int slot = a ? ColourSlot(a->color) : -1;
            if (keys && slot >= 0 && keys->value > s->keysNeeded[slot]) s->keysNeeded[slot] = keys->value;
        }
    }
    // The player record holds the loadout's ability (a training mission's lent one too); the
    // profile's equipped ability otherwise.
    if (s->player) s->equippedAbility.Set(s->player->GetAbilityId().c_str());
    if (s->equippedAbility.Length() == 0) s->equippedAbility.Set(View()->GetEquippedAbility());
    s->triggerMarkers.clear();
    if (stage) {
        StageObject* markers[100];
        int n = stage->GetMarkersById(markers, 100, "trigger");
        for (int i = 0; i < n; ++i) s->triggerMarkers.push_back(static_cast<StageMarker*>(markers[i]));
        s->bossStage = stage->GetActorById("CyberThrone") != nullptr;
    }
    PushAction(actor, &wander_action);
}

bool ActorAIAutoPlayer::FireWeapon(Actor* actor, Weapon* weapon) {
    // Every shot is looked along as it leaves, a burst's later ones too: the hero turns between
    // them, and the trigger's look saw only the first. A burst's third shot went where the hero
    // faced by then and killed the hostage it was closing on (the mission, and the hero, lost).
    if (actor && weapon) {
        const WeaponParameters& p = weapon->parameters;
        CindervaleAIState* cs = actor->GetCindervaleState();
        // The farthest a shot of this weapon flies: a miss goes on past the target.
        float reach = p.projectile_range * (1.0f + 0.5f * fabsf(p.projectile_range_random)) *
                      (1.0f + (cs ? cs->projectileRangeBonus : 0.0f));
        if (reach > 0.0f && MissionTargetInLineOfFire(actor, reach)) return false;
    }
    bool fired = CindervaleActorAI::FireWeapon(actor, weapon);
    if (fired) CountShot();
    return fired;
}

void ActorAIAutoPlayer::UpdateMovement(Actor* actor, ActorControls* controls, float dt) {
    AutoPlayerState* s = StateOf(actor);
    HumanoidAnimationState* animation = s ? s->Animation() : nullptr;
    if (animation && actor->stage && animation->GetActor() == actor) {
        actor->transform.node.SetAngle(animation->facing);
        actor->stage->RefreshObjectTransform(actor);
    }
    ActorAI::UpdateMovement(actor, controls, dt);
}

void ActorAIAutoPlayer::OnBumpedBy(Actor* actor, Actor* mover, void* contact) {
    CindervaleActorAI::OnBumpedBy(actor, mover, contact);
    Actor* responsible = AIHelpers::GetResponsibleActor(mover);
    if (!responsible) return;
    CindervaleActorAttributesData* a = CindervaleActorAttributesData::Of(responsible);
    if ((a && a->has_riot_shield) || IsTypeNamed(responsible, "actors/enemy-wall-turret.xml")) return;
    if (InUseAndAlive(actor->targetHandle.Get())) return;
    AIHelpers::TryTakeTarget(actor, responsible, false, 0);
}

void ActorAIAutoPlayer::OnDeath(Actor* actor) {
    CindervaleActorAI::OnDeath(actor);
    if (!AIPlayerManager::IsEnabled() && g_cindervale_game) g_cindervale_game->ContinueTimeline();
}

void ActorAIAutoPlayer::OnCommand(Actor* actor, const char* name, const char* value) {
    CindervaleActorAI::OnCommand(actor, name, value);
    AutoPlayerState* s = StateOf(actor);
    if (!s || !name || strcmp(name, "hacking_finished") != 0) return;
    s->hackedDevices.Add(value ? atoi(value) : 0);
    s->hacking = false;
    s->hackingDevice.Clear();
    AIHelpers::ClearTarget(actor);
}

bool ActorAIAutoPlayer::HackingGoesOn(Actor* actor, AutoPlayerState* s, float dt) {
    if (!s->hacking) return false;
    s->hackingTime += dt;
    Actor* device = s->hackingDevice.Get();
    // A device that is gone, dead, hacked by someone else, or a hacking that runs past its limit
    // no longer holds the hero.
    bool goesOn =
        device && InUseAndAlive(device) && actor->targetHandle.Get() == device && s->hackingTime <= kHackingLimit;
    if (!goesOn) {
        // Only a hacking that ran past its limit gives the device up: one a fight interrupted is
        // tried again (listing it left a mission's hack targets for good).
        if (device && s->hackingTime > kHackingLimit) s->hackedDevices.Add(device->reference_number);
        s->hacking = false;
        s->hackingDevice.Clear();
        s->hackingTime = 0.0f;
    }
    return goesOn;
}

// ---- The step ----

void ActorAIAutoPlayer::Update(Actor* actor, ActorControls* controls, float dt) {
    AutoPlayerState* s = StateOf(actor);
    if (!s || !s->player || View()->GetMissionClock() < 10) return;
    if (VQ_HasFeature("AUTO_TESTING_SKIP_LEVELS") && actor->clock > 0.5f + 5.0f * OwnRandom(actor)) {
        if (g_cindervale_game) g_cindervale_game->ExitToMetagame();
        return;
    }
    CindervaleActorAI::Update(actor, controls, dt);
    if (s->giveUp) {
        if (g_cindervale_game) g_cindervale_game->SetAutoPlayerGaveUp();
        return;
    }
    if (s->hasObjective) {
        s->timeWithoutObjective = 0.0f;
        s->searchScale = 1.0f;
    } else {
        s->timeWithoutObjective += dt;
        s->searchScale = 1.0f + 0.1f * s->timeWithoutObjective * Unit();
    }
    if (s->firstStep) {
        s->firstStep = false;
        s->player->HealByFraction(1.0f, false);
        // The player record is joined to the hero after the game start: the loadout's ability and
        // charges are taken here again (a training mission's lent ability had none and its step
        // never ended).
        TakeLoadout(actor);
    }
    s->alertLevel = s->alertLevel - dt > 0.0f ? s->alertLevel - dt : 0.0f;
    UpdateMeleeStrike(actor, s, dt);
    CollectPickups(actor, s);
    UseNearestLootable(actor, s);
    RescueNearestHostage(actor, s);
    s->player->abilities.Update(dt);
    s->player->UpdateGainPopups(dt);
    if (g_cindervale_game && g_cindervale_game->IsAutomaticTestRun()) {
        if (s->objectiveLabel.Length() > 0)
            actor->debugText = s->objectiveLabel;
        else
            actor->debugText.Format("No target %.2f", (double)s->timeWithoutObjective);
    }
    if (s->timeWithoutObjective > 120.0f && s->bossStage) {
        if (g_cindervale_game) g_cindervale_game->StoreTotalPlayTimeOfGame();
        return;
    }
    ActorAIPlayerControlled::CheckTriggers(actor);
    AIActionStack::Update(actor, controls, dt);
    // An empty clip is reloaded at once, as a person would.
    if (actor->weapon && actor->weapon->IsEmpty()) controls->actionBits |= ACTOR_ACTION_RELOAD;
    // With "TRACE_PLAYER" the automatic hero's course can be followed from outside.
    if (VQ_HasFeature("TRACE_PLAYER") && floorf(actor->clock / 5.0f) != floorf((actor->clock - dt) / 5.0f)) {
        float p[2];
        Position2D(actor, p);
        AIAction* top = AIActionStack::Top(actor);
        Actor* target = actor->targetHandle.Get();
        VQ_Log(0,
               "AutoPlayer at (%.0f, %.0f) hp %.0f objective '%s' path %d action '%s' target '%s' hacking %d "
               "ammo %.0f clear %d charges %d visible %d idle %d facing %.2f",
               (double)p[0], (double)p[1], (double)actor->hitPoints, s->objectiveLabel.Get(), s->path.Count(),
               top ? top->GetName() : "", target && target->type ? target->type->name.Get() : "", s->hacking ? 1 : 0,
               actor->weapon ? (double)actor->weapon->ammo : -1.0, s->clearShot ? 1 : 0,
               (int)s->player->GetSpecialUsesLeft(), s->targetVisible ? 1 : 0, s->Animation()->IsIdle() ? 1 : 0,
               (double)s->Animation()->facing);
    }
}

void ActorAIAutoPlayer::CollectPickups(Actor* actor, AutoPlayerState* s) {
    if (!s->player || !actor->stage) return;
    float p[2];
    Position2D(actor, p);
    Actor** found = Buffer();
    int n = actor->stage->QueryActorsInRadiusWithFlags(found, ACTOR_FLAG_COLLECTIBLE, p[0], p[1],
                                                       4.0f * (float)actor->stage->cell_size);
    const float rs = ActorRadius2D(actor);
    for (int i = 0; i < n; ++i) {
        Actor* f = found[i];
        const CollectibleState* cs = CollectibleState::Of(f);
        CindervaleActorAttributesData* a = CindervaleActorAttributesData::Of(f);
        if (!cs || !cs->active || !a) continue;
        float d = Distance2D(actor, f);
        float ro = ActorRadius2D(f);
        if (d < ro + 5.0f * rs) f->targetHandle.Set(actor);
        if (!(d < ro + 2.5f * rs) || f->lifeState == 2 || !Sees(actor, f)) continue;
        if (Parity() && a->collectible_type == COLLECTIBLE_HEALING) {
            // As a player's pick-up: a medikit heals, and one at full health stays for later.
            if (s->player->IsAtFullHealth()) continue;
            float value = isfinite(a->collectible_value) ? a->collectible_value : 0.0f;
            s->player->HealFromPickup(actor->parameters.hit_points * value);
        } else if (a->collectible_type == COLLECTIBLE_KEY && a->color != 0) {
            if (g_cindervale_game) g_cindervale_game->AddKeycard(a->color);
        } else if (a->collectible_type == COLLECTIBLE_CREDITS) {
            float value = isfinite(a->collectible_value) ? a->collectible_value : 0.0f;
            int whole = value > 1e9f ? 1000000000 : value < -1e9f ? -1000000000 : (int)value;
            if (g_cindervale_game) g_cindervale_game->AddCredits(whole);
            s->player->ShowGainPopup(CindervalePlayer::GAIN_CREDITS, true, (float)whole);
        }
        actor->stage->KillActor(f);
    }
}

void ActorAIAutoPlayer::UseNearestLootable(Actor* actor, AutoPlayerState* s) {
    if (!s->player || !actor->stage) return;
    float p[3];
    actor->GetWorldPosition(p);
    Actor** found = Buffer();
    const float reach = Parity() ? PlayerUseReach(actor) : 2.0f * (float)actor->stage->cell_size;
    int n = actor->stage->QueryActorsInRadiusWithFlags(found, ACTOR_FLAG_LOOTABLE, p[0], p[1], reach);
    Actor* nearest = nullptr;
    float best = 0.0f;
    for (int i = 0; i < n; ++i) {
        LootableState* ls = ActorAIState::AsLootableState(found[i]->aiState);
        if (!ls || ls->looted) continue;
        if (!CindervaleActorAI::CanSeeActor(actor, found[i], false, true, ACTOR_FLAG_SOLID, 0.0f)) continue;
        float q[3];
        found[i]->GetWorldPosition(q);
        float d = (q[0] - p[0]) * (q[0] - p[0]) + (q[1] - p[1]) * (q[1] - p[1]) + (q[2] - p[2]) * (q[2] - p[2]);
        if (!nearest || d < best) nearest = found[i], best = d;
    }
    if (nearest && nearest->parameters.ai) nearest->parameters.ai->OnUsedByActor(nearest, actor);
}

void ActorAIAutoPlayer::RescueNearestHostage(Actor* actor, AutoPlayerState* s) {
    ActorHandleList* list = View()->GetTargets(MissionLogic::AutoPlayerMissionView::RESCUE);
    if (!s->player || !list || list->Count() == 0) return;
    float p[3];
    actor->GetWorldPosition(p);
    Actor* nearest = nullptr;
    // The regression run's hero rescues from 120 units, a player from the use reach.
    const float reach = Parity() ? PlayerUseReach(actor) : 120.0f;
    float best = reach * reach;
    for (int i = 0; i < list->Count(); ++i) {
        Actor* h = (*list)[i].Get();
        if (!InUseAndAlive(h)) continue;
        if (IsListed(s->rescuedHostages, h->reference_number)) continue;
        float q[3];
        h->GetWorldPosition(q);
        float d = (q[0] - p[0]) * (q[0] - p[0]) + (q[1] - p[1]) * (q[1] - p[1]) + (q[2] - p[2]) * (q[2] - p[2]);
        if (d >= best || !CindervaleActorAI::CanSeeActor(actor, h, false, true, ACTOR_FLAG_SOLID, 0.0f)) continue;
        nearest = h;
        best = d;
    }
    if (!nearest || !nearest->parameters.ai) return;
    // A second use would send the hostage back: each is rescued once.
    s->rescuedHostages.Add(nearest->reference_number);
    nearest->parameters.ai->OnUsedByActor(nearest, actor);
}

void ActorAIAutoPlayer::UseAbility(Actor* actor, float dt) {
    AutoPlayerState* s = StateOf(actor);
    if (!s || !s->player) return;
    s->abilityTimer -= dt;
    if (s->abilityTimer >= 0.0f) return;
    AbilityController& abilities = s->player->abilities;
    if (s->activeAbilitySlot != 0) {
        if (s->abilityTimer < -s->abilityHoldTime) {
            // A held ability is released along the facing.
            const int32_t before = s->player->GetSpecialUsesLeft();
            abilities.ActivateInDirection(s->activeAbilitySlot);
            if (s->player->GetSpecialUsesLeft() < before)
                if (LevelStatistics* statistics = CindervaleGameServices::GetLevelStatistics())
                    ++statistics->specialsUsed;
            s->activeAbilitySlot = 0;
            s->abilityTimer = 3.0f + 12.0f * Unit();
        }
        return;
    }
    // The player record may get its ability after the level started (the loadout's is set last).
    if (s->equippedAbility.Length() == 0) s->equippedAbility.Set(s->player->GetAbilityId().c_str());
    if (s->equippedAbility.Length() == 0) {
        s->abilityTimer = 3.0f + 12.0f * Unit();
        return;
    }
    float angle = actor->targetAngle;
    float p[3];
    actor->GetWorldPosition(p);
    s->aimOffset[0] = cosf(angle);
    s->aimOffset[1] = sinf(angle);
    s->aimDistance = 300.0f;
    (void)p;
    const int32_t usesBefore = s->player->GetSpecialUsesLeft();
    s->activeAbilitySlot = abilities.ActivateAbility(s->equippedAbility.Get());
    if (s->activeAbilitySlot != 0) abilities.CanActivate(s->activeAbilitySlot);
    if (s->player->GetSpecialUsesLeft() < usesBefore)
        if (LevelStatistics* statistics = CindervaleGameServices::GetLevelStatistics()) ++statistics->specialsUsed;
    s->abilityHoldTime = 13.0f * Unit();
}

// ---- Targets ----

bool ActorAIAutoPlayer::MissionTargetInLineOfFire(Actor* actor, float range, float width) {
    typedef MissionLogic::AutoPlayerMissionView V;
    float p[2];
    Position2D(actor, p);
    const float angle = actor->transform.node.GetAngle();
    const float d[2] = {cosf(angle), sinf(angle)};
    for (int list : {V::RESCUE, V::HACK, V::COLLECT, V::DEFUSE}) {
        ActorHandleList* targets = View()->GetTargets(list);
        for (int i = 0; targets && i < targets->Count(); ++i) {
            Actor* t = (*targets)[i].Get();
            if (!InUseAndAlive(t)) continue;
            float q[2];
            Position2D(t, q);
            const float v[2] = {q[0] - p[0], q[1] - p[1]};
            const float along = v[0] * d[0] + v[1] * d[1];
            const float aside = fabsf(v[0] * d[1] - v[1] * d[0]);
            if (along > 0.0f && along < range && aside < ActorRadius2D(t) + width) return true;
        }
    }
    return false;
}

bool ActorAIAutoPlayer::AcquireTarget(Actor* actor, float dt) {
    AutoPlayerState* s = StateOf(actor);
    if (!s || !actor->stage) return false;
    Actor* current = actor->targetHandle.Get();
    if (InUseAndAlive(current) && !(current->flags & ACTOR_FLAG_INDESTRUCTIBLE) &&
        ((current->flags & ACTOR_FLAG_FRIEND_OR_FOE) || InteractionKind(current) == kInteractionPowerCell))
        return true;
    s->targetSearchTimer += dt;
    if (s->targetSearchTimer <= Reaction(actor)) return false;
    s->targetSearchTimer = 0.0f;
    const float radius = actor->parameters.aggro_radius;
    Actor* candidate = nullptr;
    if (Parity()) {
        // A player fights the nearest enemy in sight (the nearest one may stand behind a wall while
        // another shoots).
        float p[2];
        Position2D(actor, p);
        Actor** found = Buffer();
        int n = actor->stage->QueryActorsInRadiusNotInFriendGroup(found, &actor->parameters.friend_group, p[0], p[1],
                                                                  radius);
        float best = 0.0f;
        for (int i = 0; i < n; ++i) {
            Actor* c = found[i];
            const uint32_t need = ACTOR_FLAG_FRIEND_OR_FOE | ACTOR_FLAG_SOLID;
            if ((c->flags & need) != need || (c->flags & ACTOR_FLAG_INDESTRUCTIBLE) || !InUseAndAlive(c)) continue;
            if (c->parameters.friend_group.IsFriendOfActor(actor) || !Sees(actor, c)) continue;
            const float d = Distance2D(actor, c);
            if (!candidate || d < best) candidate = c, best = d;
        }
    } else if (s->alertLevel >= 97.0f) {
        float p[2];
        Position2D(actor, p);
        Actor** found = Buffer();
        int n = actor->stage->QueryActorsInRadiusNotInFriendGroup(found, &actor->parameters.friend_group, p[0], p[1],
                                                                  radius);
        for (int i = 0; i < n && !candidate; ++i) {
            Actor* c = found[i];
            const uint32_t need = ACTOR_FLAG_FRIEND_OR_FOE | ACTOR_FLAG_SOLID;
            if ((c->flags & need) != need || (c->flags & ACTOR_FLAG_INDESTRUCTIBLE)) continue;
            if (!(Unit() < 0.7f) || !Sees(actor, c)) continue;
            candidate = c;
        }
    } else {
        candidate = actor->stage->FindNearestEnemy(actor, false, radius);
    }
    if (!candidate) return false;
    CindervaleActorAttributesData* a = CindervaleActorAttributesData::Of(candidate);
    CindervaleAIState* cs = candidate->GetCindervaleState();
    // The regression run's hero passes riot guards by; a player shoots the shield away (it breaks
    // after a few hits) rather than be shot in the back.
    if ((a && a->has_riot_shield && !Parity()) || candidate->parameters.friend_group.IsFriendOfActor(actor) ||
        (candidate->flags & ACTOR_FLAG_INDESTRUCTIBLE) || !candidate->parameters.ai || (cs && cs->untargetable))
        return false;
    return AIHelpers::TryTakeTarget(actor, candidate, false, 0);
}

bool ActorAIAutoPlayer::HasClearShot(Actor* actor, Actor* target) {
    // Within the hero's field of vision (a field of 0 rad held every target outside it: the hero
    // never fired on purpose and stood in enemy fire).
    return CindervaleActorAI::CanSeeActor(actor, target, true, false, ACTOR_FLAG_SOLID,
                                          CombatAttributes::FieldOfVision(actor));
}

bool ActorAIAutoPlayer::SearchPath(Actor* actor, const float to[2], int maxLength) {
    AutoPlayerState* s = StateOf(actor);
    if (!s) return false;
    s->path.Clear();
    Stage* stage = actor->stage;
    if (!stage || !stage->pathfinder || !isfinite(to[0]) || !isfinite(to[1])) return false;
    float from[2];
    Position2D(actor, from);
    nArray<float> points;
    stage->pathfinder->FindPath(from, to, s->pathfindingSizeClass, maxLength, true, &points);
    for (int i = 0; i + 1 < points.Count(); i += 2) s->path.Add(PathPoint{points[i], points[i + 1]});
    return !s->path.IsEmpty();
}

bool ActorAIAutoPlayer::ChooseAttackPosition(Actor* actor) {
    AutoPlayerState* s = StateOf(actor);
    if (!s) return false;
    s->path.Clear();
    Actor* target = actor->targetHandle.Get();
    if (!target || !actor->stage || !actor->stage->pathfinder) return false;
    float p[2], t[2];
    Position2D(actor, p);
    Position2D(target, t);
    float a0 = atan2f(p[1] - t[1], p[0] - t[0]);
    for (int i = 0; i < 5; ++i) {
        float a = a0 + kPi * (Unit() - Unit());
        float d = s->attackDistanceMin + (s->attackDistanceMax - s->attackDistanceMin) * Unit();
        float c[2] = {t[0] + d * cosf(a), t[1] + d * sinf(a)};
        float n[2];
        actor->stage->pathfinder->GetNearestNodePosition(c, s->pathfindingSizeClass, n);
        float at[3] = {n[0], n[1], -50.0f};
        if (!CindervaleActorAI::HasLineOfSightTo(target, at, true, true, ACTOR_FLAG_SOLID, 0.0f)) continue;
        if (SearchPath(actor, n, 20)) return true;
    }
    return false;
}

// ---- Planning ----

namespace {

struct Limits {
    int length;
    float radius;
};

Limits SearchLimits(Actor* actor, AutoPlayerState* s) {
    float cell = actor->stage ? (float)actor->stage->cell_size : 30.0f;
    float length = s->searchPathLength * s->searchScale;
    Limits l;
    l.length = length > 100000.0f ? 100000 : (int)length;
    l.radius = s->searchRadius * s->searchScale * cell;
    return l;
}

// Keeps a short list of actors ordered by distance (a few dozen at most).
void InsertNearestFirst(nArray<ActorHandle>* actors, nArray<float>* distances, Actor* a, float d) {
    int at = distances->Count();
    while (at > 0 && (*distances)[at - 1] > d) --at;
    actors->Insert(at, ActorHandle(a));
    distances->Insert(at, d);
}

bool ToActor(Actor* actor, Actor* goal, int length) {
    if (!goal) return false;
    float to[2];
    Position2D(goal, to);
    return ActorAIAutoPlayer::SearchPath(actor, to, length);
}

bool TryTargetList(Actor* actor, int list, int length) {
    return ToActor(actor, LastLiving(View()->GetTargets(list)), length);
}

// The last living hostage the hero has not rescued yet. A rescued one stays listed until it
// reaches the exit on its own; walking to it, the hero stood in its doorway, and both waited there
// for good.
bool TryHostages(Actor* actor, AutoPlayerState* s, int length) {
    ActorHandleList* list = View()->GetTargets(MissionLogic::AutoPlayerMissionView::RESCUE);
    for (int i = list ? list->Count() - 1 : -1; i >= 0; --i) {
        Actor* a = (*list)[i].Get();
        if (!InUseAndAlive(a) || IsListed(s->rescuedHostages, a->reference_number)) continue;
        return ToActor(actor, a, length);
    }
    return false;
}

// The devices of a list that still wait for the hero (collect and defuse targets): the first one
// reachable.
bool TryEachOfList(Actor* actor, AutoPlayerState* s, int list, int length) {
    ActorHandleList* targets = View()->GetTargets(list);
    for (int i = 0; targets && i < targets->Count(); ++i) {
        Actor* a = (*targets)[i].Get();
        if (!InUseAndAlive(a) || IsHacked(s, a)) continue;
        if (ToActor(actor, a, length)) return true;
    }
    return false;
}

bool TryExit(Actor* actor) {
    if (!View()->IsFirstMedalAchieved()) return false;
    nArray<StageObject*>* exits = View()->GetMissionExits();
    if (!exits || exits->Count() == 0) return false;
    StageObject* exit = (*exits)[rand() % exits->Count()];
    if (!exit) return false;
    float p[3];
    exit->GetWorldPosition(p);
    if (ActorAIAutoPlayer::SearchPath(actor, p, 50)) return true;
    StageObject* entry = View()->GetEntryPoint();
    if (!entry) return false;
    entry->GetWorldPosition(p);
    return ActorAIAutoPlayer::SearchPath(actor, p, 50);
}

// A training step asks for a container: the nearest one not opened yet.
bool TryContainer(Actor* actor, const Limits& l) {
    float p[2];
    Position2D(actor, p);
    Actor** found = Buffer();
    int n = actor->stage->QueryActorsInRadiusWithFlags(found, ACTOR_FLAG_LOOTABLE, p[0], p[1], l.radius);
    nArray<ActorHandle> containers;
    for (int i = 0; i < n; ++i) {
        LootableState* ls = ActorAIState::AsLootableState(found[i]->aiState);
        if (ls && !ls->looted) containers.Add(ActorHandle(found[i]));
    }
    for (int i = 0; i < containers.Count(); ++i)
        if (ToActor(actor, containers[i].Get(), l.length)) return true;
    return false;
}

// The nearest active healing pick-up within the radius, null for none.
Actor* NearestHealing(Actor* actor, float radius) {
    float p[2];
    Position2D(actor, p);
    Actor** found = Buffer();
    int n = actor->stage->QueryActorsInRadiusWithFlags(found, ACTOR_FLAG_COLLECTIBLE, p[0], p[1], radius);
    Actor* nearest = nullptr;
    float best = 0.0f;
    for (int i = 0; i < n; ++i) {
        const CollectibleState* cs = CollectibleState::Of(found[i]);
        CindervaleActorAttributesData* a = CindervaleActorAttributesData::Of(found[i]);
        if (!cs || !cs->active || !a || a->collectible_type != COLLECTIBLE_HEALING) continue;
        const float d = Distance2D(actor, found[i]);
        if (!nearest || d < best) nearest = found[i], best = d;
    }
    return nearest;
}

// A measuring run's hero low on health walks to a medikit before anything else.
bool TryHealing(Actor* actor, const Limits& l) { return ToActor(actor, NearestHealing(actor, l.radius), l.length); }

bool TryTrigger(Actor* actor, AutoPlayerState* s) {
    for (StageMarker* marker : s->triggerMarkers) {
        float p[3];
        marker->GetWorldPosition(p);
        if (ActorAIAutoPlayer::SearchPath(actor, p, 50)) return true;
    }
    return false;
}

bool TryKeyPickup(Actor* actor, AutoPlayerState* s, int colour, const Limits& l) {
    float* remembered = s->keyPositions[colour];
    if (fabsf(remembered[0]) < 1e-6f && fabsf(remembered[1]) < 1e-6f) {
        float p[2];
        Position2D(actor, p);
        Actor** found = Buffer();
        int n = actor->stage->QueryActorsInRadiusWithFlags(found, ACTOR_FLAG_COLLECTIBLE, p[0], p[1], l.radius);
        for (int i = 0; i < n; ++i) {
            CindervaleActorAttributesData* a = CindervaleActorAttributesData::Of(found[i]);
            if (!a || a->collectible_type != COLLECTIBLE_KEY || a->color != colour) continue;
            Position2D(found[i], remembered);
            break;
        }
    }
    if (fabsf(remembered[0]) < 1e-6f && fabsf(remembered[1]) < 1e-6f) return false;
    float to[2] = {remembered[0], remembered[1]};
    remembered[0] = remembered[1] = 0.0f;
    return ActorAIAutoPlayer::SearchPath(actor, to, l.length);
}

bool TryKeyCarrier(Actor* actor, int colour, const Limits& l) {
    float p[2];
    Position2D(actor, p);
    Actor** found = Buffer();
    int n = actor->stage->QueryActorsInRadiusWithFlags(found, ACTOR_FLAG_FRIEND_OR_FOE, p[0], p[1], l.radius);
    // The query buffer is shared: copy the carriers before searching routes.
    nArray<ActorHandle> carriers;
    for (int i = 0; i < n; ++i) {
        Actor* c = found[i];
        if (c == actor || !InUseAndAlive(c) || !c->key_values) continue;
        const char* drop = c->key_values->GetString("drop_on_death", nullptr);
        if (drop && strcmp(drop, KeycardType(colour)) == 0) carriers.Add(ActorHandle(c));
    }
    for (int i = 0; i < carriers.Count(); ++i)
        if (ToActor(actor, carriers[i].Get(), l.length)) return true;
    return false;
}

bool TryDoor(Actor* actor, int colour, const Limits& l) {
    float p[2];
    Position2D(actor, p);
    Actor** found = Buffer();
    int n = actor->stage->QueryActorsInRadiusWithFlags(found, ACTOR_FLAG_DOOR, p[0], p[1], l.radius);
    nArray<ActorHandle> doors;
    for (int i = 0; i < n; ++i) {
        CindervaleActorAttributesData* a = CindervaleActorAttributesData::Of(found[i]);
        DoorState* ds = ActorAIState::AsDoorState(found[i]->aiState);
        if (a && a->color == colour && !(ds && ds->open)) doors.Add(ActorHandle(found[i]));
    }
    for (int i = 0; i < doors.Count(); ++i) {
        Actor* door = doors[i].Get();
        if (!door) continue;
        float d[2];
        Position2D(door, d);
        const float offsets[4][2] = {{-15, -15}, {-15, 15}, {15, -15}, {15, 15}};
        for (const auto& o : offsets) {
            float to[2] = {d[0] + o[0], d[1] + o[1]};
            if (ActorAIAutoPlayer::SearchPath(actor, to, l.length)) return true;
        }
    }
    return false;
}

bool TryHackable(Actor* actor, AutoPlayerState* s, const Limits& l) {
    float p[2];
    Position2D(actor, p);
    Actor** found = Buffer();
    int n = actor->stage->QueryActorsInRadius(found, p[0], p[1], l.radius);
    nArray<ActorHandle> devices;
    nArray<float> distances;
    for (int i = 0; i < n; ++i) {
        Actor* c = found[i];
        if (!(c->flags & (ACTOR_FLAG_STATIC | ACTOR_FLAG_SOLID)) || IsHacked(s, c)) continue;
        if (IsTypeNamed(c, kPowerCell) && Sees(actor, c)) return false;
        int type = InteractionKind(c);
        bool device = type == kInteractionTerminal || type == kInteractionButton || type == kInteractionPowerCell ||
                      type == kInteractionEvidence;
        if (!device || !InUseAndAlive(c)) continue;
        // Nearest first: the hero passed a device on its way to a farther one.
        InsertNearestFirst(&devices, &distances, c, Distance2D(actor, c));
    }
    for (int i = 0; i < devices.Count(); ++i) {
        Actor* c = devices[i].Get();
        if (!c) continue;
        float d[3];
        c->GetWorldPosition(d);
        for (int j = -1; j <= 1; j += 2) {
            for (int side = -1; side <= 1; side += 2) {
                float to[2] = {d[0] + 30.0f * (float)j, d[1] + 30.0f * (float)side};
                float from3[3] = {d[0], d[1], -50.0f}, to3[3] = {to[0], to[1], -50.0f}, hit[3];
                // The device's own body is no wall between it and the spot beside it (every spot
                // counted as walled off and only the device's centre, inside it, was tried).
                const uint32_t flags = c->flags;
                c->flags &= ~(uint32_t)ACTOR_FLAG_SOLID;
                const bool walled = actor->stage->RayCastHitPoint(from3, to3, hit, ACTOR_FLAG_SOLID);
                c->flags = flags;
                if (walled) continue;
                if (ActorAIAutoPlayer::SearchPath(actor, to, l.length)) return true;
            }
        }
    }
    return TryEachOfList(actor, s, MissionLogic::AutoPlayerMissionView::HACK, l.length);
}

// Nothing else to reach: the nearest enemies the hero may fight (a mission of killing a number of
// them or of holding out against waves names none as a target).
bool TryEnemy(Actor* actor, const Limits& l) {
    float p[2];
    Position2D(actor, p);
    Stage* stage = actor->stage;
    const float radius = 0.5f * hypotf((float)stage->world_width, (float)stage->world_height) + l.radius;
    Actor** found = Buffer();
    int n = stage->QueryActorsInRadiusNotInFriendGroup(found, &actor->parameters.friend_group, p[0], p[1], radius);
    nArray<ActorHandle> enemies;
    nArray<float> distances;
    const uint32_t need = ACTOR_FLAG_FRIEND_OR_FOE | ACTOR_FLAG_SOLID;
    for (int i = 0; i < n; ++i) {
        Actor* c = found[i];
        CindervaleAIState* cs = c->GetCindervaleState();
        if (c == actor || (c->flags & need) != need || (c->flags & ACTOR_FLAG_INDESTRUCTIBLE)) continue;
        if (!InUseAndAlive(c) || !c->parameters.ai || (cs && (cs->untargetable || cs->player))) continue;
        CindervaleActorAttributesData* a = CindervaleActorAttributesData::Of(c);
        if ((a && a->has_riot_shield) || c->parameters.friend_group.IsFriendOfActor(actor)) continue;
        InsertNearestFirst(&enemies, &distances, c, Distance2D(actor, c));
    }
    for (int i = 0; i < enemies.Count() && i < 5; ++i)
        if (ToActor(actor, enemies[i].Get(), l.length)) return true;
    return false;
}

}  // namespace

void ActorAIAutoPlayer::Plan(Actor* actor) {
    AutoPlayerState* s = StateOf(actor);
    if (!s || !actor->stage) return;
    if (s->timeWithoutObjective > 120.0f) s->searchScale = 100.0f;
    const Limits l = SearchLimits(actor, s);
    typedef MissionLogic::AutoPlayerMissionView V;
    bool found = false;
    auto attempt = [&](const char* label, bool tried, auto&& goal) {
        if (found || !tried) return;
        s->objectiveLabel.Set(label);
        found = goal();
    };
    attempt("Medikit", Parity() && IsLow(actor), [&] { return TryHealing(actor, l); });
    attempt("Kill Target", true, [&] { return TryTargetList(actor, V::ELIMINATION, l.length); });
    attempt("Hostages", true, [&] { return TryHostages(actor, s, l.length); });
    attempt("Defuse", true, [&] { return TryEachOfList(actor, s, V::DEFUSE, l.length); });
    attempt("Collect", true, [&] { return TryEachOfList(actor, s, V::COLLECT, l.length); });
    const char* tutorial = View()->GetOpenTutorialAction();
    attempt("Container", tutorial && strcmp(tutorial, "USE") == 0, [&] { return TryContainer(actor, l); });
    attempt("Exit", true, [&] { return TryExit(actor); });
    attempt("Trigger", true, [&] { return TryTrigger(actor, s); });
    const int colours[3] = {1, 4, 3};
    const char* names[3][3] = {{"Red key", "Mr. Red Keys", "Red door"},
                               {"Yellow key", "Mr. Yellow Keys", "Yellow door"},
                               {"Blue key", "Mr. Blue Keys", "Blue door"}};
    for (int k = 0; k < 3; ++k) {
        int colour = colours[k];
        bool enough = g_cindervale_game && g_cindervale_game->HoldsKeycards(colour, s->keysNeeded[k]);
        attempt(names[k][0], !enough, [&] { return TryKeyPickup(actor, s, colour, l); });
        attempt(names[k][1], !enough, [&] { return TryKeyCarrier(actor, colour, l); });
        attempt(names[k][2], enough, [&] { return TryDoor(actor, colour, l); });
    }
    attempt("Hacking device", true, [&] { return TryHackable(actor, s, l); });
    attempt("Enemy", true, [&] { return TryEnemy(actor, l); });
    s->hasObjective = found;
    if (!found) {
        if (s->timeWithoutObjective > 120.0f && !s->bossStage) s->giveUp = true;
        PlanWanderPath(actor);
        s->objectiveLabel.Set("");
    }
    s->targetTimer = 0.0f;
}

void ActorAIAutoPlayer::PlanWanderPath(Actor* actor) {
    AutoPlayerState* s = StateOf(actor);
    if (!s || !actor->stage || !actor->stage->pathfinder) return;
    const float a0 = s->Animation()->facing;
    const float w = WanderRadius(actor);
    const float cell = (float)(actor->stage->cell_size > 0 ? actor->stage->cell_size : 1);
    const int length = (int)(w / cell + 15.0f);
    float p[2];
    Position2D(actor, p);
    nArray<PathPoint> first;
    for (int i = 0; i < 20; ++i) {
        float spread = AIHelpers::RandomSpread();
        float angle = a0 + spread * (kPi / 2.0f) * (1.0f + 0.1f * (float)i);
        float distance = 120.0f + (w - 120.0f) * Unit();
        float to[2] = {p[0] + distance * cosf(angle), p[1] + distance * sinf(angle)};
        if (!SearchPath(actor, to, length)) continue;
        if (first.IsEmpty()) first = s->path;
        if (i >= 10) break;
        float at[3] = {to[0], to[1], -20.0f};
        if (CindervaleActorAI::HasLineOfSightTo(actor, at, false, true, ACTOR_FLAG_SOLID, 0.0f)) break;
    }
    s->path = first;
}

// ---- The wander action ----

void AutoPlayerWanderAction::Begin(Actor* actor) {
    AIAction::Begin(actor);
    AutoPlayerState* s = ActorAIAutoPlayer::StateOf(actor);
    if (!s || !s->player) return;
    AIHelpers::ClearTarget(actor);
    s->targetSearchTimer = Reaction(actor);
    s->actionTimer = 0.0f;
    s->path.Clear();
    s->hasObjective = false;
    ActorAIAutoPlayer::Plan(actor);
}

void AutoPlayerWanderAction::Resume(Actor* actor) {
    AIAction::Resume(actor);
    AutoPlayerState* s = ActorAIAutoPlayer::StateOf(actor);
    if (!s) return;
    AIHelpers::ClearTarget(actor);
    s->targetSearchTimer = Reaction(actor);
    s->actionTimer = 0.0f;
    s->targetTimer = 0.0f;
    s->path.Clear();
}

namespace {

// A random button now and then during a test run, as a person mashing them would.
void PressRandomButton(Actor* actor, AutoPlayerState* s, ActorControls* controls, float dt) {
    s->meleeTimer += dt;
    float limit = 10.0f - s->timeWithoutObjective;
    limit = limit < 1.0f ? limit : 1.0f;
    limit = limit > 0.1f ? limit : 0.1f;
    if (s->meleeTimer <= limit) return;
    s->meleeTimer = 0.0f;
    if (Unit() < 0.5f) {
        // A person mashing the fire button still spares what the mission needs (the servers to
        // hack, the ledgers to collect were shot to pieces and the mission could not be won).
        if (!ActorAIAutoPlayer::MissionTargetInLineOfFire(actor, kRandomFireRange))
            controls->actionBits |= ACTOR_ACTION_FIRE;
    } else if (Unit() < 0.2f) {
        if (!ActorAIAutoPlayer::MissionTargetInLineOfFire(actor, kMeleeReach, kMeleeReach)) Melee(actor, s);
    } else if (Unit() < 0.1f) {
        controls->actionBits |= ACTOR_ACTION_RELOAD;
    }
}

// The open training step's action, as its bubble asks; true when the step ends here.
bool DoTutorialAction(Actor* actor, AutoPlayerState* s, ActorControls* controls) {
    const char* action = View()->GetOpenTutorialAction();
    if (!action) return false;
    if (strcmp(action, "AIM") == 0) {
        // The automatic hero aims by itself, as a hand on a pointer would.
        s->pointerAimActive = true;
        actor->transform.node.SetAngle(AINormalizeAngle(actor->transform.node.GetAngle() + 0.05f));
        actor->transform.node.UpdateWorldMatrix();
        KeepFacing(actor, s);
    } else if (strcmp(action, "FIRE") == 0) {
        controls->actionBits |= ACTOR_ACTION_FIRE;
    } else if (strcmp(action, "RELOAD") == 0) {
        // A full clip does not reload: a shot first.
        Weapon* weapon = actor->weapon;
        bool full = weapon && weapon->ammo >= weapon->parameters.clip_size;
        controls->actionBits |= full ? ACTOR_ACTION_FIRE : ACTOR_ACTION_RELOAD;
    } else if (strcmp(action, "SPECIAL") == 0) {
        // Pressed and released at once: the step counts a used charge.
        if (s->abilityTimer >= 0.0f) s->abilityTimer = -0.001f;
        ActorAIAutoPlayer::UseAbility(actor, 0.0f);
        s->abilityHoldTime = 0.0f;
        if (s->activeAbilitySlot != 0) {
            const int32_t before = s->player->GetSpecialUsesLeft();
            s->player->abilities.ActivateInDirection(s->activeAbilitySlot);
            s->activeAbilitySlot = 0;
            if (s->player->GetSpecialUsesLeft() < before)
                if (LevelStatistics* statistics = CindervaleGameServices::GetLevelStatistics())
                    ++statistics->specialsUsed;
        }
        s->abilityTimer = 1.0f;
    } else if (strcmp(action, "MELEE") == 0) {
        if (s->meleeTimer > 0.5f) {
            s->meleeTimer = 0.0f;
            Melee(actor, s);
        }
    } else {
        // MOVE, USE and EXIT are walked to by the planner.
        return false;
    }
    return true;
}

// Uses a device or door in reach: true when the step ends here.
bool Interact(Actor* actor, AutoPlayerState* s, ActorControls* controls) {
    Stage* stage = actor->stage;
    float p[2];
    Position2D(actor, p);
    Actor** found = Buffer();
    int n = stage->QueryActorsInRadius(found, p[0], p[1], 10.0f * (float)stage->cell_size);
    for (int i = 0; i < n; ++i) {
        Actor* c = found[i];
        if (c == actor || !Sees(actor, c)) continue;
        if (IsTypeNamed(c, kPowerCell) && ActorAIAutoPlayer::HasClearShot(actor, c)) {
            actor->targetHandle.Set(c);
            return false;
        }
        if (Distance2D(actor, c) >= 80.0f) continue;
        int type = InteractionKind(c);
        if ((type == kInteractionTerminal || type == kInteractionButton || type == kInteractionEvidence) &&
            InUseAndAlive(c) && !IsHacked(s, c)) {
            actor->targetHandle.Set(c);
            if (type != kInteractionEvidence) {
                s->hacking = true;
                s->hackingDevice.Set(c);
                s->hackingTime = 0.0f;
            } else {
                s->hackedDevices.Add(c->reference_number);
            }
            controls->actionBits |= ACTOR_ACTION_USE;
            return true;
        }
        // A mission's collect target of any kind (a story device) is used once: the planner's
        // Collect step walked the hero to it and nothing used it.
        if (IsListedTarget(MissionLogic::AutoPlayerMissionView::COLLECT, c) && InUseAndAlive(c) && !IsHacked(s, c)) {
            actor->targetHandle.Set(c);
            s->hackedDevices.Add(c->reference_number);
            controls->actionBits |= ACTOR_ACTION_USE;
            return true;
        }
        if ((c->flags & ACTOR_FLAG_DOOR) && type == kInteractionLockedDoor) {
            DoorState* ds = ActorAIState::AsDoorState(c->aiState);
            if (ds && ds->open) continue;
            KeyValueInteger* keys = c->key_values ? c->key_values->FindInteger("num_keys") : nullptr;
            int need = keys ? keys->value : 1;
            CindervaleActorAttributesData* a = CindervaleActorAttributesData::Of(c);
            if (!a || !g_cindervale_game || !g_cindervale_game->HoldsKeycards(a->color, need)) continue;
            actor->targetHandle.Set(c);
            controls->actionBits |= ACTOR_ACTION_USE;
            return true;
        }
    }
    return false;
}

void Walk(Actor* actor, AutoPlayerState* s, ActorControls* controls, const float direction[2], float k, float dt,
          float turn) {
    float m[2] = {direction[0] * k, direction[1] * k};
    HumanoidAnimationState* animation = s->Animation();
    if (animation->CanFireWeapon()) {
        controls->move[0] = m[0];
        controls->move[1] = m[1];
        controls->move[2] = 0.0f;
        animation->SetMovement(true, actor->velocity[0], actor->velocity[1], dt);
    }
    if (animation->IsIdle() && (m[0] != 0.0f || m[1] != 0.0f)) {
        CindervaleActorAI::TurnTowardsDirection(actor, m, turn, dt);
        KeepFacing(actor, s);
    }
}

}  // namespace

void AutoPlayerWanderAction::Update(Actor* actor, ActorControls* controls, AIActionResult* result, float dt) {
    AutoPlayerState* s = ActorAIAutoPlayer::StateOf(actor);
    if (!s || !s->player || !actor->stage) return;
    // A competent player leaves a device to fight the enemy that comes in sight; the regression run's
    // hero hacks on through the fire.
    if (Parity() && s->hacking && ActorAIAutoPlayer::AcquireTarget(actor, dt)) {
        s->hacking = false;
        s->hackingDevice.Clear();
        s->hackingTime = 0.0f;
        if (ActorAIAutoPlayer* ai = dynamic_cast<ActorAIAutoPlayer*>(actor->parameters.ai)) {
            result->finished = 0;
            result->next = &ai->attack_action;
            return;
        }
    }
    if (ActorAIAutoPlayer::HackingGoesOn(actor, s, dt)) return;
    s->actionTimer += dt;
    if (s->actionTimer > 30.0f) {
        result->finished = 1;
        result->next = this;
        return;
    }
    const bool testRun = g_cindervale_game && g_cindervale_game->IsAutomaticTestRun();
    if (testRun) {
        ActorAIAutoPlayer::UseAbility(actor, dt);
        PressRandomButton(actor, s, controls, dt);
    }
    if (DoTutorialAction(actor, s, controls)) return;
    if (s->player->IsOnLevelExit()) {
        if (AIPlayerManager::IsEnabled()) {
            if (g_cindervale_game) g_cindervale_game->ExitToMetagame();
        } else if (g_cindervale_game) {
            g_cindervale_game->ContinueTimeline();
        }
        return;
    }
    if (Interact(actor, s, controls)) return;
    s->targetTimer += dt;
    // A competent player clears the enemies in sight before walking on to the objective.
    if (ActorAIAutoPlayer::AcquireTarget(actor, dt) && (Parity() || !s->hasObjective || s->targetTimer > 2.0f)) {
        s->targetTimer = 0.0f;
        ActorAIAutoPlayer* ai = dynamic_cast<ActorAIAutoPlayer*>(actor->parameters.ai);
        if (ai) {
            result->finished = 0;
            result->next = &ai->attack_action;
            return;
        }
    }
    float direction[2];
    if (!CindervaleActorAI::FollowPath(actor, &s->path, direction, false, 0.0f, 0.0f, 0.0f)) {
        result->finished = 1;
        result->next = this;
        return;
    }
    // A route the hero cannot walk (a closed door, a crowd) is given up after a few seconds on one
    // spot: the next plan starts with a wander route.
    float here[2];
    Position2D(actor, here);
    if (hypotf(here[0] - s->lastPosition[0], here[1] - s->lastPosition[1]) > 20.0f) {
        s->lastPosition[0] = here[0];
        s->lastPosition[1] = here[1];
        s->stuckTimer = 0.0f;
    } else if ((s->stuckTimer += dt) > 4.0f) {
        s->stuckTimer = 0.0f;
        ActorAIAutoPlayer::PlanWanderPath(actor);
    }
    float k = s->alertLevel * 0.02f;
    k = k < 1.0f ? k : 1.0f;
    k = k > 0.75f ? k : 0.75f;
    float l = hypotf(direction[0], direction[1]);
    float d[2] = {l > 0.0f ? direction[0] / l : 0.0f, l > 0.0f ? direction[1] / l : 0.0f};
    Walk(actor, s, controls, d, k, dt, kPi / 8.0f);
}

// ---- The attack action ----

void AutoPlayerAttackAction::Begin(Actor* actor) {
    AIAction::Begin(actor);
    AutoPlayerState* s = ActorAIAutoPlayer::StateOf(actor);
    if (!s) return;
    Actor* target = actor->targetHandle.Get();
    s->alertLevel = 100.0f;
    // A fight is not idle time: a mission of holding out (waves, no target to reach) was given up
    // while the hero fought its waves.
    s->timeWithoutObjective = 0.0f;
    s->path.Clear();
    s->clearShot = target && actor->parameters.ai && actor->parameters.ai->CanSeeTarget(actor, target);
    if (s->clearShot) ActorAIAutoPlayer::ChooseAttackPosition(actor);
    s->targetVisible = target && Sees(actor, target);
    s->recheckTimer = s->fireTimer = 0.2f * OwnRandom(actor);
    // A person sees the enemy, turns and aims before the first shot: the whole reaction passes.
    if (Parity()) s->fireTimer = 0.0f;
    s->actionTimer = 0.0f;
}

void AutoPlayerAttackAction::Resume(Actor* actor) { AIAction::Resume(actor); }

void AutoPlayerAttackAction::End(Actor* actor) {
    AIAction::End(actor);
    AIHelpers::ClearTarget(actor);
}

void AutoPlayerAttackAction::Update(Actor* actor, ActorControls* controls, AIActionResult* result, float dt) {
    AutoPlayerState* s = ActorAIAutoPlayer::StateOf(actor);
    Actor* target = actor->targetHandle.Get();
    if (!s) return;
    s->actionTimer += dt;
    if (!InUseAndAlive(target) || s->actionTimer > 5.0f || !(target->flags & ACTOR_FLAG_SOLID)) {
        result->finished = 1;
        return;
    }
    ActorAIAutoPlayer::UseAbility(actor, dt);
    s->recheckTimer += dt;
    if (s->recheckTimer > 0.3f) {
        s->recheckTimer = 0.0f;
        bool had = s->clearShot;
        s->clearShot = ActorAIAutoPlayer::HasClearShot(actor, target);
        if (s->clearShot) {
            s->alertLevel = 100.0f;
            s->targetVisible = true;
        } else {
            s->targetVisible = Sees(actor, target);
            if (!s->targetVisible) {
                s->fireTimer = 0.0f;
                if (!s->path.IsEmpty()) {
                    float at[3] = {s->path.Last().x, s->path.Last().y, -50.0f};
                    if (!CindervaleActorAI::HasLineOfSightTo(target, at, true, true, ACTOR_FLAG_SOLID, 0.0f))
                        s->path.Clear();
                }
            }
        }
        if (s->clearShot && !had) ActorAIAutoPlayer::ChooseAttackPosition(actor);
        // Seen but not in the line of fire (a crate, a corner between): a competent player moves to
        // where the shot is clear instead of standing in the enemy's fire.
        if (Parity() && !s->clearShot && s->targetVisible && s->path.IsEmpty())
            ActorAIAutoPlayer::ChooseAttackPosition(actor);
    }
    if (s->alertLevel < 70.0f + 10.0f * OwnRandom(actor) || !(target->hitPoints > 0.0f)) {
        result->finished = 1;
        return;
    }
    float direction[2] = {0.0f, 0.0f};
    if (!CindervaleActorAI::FollowPath(actor, &s->path, direction, false, 0.0f, 0.0f, 0.0f) && !s->targetVisible) {
        float sound[2] = {0.0f, 0.0f};
        if (actor->stage->pathfinder)
            actor->stage->pathfinder->GetDirectionTowardsActor(actor, target, s->pathfindingSizeClass, sound);
        if (fabsf(sound[0]) < 1e-6f && fabsf(sound[1]) < 1e-6f) {
            result->finished = 1;
            return;
        }
        direction[0] = sound[0];
        direction[1] = sound[1];
    }
    const float d = Distance2D(actor, target);
    float back[2] = {0.0f, 0.0f};
    if (Parity() && IsLow(actor) && d > 0.0f) {
        // Low on health a competent player backs out of the fire, towards a medikit in reach when
        // there is one, and keeps shooting on the way.
        float p[2], t[2];
        Position2D(actor, p);
        Position2D(target, t);
        s->path.Clear();
        if (Actor* kit = NearestHealing(actor, 8.0f * (float)actor->stage->cell_size)) {
            float k[2];
            Position2D(kit, k);
            direction[0] = k[0] - p[0];
            direction[1] = k[1] - p[1];
        } else {
            direction[0] = (p[0] - t[0]) / d;
            direction[1] = (p[1] - t[1]) / d;
        }
    } else if (s->clearShot) {
        if (d < 0.5f * s->attackDistanceMin) s->path.Clear();
        if (d < s->attackDistanceMin && d > 0.0f) {
            float p[2], t[2];
            Position2D(actor, p);
            Position2D(target, t);
            float f = (1.0f - d / s->attackDistanceMin) / d;
            back[0] = (p[0] - t[0]) * f;
            back[1] = (p[1] - t[1]) * f;
        }
    }
    const float* separation = CindervaleActorAI::UpdateSeparation(actor, dt);
    float m[2] = {direction[0] + 0.5f * ((separation ? separation[0] : 0.0f) + back[0]),
                  direction[1] + 0.5f * ((separation ? separation[1] : 0.0f) + back[1])};
    HumanoidAnimationState* animation = s->Animation();
    if (animation->CanFireWeapon()) {
        controls->move[0] = m[0];
        controls->move[1] = m[1];
        controls->move[2] = 0.0f;
        animation->SetMovement(true, actor->velocity[0], actor->velocity[1], dt);
    }
    if (animation->IsIdle()) {
        if (s->targetVisible && Parity())
            AimLeading(actor, target, dt);
        else if (s->targetVisible)
            CindervaleActorAI::TurnTowardsTarget(actor, dt);
        else if (m[0] != 0.0f || m[1] != 0.0f)
            CindervaleActorAI::TurnTowardsDirection(actor, m, kPi / 12.0f, dt);
        KeepFacing(actor, s);
    }
    if (!s->clearShot) return;
    s->meleeTimer += dt;
    if (s->meleeTimer > 1.0f) {
        s->meleeTimer = 0.0f;
        if (d < 60.0f && Unit() < 0.5f &&
            !ActorAIAutoPlayer::MissionTargetInLineOfFire(actor, kMeleeReach, kMeleeReach))
            Melee(actor, s);
        return;
    }
    s->fireTimer += dt;
    if (s->fireTimer > Reaction(actor) && actor->weapon && actor->weapon->CanFire() &&
        !ActorAIAutoPlayer::MissionTargetInLineOfFire(actor, d))
        controls->actionBits |= ACTOR_ACTION_FIRE;
}
