// The mission's arrival and departure: the vehicle comes in and the hero steps out, the mission
// clock runs while the hero plays, the exits open once the main objective is done, and reaching an
// exit starts the departure, which wins the mission three seconds later.
#include <math.h>
#include <stdint.h>
#include <stdlib.h>
#include <string.h>

#include <atomic>
#include <vector>

#include "actors/Actor.h"
#include "actors/CindervaleAIState.h"
#include "audio/AudioManager.h"
#include "audio/vq_sound.h"
#include "core/Log.h"
#include "framework/CindervaleGame.h"
#include "missions/KvornGame.h"
#include "missions/MissionFlow.h"
#include "missions/MissionLogic.h"
#include "stage/GameInterfaces.h"
#include "stage/KeyValue.h"
#include "stage/Stage.h"
#include "stage/WorldServices.h"
#include "ui/ControlSettings.h"

namespace {

// The math.h trigonometry works in radians, so every angle offset below is in radians too: 3.15 is
// just over half a turn and 1.15 is about 66 degrees.
const float kPi = 3.14159265358979f;
const int kMaxHeroes = 4;

// Kept outside ArrivalPoses on purpose: ResetArrival does not clear it, so the note about paths is
// logged once per process and not once per run.
std::atomic<bool> g_navigation_reported{false};

enum ArriveStyle { FROM_ABOVE = 0, ROLL_IN, ROLL_IN_LEFT, ROLL_IN_RIGHT };
enum LeaveStyle { LEAVE_DEFAULT = 0, LEAVE_UPWARDS, LEAVE_REVERSE };

// Where each entry vehicle was placed in the stage, taken when the run's arrival first runs, and the
// heroes' places in the vehicles and their own start positions.
struct ArrivalPoses {
    // Entry i belongs to run.entry_vehicles[i]; both flight paths are computed as offsets from it.
    struct Rest {
        float position[3];
        float angle;
    };
    std::vector<Rest> vehicles;
    bool taken = false;
    // Set when the departure starts, for heroes close enough to an exit; UpdateDeparture then
    // draws in, fades and protects those heroes.
    bool in_vehicle[kMaxHeroes] = {};
    // Marks that hero_start holds a real position, since zeros would be a valid place on the
    // stage.
    bool hero_start_taken[kMaxHeroes] = {};
    float hero_start[kMaxHeroes][3] = {};
};
ArrivalPoses g_poses;

// Null means that the player controls answer; see IsActionHeld.
bool (*g_action_held)(int player, int action) = nullptr;

float Clamp(float v, float lo, float hi) { return v < lo ? lo : (v > hi ? hi : v); }
// Eases from 0 to 1 with no slope at either end: 0.25 gives 0.156, 0.5 gives 0.5, 0.75 gives
// 0.844. The curve turns back outside 0 to 1, so callers clamp the input first.
float Smooth(float g) { return g * g * (3.0f - 2.0f * g); }

// Accepts null, so results of HeroActor can be passed straight in.
bool Live(const Actor* actor) { return actor && actor->serial_number != 0 && actor->hitPoints > 0.0f; }

// Letter case does not matter, and a missing key, missing key values or an unknown word all fall
// back to FROM_ABOVE.
int ArriveStyleOf(const Actor* vehicle) {
    const char* text = vehicle->key_values ? vehicle->key_values->GetString("arrive_style", nullptr) : nullptr;
    if (!text) return FROM_ABOVE;
    if (strcasecmp(text, "ROLL_IN") == 0) return ROLL_IN;
    if (strcasecmp(text, "ROLL_IN_LEFT") == 0) return ROLL_IN_LEFT;
    if (strcasecmp(text, "ROLL_IN_RIGHT") == 0) return ROLL_IN_RIGHT;
    return FROM_ABOVE;
}

int LeaveStyleOf(const Actor* vehicle) {
    const char* text = vehicle->key_values ? vehicle->key_values->GetString("leave_style", nullptr) : nullptr;
    if (!text) return LEAVE_DEFAULT;
    if (strcasecmp(text, "UPWARDS") == 0) return LEAVE_UPWARDS;
    if (strcasecmp(text, "REVERSE") == 0) return LEAVE_REVERSE;
    return LEAVE_DEFAULT;
}

// The cap matches the fixed arrays in ArrivalPoses, so an index below this count is valid for them
// without another test.
int HeroCount() {
    int count = g_cindervale_game ? g_cindervale_game->GetNumberOfPlayers() : 0;
    return count > kMaxHeroes ? kMaxHeroes : count;
}

// Null without a game, for an index the game does not answer, or for a player without an actor;
// callers must test the result.
Actor* HeroActor(int index) {
    GamePlayerRecord record = {};
    if (!g_cindervale_game || !g_cindervale_game->GetPlayer(index, &record)) return nullptr;
    return record.actor;
}

// The player records of the game rules (null under other games, such as tests' fakes).
CindervalePlayer* PlayerRecord(int index) {
    CindervaleGame* game = dynamic_cast<CindervaleGame*>(g_cindervale_game);
    return game ? game->GetPlayer(index) : nullptr;
}

// Must run before the first PlaceObject on a vehicle, because afterwards the vehicle stands
// somewhere along its flight path and its rest place could not be read back. Later calls in the
// same run do nothing.
void TakeRestPoses(MissionRunState& run) {
    if (g_poses.taken) return;
    g_poses.taken = true;
    g_poses.vehicles.clear();
    for (int i = 0; i < run.entry_vehicles.Count(); ++i) {
        // A vehicle that is gone still gets a zero entry, so the indices stay in step with
        // run.entry_vehicles.
        ArrivalPoses::Rest rest = {{0, 0, 0}, 0};
        if (Actor* vehicle = run.entry_vehicles[i].Get()) {
            vehicle->GetWorldPosition(rest.position);
            rest.angle = vehicle->transform.node.GetWorldAngle();
        }
        g_poses.vehicles.push_back(rest);
    }
}

void PlaceObject(Actor* actor, const float position[3], float angle, float scale) {
    if (actor->stage) actor->stage->SetObjectTransform(actor, position, angle, scale);
}

// A scale of zero or less counts as not set and becomes 1.
float OwnScale(const Actor* actor) { return actor->parameters.scale > 0.0f ? actor->parameters.scale : 1.0f; }

// The last entry vehicle's rest position, or null without vehicles.
const float* LastVehicleRest() { return g_poses.vehicles.empty() ? nullptr : g_poses.vehicles.back().position; }

}  // namespace

