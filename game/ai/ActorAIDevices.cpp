/*
 * Runs obstacles that blow up after a countdown and the devices a player hacks, which build on
 * them. An obstacle is armed by health below its threshold or by a hack; Update then counts
 * selfDestructTimer down and requests self-destruction. A hack starts in OnUsedByActor, which
 * records the hacker, advances in Update through actionTimer and ends in FinishHacking, which
 * notifies the actors and sounds linked at game start. Such a notice can arm or remove other
 * actors, the sender included, so the code looks its own state up again by handle after calling
 * out.
 */
#include "ai/ActorAIDevices.h"

#include <atomic>
#include <cmath>
#include <cstdio>
#include <cstring>

#include "actors/AIHelpers.h"
#include "actors/Actor.h"
#include "actors/CindervaleActorAttributesData.h"
#include "actors/CombatServices.h"
#include "actors/HumanoidRenderer.h"
#include "ai/ActorAIObstacle.h"
#include "ai/DeviceParameters.h"
#include "ai/DeviceServices.h"
#include "core/Log.h"
#include "audio/AudioService.h"
#include "stage/KeyValue.h"
#include "stage/KeyValueStore.h"
#include "stage/Stage.h"

namespace {

// Shared by all devices: one bad hack_time is logged per run.
std::atomic<bool> s_hackTimeReported{false};

Stage* StageOf(Actor* actor) { return actor && actor->stage ? actor->stage : Stage::Get(); }

// The state keeps the pointer: the record is the actor's for its whole life.
CindervaleActorAttributesData* Attributes(Actor* actor) {
    DamageableObstacleState* s = DamageableObstacleState::Of(actor);
    // The kept pointer counts only while it still equals customData; otherwise the record is
    // looked up again. An actor without an obstacle state, such as an attacker, gets a plain
    // lookup each time.
    if (s && s->attributes && s->attributes == actor->customData) return s->attributes;
    CindervaleActorAttributesData* a = CindervaleActorAttributesData::Of(actor);
    if (s) s->attributes = a;
    return a;
}

// Keeps the effects of play, such as the explosion on removal, out of the editor and out of stages
// not yet started.
bool InPlay(Stage* stage) { return stage && stage->started && !stage->editor_open; }

float MaxHealth(Actor* actor) { return actor->parameters.hit_points; }

// The health a hit from anything but an explosion leaves an unarmed obstacle at: 1, or half the
// threshold where 1 is not below it (a maximum health of 1 read from a broken type would otherwise
// leave it at 1, never armed, and no shot could destroy it).
float ArmedHealth(Actor* actor) {
    const float threshold = ActorAIDamageableObstacle::Threshold(actor);
    // A maximum health of 1 with a threshold fraction of 0.5 gives a threshold of 0.5, so the
    // armed health is 0.25 and counts as below it.
    return threshold > 1.0f ? 1.0f : 0.5f * threshold;
}

int InteractionOf(Actor* actor) {
    CindervaleActorAttributesData* a = Attributes(actor);
    return a ? a->interaction_type : 0;
}

bool IsBiotank(Actor* actor) { return actor->type && actor->type->name == ActorAIDamageableObstacle::kBiotank; }

void SetGlow(Actor* actor, float r, float g, float b, float a) { actor->modelInstance.SetAddColor(r, g, b, a); }

void AttachState(Actor* actor, CindervaleAIState* state) {
    // Frees the state the base class may have attached before replacing it.
    delete actor->aiState;
    actor->aiState = state;
}

void SendCommand(Actor* target, const char* name, float value) {
    if (!target || !target->parameters.ai) return;
    // Nine significant digits are enough to read the same float back; a whole number such as 42 is
    // sent as "42".
    char text[32];
    snprintf(text, sizeof text, "%.9g", (double)value);
    target->parameters.ai->OnCommand(target, name, text);
}

HumanoidAnimationState* HackAnimation(Actor* actor) {
    CindervaleAIState* s = actor ? actor->GetCindervaleState() : nullptr;
    return s ? dynamic_cast<HumanoidAnimationState*>(s->animationState) : nullptr;
}

void DeclareBoolean(Actor* actor, const char* name) {
    KeyValueStore* store = actor->key_values;
    // A value already in the store wins; the declaration just makes sure the name exists and is
    // saved.
    if (!store || store->Find(name)) return;
    if (KeyValueBoolean* value = store->SetBoolean(name, false)) value->SetFlag(KeyValue::kFlagSaved, 1);
}

bool Parameter(Actor* actor, const char* name) {
    return actor && actor->key_values && actor->key_values->GetBoolean(name, false);
}

}  // namespace

