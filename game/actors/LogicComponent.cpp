/*
 * Carries a device's signal from its cause to the objects it is wired to. CreateState gives the
 * actor a LogicState, ReadCommonParameters fills its link lists from the key values, and
 * AddDelayedSignal with UpdateSignals turns waiting times into SendSignal calls. SendSignal may
 * run other devices' code or the stage script before it returns, so the sender's state may be gone
 * afterwards. Cycles are caught by origins: a signalled logic device remembers which serials led
 * to it and in which step, and a signal back to one of them is dropped.
 */
#include "actors/LogicComponent.h"

#include <cstdio>

#include "actors/Actor.h"
#include "core/Log.h"
#include "stage/KeyValue.h"
#include "stage/KeyValueStore.h"
#include "stage/Stage.h"

namespace {
ActorAILogicComponent::SignalWatcher s_signalWatcher = nullptr;

// Enough for any chain a designer wires; a longer one forgets its oldest origins.
const int kMaxHeardOrigins = 64;

bool Contains(const nArray<int32_t>& list, int32_t value) {
    for (int i = 0; i < list.Count(); ++i)
        if (list[i] == value) return true;
    return false;
}

// The sender and the devices whose signals it heard within the last step: the origins of the signal
// it sends now. Older entries are forgotten.
void CollectOrigins(Actor* actor, LogicState* state, nArray<int32_t>* origins) {
    // The sender is its own origin: A signals B in step 10 and B keeps (A, 10); when B signals in
    // step 11 its origins are B and A, so a link back to A is dropped. In step 12 the difference
    // is 2, the entry goes and the signal passes.
    origins->Add(actor->serial_number);
    const int32_t step = actor->stage->step_counter;
    for (int i = state->heardOrigins.Count() - 1; i >= 0; --i) {
        const LogicState::HeardOrigin& heard = state->heardOrigins[i];
        // An entry stamped ahead of the counter cannot be recent either, so it goes too.
        if (step - heard.step > 1 || heard.step > step) {
            state->heardOrigins.RemoveAt(i);
        } else if (!Contains(*origins, heard.serial)) {
            origins->Add(heard.serial);
        }
    }
}

// The target hears of the signal's origins, stamped with this step.
void PassOrigins(LogicState* target, const nArray<int32_t>& origins, int32_t step) {
    for (int i = 0; i < origins.Count(); ++i) {
        bool known = false;
        for (int k = 0; k < target->heardOrigins.Count(); ++k) {
            if (target->heardOrigins[k].serial != origins[i]) continue;
            // A known serial only gets the new step, so a device heard again takes no second place
            // of the 64.
            target->heardOrigins[k].step = step;
            known = true;
            break;
        }
        if (known) continue;
        if (target->heardOrigins.Count() >= kMaxHeardOrigins) target->heardOrigins.RemoveAt(0);
        target->heardOrigins.Add(LogicState::HeardOrigin{origins[i], step});
    }
}

void ReportCycle(Actor* sender, Actor* target, LogicState* targetState) {
    // The pair is remembered as long as the target's state lives; without this a running cycle
    // would log again each time round.
    if (Contains(targetState->cyclesReported, sender->serial_number)) return;
    targetState->cyclesReported.Add(sender->serial_number);
    VQ_Log(1,
           "Logic device '%s' (%d) signals '%s' (%d), whose own signal led to it within one step; the signal is "
           "dropped.",
           sender->id.Get(), sender->reference_number, target->id.Get(), target->reference_number);
}
}  // namespace

void ActorAILogicComponent::SetSignalWatcher(SignalWatcher watcher) { s_signalWatcher = watcher; }

void ActorAILogicComponent::TellSignalWatcher(Actor* sender, StageObject* target, const char* name, const char* value) {
    if (s_signalWatcher) s_signalWatcher(sender, target, name, value);
}

LogicState::LogicState() : signalsSent(0), statusText("UNSET"), drawInGame(1), oneTimer(0), active(1), started(0) {
    // Set in the body because the field is inherited; constructors of derived states such as
    // LogicExplosiveState run later and put in their own kind.
    kind = KIND_LOGIC;
}

LogicState* ActorAILogicComponent::GetState(Actor* actor) {
    return actor ? ActorAIState::AsLogicState(actor->aiState) : nullptr;
}

void ActorAILogicComponent::CreateState(Actor* actor) {
    if (!actor) return;
    delete actor->aiState;
    actor->aiState = new LogicState();
    DeclareCommonParameters(actor);
}

void ActorAILogicComponent::DestroyState(Actor* actor) {
    if (!actor) return;
    delete actor->aiState;
    actor->aiState = nullptr;
}

void ActorAILogicComponent::DeclareCommonParameters(Actor* actor) {
    if (!actor) return;
    // Assigned, not added: flags set earlier are lost, so a device that needs others must set them
    // after this call.
    actor->flags = ACTOR_FLAG_STATIC | ACTOR_FLAG_INDESTRUCTIBLE | ACTOR_FLAG_STAYS_ON_GROUND;
    actor->awake = true;
    KeyValueStore* store = actor->key_values;
    if (!store) return;
    for (const char* name : {"draw_in_game", "is_one_timer"}) {
        if (store->FindBoolean(name)) continue;
        if (KeyValueBoolean* value = store->SetBoolean(name, false)) value->SetFlag(KeyValue::kFlagSaved, 1);
    }
}