namespace MissionLogic {
void SetActionSource(bool (*held)(int player, int action)) { g_action_held = held; }
bool IsActionHeld(int player, int action) {
    // An installed source replaces the controls entirely; there is no falling back when it answers
    // false.
    if (g_action_held) return g_action_held(player, action);
    return ControlSettings::Get().IsActionDown(player, action);
}
bool IsHeroInVehicle(int index) { return index >= 0 && index < kMaxHeroes && g_poses.in_vehicle[index]; }
// Clearing the taken marks as well makes the next UpdateArrival read the places afresh, which a
// new stage needs. The action source stays installed.
void ResetArrival() { g_poses = ArrivalPoses(); }
void SetActorColour(Actor* actor, float r, float g, float b, float a) {
    if (!actor) return;
    // The colour is written to the actor's parameters and to its model, so the two agree.
    actor->parameters.color[0] = r;
    actor->parameters.color[1] = g;
    actor->parameters.color[2] = b;
    actor->parameters.color[3] = a;
    actor->modelInstance.SetColor(r, g, b, a);
}
}  // namespace MissionLogic

// The order of the steps matters: the departure's clock moves before UpdateDeparture reads it, and
// the intro time shrinks before UpdateArrival places anything from it. A departure started at an
// exit in step 10 therefore begins to move in the next update.
void MissionInfo::Update(float dt) {
    MissionRunState& r = run;
    Stage* stage = Stage::Get();
    // The negated test also catches NaN, which fails every comparison. A step above ten seconds is
    // dropped and not shortened: 12 seconds counts as 0, so a long stall does not jump the clocks.
    if (!(dt >= 0.0f) || dt > 10.0f) dt = 0.0f;
    // 1. The ghost of this run.
    Actor* hero = HeroActor(0);
    if (EngineSettings::GetBool("enable_ghost") && Live(hero) && stage) {
        float at[3];
        hero->GetWorldPosition(at);
        r.ghost_recorder.Record(at[0], at[1], (float)stage->GetTime() * 0.001f);
    }
    // 2. The departure's clock.
    if (r.leaving) {
        // A timer still at zero means the departure's clock has not moved yet, which is the cue
        // for the take-off sound.
        if (r.leave_timer == 0.0f) {
            if (vq_sound_t* take_off = KvornGame::Get().vehicle_sounds[1]) AudioManager::PlaySound(take_off, 1, 0, 1);
        }
        // The cap bounds the cubic flight paths that UpdateDeparture computes from this timer. The
        // timer and the flight go on after the win, because both come before the return for a
        // finished run.
        r.leave_timer = fminf(r.leave_timer + dt, 60.0f);
        // The departure ends by itself after 3 seconds. Player 0 can cut it short by holding the
        // use action, but not within the first 0.3 seconds.
        if (!r.finished &&
            (r.leave_timer > 3.0f || (r.leave_timer > 0.3f && MissionLogic::IsActionHeld(0, CONTROL_USE))))
            MissionLogic::FinishLevel(true);
    }
    // 3.
    UpdateDeparture();
    // 4.
    if (r.finished) return;
    // 5.
    if (!r.arrived) r.intro_time_left = fmaxf(r.intro_time_left - dt, 0.0f);
    // 6. The landing sound, once, timed to the touchdown.
    int32_t ms = (int32_t)(dt * 1000.0f);
    // A step under one millisecond truncates to 0 and leaves this for a later update. The delay
    // makes the sound end half a second after touchdown: with 5 seconds left and a sound of 2
    // seconds it starts after 5 + 0.5 - 2 = 3.5 seconds. The mark is set even without a sound, so
    // the choice is made once.
    if (ms != 0 && !r.landing_sound_started) {
        r.landing_sound_started = true;
        vq_sound_t* landing = KvornGame::Get().vehicle_sounds[0];
        if (r.entry_vehicles.Count() > 0 && landing)
            r.landing_sound_channel =
                AudioManager::PlaySoundDelayed(landing, false, r.intro_time_left + 0.5f - landing->length, 1, 0, 1);
    }
    // 7. The clocks; the game camera says when its opening move has ended.
    MissionStartState* start = MissionStartState::Get();
    // A latch: once set here, the opening stays done even if the start state's flag drops again.
    if (start->start_pan_finished && !r.intro_done) r.intro_done = true;
    // During the opening the camera clock stops exactly at its limit: 2990 plus 16 with a limit of
    // 3000 gives 3000.
    if (!r.intro_done) {
        r.start_camera_clock =
            r.start_camera_clock + ms < r.start_camera_time ? r.start_camera_clock + ms : r.start_camera_time;
        start->mission_clock = r.start_camera_clock;
    } else {
        // Played time counts from the landing to the start of the departure, once an entry is
        // chosen. Testing against INT32_MAX - ms before adding avoids signed overflow; at the
        // limit the clock simply stands still.
        if (r.entry_chosen && r.arrived && !r.leaving && r.elapsed_time <= INT32_MAX - ms) r.elapsed_time += ms;
        // The shared clock goes on past the opening with the time played, so what waits on mission
        // time (the heroes' control) sees it pass even on stages without an opening camera.
        start->mission_clock =
            r.elapsed_time <= INT32_MAX - r.start_camera_clock ? r.start_camera_clock + r.elapsed_time : INT32_MAX;
    }
    start->intro_timer = r.intro_time_left;
    start->entry_point_chosen = r.entry_chosen;
    start->entry_point = r.chosen_entry_point;
    // 8.
    UpdateArrival();
    // 9. The training steps, while the hero has control; the last one done opens the exits.
    if (r.entry_chosen && r.arrived && r.tutorial.Update(MissionTutorial::Observe(HeroActor(0))))
        r.main_objective_completed = true;
    if (r.entry_chosen && r.arrived) r.tutorial.LendSpecialUse(HeroActor(0));
    // 10. The exits.
    if (r.entry_chosen) {
        // A mission without goals has no main objective to wait for, so its exits open after just
        // over five seconds of played time.
        const bool open = goals.empty() ? r.elapsed_time >= 5001 : IsMainObjectiveCompleted();
        if (open && !r.leaving) {
            // StartDeparture sets leaving, which ends this loop over the exits.
            for (int e = 0; e < r.mission_exits.Count() && !r.leaving; ++e) {
                StageMarker* exit = static_cast<StageMarker*>(r.mission_exits[e]);
                if (!exit) continue;
                float at[3];
                exit->GetWorldPosition(at);
                for (int i = 0; i < HeroCount(); ++i) {
                    Actor* actor = HeroActor(i);
                    if (!Live(actor)) continue;
                    float p[3];
                    actor->GetWorldPosition(p);
                    // Height is ignored: a hero above or below the marker counts as being at the
                    // exit.
                    if (hypotf(p[0] - at[0], p[1] - at[1]) < exit->radius) {
                        StartDeparture();
                        g_poses.in_vehicle[i] = true;
                    }
                }
            }
        }
        // With the entry chosen the heroes move freely, so the pinning below must not run.
        return;
    }
    // 11. The heroes wait at the chosen entry point.
    if (r.intro_done) r.entry_choice_time += dt;
    // An entry point can be set here before entry_chosen is, and the heroes then follow it from
    // update to update while the player is still choosing.
    StageObject* entry = r.chosen_entry_point.Get();
    if (!entry) return;
    float at[3];
    entry->GetWorldPosition(at);
    const float angle = entry->transform.node.GetWorldAngle();
    for (int i = 0; i < HeroCount(); ++i) {
        Actor* actor = HeroActor(i);
        if (!actor) continue;
        // The current scale is passed back in, so the growth given by UpdateArrival earlier in
        // this update is kept.
        PlaceObject(actor, at, angle, actor->transform.node.GetWorldScale());
        // The target angle and the aim point agree with the placed angle; the aim lies 100 units
        // ahead, so at angle 0 it is 100 further along x.
        actor->targetAngle = angle;
        if (CindervaleAIState* state = actor->GetCindervaleState()) {
            state->aimHitPoint[0] = at[0] + 100.0f * cosf(angle);
            state->aimHitPoint[1] = at[1] + 100.0f * sinf(angle);
            state->aimHitPoint[2] = at[2];
        }
    }
}

