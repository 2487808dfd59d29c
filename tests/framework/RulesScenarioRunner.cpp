// The program the outside rules check runs: the game's rules and listener play a stage whose
// enemies are the combat test prototypes, with the game's hero (actors/hero.xml and its "Player"
// controller) steered by a script that pushes the move stick towards the nearest enemy and shoots
// at it once in range and in sight. The hero carries no weapon yet, so the script's shots stand in
// for its gun; the enemy behaviours are still the test prototypes.
//
//   rules_scenario_runner <data folder> <user folder> <stage file> <seconds>
//
// Prints the log, then "scenario: ..." lines; exits 0 when the level ended with all players dead.
#include <math.h>
#include <stdio.h>
#include <stdlib.h>

#include <string>

#include "../script/LuaTestSupport.h"
#include "CombatScenario.h"
#include "FrameworkTestSupport.h"
#include "actors/Actor.h"
#include "actors/ActorRenderer.h"
#include "actors/ActorType.h"
#include "actors/CindervaleAIState.h"
#include "core/EngineFlags.h"
#include "core/vq_api.h"
#include "filesystem/FileSystemService.h"
#include "filesystem/FileSystemSetup.h"
#include "framework/CindervaleGame.h"
#include "framework/CindervaleMirefallowListener.h"
#include "framework/Profile.h"
#include "framework/ProfileManager.h"
#include "player/ActorAIPlayerControlled.h"
#include "player/RoleList.h"
#include "stage/GroundTile.h"
#include "stage/Stage.h"
#include "stage/StageObject.h"

namespace {

const float kStep = 1.0f / 60.0f;
const float kShotInterval = 0.5f;  // seconds between the test player's shots
const float kShotDamage = 25.0f;
const float kShotRange = 420.0f;

// The hero comes in at the stage's "player_1" marker (the stage's centre without one).
Actor* SpawnTestPlayer(CindervalePlayer* player, Stage* stage) {
    // No mission sets the hero up here: it plays the default role (a hero without one is immune).
    static RoleDefinition fallback;
    fallback.id = "KVORN";
    const RoleDefinition* role = RoleList::Game().FindRole("KVORN");
    if (!player->HasRole()) player->role = role ? role : &fallback;
    float at[3] = {0.5f * stage->world_width, 0.5f * stage->world_height, 0.0f};
    if (StageObject* marker = stage->GetMarkerById("player_1")) marker->GetWorldPosition(at);
    at[2] = 0.0f;
    Actor* actor = stage->CreateActor(ActorType::Get("actors/hero.xml", 1), at, 1, 0.0f);
    if (actor) actor->hitPoints = 80.0f;  // the enemies end the level within the run
    return actor;
}

// The script's hand on the hero's devices: the move stick only (screen x right, y down, which the
// stage's straight-down camera maps onto world x and y).
class ScriptedInput : public PlayerInput {
public:
    int GetDevice(int) override { return 1; }
    bool IsActionDown(int, int) override { return false; }
    void GetMoveVector(int, float* x, float* y) override {
        *x = move[0];
        *y = move[1];
    }
    bool GetAimVector(int, float* x, float* y) override {
        *x = *y = 0.0f;
        return false;
    }
    bool GetPointer(int, float*, float*) override { return false; }
    bool IsAutoAimingOn() override { return false; }
    bool IsTouchAttackDown(int) override { return false; }
    float move[2] = {0.0f, 0.0f};
};

ScriptedInput s_input;

float Distance2D(Actor* a, Actor* b) {
    float p[3], q[3];
    a->GetWorldPosition(p);
    b->GetWorldPosition(q);
    return sqrtf((p[0] - q[0]) * (p[0] - q[0]) + (p[1] - q[1]) * (p[1] - q[1]));
}

Actor* NearestEnemy(Stage* stage, Actor* player) {
    Actor* nearest = nullptr;
    for (int i = 0; i < stage->GetNumberOfActors(); ++i) {
        Actor* actor = static_cast<Actor*>(stage->GetActorByIndex(i));
        if (!actor->type || actor->hitPoints <= 0.0f || !(actor->flags & ACTOR_FLAG_FRIEND_OR_FOE)) continue;
        if (actor->parameters.friend_group.group != FriendGroup::Get("ENEMIES")) continue;
        if (!nearest || Distance2D(player, actor) < Distance2D(player, nearest)) nearest = actor;
    }
    return nearest;
}

// One step of the script: walk until the enemy is in range and in sight, then shoot at it.
void DriveTestPlayer(Stage* stage, Actor* player, float* shotTimer, int* shots) {
    s_input.move[0] = s_input.move[1] = 0.0f;
    Actor* enemy = NearestEnemy(stage, player);
    if (!enemy) return;
    float p[3], q[3];
    player->GetWorldPosition(p);
    enemy->GetWorldPosition(q);
    float d = Distance2D(player, enemy);
    player->targetAngle = atan2f(q[1] - p[1], q[0] - p[0]);
    bool inSight = stage->IsLineOfSightClearBetweenActors(player, enemy);
    if (d > kShotRange || !inSight) {
        float screen[3], target[3];
        stage->view_camera.WorldToScreen(p, screen);
        stage->view_camera.WorldToScreen(q, target);
        float dx = target[0] - screen[0], dy = target[1] - screen[1];
        float length = sqrtf(dx * dx + dy * dy);
        if (length > 1e-3f) {
            s_input.move[0] = dx / length;
            s_input.move[1] = dy / length;
        }
        return;
    }
    *shotTimer += kStep;
    if (*shotTimer < kShotInterval) return;
    *shotTimer = 0.0f;
    ++*shots;
    // A shot is heard (a gunshot sound event) and hits.
    GetCindervaleGame().AddSoundEvent(player, 2);
    stage->DealDamage(player, enemy, 1, kShotDamage);
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 5) {
        fprintf(stderr, "usage: rules_scenario_runner DATA USER STAGE SECONDS\n");
        return 2;
    }
    std::string user = fwtest::StartFresh();
    if (!StartHeadlessCombatWorld(argv[1])) {
        fprintf(stderr, "rules_scenario_runner: can't use %s\n", argv[1]);
        return 2;
    }
    fwtest::StartIn(argv[2]);
    fwtest::StartManagers("");
    // Headless: no graphics service (the stage and the rules draw nothing without one).
    if (vq) vq->graphics = nullptr;
    Profile* profile = ProfileManager::CreateProfileAtIndex(0);
    ProfileManager::SetActiveProfile(profile);
    VQI_SetDeveloperMode(true);  // the enemies' hearing is traced in developer mode
    luatest::LogMark();