void ActorAILogicComponent::ReadCommonParameters(Actor* actor) {
    LogicState* state = GetState(actor);
    if (!state) return;
    // Emptied first, so reading twice does not link an object twice; without a key value store the
    // device ends up with no links.
    state->linkedActors.Clear();
    state->linkedObjects.Clear();
    KeyValueStore* store = actor->key_values;
    if (!store) return;
    state->drawInGame = store->GetBoolean("draw_in_game", false) ? 1 : 0;
    state->oneTimer = store->GetBoolean("is_one_timer", false) ? 1 : 0;
    for (int i = 0; i < store->GetCount(); ++i) {
        KeyValue* value = store->GetAt(i);
        if (value->GetType() != KEY_VALUE_STAGE_OBJECT_REFERENCE) continue;
        StageObject* object = static_cast<KeyValueStageObjectReference*>(value)->Get();
        if (!object) continue;
        // A device that signals itself would re-trigger inside its own signal, step after step.
        if (object == actor) {
            VQ_Log(1, "Logic device '%s' (%d) is linked to itself through '%s'; the link is ignored.", actor->id.Get(),
                   actor->reference_number, value->GetName().Get());
            continue;
        }
        if (object->kind == STAGE_OBJECT_ACTOR) {
            state->linkedActors.Add(ActorHandle(static_cast<Actor*>(object)));
        } else if (object->kind == STAGE_OBJECT_SOUND_SOURCE || object->kind == STAGE_OBJECT_MARKER) {
            StageObjectHandle handle;
            handle.Set(object);
            state->linkedObjects.Add(handle);
        }
    }
}

void ActorAILogicComponent::SendSignal(Actor* actor, float value) {
    LogicState* state = GetState(actor);
    if (!state) return;
    if (state->oneTimer && state->signalsSent > 0) return;
    // Counted before anything is sent, so a one-timer that is signalled back during its own signal
    // finds itself spent.
    ++state->signalsSent;
    // The stage script hears of the signal before it goes out; its handler may delete the sender.
    if (actor->stage) {
        actor->stage->stage_script.OnSentHack(actor->reference_number);
        if (!GetState(actor)) return;
    }
    char text[32];
    // Nine significant digits bring a float back exactly: 2.5 is sent as "2.5", and 0 from the
    // device with serial 42 as "42".
    snprintf(text, sizeof text, "%.9g", value == 0.0f ? (double)actor->serial_number : (double)value);
    Stage* stage = actor->stage;
    // Cycles are told apart by the stage's steps; a device outside a stage has none.
    nArray<int32_t> origins;
    if (stage) CollectOrigins(actor, state, &origins);
    // A command may delete actors: each link is resolved when its turn comes.
    for (int i = 0; i < state->linkedActors.Count(); ++i) {
        Actor* target = state->linkedActors[i].Get();
        // Dead actors and those without an AI get nothing. An actor without a LogicState still
        // gets the command, only without the cycle test.
        if (!target || target->serial_number == 0 || !(target->hitPoints > 0.0f) || !target->parameters.ai) continue;
        LogicState* targetState = stage ? GetState(target) : nullptr;
        if (targetState && Contains(origins, target->serial_number)) {
            ReportCycle(actor, target, targetState);
            continue;
        }
        // Done before the command, because the target may send its own signal inside OnCommand and
        // must already know where this one came from.
        if (targetState) PassOrigins(targetState, origins, stage->step_counter);
        if (s_signalWatcher) s_signalWatcher(actor, target, "hack", text);
        target->parameters.ai->OnCommand(target, "hack", text);
        // The link list being walked belongs to the sender's state, so the loop cannot go on once
        // that is gone.
        if (!GetState(actor)) return;
    }
    for (int i = 0; i < state->linkedObjects.Count(); ++i) {
        StageObject* object = state->linkedObjects[i].Get();
        if (!object) continue;
        if (object->kind == STAGE_OBJECT_SOUND_SOURCE) {
            if (s_signalWatcher) s_signalWatcher(actor, object, "TriggerStart", "");
            if (stage)
                stage->SendStageObjectCommand(object, "TriggerStart", "");
            else
                object->OnCommand("TriggerStart", "");
        } else if (object->kind == STAGE_OBJECT_MARKER && object->key_values) {
            if (s_signalWatcher) s_signalWatcher(actor, object, "allow_entry", "true");
            object->key_values->SetBoolean("allow_entry", true);
        }
    }
}

void ActorAILogicComponent::UpdateSignals(Actor* actor, float dt) {
    LogicState* state = GetState(actor);
    if (!state) return;
    for (int i = state->pendingSignals.Count() - 1; i >= 0; --i) {
        if (i >= state->pendingSignals.Count()) continue;
        state->pendingSignals[i] -= dt;
        // Strictly below zero: 0.05 with steps of 0.02 goes to 0.03, 0.01 and -0.01, and is sent
        // in the third update.
        if (state->pendingSignals[i] < 0.0f) {
            // Removed before sending, so a nested update cannot send it again. Signals added
            // meanwhile land at or behind this index and first count down in the next update.
            state->pendingSignals.RemoveAt(i);
            SendSignal(actor, 0.0f);
            // A signal may have deleted this component.
            if (GetState(actor) != state) return;
        }
    }
}

void ActorAILogicComponent::AddDelayedSignal(Actor* actor, float seconds) {
    if (LogicState* state = GetState(actor)) state->pendingSignals.Add(seconds);
}
