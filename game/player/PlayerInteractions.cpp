// What a hero does with the world besides moving and shooting: pick-ups, the use target and the
// use action, hacking, level exits, trigger markers, the charged melee, commands, the level start
// and the hero's own damage, bump and death rules.
#include <math.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include <atomic>

#include "actors/AIHelpers.h"
#include "actors/Actor.h"
#include "actors/CindervaleActorAttributesData.h"
#include "actors/CollectibleState.h"
#include "actors/CombatServices.h"
#include "audio/AudioService.h"
#include "core/EngineFlags.h"
#include "core/Log.h"
#include "core/vq_api.h"
#include "player/ActorAIPlayerControlled.h"
#include "player/CindervalePlayer.h"
#include "render/Skeleton.h"
#include "stage/GameCamera.h"
#include "stage/GameInterfaces.h"
#include "stage/KeyValue.h"
#include "stage/KeyValueStore.h"
#include "stage/ParticleSystem.h"
#include "stage/Stage.h"

namespace {

const float kPlayerPi = 3.14159265f;

// Types 1 and 5 are the ones that can be hacked; types 5 and 11 must be closer than other use
// targets, 1.5 cells instead of 1.75.
const int kInteractionAtm = 1, kInteractionTerminal = 5, kInteractionLockedDoor = 11;

// One flag for each kind of report, so a repeated cause cannot fill the log while a different one
// is still reported.
std::atomic<bool> s_unknownEventReported{false};
std::atomic<bool> s_unknownSecretReported{false};
std::atomic<bool> s_noGameReported{false};
std::atomic<bool> s_loopReported{false};

// The text is itself the format and must contain exactly one %s, which receives the name, or ""
// for null. The exchange returns the former value, so only the first caller for a flag logs, even
// if two threads arrive together.
void ReportOnce(std::atomic<bool>* flag, const char* text, const char* name) {
    if (!flag->exchange(true)) VQ_Log(1, text, name ? name : "");
}

// Callers must test the result, as it is null while no game is installed. The empty %s in the
// message is there because ReportOnce passes a name with each text.
CindervaleGameInterface* Game() {
    if (!g_cindervale_game)
        ReportOnce(&s_noGameReported,
                   "ActorAIPlayerControlled: no game rules are installed%s; credits, keycards and "
                   "exits go nowhere.",
                   "");
    return g_cindervale_game;
}

// Measured in the ground plane only; a difference in height does not count.
float Distance2D(const Actor* a, const Actor* b) {
    float p[3], q[3];
    a->GetWorldPosition(p);
    b->GetWorldPosition(q);
    return hypotf(p[0] - q[0], p[1] - q[1]);
}

// Whether an interaction type makes an actor a use candidate by itself.
bool UsableByType(int type) {
    // Types 3, 4 and 8 to 10, and anything below 0 or above 17, do not qualify here; such an actor
    // can still be a candidate through its lootable flag or its collectible type.
    return type == 0 || type == 1 || type == 2 || type == 5 || type == 6 || type == 7 || type == 11 ||
           (type >= 12 && type <= 17);
}

bool Hackable(const Actor* target) {
    CindervaleActorAttributesData* a = CindervaleActorAttributesData::Of(target);
    return a && (a->interaction_type == kInteractionAtm || a->interaction_type == kInteractionTerminal);
}

// Needs a state whose player is set, and asks the current role level, so the answer can change
// with the role.
bool CarriesHackingTool(PlayerState* s) { return s->player && s->player->GetRoleLevel()->hacking_tool; }

// The result is a static buffer that the next call overwrites, for another hero too. It must be
// used up within the same update and not be kept.
Actor* const* PickupList(Actor* actor, int* count) {
    static Actor* found[Stage::kQueryCapacity];
    float p[3];
    actor->GetWorldPosition(p);
    *count = actor->stage->QueryActorsInRadiusWithFlags(found, ACTOR_FLAG_COLLECTIBLE, p[0], p[1],
                                                        4.0f * (float)actor->stage->cell_size);
    return found;
}

// Gives the hero what the pick-up is worth and then kills it. A type without a case here gives
// nothing but is removed all the same, so callers must first filter out the kinds that are taken
// by hand.
void Collect(Actor* actor, PlayerState* s, Actor* pickup, CindervaleActorAttributesData* a) {
    float value = a->collectible_value;
    switch (a->collectible_type) {
        case COLLECTIBLE_CREDITS: {
            int32_t whole = PlayerToInt(value);
            // The credits perks compare their thresholds with the whole credits.
            float charge = EnhancementManager::GetPerkValue(actor, "credits_to_ability_uses");
            // At most one use for each pick-up, however far it exceeds the threshold: with a
            // threshold of 25, pick-ups of 30 and of 60 credits both give one. A hero already at
            // the maximum gains none.
            if (charge > 0.0f && charge <= (float)whole &&
                s->player->GetSpecialUsesLeft() < s->player->GetSpecialUsesMax())
                s->player->special_uses_left += 1;
            float healAt = EnhancementManager::GetPerkValue(actor, "credits_to_health");
            float heal = EnhancementManager::GetPerkValue(actor, "credits_to_health_amount");
            // The heal amount decides whether this perk works at all; its threshold alone is not
            // enough, because a threshold of 0 would be met by any pick-up of 0 or more credits.
            if (heal > 0.0f && healAt <= (float)whole) actor->stage->HealActor(actor, heal);
            if (CindervaleGameInterface* game = Game()) game->AddCredits(whole);
            s->player->ShowGainPopup(CindervalePlayer::GAIN_CREDITS, true, (float)whole);
            float immortality = EnhancementManager::GetPerkValue(actor, "credits_immortality_duration");
            // The time is only ever raised and not added up: a perk of 3 s lifts 2 s left to 3 s,
            // but leaves 5 s as they are.
            if (immortality > s->invulnerableTime) s->invulnerableTime = immortality;
            break;
        }
        case COLLECTIBLE_HEALING:
            // The value is a fraction of the hit points in the hero's parameters: 0.25 of 200
            // gives 50 before the healing modifiers.
            s->player->HealFromPickup(
                EnhancementManager::ApplyHealingModifiers(actor, actor->parameters.hit_points * value));
            break;
        case COLLECTIBLE_KEY:
            // Only colours 1 to 7 are passed on as keycards; a pick-up with another colour is
            // consumed without giving one.
            if (a->color >= 1 && a->color <= 7)
                if (CindervaleGameInterface* game = Game()) game->AddKeycard(a->color);
            break;
        case COLLECTIBLE_WEAPON_UPGRADE:
            if (CindervaleAIState* state = actor->GetCindervaleState())
                state->statPoints.AddPoint(actor, a->weapon_upgrade);
            break;
        default:
            break;
    }
    // With "TRACE_PLAYER" what a hero collects can be followed from outside.
    if (VQ_HasFeature("TRACE_PLAYER"))
        VQ_Log(0, "Player %d collected '%s' worth %g", s->player->index, pickup->type ? pickup->type->name.Get() : "",
               (double)value);
    // Last on purpose: the cases above and the trace still read the pick-up's attributes and type.
    actor->stage->KillActor(pickup);
}

// Sounds and effects are loaded into the AI object and not into the hero's PlayerState, so helpers
// fetch them from here. The cast gives null for an actor run by another kind of AI.
ActorAIPlayerControlled* Prototype(Actor* actor) {
    return actor ? dynamic_cast<ActorAIPlayerControlled*>(actor->parameters.ai) : nullptr;
}

// One of the prototype's sounds at a place, as every positional sound of the hero (kind 5, full
// volume, normal pitch); the channel or 0.
int32_t PlaySound(Actor* actor, int which, const float at[3]) {
    ActorAIPlayerControlled* prototype = Prototype(actor);
    if (!prototype || !actor->stage || !prototype->sounds[which]) return 0;
    return actor->stage->PlaySoundAtPosition(prototype->sounds[which], at, 5, actor, 1.0f, 1.0f);
}

int32_t PlaySoundAtHero(Actor* actor, int which) {
    float p[3];
    actor->GetWorldPosition(p);
    return PlaySound(actor, which, p);
}

// The effect at the hero's place, owned by the hero, turned by `angle` about the vertical axis.
void SpawnAtHero(Actor* actor, ParticleEffect* effect, float angle, float scale) {
    if (!effect || !actor->stage) return;
    // Cleared first, so that fields not set below are zero and not leftovers from the stack.
    ParticleEffectSpawnParameters record = {};
    record.particle_system = &actor->stage->particles;
    actor->GetWorldPosition(record.position);
    // A quaternion about the vertical axis, with w in element 0 and z in element 3, hence the half
    // angle. An angle of 0 gives (1, 0, 0, 0) and half a turn gives w 0 and z 1.
    record.rotation[0] = cosf(0.5f * angle);
    record.rotation[3] = sinf(0.5f * angle);
    record.scale = scale;
    record.alpha = 1.0f;
    record.owner = actor;
    record.play_sound = true;
    ParticleEffectLibrary::SpawnEffectWithParameters(effect, record);
}

// Channel 0 means that no loop is playing. Forgetting the number after the fade keeps a second
// stop from touching a channel that may by then play something else.
void StopHackLoop(PlayerState* s, float fade) {
    if (s->hackLoopChannel) VQ_Audio_StopChannelWithFade(s->hackLoopChannel, fade);
    s->hackLoopChannel = 0;
}

// Chooses what the use action would act on, in two searches: first the nearest weapon, booster or
// cyber upgrade among the collectibles already found, then, if no target is set, usable actors in
// a wider circle. The result is kept as a handle in the hero's state.
void FindUseTarget(Actor* actor, PlayerState* s, Actor* const* found, int count) {
    HumanoidAnimationState* animation = s->Animation();
    float p[3];
    actor->GetWorldPosition(p);
    float cell = (float)actor->stage->cell_size;
    if (animation->IsPickupAnimationPlaying() || count == 0) {
        s->useTarget.Clear();
    } else {
        Actor* nearest = nullptr;
        float best = 0.0f;
        for (int i = 0; i < count; ++i) {
            CindervaleActorAttributesData* a = CindervaleActorAttributesData::Of(found[i]);
            int kind = a ? a->collectible_type : 0;
            if (kind != COLLECTIBLE_WEAPON && kind != COLLECTIBLE_BOOSTER && kind != COLLECTIBLE_CYBER_UPGRADE)
                continue;
            float q[3];
            found[i]->GetWorldPosition(q);
            float d = (q[0] - p[0]) * (q[0] - p[0]) + (q[1] - p[1]) * (q[1] - p[1]);
            // Both sides are squares, which saves the root: with cells of 100 units the limit is
            // 75 units, compared as 5625. Of two items at equal distance the one found first
            // stays.
            if (d > 0.75f * cell * 0.75f * cell || (nearest && d >= best)) continue;
            nearest = found[i];
            best = d;
        }
        if (!nearest) {
            s->useTarget.Clear();
        } else if (CindervaleActorAttributesData::Of(nearest)->collectible_type != COLLECTIBLE_WEAPON) {
            s->useTarget.Set(nearest);
        } else if (!ActorAIPlayerControlled::IsUseTargetOfAnyPlayer(nearest)) {
            // A weapon that is already some hero's target leaves this hero's handle unchanged.
            // That includes this hero's own choice from the update before, so the target does not
            // flicker.
            s->useTarget.Set(nearest);
        }
    }
    // Reached with an empty handle when no item lay near, during the pick-up animation, or when
    // the nearest weapon belongs to another hero and this one had no target.
    if (!s->useTarget.Get()) {
        static Actor* near[Stage::kQueryCapacity];
        int n = actor->stage->QueryActorsInRadius(near, p[0], p[1], 1.75f * cell);
        Actor* choice = nullptr;
        float best = 0.0f;
        int priority = 999;
        for (int i = 0; i < n; ++i) {
            Actor* c = near[i];
            if (c == actor) continue;
            CindervaleActorAttributesData* a = CindervaleActorAttributesData::Of(c);
            if (!a) continue;
            bool candidate = a->collectible_type == COLLECTIBLE_COLLECTIBLE || (c->flags & ACTOR_FLAG_LOOTABLE) ||
                             UsableByType(a->interaction_type);
            if (!candidate) continue;
            float d2 = 0.0f;
            float q[3];
            c->GetWorldPosition(q);
            d2 = (q[0] - p[0]) * (q[0] - p[0]) + (q[1] - p[1]) * (q[1] - p[1]);
            // Terminals and locked doors drop out beyond 1.5 cells although the search reaches
            // 1.75: with cells of 100 units, one at 160 units is ignored while a lootable
            // container there is still considered.
            if ((a->interaction_type == kInteractionTerminal || a->interaction_type == kInteractionLockedDoor) &&
                d2 > 1.5f * cell * 1.5f * cell)
                continue;
            if (!CindervaleActorAI::CanSeeActor(actor, c, true, true, ACTOR_FLAG_SEETHROUGH, 0.0f)) continue;
            int prio = 10;
            if (!choice || d2 < best || prio < priority) {
                choice = c;
                best = d2;
                priority = prio;
            }
        }
        // With no candidate the choice is null, which leaves the hero without a target.
        s->useTarget.Set(choice);
    }
    Actor* target = s->useTarget.Get();
    if (target && target->hitPoints > 0.0f && Distance2D(actor, target) > 1.5f * cell)
        ActorAIPlayerControlled::StopHacking(actor, false);
}

// A marker found by the name comes first; only without one is the name tried as a marker type.
StageMarker* ExitMarker(CindervalePlayer* player, Stage* stage, const char* name) {
    StageMarker* m = player->FindMarkerAtActor(stage, name);
    return m ? m : player->FindMarkerOfTypeAtActor(stage, name);
}

}  // namespace

