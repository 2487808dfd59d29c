/*
 * Runs two kinds of prop: objects an actor can use, and a screen that plays a story sequence. A
 * use is reported as a collected target if the prop is marked so, and then, for a player, branches
 * on the interaction type: evidence is killed at once, while the other types open screens or end
 * the timeline. Removal of a story device is deferred through a flag in the actor's state, which
 * Update turns into a self-destruct control bit; the kill happens when that action arrives. The
 * screen prop fills in default key values when its state is created, copies them into the state at
 * game start, then advances its story each update.
 */
#include "ai/ActorAIInteractive.h"

#include <atomic>
#include <cmath>
#include <cstdio>
#include <cstring>

#include "actors/Actor.h"
#include "actors/CindervaleActorAttributesData.h"
#include "actors/LogicDeviceStates.h"
#include "actors/StorySequencePlayer.h"
#include "ai/DeviceServices.h"
#include "core/EngineFlags.h"
#include "core/Log.h"
#include "core/vq_api.h"
#include "stage/KeyValue.h"
#include "stage/KeyValueStore.h"
#include "stage/Stage.h"

namespace {

// Compared as case-sensitive prefixes, so "ModsList" counts as a tool screen through "Mods", while
// "mods" does not.
const char* const kToolScreens[] = {"StageEditor",  "Developer", "Publish",   "Mods",
                                    "ApplyingMods", "CreateMod", "FilePicker"};

// Falls back to the current stage for a null actor or one without a stage; callers still test the
// result for null.
Stage* StageOf(Actor* actor) { return actor && actor->stage ? actor->stage : Stage::Get(); }

int InteractionOf(Actor* actor) {
    CindervaleActorAttributesData* a = CindervaleActorAttributesData::Of(actor);
    return a ? a->interaction_type : 0;
}

bool Boolean(Actor* actor, const char* name, bool fallback) {
    return actor->key_values ? actor->key_values->GetBoolean(name, fallback) : fallback;
}

const char* String(Actor* actor, const char* name) {
    return actor->key_values ? actor->key_values->GetString(name, nullptr) : nullptr;
}

// A missing, empty or unknown screen name makes this a no-op. Otherwise the messages go out first
// and the screen is opened last.
void PushStoryScreen(Actor* prop) {
    const char* screen = String(prop, "screen_to_push");
    if (!screen || !*screen || !DeviceServices::ScreenExists(screen)) return;
    if (ActorAIInteractive::IsToolScreen(screen) && !VQ_IsDeveloperModeEnabled()) {
        char shown[128];
        snprintf(shown, sizeof shown, "%s", screen);
        VQ_Log(1, "Interactive: screen '%s' refused.", shown);
        return;
    }
    nString name(screen);
    KeyValueStore* store = prop->key_values;
    // Every string value of the prop is sent, including "screen_to_push" itself; the type test is
    // what makes the cast to KeyValueString valid.
    for (int i = 0; store && i < store->GetCount(); ++i) {
        KeyValue* value = store->GetAt(i);
        if (value->GetType() != KEY_VALUE_STRING) continue;
        DeviceServices::MessageScreen(name.c_str(), value->GetName().c_str(),
                                      static_cast<KeyValueString*>(value)->value.c_str());
    }
    DeviceServices::OpenScreen(name.c_str());
}

}  // namespace

// The kind is checked before the cast, so a null actor, a missing state or another prototype's
// state all give null.
InteractiveState* InteractiveState::Of(Actor* actor) {
    ActorAIState* s = actor ? actor->aiState : nullptr;
    return s && s->kind == KIND_INTERACTIVE ? static_cast<InteractiveState*>(s) : nullptr;
}

bool ActorAIInteractive::IsToolScreen(const char* name) {
    if (!name) return false;
    for (const char* prefix : kToolScreens)
        if (strncmp(name, prefix, strlen(prefix)) == 0) return true;
    return false;
}

