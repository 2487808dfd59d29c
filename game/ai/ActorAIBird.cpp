/*
 * Runs ambient birds whose whole per-bird record is a BirdState owned through actor->aiState; the
 * behaviour object itself keeps only the take-off sound. Collisions and noises go through
 * TakeFlight, which launches one bird and passes the scare on, while a bump sets flyAway directly.
 * Update then runs the flight clock of a bird with flyAway set and deletes the actor when the time
 * is up. The base class calls come first in the handlers, and the state is looked up again where
 * it is written after them.
 */
#include "ai/ActorAIBird.h"

#include <cmath>
#include <cstdlib>
#include <vector>

#include "actors/AIHelpers.h"
#include "actors/Actor.h"
#include "actors/ActorType.h"
#include "actors/SkinnedActorStates.h"
#include "stage/Stage.h"
#include "stage/WorldServices.h"

namespace {

Stage* StageOf(Actor* actor) { return actor && actor->stage ? actor->stage : Stage::Get(); }

// The gameplay generator scaled to 0..1 (never reaching 1).
float Random01() { return (float)((double)rand() / 2147483648.0); }

const float kPi = 3.14159265358979f;

}  // namespace

void ActorAIBird::PreloadAssets() { sound_ = World_GetSound(kTakeOffSound); }

void ActorAIBird::CreateState(Actor* actor) {
    if (!actor) return;
    CindervaleActorAI::CreateState(actor);
    actor->flags = ACTOR_FLAG_FRIEND_OR_FOE | ACTOR_FLAG_SOLID;
    // Whatever state is attached by now is freed before the bird's own replaces it, so this has to
    // stay after the base call.
    delete actor->aiState;
    BirdState* s = new BirdState();
    actor->aiState = s;
    const int idles = actor->type ? actor->type->rendererData.idle_animations.Count() : 0;
    // rand() mod 0 would divide by zero: a type without idle clips keeps the first.
    s->idleIndex = idles > 0 ? rand() % idles : 0;
}

void ActorAIBird::DestroyState(Actor* actor) {
    if (!actor) return;
    CindervaleActorAI::DestroyState(actor);
    delete ActorAIState::AsBirdState(actor->aiState);
    actor->aiState = nullptr;
}

void ActorAIBird::OnGameStart(Actor* actor) {
    BirdState* s = actor ? ActorAIState::AsBirdState(actor->aiState) : nullptr;
    if (!s) return;
    ActorHandle self(actor);
    CindervaleActorAI::OnGameStart(actor);
    // The base call may remove the actor or swap its state; s is written only if both are still
    // the same.
    if (!self.Get() || ActorAIState::AsBirdState(actor->aiState) != s) return;
    s->homePosition[0] = actor->transform.node.world_position[0];
    s->homePosition[1] = actor->transform.node.world_position[1];
    // The clock starts between -0.3 and 0, so birds launched together do not vanish in the same
    // step.
    s->flyTime = -0.3f * Random01();
    s->hopTimer = 3.0f * Random01();
    s->idleTime = 5.0f * Random01();
    s->flapTime = 5.0f * Random01();
    s->pathfindingSizeClass = 1;
}

void ActorAIBird::Update(Actor* actor, ActorControls* controls, float dt) {
    BirdState* s = actor ? ActorAIState::AsBirdState(actor->aiState) : nullptr;
    // A non-finite dt would stay in the timers for good, and their comparisons would then stop
    // working.
    if (!s || !std::isfinite(dt)) return;
    ActorHandle self(actor);
    CindervaleActorAI::Update(actor, controls, dt);
    if (!self.Get() || ActorAIState::AsBirdState(actor->aiState) != s) return;
    s->awareness = fmaxf(s->awareness - dt, 0.0f);
    if (s->flyAway) {
        s->flyTime += dt;
        if (s->flyTime > kFlightTime) {
            // The actor may be gone after this call, hence the return straight behind it.
            if (Stage* stage = StageOf(actor)) stage->DeleteStageObject(actor);
            return;
        }
    }
    s->hopTimer -= dt;
    if (s->hopTimer <= 0.0f) {
        // The turn is at most a quarter circle either way: a random value of 0.75 gives +pi/4. The
        // next one follows 0.6 to 3.5 s later, and a long dt still causes a single turn because
        // the timer is set anew, not added to.
        actor->targetAngle = AINormalizeAngle(actor->targetAngle + (Random01() - 0.5f) * kPi);
        s->hopTimer = 0.6f + 2.9f * Random01();
    }
}

