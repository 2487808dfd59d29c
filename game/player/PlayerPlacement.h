#pragma once
// Where a player's actor starts on a stage and as which actor type, and its making there. The
// player record spawns through it; developer tools that place a hero without a record use it too.
// Main thread.
#include <string>

class Actor;
class Stage;
struct RoleDefinition;

struct PlayerStart {
    float position[3];
    float angle;
    std::string marker;  // the marker it came from, "nothing" without one
};

// Player `index` of `players`: at its own "player_%d" marker when every player has one, else on a
// line 60 units apart across the way from "entry_point" (or "player_1", or (100, 100)) to the first
// entry vehicle.
PlayerStart FindPlayerStart(Stage* stage, int index, int players);
// "actors/player-automatic.xml" for an automatic player, else the role's type for the level, else
// "actors/player.xml"; the stage's "player_actor_type_override" replaces it.
std::string PlayerActorFile(Stage* stage, const RoleDefinition* role, int role_level, bool automatic);
// Makes the actor at its start, awake, and logs where; null (with a report) when it cannot be made.
Actor* PlacePlayerActor(Stage* stage, int index, int players, const RoleDefinition* role, int role_level,
                        bool automatic);