bool ActorAIPlayerControlled::IsUseTargetOfAnyPlayer(Actor* actor) {
    // Without an installed game the count is 0, so no actor counts as claimed. The asking hero is
    // included among the players looked at.
    int n = g_cindervale_game ? g_cindervale_game->GetNumberOfPlayers() : 0;
    for (int i = 0; i < n; ++i) {
        GamePlayerRecord record = {};
        if (!g_cindervale_game->GetPlayer(i, &record) || !record.actor) continue;
        PlayerState* s = StateOf(record.actor);
        if (s && s->useTarget.Get() == actor) return true;
    }
    return false;
}

// Runs three steps in order: collect or attract the pick-ups around the hero, renew the use
// target, then handle an exit the hero stands on. Returns true only when use is pressed on one of
// the three exit markers.
bool ActorAIPlayerControlled::UpdatePickupsAndExits(Actor* actor, PlayerState* s, bool use) {
    Stage* stage = actor->stage;
    int count = 0;
    Actor* const* found = PickupList(actor, &count);
    float radius = ActorRadius2D(actor);
    float aim[3];
    AimPointOf(actor, aim);
    for (int i = 0; i < count; ++i) {
        Actor* f = found[i];
        CindervaleActorAttributesData* a = CindervaleActorAttributesData::Of(f);
        CindervaleAIState* fs = f->GetCindervaleState();
        // A pick-up moving up or down faster than 70 is passed over, so one that was just thrown
        // out is neither attracted nor collected until it slows down.
        if (fabsf(f->velocity[2]) > 70.0f || !a || !fs) continue;
        // A pick-up's own behaviour says whether it can be collected now.
        const CollectibleState* cs = CollectibleState::Of(f);
        if (cs && !cs->active) continue;
        int kind = a->collectible_type;
        // These kinds are not taken by walking over them; FindUseTarget offers them for the use
        // action instead.
        if (kind == COLLECTIBLE_WEAPON || kind == COLLECTIBLE_BOOSTER || kind == COLLECTIBLE_COLLECTIBLE ||
            kind == COLLECTIBLE_CYBER_UPGRADE)
            continue;
        float d = Distance2D(f, actor);
        float fr = ActorRadius2D(f);
        bool clear = false;
        // Sight is tested only inside this circle. The collecting distance further down, 2.5 radii
        // plus the item's own, lies within it, so "clear" has been worked out wherever it is
        // needed.
        if (d < fr + 5.0f * radius) {
            float q[3];
            f->GetWorldPosition(q);
            float from[3] = {q[0], q[1], q[2] - 1.6f * 2.0f * f->cylinderHalfHeight + 0.1f};
            // Both actors lose their solid flag for the test, as otherwise their own bodies could
            // block the line. Only the bit each had before is put back, so an item that was not
            // solid does not become so.
            uint32_t fSolid = f->flags & ACTOR_FLAG_SOLID, hSolid = actor->flags & ACTOR_FLAG_SOLID;
            f->flags &= ~ACTOR_FLAG_SOLID;
            actor->flags &= ~ACTOR_FLAG_SOLID;
            clear = stage->IsLineOfSightClear(from, aim, ACTOR_FLAG_SOLID, 0);
            f->flags |= fSolid;
            actor->flags |= hSolid;
            bool keepHealing = kind == COLLECTIBLE_HEALING && s->player->IsAtFullHealth();
            if (keepHealing) {
                // At full health a medikit must stop following this hero. A handle that points to
                // someone else is left alone, so another hero can still attract it.
                if (f->targetHandle.Get() == actor) f->targetHandle.Clear();
            } else if (clear) {
                f->targetHandle.Set(actor);
            }
        }
        // Collect kills a pick-up, which may still be found while it dies; skipping it here keeps
        // it from paying twice.
        if (f->lifeState == 2) continue;  // dying
        // Touching needs no sight, reaching does: with a hero radius of 20 and an item radius of
        // 10, the item is taken below 20 units in any case and below 60 units only with a clear
        // line.
        if (!(d < radius || (d < 2.5f * radius + fr && clear))) continue;
        if (kind == COLLECTIBLE_HEALING && s->player->IsAtFullHealth()) continue;
        Collect(actor, s, f, a);
    }
    // The target is renewed only while use is armed, that is until a press has been handled, so it
    // does not jump to another actor while the control is held.
    if (s->useArmed) FindUseTarget(actor, s, found, count);

    CindervalePlayer* player = s->player;
    bool onExit = false;
    for (const char* name : {"exit", "jump_to_mission", "timeline_action"})
        onExit = onExit || ExitMarker(player, stage, name);
    if (!onExit) return false;
    // An exit takes precedence over anything usable beside it: UpdateUse then finds no target.
    s->useTarget.Clear();
    if (StageMarker* m = ExitMarker(player, stage, "timeline_action")) {
        const char* type = m->key_values ? m->key_values->GetString("type", "") : "";
        const char* target = m->key_values ? m->key_values->GetString("target", "StartMenu") : "StartMenu";
        CindervaleGameInterface* game = Game();
        if (game && strcmp(type, "END_EVENT") == 0) {
            game->EndTimelineEvent();
        } else if (game && strcmp(type, "START_EVENT") == 0) {
            // Stage data (mods included) may name anything: only defined events start.
            if (game->StartTimelineEvent(target))
                stage->SetPaused(true);
            else
                ReportOnce(&s_unknownEventReported,
                           "ActorAIPlayerControlled: a level exit names the timeline event "
                           "'%s', which is not defined; nothing starts.",
                           target);
        }
    } else if (StageMarker* m = ExitMarker(player, stage, "jump_to_mission")) {
        // A marker without values allows entry, but its empty name then fails the check for a
        // catalogued level.
        bool allow = m->key_values ? m->key_values->GetBoolean("allow_entry", true) : true;
        const char* name = m->key_values ? m->key_values->GetString("target", "") : "";
        CindervaleGameInterface* game = Game();
        if (allow && game) {
            // "Menu" is the one destination accepted without being a secret level; it opens the
            // list of secret levels instead of a mission.
            if (strcmp(name, "Menu") != 0 && !game->IsSecretLevel(name)) {
                ReportOnce(&s_unknownSecretReported,
                           "ActorAIPlayerControlled: a level exit leads to '%s', which is "
                           "not a catalogued secret level; it stays closed.",
                           name);
            } else {
                stage->SetPaused(true);
                if (strcmp(name, "Menu") != 0) {
                    game->SendScreenMessage("KvornMissionOver", "MissionResultMainObjectiveCompleted",
                                            game->IsMainObjectiveCompleted() ? "true" : "false");
                    game->SendScreenMessage("KvornMissionOver", "EnterSecretLevel", name);
                    game->PushScreen("KvornMissionOver");
                } else {
                    game->SendScreenMessage("KvornMissionDetails", "MissionEvent", "LevelCompleted");
                    game->PushScreen("KvornSecretLevels");
                }
            }
        }
    }
    // The timeline and mission markers above act as soon as the hero stands on them, while a plain
    // "exit" waits for the use control.
    if (use) {
        if (ExitMarker(player, stage, "exit"))
            if (CindervaleGameInterface* game = Game()) game->ExitToMetagame();
        return true;
    }
    return false;
}

