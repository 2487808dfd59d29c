/*
 * Puts a player's actor on the stage in three steps: find a start position and angle from the
 * stage's markers, choose the actor file, then create the actor there. PlacePlayerActor runs the
 * other two functions and logs the outcome. Nothing is kept between calls, so each player's spot
 * depends only on the arguments and the stage's current contents.
 */
#include "player/PlayerPlacement.h"

#include <math.h>
#include <stdio.h>

#include <algorithm>

#include "actors/Actor.h"
#include "actors/ActorType.h"
#include "core/Log.h"
#include "player/RoleList.h"
#include "stage/KeyValueStore.h"
#include "stage/Stage.h"
#include "stage/StageObject.h"

// The index counts from 0 while the marker names count from 1. Numbered markers are used only if
// the whole set for the player count exists; with three players and no player_3, all of them share
// one fallback marker and are spread out by offset.
PlayerStart FindPlayerStart(Stage* stage, int index, int players) {
    PlayerStart start = {{100.0f, 100.0f, 0.0f}, 0.0f, "nothing"};
    if (!stage) return start;
    players = std::max(1, std::min(players, 4));
    char name[32];
    bool every_marker = true;
    for (int k = 1; k <= players && every_marker; ++k) {
        snprintf(name, sizeof name, "player_%d", k);
        every_marker = stage->GetMarkerById(name) != nullptr;
    }
    if (every_marker) {
        snprintf(name, sizeof name, "player_%d", index + 1);
        if (StageObject* marker = stage->GetMarkerById(name)) {
            marker->GetWorldPosition(start.position);
            start.angle = marker->transform.node.GetWorldAngle();
            start.marker = name;
            start.position[2] = 0.0f;
            return start;
        }
    }
    StageObject* marker = stage->GetMarkerById("entry_point");
    start.marker = "entry_point";
    if (!marker) {
        marker = stage->GetMarkerById("player_1");
        start.marker = "player_1";
    }
    if (marker) {
        marker->GetWorldPosition(start.position);
        start.angle = marker->transform.node.GetWorldAngle();
    } else {
        // Without a marker the position stays at the default (100, 100), and the sideways offset
        // below still applies.
        start.marker = "nothing";
    }
    // Across the line towards the first entry vehicle.
    float d[2] = {1.0f, 0.0f};
    Actor* vehicle = marker ? stage->GetActorById("entry_vehicle") : nullptr;
    if (vehicle) {
        float v[3];
        vehicle->GetWorldPosition(v);
        // The vector from vehicle to start, turned a quarter turn. With the start at (100, 100)
        // and the vehicle at (100, 0) this gives (100, 0), so players line up along x.
        float dx = start.position[1] - v[1], dy = v[0] - start.position[0];
        float length = sqrtf(dx * dx + dy * dy);
        // A vehicle on top of the start gives no direction; the x axis is kept and a division by
        // zero avoided.
        if (length > 0.0001f) {
            d[0] = dx / length;
            d[1] = dy / length;
        }
    }
    // Index 0 gets -30 and index 1 gets +30, so neighbours stand 60 units apart; a lone player
    // stays on the marker.
    float offset = players == 1 ? 0.0f : (2.0f * index - 1.0f) * 30.0f;
    start.position[0] += offset * d[0];
    start.position[1] += offset * d[1];
    start.position[2] = 0.0f;
    return start;
}

// Later choices win: the default file, then the automatic or role-level file, then a non-empty
// stage override, which replaces even the automatic one.
std::string PlayerActorFile(Stage* stage, const RoleDefinition* role, int role_level, bool automatic) {
    std::string file = "actors/player.xml";
    if (automatic)
        file = "actors/player-automatic.xml";
    else if (role && role->GetActorTypeForLevel(role_level))
        file = role->GetActorTypeForLevel(role_level);
    const char* override_file = stage ? stage->key_values.GetString("player_actor_type_override", nullptr) : nullptr;
    if (override_file && *override_file) file = override_file;
    return file;
}

// Returns null if there is no stage, the type cannot be loaded or creation fails, so callers must
// check the result.
Actor* PlacePlayerActor(Stage* stage, int index, int players, const RoleDefinition* role, int role_level,
                        bool automatic) {
    if (!stage) return nullptr;
    PlayerStart start = FindPlayerStart(stage, index, players);
    std::string file = PlayerActorFile(stage, role, role_level, automatic);
    ActorType* type = ActorType::Get(file.c_str(), 1);
    // Kind 1: the hero stands there from the start, like the stage's own actors.
    Actor* made = type ? stage->CreateActor(type, start.position, 1, start.angle) : nullptr;
    if (!made) {
        VQ_Log(2, "CindervalePlayer: player %d's actor '%s' could not be made.", index, file.c_str());
        return nullptr;
    }
    made->awake = true;
    made->MarkSpawnedAtRunTime();
    VQ_Log(0, "Player %d placed at '%s': (%.1f, %.1f) angle %.2f, actor '%s'.", index, start.marker.c_str(),
           start.position[0], start.position[1], start.angle, file.c_str());
    return made;
}
