#include "actors/LogicComponent.h"

#include <cstdio>

#include "actors/Actor.h"
#include "core/Log.h"
#include "stage/KeyValue.h"
#include "stage/KeyValueStore.h"
#include "stage/Stage.h"

namespace {
ActorAILogicComponent::SignalWatcher s_signalWatcher = nullptr;
}  // namespace

void ActorAILogicComponent::SetSignalWatcher(SignalWatcher watcher) { s_signalWatcher = watcher; }

void ActorAILogicComponent::TellSignalWatcher(Actor* sender, StageObject* target, const char* name, const char* value) {
    if (s_signalWatcher) s_signalWatcher(sender, target, name, value);
}

LogicState::LogicState() : signalsSent(0), statusText("UNSET"), drawInGame(1), oneTimer(0), active(1), started(0) {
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
    ++state->signalsSent;
    // The stage script hears of the signal before it goes out; its handler may delete the sender.
    if (actor->stage) {
        actor->stage->stage_script.OnSentHack(actor->reference_number);
        if (!GetState(actor)) return;
    }
    char text[32];
    snprintf(text, sizeof text, "%.9g", value == 0.0f ? (double)actor->serial_number : (double)value);
    // A command may delete actors: each link is resolved when its turn comes.
    for (int i = 0; i < state->linkedActors.Count(); ++i) {
        Actor* target = state->linkedActors[i].Get();
        if (!target || target->serial_number == 0 || !(target->hitPoints > 0.0f) || !target->parameters.ai) continue;
        if (s_signalWatcher) s_signalWatcher(actor, target, "hack", text);
        target->parameters.ai->OnCommand(target, "hack", text);
        if (!GetState(actor)) return;
    }
    Stage* stage = actor->stage;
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
        if (state->pendingSignals[i] < 0.0f) {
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
