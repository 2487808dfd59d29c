/*
 * Keeps an electric arc between a start actor and a target: an update puts the arc on its start,
 * takes the aim point from the target, deals damage, then moves the strands. In the shared
 * LightningBoltState, connected means a living target exists now, active that there may still be
 * something to draw. Losing the start clears the target and so connected; AnimateBolts then fades
 * the points, empties the strands and clears active, and only after that does Update request the
 * actor's destruction.
 */
#include "ai/ActorAILightningBolt.h"

#include <math.h>
#include <string.h>

#include "actors/AIHelpers.h"
#include "actors/Actor.h"
#include "actors/ActorType.h"
#include "actors/BeamStates.h"
#include "actors/CindervaleActorAttributesData.h"
#include "actors/WeaponType.h"
#include "audio/vq_sound.h"
#include "stage/Stage.h"

namespace {

Stage* StageOf(Actor* actor) { return actor && actor->stage ? actor->stage : Stage::Get(); }

float Uniform(float low, float high) { return low + (high - low) * AIHelpers::RandomUnit(); }

float Clamp(float v, float low, float high) { return v < low ? low : v > high ? high : v; }

// Moves value towards goal by step; true when it got there (or would have passed it).
bool StepTowards(float* value, float goal, float step) {
    float d = goal - *value;
    // The negated test also takes a NaN distance as arrival, so a broken value is replaced by the
    // goal instead of staying broken.
    if (!(fabsf(d) > step)) {
        *value = goal;
        return true;
    }
    *value += d > 0.0f ? step : -step;
    return false;
}

LightningBoltState* Bolt(Actor* actor) { return actor ? ActorAIState::AsLightningBoltState(actor->aiState) : nullptr; }

// The lowest brightness point k of n fades to: the start of a line goes dark first.
float Floor(int k, int n) { return -(float)k / (float)(n - 1) - 1.0f; }

void PlaceOnStart(Actor* bolt, Actor* start, float dt) {
    float p[3];
    start->GetWorldPosition(p);
    if (start->flags & ACTOR_FLAG_PROJECTILE) {
        float* v = start->velocity;
        // The arc drags on a fast projectile.
        if (v[0] * v[0] + v[1] * v[1] + v[2] * v[2] > 150.0f * 150.0f) {
            // At 1/60 s the factor is about 0.987, a loss of some 1.3 percent per update that ends
            // once the speed is down to 150.
            float k = 1.0f - 0.8f * dt;
            for (int i = 0; i < 3; ++i) v[i] *= k;
        }
    } else {
        // The top of the start actor's box (heights grow downwards).
        p[2] = start->boundsCenter[2] - start->boundsHalfExtents[2];
    }
    if (Stage* stage = StageOf(bolt)) stage->SetObjectPosition(bolt, p);
}

}  // namespace

void ActorAILightningBolt::CreateState(Actor* actor) {
    if (!actor) return;
    CindervaleActorAI::CreateState(actor);
    actor->flags = 0;
    LightningBoltState* state = new LightningBoltState();
    actor->GetWorldPosition(state->target);
    delete actor->aiState;
    actor->aiState = state;
    actor->actionTimer = 0.0f;
}

void ActorAILightningBolt::DestroyState(Actor* actor) {
    if (!actor) return;
    CindervaleActorAI::DestroyState(actor);
    delete actor->aiState;
    actor->aiState = nullptr;
}

void ActorAILightningBolt::OnCommand(Actor* actor, const char* name, const char* value) {
    LightningBoltState* state = Bolt(actor);
    if (state && name && strcmp(name, "self_destruct") == 0) state->selfDestruct = 1;
}