// Turns the use control into single uses. Releasing it arms the next use, and a press acts once
// and disarms, so a held control neither repeats nor fires when the hero walks up to something.
// Returns whether a target was used.
bool ActorAIPlayerControlled::UpdateUse(Actor* actor, PlayerState* s, ActorControls* controls, bool use, float dt) {
    if (!use) {
        s->useArmed = true;
        actor->targetHandle.Clear();
        // Letting go ends a running hack, so hacking lasts only as long as the control is held.
        StopHacking(actor, false);
        return false;
    }
    bool reached = false;
    Actor* target = s->useTarget.Get();
    if (s->useArmed && target && target->hitPoints > 0.0f) {
        controls->actionBits |= 0x04;
        // The stage hands the use (bit 4) to the actor's target: civilians, turrets and doors hear it there.
        actor->targetHandle.Set(target);
        ActorActionEvent event = {};
        event.actionId = GetActorActionId("use");
        event.actionObject.Set(actor);
        if (target->parameters.ai) target->parameters.ai->OnAction(target, &event, dt);
        // Called for any target, since StartHacking reads the handle again, after OnAction had its
        // turn, and returns if the target cannot be hacked.
        StartHacking(actor);
        reached = true;
    }
    // Also disarmed when there was no target, so a press into the void must be released before the
    // next use.
    s->useArmed = false;
    return reached;
}

