/*
 * Casts one to three laser beams from a barrier in each update, damages what they burn and marks
 * the floor where tilted beams land. CreateState declares the stage keys and their defaults,
 * OnGameStart reads them into LaserBarrierState, and Update then turns the barrier and calls
 * RunBeam for each beam. RunBeam reports what its beam met, and Update decides from these results
 * about the shared burn sound and about going dark for a friend. The "hacked" flag is the off
 * switch, flipped by the "hack" command. The sound, decal and effect belong to the AI object and
 * come from PreloadAssets.
 */
#include "ai/ActorAILaserBarrier.h"

#include <cmath>
#include <cstring>

#include "actors/AIHelpers.h"
#include "actors/Actor.h"
#include "actors/ActorPresentation.h"
#include "actors/ActorType.h"
#include "actors/BeamStates.h"
#include "actors/CindervaleActorAttributesData.h"
#include "ai/DeviceParameters.h"
#include "audio/AudioManager.h"
#include "core/Log.h"
#include "stage/GameInterfaces.h"
#include "stage/KeyValueStore.h"
#include "stage/ParticleSystem.h"
#include "stage/Stage.h"
#include "stage/WorldServices.h"

namespace {

const double kPi = 3.14159265358979323846;

Stage* StageOf(Actor* actor) { return actor && actor->stage ? actor->stage : Stage::Get(); }

LaserBarrierState* StateOf(Actor* actor) { return actor ? ActorAIState::AsLaserBarrierState(actor->aiState) : nullptr; }

// A beam's length from data: a negative one would point the beam backwards and is refused; one
// past the stage's diagonal reaches no further than the stage (and a cast of 1e30 finds nothing).
float UsableBeamLength(Actor* actor, const char* what, float length, float fallback) {
    // The fallback is returned as it is, without the diagonal test. On a 3000 by 4000 stage the
    // diagonal is 5000, so a length of 9000 becomes 5000.
    float usable = length;
    if (!std::isfinite(length) || length < 0.0f) {
        usable = fallback;
    } else if (Stage* stage = StageOf(actor)) {
        const float w = (float)stage->world_width, h = (float)stage->world_height;
        const float diagonal = sqrtf(w * w + h * h);
        if (std::isfinite(diagonal) && diagonal > 0.0f && length > diagonal) usable = diagonal;
    }
    // NaN differs from everything, so a NaN length is reported too.
    if (usable != length)
        DeviceParameters::ReportDevice(actor, "LaserBarrier", "%s %g is not a usable length; %g is used.", what,
                                       (double)length, (double)usable);
    return usable;
}

float Setting(const char* name, float fallback) {
    const float value = g_cindervale_game ? g_cindervale_game->GetGameSetting(name, fallback) : fallback;
    return std::isfinite(value) ? value : fallback;
}

// A stored channel number alone proves nothing: the channel must still carry the sound this
// barrier started, or stopping it could cut off another sound.
bool BurnPlaying(const LaserBarrierState* s) {
    return s->burnChannel != 0 && s->burnSound && AudioManager::GetChannelSound(s->burnChannel) == s->burnSound;
}

}  // namespace

void ActorAILaserBarrier::PreloadAssets() {
    // The load counts a reference: the one held from an earlier load is given back first.
    ReleaseAssets();
    burn_ = World_LoadSound("sfx/laser-burn");
    scorch_ = World_GetBitmap("wall-decals/laser-scorch-mark.png");
    floorHit_ = ParticleEffectLibrary::GetEffect("effects/laser-hit-ground-stronger.xml");
}

void ActorAILaserBarrier::ReleaseAssets() {
    World_ReleaseSound(burn_);
    // RunBeam tests this pointer, so after a release beams still burn but start no sound.
    burn_ = nullptr;
}

