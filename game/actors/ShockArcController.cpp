/*
 * Maintains lightning bolt actors that link one owner to targets around it. Start sets the limits,
 * and Update runs a countdown that calls Relink, which first drops broken links and then asks
 * FindCandidate for one new target. The arcs are held as handles and looked up again at each use,
 * since they are stage actors that can disappear between relinks. The arcs list and the liveArcs
 * tally are changed together in Relink, and the tally is what is compared with the maximum. Stop
 * dismisses the arcs and clears the owner, after which Update does nothing until the next Start.
 */
#include "actors/ShockArcController.h"

#include <math.h>

#include <algorithm>
#include <atomic>
#include <vector>

#include "actors/AIHelpers.h"
#include "actors/Actor.h"
#include "actors/ActorType.h"
#include "actors/BeamStates.h"
#include "actors/CindervaleAIState.h"
#include "actors/CindervaleActorAttributesData.h"
#include "actors/FriendGroup.h"
#include "core/Log.h"
#include "stage/Stage.h"

namespace {

// Shared by all controllers, so an arc type that yields no bolt is logged once per run instead of
// at every relink.
std::atomic<bool> s_noArcTypeReported{false};

// Accepts null, which Relink relies on: it asks for the stage before it has tested the owner.
Stage* StageOf(const Actor* a) { return a && a->stage ? a->stage : Stage::Get(); }

// Both ends of an arc's sight line sit 5 units above the actors' feet.
void SightPoint(const Actor* a, float out[3]) {
    a->GetWorldPosition(out);
    // Height is negative above the floor, so subtracting raises the point: z 0 becomes -5.
    out[2] -= 5.0f;
}

float Distance3(const float a[3], const float b[3]) {
    float d[3] = {a[0] - b[0], a[1] - b[1], a[2] - b[2]};
    return sqrtf(d[0] * d[0] + d[1] * d[1] + d[2] * d[2]);
}

// The target is named as the actor to ignore, so that its own body does not block the line that
// ends in it.
bool InSight(Stage* stage, Actor* owner, Actor* target) {
    float from[3], to[3];
    SightPoint(owner, from);
    SightPoint(target, to);
    return stage->IsLineOfSightClearIgnoring(from, to, target);
}

}  // namespace

ShockArcController::ShockArcController()
    : liveArcs(0), relinkTimer(0.0f), range(0.0f), maximumArcs(0), friendlyMode(0), active(0), arcDamage(0.0f) {}

void ShockArcController::Start(Actor* ownerActor, int32_t maximum, bool friendly, float reach, float damage) {
    owner.Set(ownerActor);
    // A maximum of -3 becomes 0 and one of 100 becomes 64.
    maximumArcs = maximum < 0 ? 0 : maximum > kMaxArcs ? kMaxArcs : maximum;
    friendlyMode = friendly ? 1 : 0;
    range = reach > 0.0f && isfinite(reach) ? reach : 0.0f;
    arcDamage = isfinite(damage) ? damage : 0.0f;
    // Arcs of an earlier start still count: a second start must not let the list outgrow the maximum.
    liveArcs = 0;
    for (int i = 0; i < arcs.Count(); ++i)
        if (AIHelpers::IsInUseAndAlive(arcs[i].Get())) ++liveArcs;
    relinkTimer = 0.0f;
    active = 1;
}

void ShockArcController::Update(float dt) {
    if (!owner.Get()) return;
    // A zero, negative, NaN or huge step is not added. One NaN in the timer would make the test
    // below fail for good and stop relinking.
    if (dt > 0.0f && dt < 1.0e6f) relinkTimer += dt;
    if (!(relinkTimer > 0.0f)) return;
    // The timer counts up from a negative value. From -0.125 with steps of 0.016 it passes zero on
    // the eighth step, at 0.003. Any overshoot is discarded, so a long step still causes a single
    // relink.
    relinkTimer = -(0.1f + 0.05f * AIHelpers::RandomUnit());
    Relink();
}

// The arc must not be null. It uses the arc's own stage where it has one, so it also works with a
// null sender once the owner is gone.
void ShockArcController::Dismiss(Actor* arc, Actor* sender) {
    arc->targetHandle.Clear();
    Stage* stage = StageOf(arc);
    if (stage) stage->SendActorCommand(arc, "self_destruct", 0.0f, sender);
}

void ShockArcController::Stop() {
    Actor* self = owner.Get();
    for (int i = 0; i < arcs.Count(); ++i) {
        Actor* arc = arcs[i].Get();
        if (AIHelpers::IsInUseAndAlive(arc)) Dismiss(arc, self);
    }
    owner.Clear();
    liveArcs = 0;
    arcs.Clear();
}

