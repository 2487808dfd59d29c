/*
 * Lets a test set the answers the hero's controller gets as plain fields and read back what the
 * controller asked for. A test fills FakeInput, advances a hero with HeroWorld's Step and then
 * looks at the lists in FakeGame or at the hero's state. Step calls the controller's Update
 * directly, so work done by the stage around an update happens only when a test calls the stage
 * itself.
 */
#pragma once
// A stage with one or two heroes driven by the "Player" controller, fake devices and fake game
// rules that record what the hero asks of them.
#include <cmath>
#include <string>
#include <vector>

#include "../actors/ActorsTestSupport.h"
#include "actors/Actor.h"
#include "actors/ActorType.h"
#include "player/ActorAIPlayerControlled.h"
#include "player/CindervalePlayer.h"
#include "player/RoleList.h"
#include "stage/GameInterfaces.h"
#include "stage/Stage.h"

namespace playertest {

class FakeInput : public PlayerInput {
public:
    int GetDevice(int) override { return device; }
    // An action outside 0 to 4 reads as not held instead of reading past the array.
    bool IsActionDown(int, int action) override { return action >= 0 && action < 5 && down[action]; }
    void GetMoveVector(int, float* x, float* y) override {
        *x = move[0];
        *y = move[1];
    }
    bool GetAimVector(int, float* x, float* y) override {
        *x = aim[0];
        *y = aim[1];
        // The direction is written even when this is false, so the result tells whether the stick
        // counts, not the values.
        return stick;
    }
    bool GetPointer(int, float* x, float* y) override {
        *x = pointer[0];
        *y = pointer[1];
        return pointer_on;
    }
    bool IsAutoAimingOn() override { return auto_aim; }
    bool IsTouchAttackDown(int) override { return attack; }
    int device = 0;
    bool down[5] = {false, false, false, false, false};
    float move[2] = {0.0f, 0.0f};
    float aim[2] = {0.0f, 0.0f};
    bool stick = false;
    bool pointer_on = false;
    float pointer[2] = {0.0f, 0.0f};  // screen pixels
    bool auto_aim = true;
    bool attack = false;
};

class FakeGame : public CindervaleGameInterface {
public:
    int GetNumberOfPlayers() override { return (int)heroes.size(); }
    bool GetPlayer(int index, GamePlayerRecord* out) override {
        // An index out of range leaves the output record untouched.
        if (index < 0 || index >= (int)heroes.size()) return false;
        *out = GamePlayerRecord{heroes[index], 0.0f, {0, 0, 0}};
        return true;
    }
    void AddCredits(int32_t amount) override { credits.push_back(amount); }
    void AddKeycard(int kind) override { keycards.push_back(kind); }
    void ExitToMetagame() override { ++exits; }
    bool StartTimelineEvent(const char* name) override {
        // The request is noted before the answer, so a refused event is listed too.
        started.push_back(name);
        return name && std::string(name) == "Known";
    }
    // Vault is the one level this fake catalogue knows; any other name, or null, is refused.
    bool IsSecretLevel(const char* name) override { return name && std::string(name) == "Vault"; }
    void SendScreenMessage(const char* screen, const char* key, const char* value) override {
        messages.push_back(std::string(screen) + " " + key + "=" + value);
    }
    void PushScreen(const char* screen) override { pushed.push_back(screen); }
    std::vector<Actor*> heroes;
    std::vector<int32_t> credits;
    std::vector<int> keycards;
    int exits = 0;
    std::vector<std::string> started, messages, pushed;
};

// Pick-ups and devices carry a combat state, as their behaviours will give them.
class PropAI : public ActorAI {
public:
    PropAI() : ActorAI("TestProp") {}
    // Each actor gets a state of its own, which DestroyState deletes and clears.
    void CreateState(Actor* actor) override { actor->aiState = new CindervaleAIState(); }
    void DestroyState(Actor* actor) override {
        delete actor->aiState;
        actor->aiState = nullptr;
    }
};

class HeroWorld : public ActorWorld {
protected:
    void SetUp() override;
    void TearDown() override;
    // A type file with a CUSTOM_DATA node.
    void WriteType(const std::string& name, const std::string& parameters, const std::string& custom);
    // Places the actor on the ground, at height 0.
    Actor* Spawn(const std::string& type, float x, float y);
    // A hero bound to a player record with a role.
    Actor* SpawnHero(float x, float y, CindervalePlayer* record, bool role = true);
    void Step(Actor* hero, float dt = 1.0f / 60.0f);
    PlayerState* State(Actor* hero) { return ActorAIPlayerControlled::StateOf(hero); }
    // The cast relies on SetUp having registered the controller's prototype under this name.
    ActorAIPlayerControlled* Controller() {
        return static_cast<ActorAIPlayerControlled*>(ActorAI::FindByName("Player"));
    }
    FakeInput input;
    FakeGame game;
    // Player index 0; a test with two heroes makes its second record itself.
    CindervalePlayer player{0};
    RoleDefinition role;
};

}  // namespace playertest