void ActorAILaserBarrier::CreateState(Actor* actor) {
    if (!actor) return;
    CindervaleActorAI::CreateState(actor);
    actor->flags = kFlags;
    // Whatever state the base class or an earlier call left is replaced, not reused.
    delete actor->aiState;
    LaserBarrierState* s = new LaserBarrierState();
    actor->aiState = s;
    s->immuneToAuras = s->immuneToConfusion = s->immuneToFire = s->immuneToStuns = 1;
    KeyValueStore* kv = actor->key_values;
    DeviceParameters::DeclareBoolean(kv, "is_rotating", false);
    DeviceParameters::DeclareBoolean(kv, "start_automatically", true);
    DeviceParameters::DeclareFloat(kv, "rotation_speed", 1.0f);
    DeviceParameters::DeclareFloat(kv, "rotation_span", 360.0f);
    actor->actionTimer = 0.0f;
    if (kv) kv->SetBoolean("immune_to_conversion", true);
    const float beams = Setting("LASER_BARRIER_NUM_BEAMS", 3.0f);
    // The upper limit matters beyond looks: Update passes 2 - i as the beam index, which must stay
    // within 0 to 2 for the scorch counts. Fractions are cut off, so 2.7 gives 2 beams, and at
    // least one beam keeps the damage division valid.
    s->numBeams = beams < 1.0f ? 1 : beams > 3.0f ? 3 : (int32_t)beams;
    s->totalDamage = Setting("LASER_BARRIER_TOTAL_DAMAGE", 450.0f);
    // These two hold only until OnGameStart sets them from the type's attributes and the stage
    // keys.
    s->beamLength = 600.0f;
    s->rotationSpan = 90.0f;
}

void ActorAILaserBarrier::DestroyState(Actor* actor) {
    if (!actor) return;
    CindervaleActorAI::DestroyState(actor);
    delete StateOf(actor);
    actor->aiState = nullptr;
}

void ActorAILaserBarrier::OnGameStart(Actor* actor) {
    if (!StateOf(actor)) return;
    ActorHandle self(actor);
    CindervaleActorAI::OnGameStart(actor);
    // The state is fetched again after the base call, which may have removed the actor.
    LaserBarrierState* s = self.Get() ? StateOf(actor) : nullptr;
    if (!s) return;
    actor->awake = true;
    const CindervaleActorAttributesData* a = CindervaleActorAttributesData::OfType(actor->type);
    s->beamLength = UsableBeamLength(actor, "max_range", a ? a->max_range : 600.0f, 600.0f);
    const KeyValueStore* kv = actor->key_values;
    s->rotationSpeed = DeviceParameters::ReadFiniteFloat(actor, kv, "rotation_speed", 1.0f);
    s->rotating = kv && kv->GetBoolean("is_rotating", false);
    s->rotationSpan = DeviceParameters::ReadFiniteFloat(actor, kv, "rotation_span", 360.0f);
    // A barrier that does not start by itself begins as hacked, so the first "hack" command turns
    // it on.
    s->hacked = kv && !kv->GetBoolean("start_automatically", true);
    // Update changes rotationSpeed while the barrier stops and restarts; this copy keeps the speed
    // to return to.
    s->targetRotationSpeed = s->rotationSpeed;
    s->homeAngle = actor->transform.node.GetWorldAngle();
    s->rotation = s->homeAngle;
    s->reach = s->beamLength;
    // "range" is the floor distance at which the highest beam of a rotating barrier lands. A fixed
    // barrier's beams run level and use beamLength instead.
    if (s->rotating) {
        if (kv && kv->Find("range")) {
            s->reach = UsableBeamLength(
                actor, "range", DeviceParameters::ReadFiniteFloat(actor, kv, "range", s->beamLength), s->beamLength);
        } else {
            static bool noRange = false;
            if (!noRange) VQ_Log(1, "LaserBarrier: a rotating barrier without \"range\" reaches its beam length.");
            noRange = true;
        }
    }
    // Only the sign of the key counts: -5 and -1 both give -1, and the speed is unaffected.
    s->rotationDirection =
        kv && kv->Find("rotation_direction") && kv->GetFloat("rotation_direction", 1.0f) < 0.0f ? -1.0f : 1.0f;
    UpdateActivationColorFade(actor, 1000.0f);
}