void ShockArcController::Relink() {
    Actor* self = owner.Get();
    Stage* stage = StageOf(self);
    if (!self || !stage) return;
    float from[3];
    self->GetWorldPosition(from);
    // Runs backwards because RemoveAt shifts the later entries, which have been visited already.
    for (int i = arcs.Count() - 1; i >= 0; --i) {
        Actor* arc = arcs[i].Get();
        if (!AIHelpers::IsInUseAndAlive(arc)) {
            arcs.RemoveAt(i);
            --liveArcs;
            continue;
        }
        Actor* target = arc->targetHandle.Get();
        bool keep = AIHelpers::IsInUseAndAlive(target);
        if (keep) {
            float to[3];
            target->GetWorldPosition(to);
            // A target at exactly the range is kept. Existing links are judged only on life,
            // distance and sight; the other filters in FindCandidate apply when a target is first
            // chosen.
            keep = !(Distance3(from, to) > range) && InSight(stage, self, target);
        }
        if (keep) continue;
        Dismiss(arc, self);
        // The command may have removed actors; the owner is asked again below.
        arcs.RemoveAt(i);
        --liveArcs;
    }
    if (liveArcs < 0) liveArcs = 0;
    self = owner.Get();
    if (!self || liveArcs >= maximumArcs) return;
    Actor* chosen = FindCandidate(self);
    if (!chosen) return;
    ActorType* type = ActorType::Get(kArcType, 1);
    // Made as a passing effect (created born, then marked alive): awake from its first step, so an arc
    // thrown out of view strikes, fades and dies as one in view does, and no save keeps it.
    Actor* arc = type ? stage->CreateActor(type, from, 0, self->transform.node.GetWorldAngle()) : nullptr;
    LightningBoltState* bolt = arc ? ActorAIState::AsLightningBoltState(arc->aiState) : nullptr;
    if (!bolt) {
        // An actor of the wrong kind is deleted at once, as nothing would list it or dismiss it
        // later.
        if (arc) stage->DeleteStageObject(arc);
        if (!s_noArcTypeReported.exchange(true))
            VQ_Log(1, "ShockArcController: '%s' makes no lightning bolt; no shock arcs.", kArcType);
        return;
    }
    arc->lifeState = 1;
    arc->ownerHandle.Set(self);
    // The next Relink dismisses an arc without a living target, and FindCandidate reads this
    // handle to see who is already linked.
    arc->targetHandle.Set(chosen);
    arc->parameters.damage = arcDamage;
    bolt->followShooter = 0;
    bolt->startActor.Set(self);
    arcs.Add(ActorHandle(arc));
    ++liveArcs;
}

// Filters the actors around the owner, then tests sight from the nearest outwards. The caller must
// have checked that self and its stage exist.
Actor* ShockArcController::FindCandidate(Actor* self) {
    Stage* stage = StageOf(self);
    if (!(range > 0.0f)) return nullptr;
    // Scratch space reused by every call on the thread and kept off the stack; its contents mean
    // nothing after the function returns.
    static thread_local Actor* found[Stage::kQueryCapacity];
    float from[3];
    self->GetWorldPosition(from);
    const FriendGroupRef& group = self->parameters.friend_group;
    int n = friendlyMode ? stage->QueryActorsInRadiusInFriendGroup(found, &group, from[0], from[1], range)
                         : stage->QueryActorsInRadiusNotInFriendGroup(found, &group, from[0], from[1], range);
    struct Candidate {
        float distance;
        int order;
        Actor* actor;
    };
    std::vector<Candidate> candidates;
    candidates.reserve(n);
    for (int i = 0; i < n; ++i) {
        Actor* a = found[i];
        if (!a || a == self || !(a->flags & ACTOR_FLAG_FRIEND_OR_FOE) || (a->flags & ACTOR_FLAG_INDESTRUCTIBLE))
            continue;
        if (!AIHelpers::IsInUseAndAlive(a)) continue;
        CindervaleActorAttributesData* attributes = CindervaleActorAttributesData::Of(a);
        if (attributes && attributes->is_mine) continue;
        CindervaleAIState* s = a->GetCindervaleState();
        // Actors without this state pass, since these conditions cannot apply to them.
        if (s && (s->invulnerableTime > 0.0f || !s->targetable || s->untargetable)) continue;
        // The query left out the owner's group; this also leaves out actors that the group counts
        // as friends.
        if (!friendlyMode && group.IsFriendOfActor(a)) continue;
        bool taken = false;
        // One arc per target, judged by this controller's list alone.
        for (int k = 0; k < arcs.Count() && !taken; ++k) {
            Actor* arc = arcs[k].Get();
            taken = arc && arc->targetHandle.Get() == a;
        }
        if (taken) continue;
        float to[3];
        a->GetWorldPosition(to);
        candidates.push_back({Distance3(from, to), i, a});
    }
    // Nearest first, ties in the query's order; the first one in sight wins.
    std::sort(candidates.begin(), candidates.end(), [](const Candidate& x, const Candidate& y) {
        // std::sort does not keep equal elements in order, so the query index decides: at equal
        // distance, order 2 comes before order 5.
        return x.distance < y.distance || (x.distance == y.distance && x.order < y.order);
    });
    // Sight is tested last and stops at the first success, which saves line checks on farther
    // candidates.
    for (const Candidate& c : candidates)
        if (InSight(stage, self, c.actor)) return c.actor;
    return nullptr;
}