DamageableObstacleState* DamageableObstacleState::Of(Actor* actor) {
    ActorAIState* s = actor ? actor->aiState : nullptr;
    // A hacking device's state passes as well, which is what lets the obstacle methods below serve
    // both kinds. Testing the kind first is what makes the static cast valid.
    return s && (s->kind == KIND_DAMAGEABLE_OBSTACLE || s->kind == KIND_HACKING_DEVICE)
               ? static_cast<DamageableObstacleState*>(s)
               : nullptr;
}

HackingDeviceState* HackingDeviceState::Of(Actor* actor) {
    ActorAIState* s = actor ? actor->aiState : nullptr;
    return s && s->kind == KIND_HACKING_DEVICE ? static_cast<HackingDeviceState*>(s) : nullptr;
}

// ---- Damageable obstacle --------------------------------------------------------------------------

float ActorAIDamageableObstacle::Threshold(Actor* actor) {
    CindervaleActorAttributesData* a = Attributes(actor);
    // The attribute is a fraction of the maximum health: 0.3 of 100 gives 30. A result of 0, also
    // used for a missing record or a value that is not finite, means that damage never arms the
    // obstacle.
    float t = a ? a->self_destruct_health_threshold * MaxHealth(actor) : 0.0f;
    return std::isfinite(t) ? t : 0.0f;
}

void ActorAIDamageableObstacle::StopBlowSound(Actor* actor) {
    DamageableObstacleState* s = DamageableObstacleState::Of(actor);
    if (!s || !s->blowChannel) return;
    VQ_Audio_StopChannelWithFade(s->blowChannel, 0.3f);
    // Zero means no sound is playing, so a second call, for instance from DestroyState after
    // OnDeath, does nothing.
    s->blowChannel = 0;
}

void ActorAIDamageableObstacle::CreateState(Actor* actor) {
    if (!actor) return;
    CindervaleActorAI::CreateState(actor);
    actor->flags = kFlags;
    AttachState(actor, new DamageableObstacleState());
}

void ActorAIDamageableObstacle::DestroyState(Actor* actor) {
    if (!actor) return;
    CindervaleActorAI::DestroyState(actor);
    if (InPlay(StageOf(actor))) {
        // Both calls come before the delete: StopBlowSound reads its channel from the state.
        ActorAIObstacle::RefreshSurroundings(actor);
        StopBlowSound(actor);
    }
    delete actor->aiState;
    actor->aiState = nullptr;
}

// A live obstacle removed during play dies where it stands (one explosion), while it is still listed.
void ActorAIDamageableObstacle::OnBeforeDelete(Actor* actor) {
    Stage* stage = StageOf(actor);
    // Something already dead has had its explosion, and a removal in the editor must not cause
    // one.
    if (!InPlay(stage) || !actor || actor->lifeState != 1 || !(actor->hitPoints > 0.0f)) return;
    stage->KillActor(actor);
}

void ActorAIDamageableObstacle::OnGameStart(Actor* actor) {
    DamageableObstacleState* s = DamageableObstacleState::Of(actor);
    CindervaleActorAttributesData* a = Attributes(actor);
    if (!s) return;
    // Health is repaired before anything compares it with the threshold, which is derived from the
    // maximum health.
    CheckHealth(actor);
    float t = a ? a->self_destruct_time_in_seconds : 0.0f;
    // The timer is loaded here but stands still until the obstacle is armed. A time that is not
    // finite becomes 0, which fires on the first armed update with a positive step.
    s->selfDestructTimer = std::isfinite(t) ? fminf(t, 1.0e6f) : 0.0f;
}