// Places vehicles and heroes from the time left alone, not step by step, so an uneven frame rate
// does not change the path. Once arrived is set it returns at once and leaves the actors alone.
void MissionInfo::UpdateArrival() {
    MissionRunState& r = run;
    if (r.arrived) return;
    // Without vehicles the heroes are there at once. The zero time also makes alpha 1 further
    // down, so this same call shows them fully, and without a rest place they are not moved.
    if (r.entry_vehicles.Count() == 0) {
        r.arrived = true;
        r.intro_time_left = 0.0f;
    }
    TakeRestPoses(r);
    const float d = r.intro_time_left;
    for (int i = 0; i < r.entry_vehicles.Count() && i < (int)g_poses.vehicles.size(); ++i) {
        Actor* vehicle = r.entry_vehicles[i].Get();
        if (!vehicle) continue;
        const ArrivalPoses::Rest& rest = g_poses.vehicles[i];
        if (d > 0.0f) {
            // f is 1 with 5 seconds left and 0 at touchdown. Halfway, at 2.5 seconds, f is 0.5 and
            // s is sin(0.393), about 0.38, so the default style is about 172 units behind its rest
            // place and 517 off in z.
            const float f = fmaxf(0.2f * d, 0.0f);
            const float s = sinf(f * f * kPi * 0.5f);
            const float g = Clamp(f, 0.0f, 1.0f);
            // This is the angle from the previous update, not the rest angle, so for styles that
            // turn while moving the direction of approach swings with the vehicle and the path
            // curves.
            const float b = vehicle->transform.node.GetWorldAngle();
            float p[3] = {rest.position[0], rest.position[1], rest.position[2]};
            float angle = rest.angle, scale = OwnScale(vehicle);
            switch (ArriveStyleOf(vehicle)) {
                case ROLL_IN:
                    p[0] -= 650.0f * s * cosf(b);
                    p[1] -= 650.0f * s * sinf(b);
                    scale = 1.0f;
                    break;
                case ROLL_IN_LEFT:
                case ROLL_IN_RIGHT:
                    p[0] -= 650.0f * s * cosf(b);
                    p[1] -= 650.0f * s * sinf(b);
                    // Begins turned by up to 1.15 and unwinds to the rest angle as g falls to 0;
                    // left and right differ in sign.
                    angle += (ArriveStyleOf(vehicle) == ROLL_IN_LEFT ? 1.15f : -1.15f) * Smooth(g);
                    break;
                default:
                    p[0] -= 450.0f * s * cosf(b);
                    p[1] -= 450.0f * s * sinf(b);
                    p[2] -= 1350.0f * s;
                    angle += 3.15f * Smooth(g);
                    break;
            }
            // Not solid while it moves; the landed branch restores the flag.
            vehicle->flags &= ~ACTOR_FLAG_SOLID;
            PlaceObject(vehicle, p, angle, scale);
        } else {
            // The landed branch puts the vehicle exactly on its rest place, so no rounding from
            // the path remains.
            r.arrived = true;
            vehicle->flags |= ACTOR_FLAG_SOLID;
            PlaceObject(vehicle, rest.position, rest.angle, OwnScale(vehicle));
            // exchange returns the old value, so the first caller alone sees false and logs.
            if (!g_navigation_reported.exchange(true))
                VQ_Log(0, "The stage offers no path-finding update around a landed vehicle yet; paths stay as loaded.");
        }
    }
    // The heroes fade in during the last third of a second and walk out during the last half. With
    // 0.2 seconds left, alpha is 0.4, c is Smooth(0.6) = 0.648 and the scale below is 0.8.
    const float alpha = Clamp(1.0f - 3.0f * d, 0.0f, 1.0f);
    const float c = Smooth(Clamp(1.0f - 2.0f * d, 0.0f, 1.0f));
    const float* vehicle_rest = LastVehicleRest();
    for (int i = 0; i < HeroCount(); ++i) {
        Actor* actor = HeroActor(i);
        if (!actor) continue;
        MissionLogic::SetActorColour(actor, 1.0f, 1.0f, 1.0f, alpha);
        if (!vehicle_rest) continue;
        // Read before the first placement; later the hero stands between the vehicle and the
        // start, and the blend would drift.
        if (!g_poses.hero_start_taken[i]) {
            actor->GetWorldPosition(g_poses.hero_start[i]);
            g_poses.hero_start_taken[i] = true;
        }
        float p[3];
        for (int k = 0; k < 3; ++k) p[k] = (1.0f - c) * vehicle_rest[k] + c * g_poses.hero_start[i][k];
        PlaceObject(actor, p, actor->transform.node.GetWorldAngle(), Clamp(2.0f * alpha, 0.0f, 1.0f));
    }
}

