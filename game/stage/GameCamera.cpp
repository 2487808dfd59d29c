/*
 * Places the stage's camera each frame. Update takes a focus point from the player or players,
 * lets ApplyStartPan override it, then sets the eye at a distance given by zoom, pitch and yaw and
 * adds the effects' displacements. UpdateEffects ages the shakes and flash markers separately; the
 * camera owns both and deletes them. Zoom level and glide position are file-level state that Reset
 * leaves alone, so they carry over until SetZoomLevel or ResetGlide is called.
 */
#include "stage/GameCamera.h"

#include <atomic>
#include <cmath>

#include "actors/Actor.h"
#include "core/EngineFlags.h"
#include "core/Log.h"
#include "core/MathUtil.h"
#include "core/ProgramDescription.h"
#include "core/vq_api.h"
#include "stage/GameInterfaces.h"
#include "stage/Stage.h"

namespace {
const float kPi = 3.14159265358979f;

// Shared across levels: the zoom level, and the glide position with its first-use snap.
float s_zoomLevel = 1.0f;
float s_glide[3] = {0.0f, 0.0f, 0.0f};
bool s_glideInitialised = false;

// Maps 0 to 0, 0.5 to 0.5 and 1 to 1 with flat ends. Beyond that range it overshoots, so callers
// clamp first.
float Smoothstep(float t) { return t * t * (3.0f - 2.0f * t); }

bool KeyDown(int key) { return vq && vq->GetKeyState && vq->GetKeyState(key) != 0; }

// The difference of two angles through the 16-bit angle wrap: -pi .. pi.
float WrappedDifference(float a, float b) {
    const float kUnitsPerRadian = 32768.0f / kPi;
    // The narrowing to 16 bits does the wrapping: a difference of 1.5 pi is 49152 units, which
    // becomes -16384, or -0.5 pi.
    int16_t units = (int16_t)(int32_t)lrintf((a - b) * kUnitsPerRadian);
    return (float)units / kUnitsPerRadian;
}

bool ActorLive(const Actor* actor) { return actor && actor->serial_number != 0 && actor->hitPoints > 0.0f; }

GameCamera* s_camera = nullptr;
}  // namespace

GameCamera::GameCamera()
    : final_position{0, 0, 0},
      extra_distance(0.0f),
      zoom_progress(0.0f),
      pitch(0.25f),
      base_distance(1600.0f),
      yaw(0.3f),
      focus{0, 0, 0},
      look_ahead_target{0, 0, 0},
      look_ahead_offset{0, 0, 0},
      snap_next(false) {}

GameCamera::~GameCamera() { Shutdown(); }

GameCamera* GameCamera::Get() {
    if (!s_camera) s_camera = new GameCamera();
    return s_camera;
}

float GameCamera::GetZoomLevel() { return s_zoomLevel; }
void GameCamera::SetZoomLevel(float level) { s_zoomLevel = level; }
// Makes the next glide start right at its target instead of travelling there from an old position.
void GameCamera::ResetGlide() {
    s_glide[0] = s_glide[1] = s_glide[2] = 0.0f;
    s_glideInitialised = false;
}

void GameCamera::Shutdown() {
    for (CameraFlashMarker* marker : flash_markers) delete marker;
    flash_markers.clear();
    for (CamFX* effect : effects) delete effect;
    effects.clear();
}

void GameCamera::Reset() {
    Shutdown();
    Stage* stage = Stage::Get();
    if (stage) {
        const float* eye = stage->view_camera.GetPosition();
        for (int i = 0; i < 3; ++i) final_position[i] = eye[i];
    }
    // Makes the next co-op focus jump to the players rather than ease over from the old place.
    snap_next = true;
    extra_distance = 0.0f;
    zoom_progress = 0.0f;
}

void GameCamera::UpdateEffects(float dt) {
    // Runs backwards, so that erasing an entry doesn't shift one that is still to be visited.
    for (int i = (int)flash_markers.size() - 1; i >= 0; --i) {
        flash_markers[i]->time += dt;
        if (flash_markers[i]->time > 0.9f) {
            delete flash_markers[i];
            flash_markers.erase(flash_markers.begin() + i);
        }
    }
    for (int i = (int)effects.size() - 1; i >= 0; --i) {
        effects[i]->Update(dt);
        if (effects[i]->IsFinished()) {
            delete effects[i];
            effects.erase(effects.begin() + i);
        }
    }
}

