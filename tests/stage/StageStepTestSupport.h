#pragma once
// Shared set-up for the step, damage and movement tests: the actor world with a prototype whose
// hooks each test sets, and a recording audio service with a program of reference width 1280.
#include <functional>
#include <string>
#include <vector>

#include "../actors/ActorsTestSupport.h"
#include "core/ProgramDescription.h"
#include "core/vq_api.h"

// A prototype whose hooks are set per test (all empty by default).
class ScriptedAI : public ActorAI {
public:
    ScriptedAI() : ActorAI("Scripted") {}
    void Update(Actor* actor, ActorControls* controls, float dt) override {
        if (on_update) on_update(actor, controls, dt);
    }
    bool ShouldStayAwake(Actor* actor, float shake) override { return stay_awake; }
    float TakeDamage(Actor* actor, Actor* attacker, int kind, float amount) override {
        taken.push_back(actor);
        actor->hitPoints -= amount;
        return amount;
    }
    void OnDeath(Actor* actor) override { deaths.push_back(actor); }
    void OnCommand(Actor* actor, const char* name, const char* value) override { commands.push_back(name); }
    std::function<void(Actor*, ActorControls*, float)> on_update;
    bool stay_awake = false;
    std::vector<Actor*> taken;
    std::vector<Actor*> deaths;
    std::vector<std::string> commands;
};

class StageWorld : public ActorWorld {
protected:
    void SetUp() override;
    void TearDown() override;
    Actor* Make(float x, float y, const std::string& extra = "");
    ScriptedAI* ai = nullptr;
    vq_program_t program{};
    vq_program_t* saved_program = nullptr;
};

// The recording audio service installed while a StageWorld lives.
struct PlayedSound {
    float volume, pan, frequency;
};
extern std::vector<PlayedSound> g_played_sounds;