void ActorAIPlayerControlled::StartHacking(Actor* actor) {
    PlayerState* s = StateOf(actor);
    Actor* target = s ? s->useTarget.Get() : nullptr;
    // The negated comparison also turns away hit points that are not a number. The hero needs the
    // hacking tool and a target of type 1 or 5.
    if (!target || !(target->hitPoints > 0.0f) || !CarriesHackingTool(s) || !Hackable(target)) return;
    s->Animation()->PlayHackAnimation();
    CindervaleActorAttributesData* a = CindervaleActorAttributesData::Of(target);
    if (a && a->interaction_type == kInteractionTerminal) {
        // An older loop is stopped at once, without a fade, before its channel number is
        // overwritten; otherwise nothing could stop it any more.
        StopHackLoop(s, 0.0f);
        s->hackLoopChannel = PlaySoundAtHero(actor, SOUND_HACKING_LOOP);
        // Channel 0 means the sound did not start; there is nothing to loop then, and StopHackLoop
        // will skip it.
        if (s->hackLoopChannel) VQ_Audio_SetChannelLooping(s->hackLoopChannel, true);
    }
}

// Ends the animation and the loop. It is called freely, on release, bump and melee, so it first
// checks whether it applies: with a target, that must be alive and hackable and the hero must
// carry the tool; without one, the hack animation must be playing.
void ActorAIPlayerControlled::StopHacking(Actor* actor, bool playCompleteSound) {
    PlayerState* s = StateOf(actor);
    if (!s || !s->player) return;
    Actor* target = s->useTarget.Get();
    HumanoidAnimationState* animation = s->Animation();
    if (!target) {
        if (!animation->IsHackAnimationPlaying()) return;
    } else {
        if (!(target->hitPoints > 0.0f) || !CarriesHackingTool(s) || !Hackable(target)) return;
        // The target hears about the end as well, through a "clear" command with "0", whether the
        // hack was completed or broken off.
        if (target->parameters.ai) target->parameters.ai->OnCommand(target, "clear", "0");
        if (playCompleteSound) PlaySoundAtHero(actor, SOUND_HACKING_COMPLETE);
    }
    animation->StopHackAnimation();
    StopHackLoop(s, 0.2f);
}