void ActorAIInteractive::CreateState(Actor* actor) {
    if (!actor) return;
    CindervaleActorAI::CreateState(actor);
    actor->flags = kFlags;
    // The base class may have left a state of its own, so it is deleted before the interactive one
    // takes its place.
    delete actor->aiState;
    actor->aiState = new InteractiveState();
    KeyValueStore* store = actor->key_values;
    // Evidence counts as a collect target by default, but only when the key is absent: a stored
    // false is kept.
    if (InteractionOf(actor) == kEvidence && store && !store->Find("is_mission_collect_target")) {
        KeyValueBoolean* value = store->SetBoolean("is_mission_collect_target", true);
        if (value) value->SetFlag(KeyValue::kFlagSaved, 1);
    }
}

void ActorAIInteractive::DestroyState(Actor* actor) {
    if (!actor) return;
    CindervaleActorAI::DestroyState(actor);
    delete actor->aiState;
    actor->aiState = nullptr;
}

void ActorAIInteractive::OnUsedByActor(Actor* actor, Actor* user) {
    InteractiveState* s = InteractiveState::Of(actor);
    if (!s) return;
    ActorHandle self(actor);
    // Calls out of this method may destroy the actor or replace its state. The handle is tested
    // first, so the actor pointer is not followed once the handle no longer resolves.
    auto gone = [&]() { return !self.Get() || InteractiveState::Of(actor) != s; };
    const bool player = DeviceServices::ActorIsPlayer(user);
    const int type = InteractionOf(actor);
    // Reported for any user, before the player test below; the interaction type was already read,
    // so a change made during this call does not alter the branch taken.
    if (Boolean(actor, "is_mission_collect_target", false)) DeviceServices::CollectTargetUsed(actor, user);
    if (gone()) return;
    if (type == kEvidence && player) {
        if (Stage* stage = StageOf(actor)) stage->KillActor(actor);
        return;
    }
    if (!player) return;
    if (type == kStoryDevice) {
        // Later uses then match no branch, while this one still runs to its end because it tests
        // the local copy of the type.
        if (Boolean(actor, "deactivate_after_interaction", false))
            if (CindervaleActorAttributesData* a = CindervaleActorAttributesData::Of(actor))
                a->interaction_type = kOther;
        if (Boolean(actor, "remove_after_interaction", false)) {
            // The actor stays alive for the rest of this call, which still reads its key values;
            // the script hears "removed" now, before the kill.
            s->removeRequested = 1;
            if (Stage* stage = StageOf(actor)) stage->stage_script.OnActorEvent(actor->reference_number, "removed");
            if (gone()) return;
        }
        const char* action = String(actor, "action");
        if (action && strcmp(action, "push_screen") == 0)
            PushStoryScreen(actor);
        else
            DeviceServices::EndTimeline();
    } else if (type == kGeneratorConsole) {
        CindervaleAIState* us = user->GetCindervaleState();
        DeviceServices::GiveScreenObject("Hacks", "cindervale_player", us ? (void*)us->player : nullptr);
        DeviceServices::OpenScreen("Hacks");
    }
}

void ActorAIInteractive::Update(Actor* actor, ActorControls* controls, float) {
    InteractiveState* s = InteractiveState::Of(actor);
    // The flag is not cleared here, so the bit is raised again on each update until the actor is
    // gone.
    if (s && s->removeRequested && controls) controls->actionBits |= ACTOR_ACTION_SELF_DESTRUCT;
}

void ActorAIInteractive::OnAction(Actor* actor, ActorActionEvent* event, float) {
    if (!actor || !event || event->actionId != GetActorActionId("self_destruct")) return;
    if (Stage* stage = StageOf(actor)) stage->KillActor(actor);
}

// ---- Screen ---------------------------------------------------------------------------------------