void ActorAIBird::OnBumpedBy(Actor* actor, Actor* mover, void* contact) {
    // With flyAway set here, a later TakeFlight on this bird ends at once, because Launch refuses
    // a bird that has the flag.
    BirdState* s = actor ? ActorAIState::AsBirdState(actor->aiState) : nullptr;
    if (!s) return;
    CindervaleActorAI::OnBumpedBy(actor, mover, contact);
    // Silently: no sound and no neighbours scared.
    s->flyAway = 1;
    // A bump by an actor already deleted (serial 0) offers nobody.
    if (!mover || mover->serial_number == 0) return;
    // A living target is kept; otherwise the actor answerable for the mover is offered as the new
    // one.
    Actor* target = actor->targetHandle.Get();
    if (target && AIHelpers::IsInUseAndAlive(target)) return;
    if (Actor* responsible = AIHelpers::GetResponsibleActor(mover))
        AIHelpers::TryTakeTarget(actor, responsible, false, 1);
}

void ActorAIBird::OnCollision(Actor* actor, ActorCollision*) { TakeFlight(actor, 0.0f); }

void ActorAIBird::OnDeath(Actor* actor) { CindervaleActorAI::OnDeath(actor); }

void ActorAIBird::OnSoundHeard(Actor* actor, int, const float position[3], const float*, bool, float loudness) {
    // Written as a negated >= so that a NaN loudness is turned away too.
    if (!actor || !position || !(loudness >= kLoudnessNeeded)) return;
    const float dx = position[0] - actor->transform.node.world_position[0];
    const float dy = position[1] - actor->transform.node.world_position[1];
    // NaN positions fail the comparison and scare nobody.
    if (dx * dx + dy * dy < kHearingRange * kHearingRange) TakeFlight(actor, 0.05f);
}

// Succeeds once per bird, since it sets the flag it tests. The flock walk in TakeFlight relies on
// that to come to an end.
bool ActorAIBird::Launch(Actor* actor, BirdState* s, float delay) {
    if (!s || s->flyAway) return false;
    Stage* stage = StageOf(actor);
    if (!sound_) sound_ = World_GetSound(kTakeOffSound);
    const float volume = 0.95f + 0.05f * Random01();
    const float pitch = 0.85f + 0.3f * Random01();
    if (stage && sound_) {
        float p[3];
        actor->GetWorldPosition(p);
        stage->PlaySoundAtPosition(sound_, p, 5, actor, volume, pitch);
    }
    s->flyAway = 1;
    // The delay postpones the removal, not the sound: a clock at -0.2 with a delay of 0.15 becomes
    // -0.35, so Update deletes the bird after about 4.35 s.
    s->flyTime -= delay;
    return true;
}

void ActorAIBird::TakeFlight(Actor* actor, float delay) {
    BirdState* first = actor ? ActorAIState::AsBirdState(actor->aiState) : nullptr;
    Stage* stage = StageOf(actor);
    // Launch stands before the stage test, so without a stage this bird still flies but scares no
    // others.
    if (!first || !std::isfinite(delay) || !Launch(actor, first, delay) || !stage) return;
    // The scare walks the flock depth first as a recursion would, with its frames on the heap: one
    // frame per scared bird, each holding the not yet visited birds of its kind around it.
    struct Frame {
        // begin and end bound the frame's share of pending, and next is its first unvisited entry.
        size_t begin, end, next;
        float delay;
    };
    std::vector<Actor*> pending;
    std::vector<Frame> frames;
    // Each query overwrites this shared array, so the birds wanted are copied to pending before
    // the next query.
    static Actor* found[Stage::kQueryCapacity];
    const float radius = 3.0f * (float)stage->cell_size;
    auto scare = [&](Actor* bird, float at) {
        const size_t begin = pending.size();
        const float* p = bird->transform.node.world_position;
        const int count = stage->QueryActorsInRadius(found, p[0], p[1], radius);
        for (int i = 0; i < count; ++i) {
            Actor* other = found[i];
            // Birds already flying would ignore the scare: they are left out of the frame.
            const BirdState* os = ActorAIState::AsBirdState(other->aiState);
            if (other != bird && other->type == bird->type && os && !os->flyAway) pending.push_back(other);
        }
        frames.push_back(Frame{begin, pending.size(), begin, at});
    };
    scare(actor, delay);
    while (!frames.empty()) {
        Frame& top = frames.back();
        if (top.next == top.end) {
            // The top frame's birds are the last ones in pending, so cutting back to begin drops
            // exactly these.
            pending.resize(top.begin);
            frames.pop_back();
            continue;
        }
        Actor* bird = pending[top.next++];
        // Read before scare is called: its push_back may move the frames and leave top dangling.
        const float at = top.delay + 0.1f;
        BirdState* s = ActorAIState::AsBirdState(bird->aiState);
        // A bird can wait in several frames. If A starts at 0.05 with B and C near, B goes at 0.15
        // and may scare C at 0.25; when A's frame reaches C, Launch refuses it.
        if (Launch(bird, s, at)) scare(bird, at);
    }
}