void ActorAILightningBolt::Update(Actor* actor, ActorControls* controls, float dt) {
    LightningBoltState* state = Bolt(actor);
    if (!state) return;
    CindervaleActorAI::Update(actor, controls, dt);
    // A NaN, negative or huge step becomes zero: timers, strands and damage then stand still for
    // this update. The base class has already had the raw value.
    if (!(dt > 0.0f) || !(dt < 1.0e6f)) dt = 0.0f;

    Actor* start = state->followShooter ? AIHelpers::GetResponsibleActor(actor) : state->startActor.Get();
    if (start && start != actor) {
        PlaceOnStart(actor, start, dt);
    } else {
        // An arc with nothing to start from would hang in the air damaging for ever.
        actor->targetHandle.Clear();
        state->selfDestruct = 1;
    }
    state->firstUpdate = 0;

    Actor* target = actor->targetHandle.Get();
    if (AIHelpers::IsInUseAndAlive(target)) {
        float t[3];
        target->GetWorldPosition(t);
        if (state->lastTarget.Get() != target) {
            state->lastTarget.Set(target);
            // The offset of the box centre is measured once per target, so a box that changes
            // later does not shift the aim point.
            state->targetHeight = target->boundsCenter[2] - t[2];
        }
        state->target[0] = t[0];
        state->target[1] = t[1];
        state->target[2] = t[2] + state->targetHeight;
        // The straight strand must go in first: AnimateBolts treats index 0 as the one that never
        // expires. The list is empty again after a full fade, so a new target gets five fresh
        // strands.
        if (state->strands.Count() == 0) {
            MakeBolt(actor, state, true);
            for (int i = 0; i < 4; ++i) MakeBolt(actor, state, false);
        }
        state->connected = 1;
        state->active = 1;
        CindervaleActorAttributesData* attributes = CindervaleActorAttributesData::Of(actor);
        Stage* stage = StageOf(actor);
        vq_sound_t* sound = attributes ? attributes->sound : nullptr;
        // A sound of no length (missing or unloaded) would start again every update.
        if (sound && state->soundOn && sound->length > 0.01f && stage) {
            state->soundTimer += dt;
            // Restarts just before the end to leave no gap: a 2 s sound starts again after 1.9 s.
            if (state->soundTimer > 0.95f * sound->length) {
                float at[3];
                actor->GetWorldPosition(at);
                stage->PlaySoundAtPosition(sound, at, 5, actor, 1.0f, 1.0f);
                state->soundTimer = 0.0f;
            }
        }
        actor->actionTimer += dt;
        if (actor->actionTimer > 0.0f && stage) {
            float perSecond = attributes ? attributes->damage_per_second : 0.0f;
            // Scaled by dt, so the total does not depend on the update rate: damage 1 at 30 per
            // second gives 0.5 for a step of 1/60 s.
            float amount = actor->parameters.damage * dt * perSecond;
            if (amount > 0.0f && isfinite(amount)) stage->DealDamage(actor, target, DAMAGE_ELECTRIC, amount);
            actor->actionTimer = 0.0f;
        }
    } else {
        // The aim point is left as it was, so the fading arc still reaches to where the target was
        // last.
        state->connected = 0;
    }
    if (state->active) AnimateBolts(actor, state, dt);
    // Held back until the strands are gone, so that the arc is not cut off while still visible.
    if (state->selfDestruct && !state->active && controls) controls->actionBits |= ACTOR_ACTION_SELF_DESTRUCT;
}