// Takes ownership: the effect must come from new and be added only once, since it is deleted here
// when finished.
void GameCamera::AddShake(CamFX* shake) {
    if (shake) effects.push_back(shake);
}

void GameCamera::SetZoomTarget(float distance) {
    // The distance can be changed only until the zoom has begun; after that, calls are ignored
    // until Reset.
    if (fabsf(zoom_progress) < 1e-6f) extra_distance = distance;
}

void GameCamera::AddFlashMarker(float x, float y, float size) {
    flash_markers.push_back(new CameraFlashMarker{x, y, 0.0f, size});
}

void GameCamera::DrawFlashOverlays(Stage* stage) {
    (void)stage;
    for (int i = (int)flash_markers.size() - 1; i >= 0; --i) {
        const CameraFlashMarker* marker = flash_markers[i];
        float depth = -1.0f;
        if (vq && vq->graphics && vq->graphics->SetDepth) vq->graphics->SetDepth(&depth);
        // Opacity falls from 0.3 to 0 over 0.9 seconds, the age past which UpdateEffects removes
        // the marker.
        float colour[4] = {1.0f, 0.0f, 0.0f, (1.0f - 1.1111111f * marker->time) * 0.3f};
        GameHUD::DrawRingAt(colour, 0, marker->x, marker->y, -1.0f, 2.0f * marker->size);
    }
}

// Co-op: the middle of the box around the players; returns the zoom input.
float GameCamera::UpdateCoopFocus(bool snap, float dt) {
    MissionStartState* mission = MissionStartState::Get();
    float lo[2] = {0, 0}, hi[2] = {0, 0};
    int count = 0;
    int players = g_cindervale_game->GetNumberOfPlayers();
    for (int i = 0; i < players; ++i) {
        GamePlayerRecord record = {};
        if (!g_cindervale_game->GetPlayer(i, &record) || record.time_since_death > 0.0f) continue;
        float p[3];
        if (ActorLive(record.actor)) {
            record.actor->GetWorldPosition(p);
        } else {
            for (int k = 0; k < 3; ++k) p[k] = record.death_position[k];
            // A death position at the origin counts as not set; including it would stretch the box
            // towards the origin.
            if (fabsf(p[0]) < 1e-6f && fabsf(p[1]) < 1e-6f && fabsf(p[2]) < 1e-6f) continue;
        }
        if (count == 0) {
            lo[0] = hi[0] = p[0];
            lo[1] = hi[1] = p[1];
        } else {
            for (int k = 0; k < 2; ++k) {
                lo[k] = fminf(lo[k], p[k]);
                hi[k] = fmaxf(hi[k], p[k]);
            }
        }
        ++count;
    }
    // With nobody to follow the focus stays where it is, and 0.1 draws the zoom level back to 1.
    if (count == 0) return 0.1f;
    float centre[2] = {(lo[0] + hi[0]) * 0.5f, (lo[1] + hi[1]) * 0.5f};
    // During the start pan the focus must sit on the centre itself, because ApplyStartPan
    // overwrote it last frame and blends towards it again.
    if (snap_next || snap || !mission->start_pan_finished) {
        focus[0] = centre[0];
        focus[1] = centre[1];
        focus[2] = 0.0f;
        snap_next = false;
    } else {
        float d[3] = {centre[0] - focus[0], centre[1] - focus[1], -focus[2]};
        float length = sqrtf(d[0] * d[0] + d[1] * d[1] + d[2] * d[2]);
        if (length > 1000.0f) {
            // Capping the pull at 1000 limits the focus to 5000 units a second, however far apart
            // the players jump.
            for (float& v : d) v *= 1000.0f / length;
        }
        for (int k = 0; k < 3; ++k) focus[k] += 5.0f * dt * d[k];
    }
    float width = hi[0] - lo[0], height = hi[1] - lo[1];
    // Boxes up to 900 wide and 450 high give 0.1. A width of 1080 gives 0.12, which settles the
    // zoom level at 1.2; 0.13 is the most.
    return 0.1f * fmaxf(ClampFloat(width * 0.0011111111f, 1.0f, 1.3f), ClampFloat(height * 0.0022222223f, 1.0f, 1.3f));
}

