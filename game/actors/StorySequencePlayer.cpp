/*
 * Fallback story player and the factory hook that replaces it. Create asks the installed factory
 * first; otherwise it hands out this base class, which keeps its owner and subtitle emitter but
 * ignores the playback calls.
 */
#include "actors/StorySequencePlayer.h"

#include "actors/Actor.h"
#include "actors/CombatServices.h"

namespace {
StorySequencePlayer::Factory s_factory = nullptr;
}  // namespace

void StorySequencePlayer::SetOwner(Actor* actor) {
    if (actor) owner.Set(actor);
}

void StorySequencePlayer::SetSubtitleEmitter(UIComp* emitter) {
    if (emitter) subtitleEmitter = emitter;
}

bool StorySequencePlayer::LoadSequence(const char*, const char*) {
    CombatServices_ReportAbsent("StorySequencePlayer::LoadSequence");
    return false;
}

void StorySequencePlayer::Update(float) {}
void StorySequencePlayer::PlayNode(bool) {}
bool StorySequencePlayer::IsWaiting() { return false; }
void StorySequencePlayer::SkipNode() {}
void StorySequencePlayer::StopSound() {}
void StorySequencePlayer::Clear() {}
void StorySequencePlayer::Pause() {}
void StorySequencePlayer::Resume() {}

StorySequencePlayer* StorySequencePlayer::Create() {
    // A factory may return null: the fallback player is made then too, so callers need no null
    // check.
    StorySequencePlayer* player = s_factory ? s_factory() : nullptr;
    return player ? player : new StorySequencePlayer();
}

void StorySequencePlayer::SetFactory(Factory factory) { s_factory = factory; }
