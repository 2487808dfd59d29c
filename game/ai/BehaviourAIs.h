#pragma once
// The behaviours' AI prototypes by their registered names.
class ActorAI;

// A new prototype of the behaviour registered under that name, or null when the name is unknown
// or its behaviour is not part of the game yet.
ActorAI* CreateBehaviourAI(const char* name);
// Registers every behaviour the game has, in the order of the game's AI table, each once (a name
// already registered is left as it is).
void RegisterBehaviourAIs();
// The game's AI table: the names in registration order.
int GetBehaviourAINameCount();
const char* GetBehaviourAIName(int index);

// The scenery behaviours the framework core registers itself: "Obstacle", "RotatingObstacle",
// "Wall" and "Simple", each unless its name is taken.
void RegisterSceneryAIs();