void ActorAILaserBarrier::Update(Actor* actor, ActorControls* controls, float dt) {
    if (!StateOf(actor)) return;
    ActorHandle self(actor);
    CindervaleActorAI::Update(actor, controls, dt);
    LaserBarrierState* s = self.Get() ? StateOf(actor) : nullptr;
    Stage* stage = StageOf(actor);
    if (!s || !stage || !std::isfinite(dt)) return;
    UpdateActivationColorFade(actor, dt);
    s->targetable = s->hacked ? 0 : 1;
    // A fixed barrier goes dark at once. A rotating one keeps its beams, and their damage, while
    // it slows by 6 per second: from speed 3 it takes half a second to stop, and 3 seconds to
    // regain that speed at 1 per second.
    if (s->hacked) {
        if (!s->rotating || !(s->rotationSpeed > 0.0f)) {
            s->beams.Clear();
            if (BurnPlaying(s)) AudioManager::StopChannel(s->burnChannel, 0.2f);
            return;
        }
        s->rotationSpeed = fmaxf(s->rotationSpeed - 6.0f * dt, 0.0f);
    } else if (s->rotationSpeed < s->targetRotationSpeed) {
        s->rotationSpeed = fminf(s->rotationSpeed + dt, s->targetRotationSpeed);
    }
    s->beams.Clear();
    // The angle from the vertical at which a beam starting 70 above the floor lands at reach.
    // RunBeam uses the same tilt for the lower beams, which therefore land closer: with a reach of
    // 350, the beams at -70, -50 and -30 land at 350, 250 and 150.
    const float tilt = s->rotating ? atan2f(s->reach, 70.0f) : 0.0f;
    bool burnt = false;
    for (int i = 0; i < s->numBeams; ++i) {
        const float z = -70.0f + 20.0f * (float)i;
        // Below 360 degrees the rotation serves as the phase of a swing about homeAngle. Dividing
        // by 360 instead of 180 halves the span, so a span of 90 swings up to 45 degrees to each
        // side.
        const float angle = s->rotationSpan >= 360.0f
                                ? s->rotation
                                : (float)(s->homeAngle + sin((double)s->rotation) * s->rotationSpan * kPi / 360.0);
        const BeamResult result = RunBeam(actor, s, angle, tilt, 2 - i, z, dt);
        // One friend in any beam darkens the whole barrier for this step: beams already added are
        // dropped and the rest are not cast. Damage dealt earlier in the loop stands, and the
        // rotation below still advances.
        if (result == BEAM_FRIENDLY) {
            s->beams.Clear();
            burnt = false;
            break;
        }
        burnt = burnt || result == BEAM_BURNT;
    }
    // The loop sound runs while any beam burns: decided once for the step, after every beam.
    if (!burnt && BurnPlaying(s)) AudioManager::StopChannel(s->burnChannel, 0.2f);
    if (s->rotating) s->rotation += s->rotationDirection * dt * s->rotationSpeed;
}

// Casts one beam from height z and stores its end relative to its start. The result tells Update
// whether it burnt someone, met a friend or did neither.
ActorAILaserBarrier::BeamResult ActorAILaserBarrier::RunBeam(Actor* actor, LaserBarrierState* s, float angle,
                                                             float tilt, int beam, float z, float dt) {
    Stage* stage = StageOf(actor);
    float o[3];
    actor->GetWorldPosition(o);
    o[2] = z;
    // Angle 0 points along negative y, hence the quarter turn.
    const double d = (double)angle - kPi / 2.0;
    float e[3];
    if (s->rotating) {
        const float reach = tanf(tilt) * -z;
        e[0] = o[0] + (float)cos(d) * reach;
        e[1] = o[1] + (float)sin(d) * reach;
        e[2] = 0.0f;
    } else {
        e[0] = o[0] + (float)cos(d) * s->beamLength;
        e[1] = o[1] + (float)sin(d) * s->beamLength;
        e[2] = z;
    }
    // Leaves before a beam is stored, so no beam with a broken end reaches the state.
    if (!std::isfinite(e[0]) || !std::isfinite(e[1])) return BEAM_MISSED;
    float h[3];
    // The beams start inside the barrier's own body: it is left out of the cast.
    const uint32_t flags = actor->flags;
    actor->flags &= ~(uint32_t)ACTOR_FLAG_SOLID;
    Actor* hit = stage->RayCastHitPoint(o, e, h, ACTOR_FLAG_SOLID);
    // Restored straight after the cast, before damage or sound calls can see the barrier as not
    // solid.
    actor->flags = flags;
    LaserBarrierState::Beam b;
    if (!hit) {
        for (int k = 0; k < 3; ++k) b.hit[k] = e[k] - o[k];
        s->beams.Add(b);
        // Only tilted beams end on the floor; a level one that hits nothing ends in the air and
        // leaves no mark.
        if (s->rotating) FloorEffect(actor, s, e, beam, dt);
        return BEAM_MISSED;
    }
    for (int k = 0; k < 3; ++k) b.hit[k] = h[k] - o[k];
    s->beams.Add(b);
    CindervaleAIState* hs = hit->GetCindervaleState();
    // Walls, the dead and the immune still stop the beam, which is already stored, but take no
    // damage. This comes before the friend test, so a dead friend does not darken the barrier.
    if (!AIHelpers::IsInUseAndAlive(hit) || !(hit->flags & ACTOR_FLAG_FRIEND_OR_FOE) || (hs && hs->laserBarrierImmune))
        return BEAM_MISSED;
    if (actor->parameters.friend_group.IsFriendOfActor(hit)) return BEAM_FRIENDLY;
    // totalDamage is per second for all beams together: 450 with three beams is 150 each, or 3 per
    // beam in a step of 0.02 s.
    stage->DealDamage(actor, hit, kDamageKind, s->totalDamage * dt / (float)s->numBeams);
    if (!BurnPlaying(s) && burn_) {
        s->burnChannel = stage->PlaySoundAtPosition(burn_, h, 5, hit, 1.0f, 1.0f);
        s->burnSound = s->burnChannel ? burn_ : nullptr;
        if (s->burnChannel) AudioManager::SetChannelLooping(s->burnChannel, true);
    }
    return BEAM_BURNT;
}

