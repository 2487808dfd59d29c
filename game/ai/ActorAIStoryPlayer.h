#pragma once
// The story player ("StoryPlayer"): an invisible logic device that plays a named story sequence
// (texts, images and voices in timed nodes) when signalled, and passes the sequence's own "hack"
// signals on to the devices linked to it. The sequence is played by the story sequence player the
// state owns; the links, one-shot behaviour and label are the logic component's. Placed as a visible
// story device, a player's use plays the next node as a signal of 0 would.
#include "actors/LogicComponent.h"

class StorySequencePlayer;
class UIComp;

class StoryPlayerState : public LogicState {
public:
    StoryPlayerState();
    ~StoryPlayerState() override;
    // The actor's story-player record, or null for any other state.
    static StoryPlayerState* Of(Actor* actor);

    StorySequencePlayer* player;  // owned
    uint8_t loaded = 0;           // a sequence was loaded at game start
};

class ActorAIStoryPlayer : public ActorAILogicComponent {
public:
    ActorAIStoryPlayer() : ActorAILogicComponent("StoryPlayer") {}

    void PreloadAssets() override {}
    void ReleaseAssets() override {}
    void CreateState(Actor* actor) override;
    void DestroyState(Actor* actor) override;
    void OnGameStart(Actor* actor) override;
    void Update(Actor* actor, ActorControls* controls, float dt) override;
    void OnCommand(Actor* actor, const char* name, const char* value) override;
    void OnUsedByActor(Actor* actor, Actor* user) override;

    // The HUD component subtitles go to: the "Stage" screen's "subtitle_emitter" while the engine
    // setting "draw_subtitles_on_ui_emitter" is on, else null. Looked up at game start on the main
    // thread (states are made on the stage-loading thread, while the screen stack may change).
    // Tests replace it; null puts the screen lookup back.
    typedef UIComp* (*SubtitleEmitterLookup)();
    static void SetSubtitleEmitterLookup(SubtitleEmitterLookup lookup);
};