void ActorAIDamageableObstacle::CheckHealth(Actor* actor) {
    // Never a health that is not a number in play: 1 is what a type without a readable health has.
    const float maximum = MaxHealth(actor);
    if (!std::isfinite(maximum) || !(maximum > 0.0f) || !std::isfinite(actor->hitPoints)) {
        DeviceParameters::ReportDevice(actor, name.Get(), "health %g of %g is not a positive number; 1 of 1 is used.",
                                       (double)actor->hitPoints, (double)maximum);
        actor->parameters.hit_points = 1.0f;
        actor->hitPoints = 1.0f;
    }
    // Read after the repair above, so that it is based on the corrected maximum. This range is
    // where ArmedHealth has to go below 1.
    const float threshold = Threshold(actor);
    if (threshold > 0.0f && threshold <= 1.0f)
        DeviceParameters::ReportDevice(actor, name.Get(),
                                       "self-destruct threshold %g of health %g is not above 1; a hit arms it at %g.",
                                       (double)threshold, (double)MaxHealth(actor), (double)ArmedHealth(actor));
}

void ActorAIDamageableObstacle::Update(Actor* actor, ActorControls* controls, float dt) {
    if (!DamageableObstacleState::Of(actor)) return;
    ActorHandle self(actor);
    CindervaleActorAI::Update(actor, controls, dt);
    DamageableObstacleState* s = self.Get() ? DamageableObstacleState::Of(actor) : nullptr;
    if (!s) return;
    // A step that is NaN, negative or huge counts as no time, so it cannot set off the countdown.
    if (!(dt >= 0.0f) || !(dt < 1.0e6f)) dt = 0.0f;
    actor->GetWorldPosition(s->lastPosition);
    const float threshold = Threshold(actor);
    Stage* stage = StageOf(actor);
    if (s->hacked) {
        // Down to just under the threshold, never up and never below 1.
        float damage = actor->hitPoints - fmaxf(threshold - 1.0f, 1.0f);
        // With a threshold of 30 and health 100 this asks for 71 damage, aiming at 29. The
        // obstacle's own "hack" command has already lowered the health; a powercell's command just
        // flips hacked, so its health comes down here.
        if (damage > 0.0f && stage) {
            s->pendingDamageNumber = -1000.0f;
            stage->DealDamage(actor, actor, kHackDamageKind, damage);
            // The damage may have removed the actor, so the state pointer from before the call is
            // not used again.
            s = self.Get() ? DamageableObstacleState::Of(actor) : nullptr;
            if (!s) return;
        }
    }
    // Hacked counts on its own, since with a threshold of 1 or less the health stays at 1 and
    // never falls below it.
    if (!(actor->hitPoints < threshold) && !s->hacked) return;
    CindervaleActorAttributesData* a = Attributes(actor);
    // Started when the countdown begins; the kept channel prevents a new sound on each update.
    if (a && a->sound_blow && !s->blowChannel && stage) {
        float at[3];
        actor->GetWorldPosition(at);
        s->blowChannel = stage->PlaySoundAtPosition(a->sound_blow, at, 5, actor, 1.0f, 1.0f);
    }
    s->selfDestructTimer -= dt;
    // Sets a request in the controls rather than killing here, so the actor is still whole when
    // this returns.
    if (s->selfDestructTimer < 0.0f) {
        StopBlowSound(actor);
        if (controls) controls->actionBits |= ACTOR_ACTION_SELF_DESTRUCT;
    }
}

bool ActorAIDamageableObstacle::ShouldStayAwake(Actor* actor, float shake) {
    DamageableObstacleState* s = DamageableObstacleState::Of(actor);
    // The flag is set by a hit or a hack and keeps the countdown running out of view.
    return (s && s->stayAwake) || CindervaleActorAI::ShouldStayAwake(actor, shake);
}

void ActorAIDamageableObstacle::OnDeath(Actor* actor) {
    ActorHandle self(actor);
    CindervaleActorAI::OnDeath(actor);
    // The base handler may remove the actor; its state is read only if the handle still resolves.
    if (self.Get()) StopBlowSound(actor);
}