void ActorAILightningBolt::MakeBolt(Actor* actor, LightningBoltState* state, bool straight) {
    LightningBoltStrand strand;
    int n = kMaxPoints;
    if (straight) {
        strand.permanent = 1;
    } else {
        strand.remaining = Uniform(0.75f, 1.0f);
        float p[3];
        actor->GetWorldPosition(p);
        float d[3] = {state->target[0] - p[0], state->target[1] - p[1], state->target[2] - p[2]};
        float distance = sqrtf(d[0] * d[0] + d[1] * d[1] + d[2] * d[2]);
        // Held before the conversion: a bolt across the world still gets at most 15 points.
        float base = isfinite(distance) ? Clamp(distance / 30.0f + 3.0f, 3.0f, (float)kMaxPoints) : (float)kMaxPoints;
        // A distance of 90 gives a base of 6 and so 6 to 11 points; from 360 on it is 15. There
        // are never fewer than 3, which keeps n - 1 above zero below.
        int r = (int)(AIHelpers::RandomUnit() * 6.0f);
        n = (int)base + (r > 5 ? 5 : r);
        if (n > kMaxPoints) n = kMaxPoints;
    }
    strand.alpha = 1.0f;
    for (int i = 0; i < n; ++i) {
        LightningBoltPoint point;
        point.along = point.targetAlong = (float)i / (float)(n - 1);
        // Both end points stay on the line, which pins the strand to the start and the target.
        point.side = point.targetSide = (i == 0 || i == n - 1) ? 0.0f : Uniform(-kMaxOffset, kMaxOffset);
        point.alpha = 0.01f;
        point.sideSpeed = 100.0f;
        strand.points.Add(point);
    }
    state->strands.Add(strand);
}

void ActorAILightningBolt::AnimateBolts(Actor* actor, LightningBoltState* state, float dt) {
    bool faded = true;
    for (int i = state->strands.Count() - 1; i >= 0; --i) {
        LightningBoltStrand& strand = state->strands[i];
        // Strand 0 neither dims nor expires; the others live 0.75 to 1 s. The walk runs backwards
        // because an expired strand is removed and its successor appended.
        if (i > 0) {
            strand.alpha -= dt;
            strand.remaining -= dt;
            if (strand.remaining < 0.0f) {
                state->strands.RemoveAt(i);
                // Lines are renewed only while connected: a dying arc must be able to fade out.
                if (state->connected) MakeBolt(actor, state, false);
                continue;
            }
        }
        nArray<LightningBoltPoint>& points = strand.points;
        int n = points.Count();
        for (int k = 1; k + 1 < n; ++k) {
            LightningBoltPoint& p = points[k];
            if (StepTowards(&p.along, p.targetAlong, 0.1f * dt)) {
                float len = (float)n;
                // The jitter is at most a quarter of 1/n each way, less than half the spacing of
                // 1/(n - 1), so neighbours cannot swap places.
                p.targetAlong = (float)k / (len - 1.0f) + Uniform(-0.25f / len, 0.25f / len);
            }
            if (StepTowards(&p.side, p.targetSide, p.sideSpeed * dt)) {
                float wander = Uniform(-1.0f, 1.0f) * 30.0f;
                // Averaging with both neighbours keeps the line from breaking into spikes. The
                // extreme is (30 + 20 + 20) / 3, about 23.3, hence the clamp to 20.
                p.targetSide =
                    Clamp((wander + points[k - 1].side + points[k + 1].side) / 3.0f, -kMaxOffset, kMaxOffset);
                p.sideSpeed = (i == 0 ? 50.0f : 100.0f) + Uniform(0.0f, 50.0f);
            }
        }
        for (int k = 0; k < n; ++k) {
            LightningBoltPoint& p = points[k];
            if (state->connected) {
                p.alpha = p.alpha + 40.0f * dt > 1.0f ? 1.0f : p.alpha + 40.0f * dt;
            } else {
                float floor = n > 1 ? Floor(k, n) : -1.0f;
                // With 15 points the rate runs from 2 per second at the start to 12 at the target:
                // from full brightness, point 0 takes 1 s to reach -1, point 14 only 0.25 s to
                // reach -2.
                float rate = n > 1 ? 10.0f * (float)k / (float)(n - 1) + 2.0f : 2.0f;
                p.alpha -= rate * dt;
                if (p.alpha < floor) p.alpha = floor;
                if (p.alpha > floor) faded = false;
            }
        }
    }
    if (!state->connected && faded) {
        state->strands.Clear();
        state->active = 0;
    }
}
