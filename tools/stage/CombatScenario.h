#pragma once
// Fights without the behaviours: a test combat AI ("TestCombat") that takes the nearest visible
// target, follows a path towards it, turns and fires; a passive target that can be marked as the
// player ("TestTarget"); and a game listener that blows up actors with "explosion_damage" when
// they die. Used by `vqstage scenario`, the actor tests, the combat fuzzer and the combat
// benchmark.
#include <cstdint>
#include <string>
#include <vector>

#include "actors/CindervaleActorAI.h"
#include "actors/CindervaleAIState.h"

class Actor;
class Stage;

// Humanoids among its actors (the "Humanoid" renderer) get an animation state that the test AI
// drives as the humanoid AIs will: movement, recoil, reloads, hit reactions and alertness.
class TestCombatAI : public CindervaleActorAI {
public:
    TestCombatAI() : CindervaleActorAI("TestCombat") {}
    explicit TestCombatAI(const char* name) : CindervaleActorAI(name) {}
    void CreateState(Actor* actor) override;
    void OnGameStart(Actor* actor) override;
    void Update(Actor* actor, ActorControls* controls, float dt) override;
    float TakeDamage(Actor* actor, Actor* attacker, int damageType, float amount) override;

private:
    // Closes in on the target along a path, turns to it and fires when in range.
    void Engage(Actor* actor, CindervaleAIState* state, Actor* target, ActorControls* controls, float dt);
};

// Advances and poses every animated actor once, as the stage's draw passes do in the game.
void AnimateScenarioActors(Stage* stage, float dt);

// Stands still; the tool marks one of them as the player.
class TestTargetAI : public CindervaleActorAI {
public:
    TestTargetAI() : CindervaleActorAI("TestTarget") {}
    void CreateState(Actor* actor) override;
};

// Registers the prototypes above (each once) and installs the scenario listener.
void RegisterScenarioPrototypes();
// Removes the listener (the prototypes stay registered until ActorAI::DeleteAll).
void UninstallScenarioListener();
// Marks the actor as the player (a non-null player record).
void MarkAsPlayer(Actor* actor);

// Once per process for the fuzzer and the benchmark: the engine's base services, res:// at the
// data folder, the scenario prototypes (and base ones for the data's other AI names), the friend
// groups, the physics materials, the object pools and the type look-ups. False when the folder
// cannot be used.
bool StartHeadlessCombatWorld(const std::string& dataDir);

// What a caller adds around the run: the game rules it installs once the stage is loaded (with
// the actor whose id is "player"), its per-frame work after each stage update, and its clean-up.
struct ScenarioGameHooks {
    void (*install)(Stage* stage, Actor* player);
    void (*frame)(Stage* stage, float seconds);
    void (*uninstall)();
};

// Something done to the stage before a frame's update: an actor (by id) uses another (the target's
// OnUsedByActor, as a hero's "use"), an actor is moved to (x, y), or a noise of a loudness is made
// at (x, y) (an explosion heard by every actor within 16 cells, as the rules' sound events deliver).
struct ScenarioEvent {
    enum Kind { USE, MOVE, NOISE, HACK, COMMAND, DAMAGE, DELETE };
    int frame;
    Kind kind;
    std::string actor;
    std::string target;  // the used actor, or the command's name
    float x, y;
    float loudness = 0.0f;  // NOISE
    std::string value;      // COMMAND: the command's value
    int damageKind = 0;     // DAMAGE: the kind (0..63) and the amount
    float amount = 0.0f;
};
// "F:USER:TARGET" (USE), "F:ID:X,Y" (MOVE), "F:X,Y:LOUDNESS" (NOISE), "F:ID" (HACK: the actor gets
// "hack" with value 0 and no sender), "F:ID:NAME:VALUE" (COMMAND), "F:ID:KIND:AMOUNT" (DAMAGE) or
// "F:ID" (DELETE) into an event; false for anything else (a loudness, place or amount that is not a
// finite number included).
bool ParseScenarioEvent(ScenarioEvent::Kind kind, const char* text, ScenarioEvent* out);

// Loads the stage file, builds its pathfinder, starts the game and runs the frames, printing a
// trace of positions, targets, hit points, shots and each actor's top action (and a logic device's
// signals sent); the process exit code. The events happen before their frames' updates.
int RunCombatScenario(const std::string& stageFile, uint32_t seed, int frames, FILE* out,
                      const ScenarioGameHooks* hooks = nullptr, const std::vector<ScenarioEvent>* events = nullptr);