void ActorAIDamageableObstacle::OnCommand(Actor* actor, const char* name, const char* value) {
    ActorHandle self(actor);
    CindervaleActorAI::OnCommand(actor, name, value);
    DamageableObstacleState* s = self.Get() ? DamageableObstacleState::Of(actor) : nullptr;
    if (!s || !name || strcmp(name, "hack") != 0) return;
    CindervaleActorAttributesData* a = Attributes(actor);
    // A biotank without explosion damage ignores the hack. This works together with OnHackSignal,
    // which a device sends just before this command and which may have set that damage to 0.
    if (IsBiotank(actor) && !(a && a->explosion_damage > 0.0f)) return;
    // Hacking arms the obstacle for good: health just under the threshold, but alive. Armed, it
    // counts down out of view too: a terminal may arm a barrel the camera does not show.
    s->hacked = 1;
    s->stayAwake = 1;
    actor->awake = true;
    // A threshold of 30 gives 29, and one of 1.5 gives 1. Health that is already lower is left as
    // it is.
    float health = fmaxf(Threshold(actor) - 1.0f, 1.0f);
    if (actor->hitPoints > health) actor->hitPoints = health;
}

// Lets a linked device defuse a biotank: if the sender has "disarm_explosive" set, the blast
// values go to 0, and the "hack" command that follows then finds nothing to arm. Other obstacles
// ignore the signal and are armed by that command.
void ActorAIDamageableObstacle::OnHackSignal(Actor* actor, Actor* sender, const char* name, const char*) {
    if (!actor || !name || strcmp(name, "hack") != 0 || !IsBiotank(actor)) return;
    if (!Parameter(sender, "disarm_explosive")) return;
    if (CindervaleActorAttributesData* a = Attributes(actor)) {
        a->explosion_damage = 0.0f;
        a->explosion_range = 0.0f;
    }
    SetGlow(actor, 0.0f, 0.0f, 0.0f, 0.0f);
}

// Sorts a hit by its source and by whether the obstacle is armed. Explosive attackers and
// obstacles without a threshold get the base damage; other hits can arm an obstacle but not
// destroy it outright, so the countdown gets its time.
float ActorAIDamageableObstacle::TakeDamage(Actor* actor, Actor* attacker, int damageType, float amount) {
    DamageableObstacleState* s = DamageableObstacleState::Of(actor);
    if (!s) return CindervaleActorAI::TakeDamage(actor, attacker, damageType, amount);
    s->stayAwake = 1;
    // An explosion specialist behind the shot boosts the blast (the enhancements change the
    // obstacle's own values) and blows it up at once.
    if (EnhancementManager::ApplyExplosionSpecialist(actor, attacker)) {
        // With the timer at 0, the next armed update with a positive step sets off the
        // self-destruction even if this hit does not end it.
        s->selfDestructTimer = 0.0f;
        return CindervaleActorAI::TakeDamage(actor, attacker, damageType, MaxHealth(actor));
    }
    // Self-destruction is already under way, so further hits count for nothing.
    if (s->selfDestructDelay > 0.0f) return 0.0f;
    const float threshold = Threshold(actor);
    CindervaleActorAttributesData* source = Attributes(attacker);
    if ((attacker && source && source->explosion_damage > 0.0f) || threshold <= 0.0f)
        return CindervaleActorAI::TakeDamage(actor, attacker, damageType, amount);
    const float before = actor->hitPoints;
    if (before >= threshold) {
        float dealt = CindervaleActorAI::TakeDamage(actor, attacker, damageType, amount);
        const float armed = ArmedHealth(actor);
        // A hit that leaves more than the armed health stands as dealt, even if it took the health
        // below the threshold. A heavier one is pulled back: at health 100 and threshold 30, a
        // deadly shot leaves 1 and reports 99. Clearing selfDestructDelay calls off the death the
        // base call may have begun.
        if (actor->hitPoints > armed && !(s->selfDestructDelay > 0.0f)) return dealt;
        // One hit from anything but an explosion leaves an unarmed obstacle at 1, armed.
        s->selfDestructDelay = 0.0f;
        actor->hitPoints = armed;
        return before - armed;
    }
    CindervaleActorAttributesData* a = Attributes(actor);
    const float full = a ? a->self_destruct_time_in_seconds : 0.0f;
    // For the first half second of the countdown, hits are passed on with no damage, so a quick
    // follow-up shot cannot skip it. With 3 seconds in full, damage counts again once the timer is
    // down to 2.5.
    if (s->selfDestructTimer > full - 0.5f) return CindervaleActorAI::TakeDamage(actor, attacker, 0, 0.0f);
    return CindervaleActorAI::TakeDamage(actor, attacker, damageType, amount);
}