// Runs a swing on meleeTimer. Holding the control stops the timer at 0.25 s and builds up charge;
// after the release it runs on through the effect at 0.251 s and the strike at 0.35 s. Flags make
// the sound, effect and strike happen once for each swing.
void ActorAIPlayerControlled::UpdateMelee(Actor* actor, PlayerState* s, bool melee, float dt) {
    HumanoidAnimationState* animation = s->Animation();
    bool wasActive = s->meleeActive;
    bool active = animation->IsMeleeAnimationPlaying();
    s->meleeActive = active;
    if (active) {
        // The perk speeds up both the swing and the charging: a value of 0.5 turns a step of 0.02
        // s into 0.03 s.
        float step = dt * (1.0f + EnhancementManager::GetPerkValue(actor, "melee_speed_increase"));
        float old = s->meleeTimer;
        s->meleeTimer = old + step;
        // Because the timer is set back to 0.25, this holds again at the next update while the
        // control stays down. From 0.24 a step of 0.02 gives 0.26, adds 0.02 charge and returns to
        // 0.25.
        if (old <= 0.25f && s->meleeTimer > 0.25f && melee) {
            float r = s->meleeCharge;
            if (!s->meleeChargeStarted) {
                // The first step of a charge starts from zero, so what is left from an earlier
                // swing does not count.
                s->meleeChargeStarted = true;
                r = 0.0f;
            }
            s->meleeCharge = r + step;
            // The first half second of charge gives no level: 0.5 is level 0, 1.0 is level 0.5 and
            // 1.5, the most the charge can reach, is level 1.
            float level = s->meleeCharge - 0.5f;
            s->meleeChargeLevel = level < 0.0f ? 0.0f : (level > 1.0f ? 1.0f : level);
            s->meleeTimer = 0.25f;
        } else if (!melee) {
            if (s->meleeTimer > 0.24f && !s->meleeSoundDone) {
                s->meleeSoundDone = true;
                s->lastMeleeTime = (float)actor->stage->GetTime();
                PlaySoundAtHero(actor, s->meleeCharge > 1.0f ? SOUND_MELEE_CHARGED : SOUND_MELEE);
            }
            // The charge fades at 0.75 a second, so a full 1.5 is gone after 2 s. The level is not
            // lowered with it, and the strike that follows uses the level.
            s->meleeCharge -= 0.75f * dt;
        }
    } else if (!melee) {
        s->meleeCharge -= 0.75f * dt;
    }
    if (s->meleeCharge < 0.0f) s->meleeCharge = 0.0f;
    if (s->meleeCharge > 1.5f) s->meleeCharge = 1.5f;
    if (wasActive && !active) s->gunLiftPosition[0] = s->gunLiftPosition[1] = -1000.0f;
    // Acts only on the moment of pressing: meleeHeld stays set until the release.
    if (!s->meleeHeld && melee) {
        StopHacking(actor, false);
        s->meleeHeld = true;
        s->lastMeleeTime = (float)actor->stage->GetTime();
        // A new swing may start when none is running or when the current one has already struck. A
        // press during the wind-up therefore does not restart the timer and lose the strike.
        if (!s->meleeActive || (s->meleeStrikeDone && s->meleeTimer > 0.25f)) {
            s->meleeTimer = 0.0f;
            s->meleeStrikeDone = s->meleeEffectDone = false;
            s->meleeChargeStarted = false;
            s->meleeSoundDone = false;
            animation->PlayMeleeAnimation();
            // Read back from the animation, which may not have started; the timed part below then
            // does not run.
            s->meleeActive = animation->IsMeleeAnimationPlaying();
            if (LevelStatistics* statistics = CindervaleGameServices::GetLevelStatistics()) ++statistics->meleeAttacks;
        }
    } else if (!melee) {
        s->meleeHeld = false;
    }
    if (!s->meleeActive) return;
    bool spin = MeleeSpins(actor);
    // One long step may pass both times: from 0.2 to 0.4 with the control released, the strike and
    // the effect happen in the same update, and the flags still allow each only once.
    if (s->meleeTimer > 0.35f && !s->meleeStrikeDone) {
        StopHacking(actor, false);
        s->meleeStrikeDone = true;
        MeleeAttack(actor, spin);
    }
    if (s->meleeTimer > 0.251f && !s->meleeEffectDone) {
        s->meleeEffectDone = true;
        s->meleeEffectCopies = 0;
        ActorAIPlayerControlled* prototype = Prototype(actor);
        ParticleEffect* effect = prototype ? prototype->effects[spin ? EFFECT_SPIN_MELEE : EFFECT_MELEE] : nullptr;
        SpawnAtHero(actor, effect, actor->targetAngle + 0.9975979f, 1.0f);
        if (s->meleeChargeStarted && s->meleeCharge > 0.5f) {
            if (GameCamera* camera = GameCamera::Get()) camera->AddShake(new CamShake(0.5f, 1.0f, 100.0f));
            // A charged swing repeats the effect at growing sizes: three copies have the scales
            // 0.7, 0.8 and 0.9.
            s->meleeEffectCopies = MeleeEffectCopies(s->meleeCharge);
            for (int i = 0; i < s->meleeEffectCopies; ++i)
                SpawnAtHero(actor, effect, actor->targetAngle + 0.8975979f, 0.7f + 0.1f * (float)i);
        }
    }
}

bool ActorAIPlayerControlled::MeleeSpins(Actor* actor) {
    // The perk is enough by itself; the game setting is asked only without it, and with no game
    // installed the swing does not spin.
    if (EnhancementManager::GetPerkValue(actor, "melee_360") > 0.0f) return true;
    return g_cindervale_game && g_cindervale_game->GetGameSettingFlag("USE_360_MELEE", false);
}