// Single player: the player's position plus the aim look-ahead; returns the zoom input.
float GameCamera::UpdateSinglePlayerFocus(bool snap, float dt) {
    GamePlayerRecord record = {};
    if (!g_cindervale_game->GetPlayer(0, &record) || !record.actor) return 0.1f;
    Actor* actor = record.actor;
    float position[3];
    actor->GetWorldPosition(position);
    if (snap) {
        look_ahead_offset[0] = look_ahead_offset[1] = look_ahead_offset[2] = 0.0f;
    } else {
        float aim = 0.0f;
        if (ActorLive(actor) && g_cindervale_game->GetAim(actor, &aim)) {
            float difference = ClampFloat(WrappedDifference(aim, actor->targetAngle), -kPi * 0.5f, kPi * 0.5f);
            float r = fabsf(difference) * (2.0f / kPi);
            // The look-ahead is 150 when aim and target angle agree, 75 at 45 degrees apart and 0
            // from 90 degrees on.
            float distance = 150.0f - 150.0f * r;
            look_ahead_target[0] = distance * cosf(aim);
            look_ahead_target[1] = distance * sinf(aim);
            look_ahead_target[2] = 0.0f;
            float e[3];
            for (int k = 0; k < 3; ++k) e[k] = look_ahead_target[k] - look_ahead_offset[k];
            float length = sqrtf(e[0] * e[0] + e[1] * e[1] + e[2] * e[2]);
            // Limits the offset to 100 units a second, so a quick turn of the aim doesn't jerk the
            // view.
            if (length > 100.0f) {
                for (float& v : e) v *= 100.0f / length;
            }
            for (int k = 0; k < 3; ++k) look_ahead_offset[k] += e[k] * dt;
        }
    }
    for (int k = 0; k < 3; ++k) focus[k] = position[k] + look_ahead_offset[k];
    return 0.1f;
}

// Replaces the focus in two cases: while the pan from the start marker runs, and afterwards as
// long as entry_point_chosen is false and there is an entry point. Otherwise the focus just
// computed stands.
void GameCamera::ApplyStartPan(Stage* stage, float dt) {
    MissionStartState* mission = MissionStartState::Get();
    StageObject* marker = stage->GetMarkerById("mission_start_camera");
    if (marker && !mission->start_pan_finished) {
        float duration = 2.0f, delay = 1.0f;
        if (marker->key_values) {
            duration = marker->key_values->GetFloat("pan_duration", 2.0f);
            delay = marker->key_values->GetFloat("initial_delay", 1.0f);
        }
        // With a delay of 1 and a duration of 2, a clock of 2000 ms gives 0.5. During the delay
        // the value is negative and clamps to 0, which holds the view on the marker.
        float t = duration > 0.0f ? ((float)mission->mission_clock * 0.001f - delay) / duration : 1.0f;
        if (t >= 1.0f) mission->start_pan_finished = true;
        float s = Smoothstep(ClampFloat(t, 0.0f, 1.0f));
        float start[3];
        marker->GetWorldPosition(start);
        // Kept in the glide position too, so that the glide to the entry point goes on from where
        // the pan ended.
        for (int k = 0; k < 3; ++k) s_glide[k] = start[k] * (1.0f - s) + focus[k] * s;
        s_glideInitialised = true;
        for (int k = 0; k < 3; ++k) focus[k] = s_glide[k];
        return;
    }
    // The clock jumps to the pan's end once; after that the mission logic runs it on.
    if (!mission->start_pan_finished) mission->mission_clock = mission->pan_end_time;
    mission->start_pan_finished = true;
    if (mission->entry_point_chosen) return;
    StageObject* entry = mission->entry_point.Get();
    if (!entry) return;
    float target[3];
    entry->GetWorldPosition(target);
    if (!s_glideInitialised) {
        for (int k = 0; k < 3; ++k) s_glide[k] = target[k];
        s_glideInitialised = true;
    } else {
        // Leaves 2% of the gap after one second, whatever the frame rate.
        float k = exp2f(-5.643856f * dt);
        for (int i = 0; i < 3; ++i) s_glide[i] = s_glide[i] * k + target[i] * (1.0f - k);
    }
    for (int k = 0; k < 3; ++k) focus[k] = s_glide[k];
}