// ---- Hacking device -------------------------------------------------------------------------------

float ActorAIHackingDevice::HackTimeFor(Actor* actor) {
    int type = InteractionOf(actor);
    float fallback = type == kConsole || type == kButton ? 0.2f : 1.0f;
    KeyValueStore* store = actor ? actor->key_values : nullptr;
    KeyValueFloat* value = store ? store->FindFloat("hack_time") : nullptr;
    if (!value) return fallback;
    float t = value->value;
    if (std::isfinite(t) && t >= 0.01f) return t;
    float used = std::isfinite(t) ? 0.01f : fallback;
    if (!s_hackTimeReported.exchange(true))
        VQ_Log(1, "HackingDevice: hack_time %g cannot be hacked in; %g s is used.", (double)t, (double)used);
    return used;
}

void ActorAIHackingDevice::CreateState(Actor* actor) {
    if (!actor) return;
    // Skips the obstacle's CreateState, which would set its flags and attach the smaller state;
    // the device state attached below serves both sets of methods.
    CindervaleActorAI::CreateState(actor);
    actor->flags = kFlags;
    AttachState(actor, new HackingDeviceState());
    DeclareBoolean(actor, "indestructible");
    DeclareBoolean(actor, "friend_or_foe");
}

void ActorAIHackingDevice::OnGameStart(Actor* actor) {
    ActorAIDamageableObstacle::OnGameStart(actor);
    HackingDeviceState* s = HackingDeviceState::Of(actor);
    if (!s) return;
    actor->actionTimer = 0.0f;
    // Emptied first, so that a second start does not list the links twice.
    s->linkedActors.Clear();
    s->linkedSoundSources.Clear();
    KeyValueStore* store = actor->key_values;
    for (int i = 0; store && i < store->GetCount(); ++i) {
        KeyValue* value = store->GetAt(i);
        // Links are the stage object references among the key values, whatever their names. They
        // are held as handles because a linked object may be deleted before the hack is done.
        if (value->GetType() != KEY_VALUE_STAGE_OBJECT_REFERENCE) continue;
        StageObject* object = static_cast<KeyValueStageObjectReference*>(value)->Get();
        if (!object) continue;
        if (object->kind == STAGE_OBJECT_ACTOR) {
            s->linkedActors.Add(ActorHandle(static_cast<Actor*>(object)));
        } else if (object->kind == STAGE_OBJECT_SOUND_SOURCE) {
            StageObjectHandle handle;
            handle.Set(object);
            s->linkedSoundSources.Add(handle);
        }
    }
    CindervaleActorAttributesData* a = Attributes(actor);
    // Without a linked actor there is nothing to operate, so the tip goes and consoles, terminals
    // and buttons lose their interaction. Linked sounds alone do not prevent this, and a powercell
    // keeps its type.
    if (s->linkedActors.Count() == 0 && a) {
        a->interaction_tip = "";
        if (a->interaction_type == kConsole || a->interaction_type == kTerminal || a->interaction_type == kButton)
            a->interaction_type = kNone;
    }
    if (Parameter(actor, "indestructible")) actor->flags |= ACTOR_FLAG_INDESTRUCTIBLE;
    if (Parameter(actor, "friend_or_foe")) actor->flags |= ACTOR_FLAG_FRIEND_OR_FOE;
    s->hackTime = HackTimeFor(actor);
}

void ActorAIHackingDevice::OnUsedByActor(Actor* actor, Actor* user) {
    HackingDeviceState* s = HackingDeviceState::Of(actor);
    if (!s || !DeviceServices::ActorIsPlayer(user)) return;
    CindervaleActorAttributesData* a = Attributes(actor);
    // One hacker at a time: using the device again during a hack neither restarts the progress nor
    // changes the hacker.
    if (!s->hacker.Get()) {
        bool required = a && a->hacker_required;
        if (!required || DeviceServices::PlayerHasHackingTool(user)) {
            s->hacking = 1;
            s->hacker.Set(user);
            actor->actionTimer = 0.0f;
            if (HumanoidAnimationState* animation = HackAnimation(user)) animation->PlayHackAnimation();
        }
    }
    Stage* stage = StageOf(actor);
    // The click belongs to the press, not the hack: it also sounds when the hacking tool is
    // missing or a hack is already running.
    if (a && a->interaction_type == kButton && a->sound && stage) {
        float at[3];
        actor->GetWorldPosition(at);
        stage->PlaySoundAtPosition(a->sound, at, 5, actor, 1.0f, 1.0f);
    }
}