void ActorAIPlayerControlled::MeleeAttack(Actor* actor, bool spin) {
    PlayerState* s = StateOf(actor);
    if (!s || !actor->stage) return;
    Stage* stage = actor->stage;
    float scale = actor->transform.node.scale;
    // The reach grows with the hero's scale: at scale 1 and cells of 100 units it is 125, and a
    // charge level above 0.2 makes that 143.75.
    float range = scale * 1.25f * (float)stage->cell_size;
    if (s->meleeChargeLevel > 0.2f) range *= 1.15f;
    static Actor* found[Stage::kQueryCapacity];
    float p[3];
    actor->GetWorldPosition(p);
    FriendGroupRef players;
    // The query leaves out actors of the "PLAYERS" group, so heroes do not strike each other.
    players.Set(FriendGroup::Get("PLAYERS"));
    int n = stage->QueryActorsInRadiusNotInFriendGroup(found, &players, p[0], p[1], range);
    // The bonus grows with the square of the level and doubles at full charge: level 0 gives 1,
    // level 0.5 gives 2 and level 1 gives 5 times 2, which is 10.
    float factor = 1.0f + 4.0f * s->meleeChargeLevel * s->meleeChargeLevel;
    if (s->meleeChargeLevel >= 1.0f) factor *= 2.0f;
    CindervaleActorAttributesData* own = CindervaleActorAttributesData::Of(actor);
    float damage = own ? own->melee_damage : 0.0f;
    for (int i = 0; i < n; ++i) {
        Actor* t = found[i];
        if (t == actor) continue;
        float q[3];
        t->GetWorldPosition(q);
        float m = hypotf(q[0] - p[0], q[1] - p[1]);
        // A target at exactly the hero's place has no direction and is skipped.
        if (m == 0.0f) continue;
        // The target's edge has to be in reach, not its centre: with a reach of 125, a radius of
        // 30 passes here at 150 units. Collectibles, dead actors and ones no longer on a stage are
        // left out.
        if (m - ActorRadius2D(t) > range || (t->flags & ACTOR_FLAG_COLLECTIBLE) || !t->stage || !(t->hitPoints > 0.0f))
            continue;
        // The dot product with the facing direction is positive only in front, so a normal swing
        // covers the half circle ahead and leaves out a target exactly to the side.
        if (!spin && (q[0] - p[0]) * cosf(actor->targetAngle) + (q[1] - p[1]) * sinf(actor->targetAngle) <= 0.0f)
            continue;
        if (t->flags & ACTOR_FLAG_FRIEND_OR_FOE) {
            CindervaleAIState* ts = t->GetCindervaleState();
            if (ts && (!ts->targetable || ts->untargetable)) continue;
            // Friends and foes get only the factor and go through the stab; the hero's
            // melee_damage is used for objects in the other branch.
            AIHelpers::MeleeStab(t, actor, factor);
        } else {
            if (t->flags & ACTOR_FLAG_INDESTRUCTIBLE) continue;
            if (t->flags & ACTOR_FLAG_SOLID) PlaySound(actor, SOUND_STAB, q);
            stage->DealDamage(actor, t, 7, damage * factor);
            // Without a game the mode counts as 0, so walls still show damage.
            int mode = Game() ? Game()->GetGameMode() : 0;
            if ((t->flags & ACTOR_FLAG_WALL) && (mode == 0 || mode == 1)) {
                // Where the strike meets the wall, a little towards the hero, the wall crumbles.
                float from[3], to[3];
                AimPointOf(actor, from);
                // The ray runs half as far again as the wall's centre, in the facing direction and
                // level at aim height, so that it does not end short of the surface.
                to[0] = p[0] + 1.5f * m * cosf(actor->targetAngle);
                to[1] = p[1] + 1.5f * m * sinf(actor->targetAngle);
                to[2] = from[2];
                Stage::RayCastResult r = stage->RayCast(from, to, ACTOR_FLAG_STATIC);
                ActorAIPlayerControlled* prototype = Prototype(actor);
                float back[2] = {p[0] - r.point[0], p[1] - r.point[1]};
                float l = hypotf(back[0], back[1]);
                // The length must be positive because it divides the direction back to the hero
                // below.
                if (r.hit && prototype && prototype->effects[EFFECT_WALL_DAMAGE] && l > 0.0f) {
                    ParticleEffectSpawnParameters record = {};
                    record.particle_system = &stage->particles;
                    record.position[0] = r.point[0] + 5.0f * back[0] / l;
                    record.position[1] = r.point[1] + 5.0f * back[1] / l;
                    record.position[2] = r.point[2];
                    record.rotation[0] = 1.0f;
                    record.scale = record.alpha = 1.0f;
                    record.play_sound = true;
                    ParticleEffectLibrary::SpawnEffectWithParameters(prototype->effects[EFFECT_WALL_DAMAGE], record);
                }
            }
        }
    }
}

void ActorAIPlayerControlled::CheckTriggers(Actor* actor) {
    PlayerState* s = StateOf(actor);
    if (!s) return;
    float p[3];
    actor->GetWorldPosition(p);
    // From the end, because a marker that fires is erased inside the loop. Each one fires at most
    // once after the list is filled at the level start.
    for (int i = (int)s->triggerMarkers.size() - 1; i >= 0; --i) {
        StageMarker* marker = s->triggerMarkers[i];
        float q[3];
        marker->GetWorldPosition(q);
        if (!(hypotf(q[0] - p[0], q[1] - p[1]) < marker->radius)) continue;
        s->triggerMarkers.erase(s->triggerMarkers.begin() + i);
        KeyValueStore* values = marker->key_values;
        if (!values) continue;
        float distance = values->GetFloat("camera_distance", 0.0f);
        // The value is looked up again to tell a missing key from a distance of 0, so a marker
        // without it leaves the zoom alone.
        if (values->FindFloat("camera_distance"))
            if (GameCamera* camera = GameCamera::Get()) camera->SetZoomTarget(distance);
        if (values->GetBoolean("exit_level", false))
            if (CindervaleGameInterface* game = Game()) game->ExitToMetagame();
        // One marker can trigger several things: each referenced actor receives "trigger" with the
        // hero as the sender. Other values, empty references and objects that are not actors are
        // passed over, which also makes the casts valid.
        for (int k = 0; k < values->GetCount(); ++k) {
            KeyValue* value = values->GetAt(k);
            if (value->GetType() != KEY_VALUE_STAGE_OBJECT_REFERENCE) continue;
            StageObject* object = static_cast<KeyValueStageObjectReference*>(value)->Get();
            if (object && object->kind == STAGE_OBJECT_ACTOR)
                actor->stage->SendActorCommand(static_cast<Actor*>(object), "trigger", 0.0f, actor);
        }
    }
}

