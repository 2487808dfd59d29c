// The per-update pass of a mission: ghost recording, the departure's end, the mission clock and the
// opening of the exits.
#include <math.h>

#include "actors/Actor.h"
#include "actors/CindervaleAIState.h"
#include "audio/AudioService.h"
#include "core/vq_api.h"
#include "missions/KvornGame.h"
#include "missions/MissionInfo.h"
#include "stage/GameInterfaces.h"
#include "stage/Stage.h"
#include "stage/WorldServices.h"
#include "ui/ControlSettings.h"

namespace {

const int kActionUse = 3;

bool IsLiving(const Actor* actor) { return actor && actor->hitPoints > 0.0f; }

// Null when there is no game or no record for the index; a record may also hold a null actor, so
// callers test the result.
Actor* HeroActor(int index) {
    GamePlayerRecord record = {};
    if (!g_cindervale_game || !g_cindervale_game->GetPlayer(index, &record)) return nullptr;
    return record.actor;
}

int HeroCount() { return g_cindervale_game ? g_cindervale_game->GetNumberOfPlayers() : 0; }

void PlayVehicleSound(int index, float delay, int32_t* channel) {
    vq_sound_t* sound = KvornGame::Get().vehicle_sounds[index];
    if (!sound || !vq || !vq->audio || !vq->audio->PlaySoundEx) return;
    // A negative delay is raised to zero. The channel is written only when the sound was really
    // requested; on the early return it keeps its old value.
    int32_t played = vq->audio->PlaySoundEx(sound, false, 1.0f, 0.0f, 1.0f, delay > 0.0f ? delay : 0.0f);
    if (channel) *channel = played;
}

}  // namespace

void MissionInfo::Update(float dt) {
    Stage* stage = Stage::Get();
    if (EngineSettings::GetBool("enable_ghost") && stage) {
        Actor* hero = HeroActor(0);
        if (IsLiving(hero)) {
            float at[3];
            hero->GetWorldPosition(at);
            // The stage time is scaled from milliseconds to seconds for the recorder.
            run.ghost_recorder.Record(at[0], at[1], (float)stage->time * 0.001f);
        }
    }
    if (run.leaving) {
        // A timer of exactly zero marks the first pass of a departure, which is when the vehicle
        // is heard.
        if (run.leave_timer == 0.0f) PlayVehicleSound(1, 0.0f, nullptr);
        run.leave_timer = fminf(run.leave_timer + dt, 60.0f);
        // The use button is ignored for the first 0.3 seconds, so holding it as the departure
        // starts does not end the level immediately; without it the level ends after three
        // seconds.
        bool hurried = run.leave_timer > 0.3f && ControlSettings::Get().IsActionDown(0, kActionUse);
        if (!run.finished && (run.leave_timer > 3.0f || hurried)) MissionLogic::FinishLevel(true);
    }
    UpdateDeparture();
    // A finished level still gets its departure pass above, but the clocks, the arrival and the
    // exits stand still.
    if (run.finished) return;
    if (!run.arrived) run.intro_time_left = fmaxf(run.intro_time_left - dt, 0.0f);
    // Whole milliseconds with the fraction dropped: a dt of 0.0167 gives 16, and one below 0.001
    // gives 0, which also holds back the landing sound.
    int32_t ms = (int32_t)(dt * 1000.0f);
    if (ms != 0 && !run.landing_sound_started) {
        run.landing_sound_started = true;
        if (run.entry_vehicles.Count() > 0) {
            // The audio service does not tell a sound's length yet: the landing starts half a second
            // after the touchdown instead of ending there.
            CombatServices_ReportAbsent("the sound length for the vehicle's landing");
            PlayVehicleSound(0, run.intro_time_left + 0.5f, &run.landing_sound_channel);
        }
    }
    if (!run.intro_done) {
        // Summed in 64 bits so that the addition cannot overflow before the result is capped at
        // start_camera_time.
        int64_t clock = (int64_t)run.start_camera_clock + ms;
        run.start_camera_clock = (int32_t)(clock < run.start_camera_time ? clock : run.start_camera_time);
    } else if (run.entry_chosen && run.arrived && !run.leaving) {
        // The room left is tested before adding, so the clock stops near its upper limit instead
        // of wrapping.
        if (run.elapsed_time <= INT32_MAX - ms) run.elapsed_time += ms;
    }
    UpdateArrival();
    if (run.entry_chosen) {
        // A mission without goals opens its exits by time alone, once the mission clock reaches
        // 5001 ms.
        bool open = goals.empty() ? run.elapsed_time >= 5001 : IsMainObjectiveCompleted();
        if (!open || run.leaving) return;
        for (int e = 0; e < run.mission_exits.Count() && !run.leaving; ++e) {
            StageMarker* exit = static_cast<StageMarker*>(run.mission_exits[e]);
            float at[3];
            exit->GetWorldPosition(at);
            for (int h = 0; h < HeroCount(); ++h) {
                Actor* hero = HeroActor(h);
                if (!IsLiving(hero)) continue;
                float p[3];
                hero->GetWorldPosition(p);
                // Measured on the ground plane, so height plays no part, and a hero exactly on the
                // radius is still outside. The break leaves only the hero loop; the outer loop
                // stops through run.leaving.
                if (hypotf(p[0] - at[0], p[1] - at[1]) < exit->radius) {
                    StartDeparture();
                    break;
                }
            }
        }
        return;
    }
    if (run.intro_done) run.entry_choice_time += dt;
    StageObject* entry = run.chosen_entry_point.Get();
    if (!entry || !stage) return;
    float at[3];
    entry->GetWorldPosition(at);
    float angle = entry->transform.node.GetWorldAngle();
    for (int h = 0; h < HeroCount(); ++h) {
        Actor* hero = HeroActor(h);
        if (!hero) continue;
        // Until an entry is chosen, heroes are put back on the selected point each update, so they
        // follow a change of selection and cannot walk off.
        stage->SetObjectTransform(hero, at, angle, hero->transform.node.scale);
        if (CindervaleAIState* state = hero->GetCindervaleState()) {
            // The aim is set 100 units ahead of the entry's facing: at angle 0 that is 100 further
            // along the first axis.
            state->aimHitPoint[0] = at[0] + 100.0f * cosf(angle);
            state->aimHitPoint[1] = at[1] + 100.0f * sinf(angle);
            state->aimHitPoint[2] = at[2];
        }
    }
}
