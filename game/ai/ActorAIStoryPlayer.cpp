/*
 * Runs a logic device around a sequence player that its state owns. Creating the state makes the
 * player and declares the keys; game start reads them, fetches the subtitle emitter and loads the
 * sequence, and the loaded flag then gates the playing of nodes. Commands and a player's use step
 * through the sequence, while Update advances it with time. Signals can remove the device in the
 * middle of a call, so the state is looked up again before it is used further.
 */
#include "ai/ActorAIStoryPlayer.h"

#include <cstring>

#include "actors/Actor.h"
#include "actors/CindervaleAIState.h"
#include "actors/StorySequencePlayer.h"
#include "ai/DeviceParameters.h"
#include "ai/DeviceServices.h"
#include "stage/KeyValueStore.h"
#include "stage/WorldServices.h"
#include "ui/Screen.h"

namespace {

const char kStoryFile[] = "screen_contents.xml";
const char kUnset[] = "unset";

UIComp* FindStageSubtitleEmitter() {
    if (!EngineSettings::GetBool("draw_subtitles_on_ui_emitter")) return nullptr;
    Screen* stage = Screen::FindScreen("Stage");
    return stage ? stage->GetComp("subtitle_emitter") : nullptr;
}

// Never null, since the setter puts the default back for a null argument; OnGameStart calls it
// without a test.
ActorAIStoryPlayer::SubtitleEmitterLookup s_emitterLookup = FindStageSubtitleEmitter;

}  // namespace

StoryPlayerState::StoryPlayerState() : player(StorySequencePlayer::Create()) {}

StoryPlayerState::~StoryPlayerState() { delete player; }

StoryPlayerState* StoryPlayerState::Of(Actor* actor) {
    return actor ? dynamic_cast<StoryPlayerState*>(actor->aiState) : nullptr;
}

void ActorAIStoryPlayer::SetSubtitleEmitterLookup(SubtitleEmitterLookup lookup) {
    s_emitterLookup = lookup ? lookup : FindStageSubtitleEmitter;
}

void ActorAIStoryPlayer::CreateState(Actor* actor) {
    if (!actor) return;
    delete actor->aiState;
    StoryPlayerState* s = new StoryPlayerState();
    actor->aiState = s;
    DeclareCommonParameters(actor);
    s->player->SetOwner(actor);
    DeviceParameters::DeclareString(actor->key_values, "story_sequence", kUnset);
    DeviceParameters::DeclareFloat(actor->key_values, "Z_OFFSET", 0.0f);
}

// The sound is stopped and the player cleared before the base call, while the state that owns the
// player is still there.
void ActorAIStoryPlayer::DestroyState(Actor* actor) {
    if (StoryPlayerState* s = StoryPlayerState::Of(actor)) {
        s->player->StopSound();
        s->player->Clear();
    }
    ActorAILogicComponent::DestroyState(actor);
}

void ActorAIStoryPlayer::OnGameStart(Actor* actor) {
    StoryPlayerState* s = StoryPlayerState::Of(actor);
    if (!s) return;
    ReadCommonParameters(actor);
    s->player->SetOwner(actor);
    s->player->SetSubtitleEmitter(s_emitterLookup());
    KeyValueStore* keys = actor->key_values;
    const char* name = keys ? keys->GetString("story_sequence", kUnset) : kUnset;
    s->loaded = 0;
    if (name && strcmp(name, kUnset) != 0) s->loaded = s->player->LoadSequence(kStoryFile, name) ? 1 : 0;
    // The offset is touched only when the key exists, and just the height comes from the stage: a
    // Z_OFFSET of 40 gives (0, 0, 40).
    if (keys && keys->Find("Z_OFFSET")) {
        s->player->offset[0] = s->player->offset[1] = 0.0f;
        s->player->offset[2] = DeviceParameters::ReadFiniteFloat(actor, keys, "Z_OFFSET", 0.0f);
    }
}

void ActorAIStoryPlayer::Update(Actor* actor, ActorControls*, float dt) {
    StoryPlayerState* s = StoryPlayerState::Of(actor);
    if (!s) return;
    UpdateSignals(actor, dt);
    // A signal may have deleted the device.
    if (StoryPlayerState::Of(actor) != s) return;
    s->player->Update(dt);
}

void ActorAIStoryPlayer::OnCommand(Actor* actor, const char* name, const char* value) {
    StoryPlayerState* s = StoryPlayerState::Of(actor);
    if (!s || !name) return;
    if (strcmp(name, "game_paused") == 0) {
        s->player->Pause();
    } else if (strcmp(name, "game_unpaused") == 0) {
        s->player->Resume();
    } else if (strcmp(name, "hack") == 0) {
        // A value of 0 or more plays the next node, so "0" and "1" do the same; "-1" skips the
        // node, but only while the player is waiting. Text that does not parse is ignored.
        float v = 0.0f;
        if (!s->loaded || !DeviceParameters::ParseCommandValue(value, &v)) return;
        if (v >= 0.0f)
            s->player->PlayNode(false);
        else if (s->player->IsWaiting())
            s->player->SkipNode();
    } else if (strcmp(name, "should_send_hack") == 0) {
        SendSignal(actor, 0.0f);
    }
}

void ActorAIStoryPlayer::OnUsedByActor(Actor* actor, Actor* user) {
    StoryPlayerState* s = StoryPlayerState::Of(actor);
    if (!s || !user) return;
    // Only a player's actor reads the device; an enemy brushing past it plays nothing.
    CindervaleAIState* us = user->GetCindervaleState();
    if (!us || !us->player) return;
    // A device placed as a mission's collect target is collected by a player's use, as every used
    // prop is (the mission's collect goal never completed for a story device).
    if (actor->key_values && actor->key_values->GetBoolean("is_mission_collect_target", false)) {
        // The handle is taken before the collect call because that call may delete the device or
        // replace its state; both are tested before the sequence is touched.
        ActorHandle self(actor);
        DeviceServices::CollectTargetUsed(actor, user);
        if (!self.Get() || StoryPlayerState::Of(actor) != s) return;
    }
    if (s->loaded) s->player->PlayNode(false);
}