void ActorAIPlayerControlled::OnGameStart(Actor* actor) {
    CindervaleActorAI::OnGameStart(actor);
    PlayerState* s = StateOf(actor);
    if (!s) return;
    s->Animation()->Init(actor, 1.0f);
    s->aimDistance = 300.0f;
    float angle = actor->transform.node.GetAngle();
    // The aim starts along the hero's own facing, as a unit vector.
    s->aimOffset[0] = cosf(angle);
    s->aimOffset[1] = sinf(angle);
    // Emptied first, so a second start does not enter the markers twice. At most 100 are taken.
    s->triggerMarkers.clear();
    if (actor->stage) {
        StageObject* markers[100];
        int n = actor->stage->GetMarkersById(markers, 100, "trigger");
        for (int i = 0; i < n; ++i) s->triggerMarkers.push_back(static_cast<StageMarker*>(markers[i]));
    }
    // A chair within 200 units: the hero begins the level rising from it, without control meanwhile.
    HumanoidAnimationState* animation = s->Animation();
    SkeletonAnimation* sit = animation->data ? animation->data->sitChairAnimation : nullptr;
    Actor* chair = actor->stage && sit ? actor->stage->GetActorById("cyberchair") : nullptr;
    if (chair) {
        float p[3], c[3];
        actor->GetWorldPosition(p);
        chair->GetWorldPosition(c);
        float chairAngle = chair->transform.node.GetWorldAngle();
        // The comparison of the angle with itself fails only for a value that is not a number;
        // such a chair is ignored and the hero starts where it stands.
        if (hypotf(c[0] - p[0], c[1] - p[1]) <= 200.0f && chairAngle == chairAngle) {
            float facing = chairAngle - kPlayerPi;
            // The hero is put 60 units out along the chair's angle and turned half a circle from
            // it: a chair at (500, 300) with angle 0 puts the hero at (560, 300) facing minus pi.
            float at[3] = {c[0] + 60.0f * cosf(chairAngle), c[1] + 60.0f * sinf(chairAngle), c[2]};
            actor->stage->SetObjectTransform(actor, at, facing, actor->transform.node.scale);
            actor->targetAngle = facing;
            // Both the current and the previous facing are set, so the animation has no old angle
            // left to turn from.
            animation->facing = animation->previousFacing = facing;
            s->aimOffset[0] = cosf(facing);
            s->aimOffset[1] = sinf(facing);
            animation->SitOnChair();
            animation->StandUpFromChair();
            // Control stays locked slightly longer than the animation: one of 2.4 s locks it for
            // 2.5 s.
            s->controlLockTimer = sit->duration + 0.1f;
        }
    }
    if (actor->key_values && actor->key_values->GetString("animation", nullptr))
        PushAction(actor, &animation_loop_action);
}

void PlayerAnimationLoopAction::Begin(Actor* actor) {
    AIAction::Begin(actor);
    PlayerState* s = ActorAIPlayerControlled::StateOf(actor);
    if (!s) return;
    HumanoidAnimationState* animation = s->Animation();
    animation->loopActive = true;
    if (!animation->interactionPlaying && !animation->LoadInteractionAnimationFromKeyValues(actor)) {
        // With both flags cleared, the next Update finds no loop and finishes the action, so the
        // hero is not held by an animation that does not exist.
        animation->loopActive = animation->interactionPlaying = false;
        ReportOnce(&s_loopReported,
                   "ActorAIPlayerControlled: the hero's animation '%s' could not be read; it "
                   "keeps its control.",
                   actor->key_values ? actor->key_values->GetString("animation", "") : "");
        return;
    }
    animation->interactionTime = 0.0f;
}

void PlayerAnimationLoopAction::Update(Actor* actor, ActorControls* controls, AIActionResult* result, float dt) {
    PlayerState* s = ActorAIPlayerControlled::StateOf(actor);
    HumanoidAnimationState* animation = s ? s->Animation() : nullptr;
    if (!animation || !animation->loopActive) {
        result->finished = 1;
        return;
    }
    animation->interactionTime += dt;
    if (animation->IsInteractionOver()) {
        result->finished = 1;
        return;
    }
    // Repeated at each update for as long as the animation lasts, together with a zero move, so
    // the hero stays in place.
    if (s->player) s->player->SetControlEnabled(false);
    controls->move[0] = controls->move[1] = controls->move[2] = 0.0f;
}

void PlayerAnimationLoopAction::End(Actor* actor) {
    PlayerState* s = ActorAIPlayerControlled::StateOf(actor);
    if (!s) return;
    // Clearing interactionPlaying also makes a later Begin read the animation from the values
    // again.
    s->Animation()->loopActive = s->Animation()->interactionPlaying = false;
}

