/*
 * Decides on each update whether the car doors should be open, from the mission's timers, nearby
 * players and rescuable civilians, then moves a 0 to 1 opening value towards that choice. Sounds
 * depend on the previous choice and on how far the doors had got, so both are read before being
 * overwritten. OnGameStart resets the door state and allows the first approach, which Update later
 * withdraws.
 */
#include "ai/ActorAIPoliceCar.h"

#include <cmath>

#include "actors/MissionRules.h"
#include "actors/AIHelpers.h"
#include "actors/Actor.h"
#include "actors/CindervaleActorAttributesData.h"
#include "actors/CombatServices.h"
#include "actors/SkinnedActorStates.h"
#include "stage/GameInterfaces.h"
#include "stage/KeyValueStore.h"
#include "stage/Stage.h"

namespace {

bool Opens(const Actor* actor) {
    // Indestructible actors do not count, for players and hostages alike.
    return AIHelpers::IsInUseAndAlive(actor) && !(actor->flags & ACTOR_FLAG_INDESTRUCTIBLE);
}

// A living player within reach of the car (3D).
bool PlayerNear(const float car[3]) {
    if (!g_cindervale_game) return false;
    const int count = g_cindervale_game->GetNumberOfPlayers();
    for (int i = 0; i < count && i < 4; ++i) {
        GamePlayerRecord record = {};
        if (!g_cindervale_game->GetPlayer(i, &record) || !Opens(record.actor)) continue;
        float p[3];
        record.actor->GetWorldPosition(p);
        const float dx = p[0] - car[0], dy = p[1] - car[1], dz = p[2] - car[2];
        if (dx * dx + dy * dy + dz * dz <= ActorAIPoliceCar::kPlayerReach * ActorAIPoliceCar::kPlayerReach) return true;
    }
    return false;
}

// A living civilian to be rescued within reach (horizontal).
bool HostageNear(Stage* stage, const float car[3]) {
    static Actor* found[Stage::kQueryCapacity];
    const int count = stage->QueryActorsInRadiusWithFlags(found, ACTOR_FLAG_FRIEND_OR_FOE, car[0], car[1],
                                                          ActorAIPoliceCar::kHostageReach);
    for (int i = 0; i < count; ++i) {
        Actor* other = found[i];
        if (!Opens(other)) continue;
        // Civilians must carry the "can_be_rescued" key set to true; a missing key store or key
        // counts as no.
        const CindervaleAIState* state = other->GetCindervaleState();
        if (!state || !state->isCivilian || !other->key_values ||
            !other->key_values->GetBoolean("can_be_rescued", false))
            continue;
        float p[3];
        other->GetWorldPosition(p);
        const float dx = p[0] - car[0], dy = p[1] - car[1];
        if (dx * dx + dy * dy <= ActorAIPoliceCar::kHostageReach * ActorAIPoliceCar::kHostageReach) return true;
    }
    return false;
}

}  // namespace

void ActorAIPoliceCar::CreateState(Actor* actor) {
    if (!actor) return;
    // The base runs first so that the flags and state assigned below replace whatever it set.
    CindervaleActorAI::CreateState(actor);
    actor->flags = ACTOR_FLAG_STATIC | ACTOR_FLAG_SOLID | ACTOR_FLAG_STAYS_ON_GROUND;
    delete actor->aiState;
    actor->aiState = new PoliceCarState();
}

void ActorAIPoliceCar::DestroyState(Actor* actor) {
    if (!actor) return;
    CindervaleActorAI::DestroyState(actor);
    delete ActorAIState::AsPoliceCarState(actor->aiState);
    actor->aiState = nullptr;
}

void ActorAIPoliceCar::OnGameStart(Actor* actor) {
    PoliceCarState* s = actor ? ActorAIState::AsPoliceCarState(actor->aiState) : nullptr;
    if (!s) return;
    ActorHandle self(actor);
    CindervaleActorAI::OnGameStart(actor);
    // The base call may remove the actor or swap its state, so the saved pointer is used only if
    // it is still the current one.
    if (!self.Get() || ActorAIState::AsPoliceCarState(actor->aiState) != s) return;
    s->doorsWantedOpen = 0;
    s->doorOpening = 0.0f;
    s->waitingForFirstApproach = 1;
    s->pathfindingSizeClass = 1;
}

void ActorAIPoliceCar::Update(Actor* actor, ActorControls*, float dt) {
    PoliceCarState* s = actor ? ActorAIState::AsPoliceCarState(actor->aiState) : nullptr;
    if (!s) return;
    // A bad time step becomes zero: the doors hold still, but the choice and the sounds are still
    // worked out.
    if (!std::isfinite(dt) || dt < 0.0f) dt = 0.0f;
    const bool wasOpen = s->doorsWantedOpen != 0;
    const bool fullyOpen = s->doorOpening >= 1.0f;
    const MissionLogic::VehicleMissionView mission = MissionRules::GetVehicleMissionView();
    const int32_t t = mission.level_time;
    // 1. The intro opens the doors for its first second.
    bool open = mission.intro_time_left < 0.4f && mission.leave_timer < 0.5f && t <= kIntroOpenTime;
    float car[3];
    actor->GetWorldPosition(car);
    if (t > kApproachDelay) {
        // 2. Players, unless a mission with goals still open keeps them out after the first moment.
        const bool playersShut =
            !s->waitingForFirstApproach && mission.goal_count > 0 && !mission.main_objective_completed;
        if (!playersShut) {
            if (PlayerNear(car))
                open = true;
            else
                s->waitingForFirstApproach = 0;
        }
        // 3. Hostages being led out.
        Stage* stage = actor->stage;
        if (stage && HostageNear(stage, car)) open = true;
    }
    s->doorsWantedOpen = open ? 1 : 0;
    // 4. The door sounds; the close sound only after the doors had fully opened.
    Stage* stage = actor->stage;
    // The opening sound needs fully closed doors, so reversing a half-closed door makes no noise.
    if (stage && !wasOpen && open && s->doorOpening <= 0.0f)
        stage->PlaySoundAtPosition(MissionRules::GetCarDoorSound(true), car, 0, actor, 1.0f, 1.0f);
    if (stage && wasOpen && !open && fullyOpen)
        stage->PlaySoundAtPosition(MissionRules::GetCarDoorSound(false), car, 0, actor, 1.0f, 1.0f);
    // 5. The doors move at 2 per second.
    const float opening = s->doorOpening + (open ? 2.0f : -2.0f) * dt;
    // Clamping makes the exact comparisons with 0 and 1 above reliable. A full swing takes half a
    // second; a step of 0.1 s moves the value by 0.2.
    s->doorOpening = opening < 0.0f ? 0.0f : (opening > 1.0f ? 1.0f : opening);
}