void GameCamera::Update(Stage* stage, bool snap, float dt) {
    if (!stage) return;
    StageCamera* camera = &stage->view_camera;
    if (EngineSettings::GetBool("free_camera_mode")) {
        // Leaves early, so focus, zoom, final_position and the sound listener keep their last
        // values.
        camera->UpdateFreeCamera(dt);
        return;
    }
    if (VQ_IsDeveloperModeEnabled()) {
        bool shift = KeyDown(16);
        if (KeyDown(107) || (shift && KeyDown(34)) || (KeyDown(801) && KeyDown(810))) base_distance += 500.0f * dt;
        if (KeyDown(109) || (shift && KeyDown(33)) || (KeyDown(801) && KeyDown(811))) base_distance -= 500.0f * dt;
        // Keys 33 and 34 change the distance while shift is held, so they must not change the
        // pitch then.
        if (!shift) {
            if (KeyDown(33)) pitch += 0.25f * dt;
            if (KeyDown(34)) pitch -= 0.25f * dt;
        }
    }

    float m = 0.1f;
    if (g_cindervale_game) {
        if (g_cindervale_game->GetGameMode() == 1)
            m = UpdateCoopFocus(snap, dt);
        else
            m = UpdateSinglePlayerFocus(snap, dt);
    }

    // Settles at ten times the input: 0.1 leads to 1 and 0.13 to 1.3.
    s_zoomLevel = s_zoomLevel * 0.9f + m;
    float multiplier = EngineSettings::Get()->GetFloat("camera_view_distance_multiplier", 1.0f);
    float g = s_zoomLevel * base_distance * multiplier;

    // Speeds up as it goes, from a rate of 1 to 3 a second, and reaches 1 after about 0.55
    // seconds.
    if (extra_distance > 0.0f && zoom_progress < 1.0f)
        zoom_progress = fminf(zoom_progress + dt * (2.0f * zoom_progress + 1.0f), 1.0f);

    bool tactical = LoadoutModifiers::IsOn("TACTICAL_VIEW");
    float p = tactical ? 0.05f : pitch;
    // Settles at 0.3 when tilted and dies away to 0 otherwise.
    yaw = yaw * 0.9f + (EngineSettings::GetBool("tilted_camera_angle") && !tactical ? 0.030000001f : 0.0f);
    float h = (zoom_progress * extra_distance + g) * (tactical ? 1.3f : 1.0f);

    // Has to come after the focus is computed and before the listener and the eye use it.
    ApplyStartPan(stage, dt);

    for (int k = 0; k < 3; ++k) stage->sound_listener[k] = focus[k];

    float u = ClampFloat(MissionStartState::Get()->intro_timer * 0.5f, 0.0f, 1.0f);
    // Adds up to an eighth of pi to the pitch while the timer is at 2 or more, easing to nothing
    // as it falls to 0.
    p += Smoothstep(u) * 0.39269908f;

    camera->SetRotation(0.0f, p, yaw);
    vq_program_t* program = VQI_GetCurrentProgram();
    float aspect = program && program->height > 0 ? (float)program->width / (float)program->height : 1.0f;
    camera->SetPerspective(100.0f, 175000.0f, 0.5235988f, aspect);
    // The eye is at distance h from the focus for any angles; with pitch 0 it is displaced along z
    // alone.
    float eye[3] = {focus[0] - h * sinf(p) * sinf(yaw), focus[1] + h * sinf(p) * cosf(yaw), focus[2] - h * cosf(p)};
    camera->SetPosition(eye);
    // Starts afresh from the eye each frame, so displacements don't pile up and a finished shake
    // leaves no offset.
    for (int k = 0; k < 3; ++k) final_position[k] = eye[k];
    for (CamFX* effect : effects) {
        for (int k = 0; k < 3; ++k) final_position[k] += effect->displacement[k];
    }
    camera->SetPosition(final_position);
}