void ActorAIPlayerControlled::OnCommand(Actor* actor, const char* name, const char* value) {
    PlayerState* s = StateOf(actor);
    if (!s || !name) return;
    if (strcmp(name, "hacking_finished") == 0) {
        StopHacking(actor, true);
    } else if (strcmp(name, "stun") == 0) {
        float length = value ? (float)atof(value) : 0.0f;
        // The length comes as text: a negative number, one that is not a number or more than an
        // hour becomes 0. Text without a number is already 0 from atof.
        if (!(length >= 0.0f) || length > 3600.0f) length = 0.0f;
        s->stunDuration = length;
        // A hero who is already stunned takes the new length and starts counting from zero again;
        // a second action is not stacked on the first.
        if (s->stunned) {
            s->stunElapsed = 0.0f;
        } else {
            PushAction(actor, &stun_action);
            SpawnAtHero(actor, ParticleEffectLibrary::GetEffect("effects/stunned_actor.xml"), 0.0f, 1.0f);
        }
    } else if (strcmp(name, "cyberchair_stand_up") == 0 || strcmp(name, "cryocask_stand_up") == 0) {
        // With the chair's or the cask's animation the hero waits for it to end; without, control
        // comes back at once.
        bool chair = name[1] == 'y';
        const HumanoidRendererData* data = s->Animation()->data;
        // Without renderer data, or without the matching animation, this is null, which leads to
        // control being returned at once.
        SkeletonAnimation* standUp = !data ? nullptr : chair ? data->sitChairAnimation : data->exitCryocaskAnimation;
        if (standUp) {
            if (s->player) s->player->SetControlEnabled(false);
            s->controlLockTimer = standUp->duration + 0.1f;
        } else if (s->player) {
            s->player->SetControlEnabled(true);
        }
        if (chair) s->Animation()->StandUpFromChair();
        if (!chair && actor->stage && s->player) {
            // The hero leaves the cask at the stage's recorded place, facing away from its side.
            char key[64];
            float at[3] = {0.0f, 0.0f, 0.0f}, offset = 0.0f;
            int index = s->player->index;
            // The keys contain the player's index, as in "player_0_current_cask_x", so heroes can
            // leave different casks. The longest key, even with an 11-character index, is 40
            // characters and fits the buffer.
            snprintf(key, sizeof key, "player_%d_current_cask_x", index);
            at[0] = actor->stage->key_values.GetFloat(key, 0.0f);
            snprintf(key, sizeof key, "player_%d_current_cask_y", index);
            at[1] = actor->stage->key_values.GetFloat(key, 0.0f);
            snprintf(key, sizeof key, "player_%d_current_cask_x_offset", index);
            offset = actor->stage->key_values.GetFloat(key, 0.0f);
            // A recorded value that is not a number must not reach the transform; the hero then
            // stays where it is and the exit animation is not played.
            if (!(at[0] == at[0]) || !(at[1] == at[1]) || !(offset == offset)) return;
            // The sign of the offset picks the side: a cask at x 400 with offset -80 puts the hero
            // at 320 facing pi, and with offset 80 at 480 facing 0.
            float angle = offset < 0.0f ? 3.14159265f : 0.0f;
            at[0] += offset;
            actor->stage->SetObjectTransform(actor, at, angle, actor->transform.node.scale);
            actor->targetAngle = angle;
            s->Animation()->facing = s->Animation()->previousFacing = angle;
            s->aimOffset[0] = cosf(angle);
            s->aimOffset[1] = sinf(angle);
            s->Animation()->PlayExitCryocaskAnimation();
        }
    }
}

float ActorAIPlayerControlled::TakeDamage(Actor* actor, Actor* attacker, int damageType, float amount) {
    PlayerState* s = StateOf(actor);
    // A hero without a role is a non-combatant.
    if (s && s->player && !s->player->HasRole()) return 0.0f;
    // Reached also by an actor without a state. For a hero without a role the base class is not
    // called at all, so none of its damage handling runs.
    return CindervaleActorAI::TakeDamage(actor, attacker, damageType, amount);
}

void ActorAIPlayerControlled::OnBumpedBy(Actor* actor, Actor* mover, void* contact) {
    CindervaleActorAI::OnBumpedBy(actor, mover, contact);
    // A bump breaks off a hack without the completion sound.
    StopHacking(actor, false);
}

void ActorAIPlayerControlled::OnDeath(Actor* actor) {
    // The time scale belongs to the whole stage, so a slow motion in progress must not outlast the
    // hero.
    if (actor->stage) actor->stage->SetTimeScale(1.0f);
    // Stopped directly and not through StopHacking, whose checks on the target and the tool could
    // return before the loop is silenced.
    if (PlayerState* s = StateOf(actor)) StopHackLoop(s, 0.5f);
    CindervaleActorAI::OnDeath(actor);
}

// The order must match the SOUND_ indices: PreloadAssets stores entry i in sounds[i], and the rest
// of the code asks by index.
const char* const ActorAIPlayerControlled::kSoundNames[SOUND_COUNT] = {"sfx/weapons/melee_player",
                                                                       "sfx/weapons/melee_player_charged",
                                                                       "sfx/weapons/stab",
                                                                       "sfx/shadow-cloak",
                                                                       "sfx/hacking-loop",
                                                                       "sfx/hacking-complete",
                                                                       "sfx/stat-buy",
                                                                       "sfx/stat-buy-fail"};
// In the order of the EFFECT_ indices, for the same reason.
const char* const ActorAIPlayerControlled::kEffectNames[EFFECT_COUNT] = {"effects/melee.xml", "effects/melee360.xml",
                                                                         "effects/wall-concrete-damage.xml"};

void ActorAIPlayerControlled::PreloadAssets() {
    // Each load counts a reference: the ones held from an earlier load are given back first.
    ReleaseAssets();
    for (int i = 0; i < SOUND_COUNT; ++i)
        if (vq && vq->audio && vq->audio->LoadSound) sounds[i] = vq->audio->LoadSound(kSoundNames[i]);
    for (int i = 0; i < EFFECT_COUNT; ++i) effects[i] = ParticleEffectLibrary::GetEffect(kEffectNames[i]);
}

void ActorAIPlayerControlled::ReleaseAssets() {
    for (vq_sound_t*& sound : sounds) {
        // Sounds are given back one by one, while effect pointers are merely forgotten below.
        // Setting each entry to null makes a repeated release harmless.
        if (sound && vq && vq->audio && vq->audio->ReleaseSound) vq->audio->ReleaseSound(sound);
        sound = nullptr;
    }
    for (ParticleEffect*& effect : effects) effect = nullptr;
}