void MissionInfo::StartDeparture() {
    MissionRunState& r = run;
    r.leaving = true;
    bool someone_left_behind = false;
    for (int i = 0; i < HeroCount(); ++i) {
        Actor* actor = HeroActor(i);
        if (!Live(actor)) continue;
        float p[3];
        actor->GetWorldPosition(p);
        // Wider than the radius that triggers the departure: with a radius of 100, a companion 240
        // away is taken along and one 260 away is left behind. Heroes who are not live are neither
        // seated nor counted as left behind.
        for (int e = 0; e < r.mission_exits.Count(); ++e) {
            StageMarker* exit = static_cast<StageMarker*>(r.mission_exits[e]);
            if (!exit) continue;
            float at[3];
            exit->GetWorldPosition(at);
            if (hypotf(p[0] - at[0], p[1] - at[1]) < 2.5f * exit->radius) g_poses.in_vehicle[i] = true;
        }
        if (!g_poses.in_vehicle[i]) someone_left_behind = true;
    }
    const std::vector<vq_sound_t*>& stops = KvornGame::Get().citizen_stop_sounds;
    // The test for an empty list also protects the modulo from a division by zero.
    if (someone_left_behind && !stops.empty()) {
        if (vq_sound_t* stop = stops[rand() % stops.size()]) AudioManager::PlaySoundDelayed(stop, false, 1.2f, 1, 0, 1);
    }
    for (int i = 0; i < r.entry_vehicles.Count(); ++i) {
        Actor* vehicle = r.entry_vehicles[i].Get();
        if (!vehicle || !vehicle->key_values || !vehicle->stage) continue;
        for (int k = 0; k < vehicle->key_values->GetCount(); ++k) {
            KeyValue* value = vehicle->key_values->GetAt(k);
            // The type is checked first because the static_cast below relies on it; the kind test
            // does the same for the cast to Actor.
            if (!value || value->GetType() != KEY_VALUE_STAGE_OBJECT_REFERENCE) continue;
            StageObject* target = static_cast<KeyValueStageObjectReference*>(value)->Get();
            if (target && target->kind == STAGE_OBJECT_ACTOR)
                vehicle->stage->SendActorCommand(static_cast<Actor*>(target), "hack", 0.0f);
        }
    }
    AudioManager::StopMusic(4.0f);
    VQ_Log(0, "Mission '%s': departure after %d ms.", mission_id.c_str(), r.elapsed_time);
}