void ActorAIHackingDevice::Update(Actor* actor, ActorControls* controls, float dt) {
    ActorHandle self(actor);
    ActorAIDamageableObstacle::Update(actor, controls, dt);
    HackingDeviceState* s = self.Get() ? HackingDeviceState::Of(actor) : nullptr;
    if (!s || !s->hacking) return;
    Actor* hacker = s->hacker.Get();
    // Progress stands still, without being lost, while the recorded hacker is not a living player.
    if (!AIHelpers::IsInUseAndAlive(hacker) || !DeviceServices::ActorIsPlayer(hacker)) return;
    if (!(dt >= 0.0f) || !(dt < 1.0e6f)) dt = 0.0f;
    CindervaleActorAttributesData* a = Attributes(actor);
    float speed = 1.0f;
    // The tool is checked on each update, so losing it stops the progress. It doubles the speed
    // only where the device requires it.
    if (a && a->hacker_required) speed = DeviceServices::PlayerHasHackingTool(hacker) ? 2.0f : 0.0f;
    // The timer is a share of the whole, not seconds. A hack_time of 3 finishes after about 3
    // seconds, or 1.5 on a device that requires the tool.
    actor->actionTimer += speed * dt / s->hackTime;
    if (actor->actionTimer > 1.0f) FinishHacking(actor);
}

void ActorAIHackingDevice::FinishHacking(Actor* actor) {
    HackingDeviceState* s = HackingDeviceState::Of(actor);
    Actor* hacker = s ? s->hacker.Get() : nullptr;
    if (!AIHelpers::IsInUseAndAlive(hacker) || !DeviceServices::ActorIsPlayer(hacker)) return;
    ActorHandle self(actor);
    // Reset before the first command goes out, so an update caused by one of the calls below
    // cannot finish the same hack again.
    s->hacking = 0;
    actor->actionTimer = 0.0f;
    SendCommand(hacker, "hacking_finished", (float)actor->serial_number);
    if (!self.Get() || HackingDeviceState::Of(actor) != s) return;
    if (HumanoidAnimationState* animation = HackAnimation(s->hacker.Get())) animation->StopHackAnimation();
    DeviceServices::TargetCompleted(actor, s->hacker.Get());
    if (!self.Get() || HackingDeviceState::Of(actor) != s) return;
    CindervaleActorAttributesData* a = Attributes(actor);
    if (a && a->interaction_type == kConsole) {
        // A console works once: losing its type here takes it out of use. Terminals and buttons
        // keep theirs and can be hacked again.
        a->interaction_type = kNone;
        a->interaction_tip = "";
        SetGlow(actor, 0.0f, 0.0f, 0.0f, 1.0f);
        // A console sends its own command in place of "hack", so its links are not armed by this
        // code and its linked sounds are not started.
        for (int i = 0; i < s->linkedActors.Count(); ++i) {
            Actor* linked = s->linkedActors[i].Get();
            if (AIHelpers::IsInUseAndAlive(linked)) SendCommand(linked, "console_hacked", 0.0f);
            if (!self.Get() || HackingDeviceState::Of(actor) != s) return;
        }
    } else {
        SendHackToLinkedObjects(actor);
        if (!self.Get() || HackingDeviceState::Of(actor) != s) return;
    }
    // Cleared last: while the links are being notified the device still counts as taken, and
    // OnUsedByActor starts no new hack.
    s->hacker.Clear();
}