    // The renderers the shipped types name (drawing nothing here).
    ActorRenderer::RegisterBuiltIns();
    ActorRenderer::RegisterGameRenderers();
    ActorPropRenderer::RegisterBuiltIns();
    ActorAIPlayerControlled::RegisterPrototype();  // before the rules preload the hero's type
    CindervaleMirefallowListener listener;
    g_mirefallow_listener = &listener;
    CindervaleGame& game = GetCindervaleGame();
    g_cindervale_game = &game;
    game.Init();
    CindervalePlayer::SetSpawnHook(SpawnTestPlayer);
    PlayerInput::Install(&s_input);

    // The yard's ground types, without pictures (no graphics here): the ground is there to walk on.
    for (const char* tile : {"ground-tiles/ground-concrete.png", "ground-tiles/ground-asphalt.png"})
        GroundTileType::Add(tile, nullptr, nullptr);
    Stage::Construct();
    Stage* stage = Stage::Get();
    if (!stage->Load(argv[3])) {
        fprintf(stderr, "rules_scenario_runner: can't load %s\n", argv[3]);
        return 2;
    }
    stage->active = true;
    float eye[3] = {stage->world_width * 0.5f, stage->world_height * 0.5f, -1400.0f};
    float centre[3] = {stage->world_width * 0.5f, stage->world_height * 0.5f, 0.0f};
    float up[3] = {0.0f, -1.0f, 0.0f};
    stage->view_camera.LookAt(eye, centre, up);
    stage->view_camera.UpdateViewMatrix();
    stage->StartGame();

    const int frames = (int)(atof(argv[4]) / kStep);
    float shotTimer = 0.0f;
    int shots = 0;
    int enemiesAtStart = 0;
    for (int i = 0; i < stage->GetNumberOfActors(); ++i) {
        Actor* actor = static_cast<Actor*>(stage->GetActorByIndex(i));
        if (actor->parameters.friend_group.group == FriendGroup::Get("ENEMIES")) ++enemiesAtStart;
    }
    bool over = false;
    MissionStartState* mission = MissionStartState::Get();
    mission->entry_point_chosen = true;
    for (int frame = 0; frame < frames && !over; ++frame) {
        mission->mission_clock = (int32_t)(frame * kStep * 1000.0f);
        for (int i = 0; i < stage->GetNumberOfActors(); ++i) {
            Actor* actor = static_cast<Actor*>(stage->GetActorByIndex(i));
            actor->lastVisibleTime = (int32_t)stage->GetTime();
            actor->awake = true;
        }
        CindervalePlayer* player = game.GetPlayer(0);
        Actor* hero = player ? player->GetActor() : nullptr;
        if (hero && hero->hitPoints > 0.0f) DriveTestPlayer(stage, hero, &shotTimer, &shots);
        stage->Update(kStep);
        listener.Update(stage, kStep);
        over = game.level_over != 0;
    }

    for (const std::string& line : luatest::LogSince()) printf("%s\n", line.c_str());
    printf("scenario: enemies at start %d, shots %d, enemies_killed %d, level over %d\n", enemiesAtStart, shots,
           profile->GetStatistic("enemies_killed"), over ? 1 : 0);
    fflush(stdout);
    Stage::Destroy();
    g_mirefallow_listener = nullptr;
    g_cindervale_game = nullptr;
    CindervalePlayer::SetSpawnHook(nullptr);
    PlayerInput::Install(nullptr);
    fwtest::Finish();
    return over ? 0 : 1;
}