void ActorAIScreen::CreateState(Actor* actor) {
    if (!actor) return;
    delete actor->aiState;
    actor->aiState = new ScreenState();
    DeclareCommonParameters(actor);
    actor->flags = kFlags;
    KeyValueStore* store = actor->key_values;
    if (!store) return;
    // Defaults are written only for absent keys, so values already in the store win. Without a
    // graphics interface the bitmap entry is created holding null.
    if (!store->Find("bitmap")) {
        vq_graphics_api_t* g = vq ? vq->graphics : nullptr;
        vq_bitmap_t* bitmap = g && g->LoadBitmap ? g->LoadBitmap(kDefaultBitmap, 4) : nullptr;
        if (KeyValueBitmap* value = store->SetBitmap("bitmap", bitmap)) value->SetFlag(KeyValue::kFlagSaved, 1);
    }
    if (!store->Find("luminocity"))
        if (KeyValueFloat* value = store->SetFloat("luminocity", 0.9f)) value->SetFlag(KeyValue::kFlagSaved, 1);
}

void ActorAIScreen::DestroyState(Actor* actor) {
    ScreenState* s = actor ? ActorAIState::AsScreenState(actor->aiState) : nullptr;
    // The story must be silenced and cleared before the base call, since the state that holds its
    // pointer is given up there.
    if (s && s->story) {
        s->story->StopSound();
        s->story->Clear();
    }
    ActorAILogicComponent::DestroyState(actor);
}

void ActorAIScreen::OnGameStart(Actor* actor) {
    ScreenState* s = actor ? ActorAIState::AsScreenState(actor->aiState) : nullptr;
    if (!s) return;
    ReadCommonParameters(actor);
    KeyValueStore* store = actor->key_values;
    const char* sequence = store ? store->GetString("story_sequence", nullptr) : nullptr;
    // The literal "unset" means no sequence, like a missing key. An existing player is reused and
    // just loads the sequence again.
    if (sequence && strcmp(sequence, "unset") != 0) {
        if (!s->story) s->story = StorySequencePlayer::Create();
        s->story->LoadSequence(kStoryFile, sequence);
    }
    if (store && store->GetBoolean("indestructible", false)) actor->flags |= ACTOR_FLAG_INDESTRUCTIBLE;
    if (KeyValueBitmap* bitmap = store ? store->FindBitmap("bitmap") : nullptr) s->bitmap = bitmap->value;
    float luminocity = store ? store->GetFloat("luminocity", 1.0f) : 1.0f;
    // A NaN or infinite value becomes 1.0, as does a missing one; a screen whose key was filled in
    // at creation gets 0.9 instead.
    s->luminocity = std::isfinite(luminocity) ? luminocity : 1.0f;
}

void ActorAIScreen::Update(Actor* actor, ActorControls*, float dt) {
    ScreenState* s = actor ? ActorAIState::AsScreenState(actor->aiState) : nullptr;
    if (!s) return;
    UpdateSignals(actor, dt);
    // Handling signals can replace or remove the state, so the pointer fetched above is checked
    // again before its story is touched.
    if (ActorAIState::AsScreenState(actor->aiState) != s) return;
    // NaN fails both comparisons, so a NaN, negative or huge step leaves the story where it is;
    // 0.016 advances it.
    if (s->story && dt >= 0.0f && dt < 1.0e6f) s->story->Update(dt);
}

void ActorAIScreen::OnCommand(Actor* actor, const char* name, const char* value) {
    ScreenState* s = actor ? ActorAIState::AsScreenState(actor->aiState) : nullptr;
    if (!s || !name) return;
    if (strcmp(name, "game_paused") == 0) {
        // The flag makes pause and resume take effect once per pair: two "game_paused" commands
        // followed by one "game_unpaused" give one Pause and one Resume.
        if (s->story && !s->storyPaused) {
            s->story->Pause();
            s->storyPaused = 1;
        }
    } else if (strcmp(name, "game_unpaused") == 0) {
        if (s->story && s->storyPaused) {
            s->story->Resume();
            s->storyPaused = 0;
        }
    } else if (strcmp(name, "should_send_hack") == 0) {
        SendSignal(actor, 0.0f);
    }
}