void ActorAIHackingDevice::SendHackToLinkedObjects(Actor* actor) {
    HackingDeviceState* s = HackingDeviceState::Of(actor);
    if (!s) return;
    ActorHandle self(actor);
    // A device that still exists but has been given another state counts as gone too, because s
    // would point to freed memory.
    auto gone = [&]() { return !self.Get() || HackingDeviceState::Of(actor) != s; };
    char serial[32];
    snprintf(serial, sizeof serial, "%.9g", (double)actor->serial_number);
    // A link's command may delete other links or the device itself: each is resolved at its turn.
    for (int i = 0; i < s->linkedActors.Count(); ++i) {
        Actor* linked = s->linkedActors[i].Get();
        if (!AIHelpers::IsInUseAndAlive(linked) || !linked->parameters.ai) continue;
        // The signal comes before the command so that a biotank can be disarmed before "hack"
        // would arm it.
        linked->parameters.ai->OnHackSignal(linked, actor, "hack", serial);
        if (gone()) return;
        // The signal may have removed the link, so the handle is resolved again for the command.
        linked = s->linkedActors[i].Get();
        if (linked && linked->parameters.ai) linked->parameters.ai->OnCommand(linked, "hack", serial);
        if (gone()) return;
    }
    Stage* stage = StageOf(actor);
    for (int i = 0; i < s->linkedSoundSources.Count(); ++i) {
        StageObject* object = s->linkedSoundSources[i].Get();
        if (!object || object->kind != STAGE_OBJECT_SOUND_SOURCE) continue;
        if (stage)
            stage->SendStageObjectCommand(object, "TriggerStart", "");
        else
            object->OnCommand("TriggerStart", "");
        if (gone()) return;
    }
    // The script hears of the hack last, after the links have been told, and not at all if one of
    // them removed the device.
    if (stage) stage->stage_script.OnSentHack(actor->reference_number);
}

void ActorAIHackingDevice::OnDeath(Actor* actor) {
    HackingDeviceState* s = HackingDeviceState::Of(actor);
    ActorHandle self(actor);
    if (s && s->hacker.Get()) {
        Actor* hacker = s->hacker.Get();
        // Frees a player who is in the middle of a hack; the animation is stopped only after
        // checking that the device and the hacker survived the command.
        SendCommand(hacker, "hacking_finished", (float)actor->serial_number);
        if (!self.Get() || HackingDeviceState::Of(actor) != s) return;
        hacker = s->hacker.Get();
        if (DeviceServices::ActorIsPlayer(hacker))
            if (HumanoidAnimationState* animation = HackAnimation(hacker)) animation->StopHackAnimation();
    }
    // Destroying a powercell counts as hacking it: its links get the same signal and command as
    // from a finished hack.
    if (s && InteractionOf(actor) == kPowercell) {
        SendHackToLinkedObjects(actor);
        if (!self.Get() || HackingDeviceState::Of(actor) != s) return;
    }
    if (s) s->hacker.Clear();
    // Comes last because the base handlers may remove the actor, and the steps above need its
    // state.
    ActorAIDamageableObstacle::OnDeath(actor);
}

void ActorAIHackingDevice::OnCommand(Actor* actor, const char* name, const char* value) {
    ActorHandle self(actor);
    // Goes past the obstacle's OnCommand on purpose: through it, a "hack" would arm consoles and
    // terminals as if they were barrels.
    CindervaleActorAI::OnCommand(actor, name, value);
    HackingDeviceState* s = self.Get() ? HackingDeviceState::Of(actor) : nullptr;
    if (!s || !name) return;
    // Breaks off a hack: progress is lost and the device is free for the next user.
    if (strcmp(name, "clear") == 0) {
        Actor* hacker = s->hacker.Get();
        if (AIHelpers::IsInUseAndAlive(hacker))
            if (HumanoidAnimationState* animation = HackAnimation(hacker)) animation->StopHackAnimation();
        s->hacking = 0;
        actor->actionTimer = 0.0f;
        s->hacker.Clear();
    } else if (strcmp(name, "hack") == 0 && InteractionOf(actor) == kPowercell) {
        // Flips the flag, so two hacks before the next update cancel out. Update does the rest,
        // lowering the health and running the countdown.
        s->hacked = s->hacked ? 0 : 1;
    }
}

float ActorAIHackingDevice::TakeDamage(Actor* actor, Actor* attacker, int damageType, float amount) {
    // A powercell follows the obstacle rules of arming and countdown. The other types go straight
    // to ActorAI, past the threshold handling.
    if (InteractionOf(actor) == kPowercell)
        return ActorAIDamageableObstacle::TakeDamage(actor, attacker, damageType, amount);
    return ActorAI::TakeDamage(actor, attacker, damageType, amount);
}
