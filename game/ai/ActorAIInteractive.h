#pragma once
// "Interactive": props a player uses — evidence (collected and gone), story devices (advance the
// story or open a screen with the prop's strings) and generator consoles (open "Hacks").
// "Screen": in-world displays showing a picture and a story sequence; on "should_send_hack" they
// send their logic signal, and they pause their sequence's sound while the game is paused.
#include "actors/CindervaleActorAI.h"
#include "actors/CindervaleAIState.h"
#include "actors/LogicComponent.h"

class InteractiveState : public CindervaleAIState {
public:
    InteractiveState() { kind = KIND_INTERACTIVE; }
    static InteractiveState* Of(Actor* actor);
    uint8_t removeRequested = 0;
};

class ActorAIInteractive : public CindervaleActorAI {
public:
    ActorAIInteractive() : CindervaleActorAI("Interactive") {}
    void CreateState(Actor* actor) override;
    void DestroyState(Actor* actor) override;
    void OnUsedByActor(Actor* actor, Actor* user) override;
    void Update(Actor* actor, ActorControls* controls, float dt) override;
    // Commands (the base ones too) do nothing to a prop.
    void OnCommand(Actor* actor, const char* name, const char* value) override {}
    void OnAction(Actor* actor, ActorActionEvent* event, float dt) override;

    enum InteractionType { kGeneratorConsole = 12, kStoryDevice = 14, kEvidence = 16, kOther = 19 };
    static constexpr uint32_t kFlags = 0x12;

    // Screens stage and mod data may not open outside developer mode (the game's tools).
    static bool IsToolScreen(const char* name);
};

class ActorAIScreen : public ActorAILogicComponent {
public:
    ActorAIScreen() : ActorAILogicComponent("Screen") {}
    void CreateState(Actor* actor) override;
    void DestroyState(Actor* actor) override;
    void OnGameStart(Actor* actor) override;
    void Update(Actor* actor, ActorControls* controls, float dt) override;
    void OnCommand(Actor* actor, const char* name, const char* value) override;

    static constexpr uint32_t kFlags = 0x12;
    static constexpr const char* kDefaultBitmap = "billboards/durorodi.jpg";
    static constexpr const char* kStoryFile = "screen_contents.xml";
};