void MissionInfo::UpdateDeparture() {
    MissionRunState& r = run;
    if (!r.leaving) return;
    // With nothing to fly away, the timer jumps past the three seconds, so the clock in the next
    // Update finishes the mission.
    if (r.entry_vehicles.Count() == 0) {
        r.leave_timer = 30.0f;
        return;
    }
    TakeRestPoses(r);
    for (int i = 0; i < HeroCount(); ++i) {
        Actor* actor = HeroActor(i);
        if (!Live(actor)) continue;
        // Control is taken from all live heroes, but protection from damage goes just to those
        // seated.
        if (CindervalePlayer* player = PlayerRecord(i)) player->control_enabled = false;
        if (g_poses.in_vehicle[i]) actor->flags |= ACTOR_FLAG_INDESTRUCTIBLE;
    }
    // The vehicles wait a third of a second while the heroes are drawn in.
    const float a = fmaxf(r.leave_timer - 0.333f, 0.0f);
    for (int i = 0; i < r.entry_vehicles.Count() && i < (int)g_poses.vehicles.size(); ++i) {
        Actor* vehicle = r.entry_vehicles[i].Get();
        if (!vehicle) continue;
        const ArrivalPoses::Rest& rest = g_poses.vehicles[i];
        const float b = vehicle->transform.node.GetWorldAngle();
        float p[3] = {rest.position[0], rest.position[1], rest.position[2]};
        float angle = rest.angle;
        const int style = LeaveStyleOf(vehicle);
        // Backs away along its heading with the cube of the time: 14 units after one second, 112
        // after two.
        if (style == LEAVE_REVERSE) {
            p[0] -= 14.0f * a * a * a * cosf(b);
            p[1] -= 14.0f * a * a * a * sinf(b);
            angle += 0.05f * Smooth(Clamp(a / 2.0f, 0.0f, 1.0f));
        } else {
            // The other styles leave along fixed stage axes whatever the heading; at a = 2 the
            // offset is -20, -4 and -160.
            const float lift = Clamp(a - 3.0f, 0.0f, 1.0f);
            p[0] -= 10.0f * a + lift * lift * lift * lift;
            p[1] -= 2.0f * a;
            p[2] -= 20.0f * a * a * a;
            // The default half turn starts at a = 0.67 and ends at a = 4. UPWARDS makes a slight
            // turn over that same span and adds a larger one from a = 2.
            if (style == LEAVE_UPWARDS)
                angle += 0.05f * Smooth(Clamp(0.3f * a - 0.2f, 0.0f, 1.0f)) +
                         2.0f * Smooth(Clamp(0.35f * a - 0.7f, 0.0f, 1.0f));
            else
                angle -= 3.15f * Smooth(Clamp(0.3f * a - 0.2f, 0.0f, 1.0f));
        }
        PlaceObject(vehicle, p, angle, 1.0f);
    }
    const float t = r.leave_timer;
    // Boarding takes half a second. At 0.25 seconds k is 0.5 and alpha is 0.25; at 0.5 the scale
    // reaches 0.
    const float k = Smooth(Clamp(2.0f * t, 0.0f, 1.0f));
    const float* vehicle_rest = LastVehicleRest();
    for (int i = 0; i < HeroCount(); ++i) {
        Actor* actor = HeroActor(i);
        if (!actor || !g_poses.in_vehicle[i]) continue;
        MissionLogic::SetActorColour(actor, 1.0f, 1.0f, 1.0f, Clamp(1.0f - 3.0f * t, 0.0f, 1.0f));
        if (!vehicle_rest) continue;
        float p[3];
        actor->GetWorldPosition(p);
        // Blends from the current position and not from a stored start, so the pull adds up over
        // the updates; at k = 1 the hero is exactly at the last vehicle's rest place.
        for (int n = 0; n < 3; ++n) p[n] = (1.0f - k) * p[n] + k * vehicle_rest[n];
        PlaceObject(actor, p, actor->transform.node.GetWorldAngle(), 1.0f - k);
    }
}