void ActorAILaserBarrier::FloorEffect(Actor* actor, LaserBarrierState* s, const float end[3], int beam, float dt) {
    // One timer serves the whole barrier, and each beam that reaches the floor adds dt, so more
    // beams fill it faster.
    s->scorchTimer += dt;
    if (!(s->scorchTimer > 0.05f)) return;
    s->scorchTimer = 0.0f;
    float p[3];
    actor->GetWorldPosition(p);
    const float v[2] = {end[0] - p[0], end[1] - p[1]};
    const float angle = atan2f(v[1], v[0]);
    const float at[3] = {end[0], end[1], 0.0f};
    AIHelpers::SpawnTurnedEffect(floorHit_, actor, at, angle);
    const float length = sqrtf(v[0] * v[0] + v[1] * v[1]);
    // The circle is split into 8 to 100 slots, more for longer beams: a length of 300 gives 71,
    // each about 26 units of arc. Limiting with fminf before the cast keeps a huge length within
    // int range.
    int n = std::isfinite(length) ? (int)fminf(length * 0.23809525f, 100.0f) : 8;
    n = n < 8 ? 8 : n > 100 ? 100 : n;
    int slot = (int)((angle / (2.0f * (float)kPi) + 0.5f) * (float)n);
    // atan2f can return exactly pi, which would give slot n, one past the last.
    slot = slot < 0 ? 0 : slot > n - 1 ? n - 1 : slot;
    // Each beam leaves at most five marks per slot, so a barrier that keeps turning does not add
    // decals without end.
    if (beam < 0 || beam > 2 || s->scorchCounts[beam][slot] > 4) return;
    const float colour[4] = {1.0f, 1.0f, 1.0f, 0.25f};
    if (scorch_ && StageOf(actor)->AddGroundDecal(scorch_, end[0], end[1], colour, angle, 0.3f))
        s->scorchCounts[beam][slot] += 1;
}

void ActorAILaserBarrier::OnCommand(Actor* actor, const char* name, const char* value) {
    if (!StateOf(actor)) return;
    ActorHandle self(actor);
    CindervaleActorAI::OnCommand(actor, name, value);
    LaserBarrierState* s = self.Get() ? StateOf(actor) : nullptr;
    // A toggle that ignores the value: a second "hack" undoes the first.
    if (s && name && strcmp(name, "hack") == 0) s->hacked = s->hacked ? 0 : 1;
}

bool ActorAILaserBarrier::ShouldStayAwake(Actor* actor, float) {
    LaserBarrierState* s = StateOf(actor);
    if (!s || !s->rotating || !(s->rotationSpeed > 0.0f)) return false;
    // Speed is in radians per second, so 4 pi is two full turns: at speed 1 the barrier asks to
    // stay awake until its clock reaches about 12.6 s, at speed 2 about 6.3 s.
    return actor->clock < 4.0f * (float)kPi / s->rotationSpeed;
}
