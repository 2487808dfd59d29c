/*
 * Runs a fixed gun turret that sweeps a laser sight, opens on a hostile actor, fires at it and
 * closes again. CreateState must come first, since the working data lives in the AutoTurretState
 * it makes; OnGameStart then fixes the mounting direction and pushes the first action. Update runs
 * the action stack, whose actions follow one another as wait, open, attack, close and wait again,
 * and afterwards reads the fire bit they set. A player's hack advances beside the stack and ends
 * by changing the friend group. The hacked flag is something else: it means switched off, and
 * commands toggle or clear it.
 */
#include "ai/ActorAIAutoTurret.h"

#include <atomic>
#include <cmath>
#include <cstdio>
#include <cstring>

#include "actors/AIHelpers.h"
#include "actors/Actor.h"
#include "actors/ActorPresentation.h"
#include "actors/ActorRenderer.h"
#include "actors/ActorType.h"
#include "actors/CindervaleActorAttributesData.h"
#include "actors/CombatAttributes.h"
#include "actors/FriendGroup.h"
#include "actors/HumanoidRenderer.h"
#include "actors/SkinnedActorStates.h"
#include "actors/Weapon.h"
#include "actors/WeaponType.h"
#include "ai/ActorAIHumanoid.h"
#include "ai/TurretDroneSupport.h"
#include "core/Log.h"
#include "core/MathUtil.h"
#include "render/Skeleton.h"
#include "stage/GameInterfaces.h"
#include "stage/KeyValue.h"
#include "stage/KeyValueStore.h"
#include "stage/Stage.h"
#include "ui/ControlSettings.h"

namespace {

const float kPi = 3.14159265358979f;
const float kTwoPi = 6.28318530717959f;
const char* const kRocketLauncher = "weapons/heavy-rocket-launcher.xml";
const int kInteractionTerminal = 5;
// Doubles as the mark of a finished hack: FinishHacking sets it and OnUsedByActor turns users away
// on it.
const int kInteractionNone = 19;

// Null for a null actor or when the actor has no auto turret state, so callers test the result
// before using it.
AutoTurretState* StateOf(Actor* actor) { return actor ? ActorAIState::AsAutoTurretState(actor->aiState) : nullptr; }

// The length of the type's opening animation ("walk_forward_animation"); 0 without one.
float OpeningLength(const Actor* actor) {
    const SkeletonAnimation* a = actor && actor->type ? actor->type->rendererData.walk_forward_animation : nullptr;
    float d = a ? a->duration : 0.0f;
    // A missing, negative or non-finite duration becomes 0, which lets the open and close actions
    // end on their first step instead of waiting on a bad number.
    return std::isfinite(d) && d > 0.0f ? d : 0.0f;
}

float ReactionDelay(Actor* actor) {
    float v = AttributeOr(actor, &CindervaleActorAttributesData::reaction_delay, 0.05f);
    // Written as >= so that NaN fails the test too and falls back to 0.05 along with negative
    // values.
    return v >= 0.0f ? v : 0.05f;
}

bool IsRocketLauncher(const Actor* actor) {
    // The name is compared byte for byte, so another spelling of the same path does not count as
    // the launcher and gets the wider aiming limit.
    const char* name = CombatAttributes::WeaponFileName(actor);
    return name && strcmp(name, kRocketLauncher) == 0;
}

// Whether the sight's hit may become the candidate: a hostile FRIEND_OR_FOE actor not marked to be ignored.
bool IsSightCandidate(Actor* actor, Actor* hit) {
    if (!hit || hit == actor || !(hit->flags & ACTOR_FLAG_FRIEND_OR_FOE) || !AIHelpers::IsInUseAndAlive(hit))
        return false;
    if (actor->parameters.friend_group.IsFriendOfActor(hit)) return false;
    CindervaleAIState* hs = hit->GetCindervaleState();
    // A hit without this state passes: only an existing state can veto it, by either of its two
    // flags.
    return !(hs && (hs->untargetable || !hs->targetable));
}

// The timed scan: hostile actors within the arc and in sight; the one nearest the facing.
Actor* ScanForCandidate(Actor* actor) {
    Stage* stage = TurretStageOf(actor);
    if (!stage) return nullptr;
    float p[3];
    actor->GetWorldPosition(p);
    // Two directions matter here. The mounting direction (targetAngle, set once in OnGameStart)
    // centres the arc that may be watched, while the current facing only ranks the actors inside
    // it.
    const float body = actor->targetAngle, facing = actor->transform.node.GetAngle();
    // The field of vision is the full angle, so a value of pi/2 allows pi/4 to either side of the
    // mounting direction.
    const float halfArc = 0.5f * CombatAttributes::FieldOfVision(actor);
    Actor* found[Stage::kQueryCapacity];
    int count = stage->QueryActorsInRadiusNotInFriendGroup(found, &actor->parameters.friend_group, p[0], p[1],
                                                           actor->parameters.aggro_radius);
    Actor* best = nullptr;
    float bestTurn = 0.0f;
    for (int i = 0; i < count; ++i) {
        Actor* c = found[i];
        if (c == actor || !(c->flags & ACTOR_FLAG_FRIEND_OR_FOE) || !AIHelpers::IsInUseAndAlive(c)) continue;
        float q[3];
        c->GetWorldPosition(q);
        float angle = atan2f(q[1] - p[1], q[0] - p[0]);
        if (fabsf(AIHelpers::WrappedAngleDifference(angle, body)) > halfArc) continue;
        float turn = fabsf(AIHelpers::WrappedAngleDifference(angle, facing));
        // A tie keeps the actor found first. The sight test comes after this one, so a hidden
        // actor never replaces a visible one even when it is nearer the facing.
        if (best && !(turn < bestTurn)) continue;
        if (!CindervaleActorAI::CanSeeActor(actor, c, false, true, ACTOR_FLAG_SEETHROUGH, 0.0f)) continue;
        best = c;
        bestTurn = turn;
    }
    return best;
}

// The game's player index of the actor, or -1.
int PlayerIndexOf(Actor* actor) {
    // Without a game the answer is -1, so a result of 0 or more also proves that g_cindervale_game
    // is set; the hack code in Update relies on this.
    if (!actor || !g_cindervale_game) return -1;
    int n = g_cindervale_game->GetNumberOfPlayers();
    for (int i = 0; i < n; ++i) {
        GamePlayerRecord record = {};
        if (g_cindervale_game->GetPlayer(i, &record) && record.actor == actor) return i;
    }
    return -1;
}

bool IsPlayerActor(Actor* actor) {
    CindervaleAIState* s = actor ? actor->GetCindervaleState() : nullptr;
    // Either the state's own flag or a place in the game's player list is enough; an actor without
    // a state is never a player.
    return s && (s->player || PlayerIndexOf(actor) >= 0);
}

HumanoidAnimationState* HackAnimationOf(Actor* actor) {
    CindervaleAIState* s = actor ? actor->GetCindervaleState() : nullptr;
    // Null when the actor animates through some other kind of state; callers then skip the hack
    // animation and carry on.
    return s ? dynamic_cast<HumanoidAnimationState*>(s->animationState) : nullptr;
}

bool HasHackingTool() { return LoadoutModifiers::IsOn("HACKING_TOOL"); }

}  // namespace

// ---- Shared by the turrets ----

void TriggerTurretLinks(Actor* actor) {
    if (actor) CindervaleActorAI::SignalLinks(actor, actor->serial_number);
}

void DropSelfLinks(Actor* actor) {
    CindervaleAIState* s = actor ? actor->GetCindervaleState() : nullptr;
    if (!s) return;
    // Runs from the end so that a removal does not disturb the indices still to be visited.
    for (int i = s->linkedActors.Count() - 1; i >= 0; --i)
        if (s->linkedActors[i].GetPointer() == actor) s->linkedActors.RemoveAt(i);
}

// ---- Prototype ----

ActorAIAutoTurret::ActorAIAutoTurret() : CindervaleActorAI("AutoTurret") {}

ActorAIAutoTurret* ActorAIAutoTurret::Of(Actor* actor) {
    return actor ? dynamic_cast<ActorAIAutoTurret*>(actor->parameters.ai) : nullptr;
}

// Get keeps what it reads in the weapon type cache, so a later request for the launcher finds it
// without reading the file.
void ActorAIAutoTurret::PreloadAssets() { WeaponType::Get(kRocketLauncher); }

void ActorAIAutoTurret::CreateState(Actor* actor) {
    if (!actor) return;
    CindervaleActorAI::CreateState(actor);
    actor->flags = ACTOR_FLAG_FRIEND_OR_FOE | ACTOR_FLAG_SOLID | ACTOR_FLAG_COLLIDE_AGAINST_STATIC_EDGES;
    DeclareSavedBoolean(actor, "indestructible", false);
    // Created only when the base call left none, so an existing state is not leaked.
    if (!actor->aiState) actor->aiState = new AutoTurretState();
}

void ActorAIAutoTurret::DestroyState(Actor* actor) {
    if (!actor) return;
    CindervaleActorAI::DestroyState(actor);
    // Looked up after the base call, and cleared once deleted, so a repeated DestroyState finds
    // nothing to free.
    AutoTurretState* s = StateOf(actor);
    if (!s) return;
    delete s;
    actor->aiState = nullptr;
}

void ActorAIAutoTurret::OnGameStart(Actor* actor) {
    AutoTurretState* s = StateOf(actor);
    if (!s) return;
    // The calls below can end with the actor gone. The handle is tested after them, before the
    // actor or its state is touched again; the other methods that hold a handle follow the same
    // rule.
    ActorHandle self(actor);
    CindervaleActorAI::OnGameStart(actor);
    // The negated comparison also stops on NaN hit points. A turret that fails here gets no
    // action.
    if (!self.Get() || !(actor->hitPoints > 0.0f)) return;
    DropSelfLinks(actor);
    // All three beam points start at the muzzle, so the beam has no length until LaySight lays it.
    actor->GetMuzzlePosition(actor->weapon, s->laserStart);
    memcpy(s->laserEnd, s->laserStart, sizeof s->laserEnd);
    memcpy(s->laserHit, s->laserStart, sizeof s->laserHit);
    const float body = actor->transform.node.GetAngle();
    // From here on targetAngle is the mounting direction, not the angle to a target: the scan arc,
    // the sweep and the switched-off pose are all measured from it.
    actor->targetAngle = body;
    s->restAngle = body;
    s->targetMemory = 100.0f;
    actor->actionTimer = 0.0f;
    s->sightTimer = 0.0f;
    s->hackProgress = 0.0f;
    if (CindervaleActorAttributesData* a = CindervaleActorAttributesData::Of(actor))
        a->interaction_type = kInteractionTerminal;
    // The flags are rebuilt from nothing, so the indestructible bit has to be added after this
    // line.
    actor->flags = ACTOR_FLAG_FRIEND_OR_FOE | ACTOR_FLAG_SOLID | ACTOR_FLAG_COLLIDE_AGAINST_STATIC_EDGES;
    if (KeyBooleanOf(actor, "indestructible")) actor->flags |= ACTOR_FLAG_INDESTRUCTIBLE;
    if (KeyBooleanOf(actor, "disabled_at_start")) {
        // A turret disabled at start gets no action at all. Its stack stays empty until a finished
        // hack or the console_hacked command pushes one.
        s->hacked = 1;
        s->targetable = 0;
    } else {
        PushAction(actor, &wait_action);
    }
    // Update divides by this value, so the key goes through the sanitizing call first.
    s->hackTime = SanitizedHackTime(TurretKeyFloat(actor, "hack_time", 2.0f));
    UpdateActivationColorFade(actor, 1000.0f);
}

void ActorAIAutoTurret::OnUsedByActor(Actor* actor, Actor* user) {
    AutoTurretState* s = StateOf(actor);
    // One hack at a time: while the handle still names a hacker, other users are ignored.
    if (!s || !IsPlayerActor(user) || s->hacker.Get()) return;
    CindervaleActorAttributesData* a = CindervaleActorAttributesData::Of(actor);
    // A finished hack leaves the turret without interaction: it does not start again.
    if (a && a->interaction_type == kInteractionNone) return;
    if (a && a->hacker_required && !HasHackingTool()) return;
    s->hacking = 1;
    s->hacker.Set(user);
    s->hackProgress = 0.0f;
    VQ_Log(0, "AutoTurret %d: hack started by actor %d.", actor->reference_number, user->reference_number);
    if (HumanoidAnimationState* animation = HackAnimationOf(user)) animation->PlayHackAnimation();
}

void ActorAIAutoTurret::OnAction(Actor* actor, ActorActionEvent* event, float) {
    if (!event || event->actionId != GetActorActionId("use")) return;
    StageObject* user = event->actionObject.Get();
    // The kind test must come before the cast, because the event can carry a stage object that is
    // not an actor.
    if (user && user->kind == STAGE_OBJECT_ACTOR) OnUsedByActor(actor, static_cast<Actor*>(user));
}

void ActorAIAutoTurret::Update(Actor* actor, ActorControls* controls, float dt) {
    AutoTurretState* s = StateOf(actor);
    if (!s) return;
    ActorHandle self(actor);
    CindervaleActorAI::Update(actor, controls, dt);
    if (!self.Get()) return;
    AIActionStack::Update(actor, controls, dt);
    if (!self.Get()) return;
    UpdateActivationColorFade(actor, dt);
    // The attack action sets the fire bit during the stack update above, so this test has to
    // follow it. The links go off once, on the first shot asked for, and the flag is set before
    // the call so that a nested update cannot signal them again.
    if (!s->linksTriggered && controls && (controls->actionBits & ACTOR_ACTION_FIRE)) {
        s->linksTriggered = 1;
        TriggerTurretLinks(actor);
        if (!self.Get()) return;
    }
    if (s->hacking) {
        CindervaleActorAttributesData* a = CindervaleActorAttributesData::Of(actor);
        // Turrets that need no hacker run at speed 1; those that do run at 2 with the tool and
        // stand still without it. With a hackTime of 2 and steps of 0.1, speed 1 adds 0.05 a step
        // and takes about 2 seconds, speed 2 about 1.
        float speed = !(a && a->hacker_required) ? 1.0f : (HasHackingTool() ? 2.0f : 0.0f);
        // Only the hacker's own player decides whether the hack goes on.
        int player = PlayerIndexOf(s->hacker.Get());
        bool held = player >= 0 && g_cindervale_game->IsPlayerActionDown(player, CONTROL_USE);
        if (held) {
            s->hackProgress += speed * dt / s->hackTime;
            if (s->hackProgress > 1.0f) {
                FinishHacking(actor);
                if (!self.Get()) return;
            }
        } else {
            s->hacking = 0;
        }
        // Reached both when the key is released and when the hack finishes, since FinishHacking
        // clears the flag itself. Letting go therefore loses all progress.
        if (!s->hacking) {
            s->hackProgress = 0.0f;
            s->hacker.Clear();
        }
    }
    // Written last, so the hack progress replaces whatever the calls above left in the timer.
    actor->actionTimer = s->hackProgress;
}

void ActorAIAutoTurret::FinishHacking(Actor* actor) {
    AutoTurretState* s = StateOf(actor);
    Actor* hacker = s ? s->hacker.Get() : nullptr;
    // The hacker must still be a living player at this moment; otherwise nothing changes, not even
    // the hacking flag.
    if (!s || !AIHelpers::IsInUseAndAlive(hacker) || !IsPlayerActor(hacker)) return;
    // Cleared before the command is sent, so code run by the command already sees the hack as
    // over.
    s->hacking = 0;
    s->hackProgress = 0.0f;
    VQ_Log(0, "AutoTurret %d: hacked by actor %d; it fights for the players.", actor->reference_number,
           hacker->reference_number);
    ActorHandle self(actor);
    if (Stage* stage = TurretStageOf(actor))
        stage->SendActorCommand(hacker, "hacking_finished", (float)actor->serial_number, actor);
    if (!self.Get()) return;
    // The hacker is fetched from the handle again because the command may have removed that actor;
    // a null one is accepted here.
    if (HumanoidAnimationState* animation = HackAnimationOf(s->hacker.Get())) animation->StopHackAnimation();
    if (FriendGroup* converted = FriendGroup::Get("CONVERTED_ENEMIES")) actor->parameters.friend_group.Set(converted);
    // The stack is empty for a turret that was disabled at start. Closing leads on to waiting, so
    // this gets the cycle going.
    if (!AIActionStack::Top(actor)) PushAction(actor, &close_action);
    if (CindervaleActorAttributesData* a = CindervaleActorAttributesData::Of(actor)) {
        a->interaction_type = kInteractionNone;
        a->interaction_tip.Set("");
        const float glow[4] = {0.0f, 64.0f, 0.0f, 1.0f};
        memcpy(a->glow_color, glow, sizeof glow);
        memcpy(actor->modelInstance.glow_colour, glow, sizeof glow);
    }
    s->hacker.Clear();
}

void ActorAIAutoTurret::OnDeath(Actor* actor) {
    CindervaleActorAI::OnDeath(actor);
    if (AutoTurretState* s = StateOf(actor)) s->laserOn = 0;
}

void ActorAIAutoTurret::OnCommand(Actor* actor, const char* name, const char* value) {
    AutoTurretState* s = StateOf(actor);
    if (!s || !name) return;
    ActorHandle self(actor);
    CindervaleActorAI::OnCommand(actor, name, value);
    if (!self.Get()) return;
    if (strcmp(name, "hack") == 0) {
        // A toggle: a switched-off turret (hacked 1) gets hacked 0 with laser and targetable 1,
        // and a running one gets the reverse. On switching on, the sight is laid at once so the
        // beam does not show its old end points.
        uint8_t wasOff = s->hacked ? 1 : 0;
        s->hacked = wasOff ? 0 : 1;
        s->laserOn = wasOff;
        s->targetable = wasOff;
        if (!s->hacked) LaySight(actor);
    } else if (strcmp(name, "console_hacked") == 0) {
        if (FriendGroup* converted = FriendGroup::Get("CONVERTED_ENEMIES"))
            actor->parameters.friend_group.Set(converted);
        // Needed for a turret disabled at start, whose stack is still empty; a running action is
        // left to continue.
        if (!AIActionStack::Top(actor)) PushAction(actor, &wait_action);
        s->hacked = 0;
        s->targetable = 1;
    }
}

float ActorAIAutoTurret::TakeDamage(Actor* actor, Actor* attacker, int damageType, float amount) {
    AutoTurretState* s = StateOf(actor);
    // Explosions and melee hurt the turret in any state, and everything does while it is open. The
    // open flag is set from the first step of opening and dropped on the first step of closing, so
    // the shell does not wait for the animation.
    if (!s || damageType == DAMAGE_EXPLOSION || damageType == DAMAGE_MELEE || s->open)
        return CindervaleActorAI::TakeDamage(actor, attacker, damageType, amount);
    if (damageType != DAMAGE_PROJECTILE || !attacker) return 0.0f;
    // Closed, the shell stops projectiles but from behind.
    float p[3], q[3], u[2];
    actor->GetWorldPosition(p);
    attacker->GetWorldPosition(q);
    // The unit vector points from the attacker to the turret, so it agrees with the facing when
    // the attacker stands behind. For a turret at the origin facing along +x, an attacker at (-5,
    // 0) gives 1 and hurts it, one at (5, 0) gives -1 and does nothing. The limit 0.8 leaves a
    // cone of about 37 degrees to either side of straight behind.
    ActorAIHumanoid::Unit(p[0] - q[0], p[1] - q[1], u);
    const float facing = actor->transform.node.GetAngle();
    if (u[0] * cosf(facing) + u[1] * sinf(facing) > 0.8f)
        return CindervaleActorAI::TakeDamage(actor, attacker, damageType, amount);
    return 0.0f;
}

// Lays the beam along the facing and returns whatever actor the ray met, dead or friendly ones
// included; the caller has to filter it. The beam is shortened only for a living actor with a
// finite hit point and otherwise keeps its full reach.
Actor* ActorAIAutoTurret::LaySight(Actor* actor) {
    AutoTurretState* s = StateOf(actor);
    if (!s) return nullptr;
    actor->GetMuzzlePosition(actor->weapon, s->laserStart);
    const float facing = actor->transform.node.GetAngle();
    const float reach = std::isfinite(actor->parameters.aggro_radius) ? actor->parameters.aggro_radius : 0.0f;
    s->laserEnd[0] = s->laserStart[0] + reach * cosf(facing);
    s->laserEnd[1] = s->laserStart[1] + reach * sinf(facing);
    s->laserEnd[2] = s->laserStart[2];
    memcpy(s->laserHit, s->laserEnd, sizeof s->laserHit);
    Stage* stage = TurretStageOf(actor);
    if (!stage) return nullptr;
    // The turret's own body must not stop its sight.
    uint32_t solid = actor->flags & ACTOR_FLAG_SOLID;
    actor->flags &= ~(uint32_t)ACTOR_FLAG_SOLID;
    float point[3];
    Actor* hit = stage->RayCastHitPoint(s->laserStart, s->laserEnd, point, ACTOR_FLAG_SOLID);
    // Puts back only the bit that was saved, so a turret that was not solid stays that way. No
    // return may be added between clearing and restoring it.
    actor->flags |= solid;
    if (hit && AIHelpers::IsInUseAndAlive(hit) && std::isfinite(point[0]) && std::isfinite(point[1]) &&
        std::isfinite(point[2]))
        memcpy(s->laserHit, point, sizeof s->laserHit);
    return hit;
}

void ActorAIAutoTurret::Sweep(Actor* actor, bool slowed, float dt) {
    AutoTurretState* s = StateOf(actor);
    if (!s) return;
    const float body = actor->targetAngle;
    const float facing = actor->transform.node.GetAngle();
    // restAngle is the current goal of the sweep. Within 0.1 radians of it the goal jumps to the
    // other side, 60 degrees from the mounting direction: with body 0 it goes 0, pi/3, -pi/3, pi/3
    // and so on.
    if (fabsf(AIHelpers::WrappedAngleDifference(facing, s->restAngle)) < 0.1f)
        s->restAngle = s->restAngle <= body ? body + kPi / 3.0f : body - kPi / 3.0f;
    float factor = 1.0f;
    if (slowed) {
        float delta = fabsf(AIHelpers::WrappedAngleDifference(facing, body));
        // Slows the turn towards the ends of the sweep. At the centre the clamp gives 1 and the
        // factor is 1; at pi/3 it gives 0.25 and the factor is sin(pi/8), about 0.38. The lower
        // bound keeps the turret moving, so it still reaches its goal.
        factor = sinf(ClampFloat(1.0f - 2.25f / kPi * delta, 0.25f, 1.0f) * kPi * 0.5f);
    }
    TurnFacingTowards(actor, s->restAngle, factor * actor->parameters.turn_speed * dt);
}

// ---- Actions ----

namespace {
// Resuming clears the action timers and the reaction clock; the sight clock runs on.
void ResumeTurretAction(AIAction* action, Actor* actor) {
    // The qualified call reaches the base version; an ordinary virtual call would come straight
    // back through the overrides below.
    action->AIAction::Resume(actor);
    if (AutoTurretState* s = StateOf(actor)) s->reactionTimer = 0.0f;
}
}  // namespace

void AutoTurretWaitAction::Resume(Actor* actor) { ResumeTurretAction(this, actor); }
void AutoTurretOpenAction::Resume(Actor* actor) { ResumeTurretAction(this, actor); }
void AutoTurretAttackAction::Resume(Actor* actor) { ResumeTurretAction(this, actor); }
void AutoTurretCloseAction::Resume(Actor* actor) { ResumeTurretAction(this, actor); }

void AutoTurretWaitAction::Begin(Actor* actor) {
    AIAction::Begin(actor);
    AutoTurretState* s = StateOf(actor);
    if (!s) return;
    s->reactionTimer = 0.0f;
    s->laserOn = s->hacked ? 0 : 1;
    ActorAIAutoTurret::LaySight(actor);
}

void AutoTurretWaitAction::Update(Actor* actor, ActorControls*, AIActionResult* result, float dt) {
    AutoTurretState* s = StateOf(actor);
    if (!s) return;
    // Switched off, the turret turns back to its mounting direction and looks for nobody; it stays
    // in this action until the flag is cleared.
    if (s->hacked) {
        TurnFacingTowards(actor, actor->targetAngle, actor->parameters.turn_speed * dt);
        s->laserOn = 0;
        return;
    }
    ActorAIAutoTurret::Sweep(actor, true, dt);
    s->sightTimer += dt;
    s->reactionTimer += dt;
    Actor* candidate = nullptr;
    // Two searches on separate clocks: the beam finds what it touches, the scan what lies in the
    // arc. The scan is tried only when the beam gave no candidate in this step.
    if (s->sightTimer >= 0.03f) {
        s->sightTimer = 0.0f;
        Actor* hit = ActorAIAutoTurret::LaySight(actor);
        if (IsSightCandidate(actor, hit)) candidate = hit;
    }
    if (!candidate && s->reactionTimer > ReactionDelay(actor)) {
        s->reactionTimer = 0.0f;
        candidate = ScanForCandidate(actor);
    }
    // A candidate found while reloading is dropped, not remembered; a later search has to find it
    // again.
    if (!candidate || (actor->weapon && actor->weapon->reloading)) return;
    // Taking the target can fail, and then the turret simply goes on waiting.
    if (AIHelpers::TryTakeTarget(actor, candidate, false, 1)) {
        result->finished = 1;
        ActorAIAutoTurret* ai = ActorAIAutoTurret::Of(actor);
        result->next = ai ? &ai->open_action : nullptr;
    }
}

void AutoTurretOpenAction::Begin(Actor* actor) {
    AIAction::Begin(actor);
    if (AutoTurretState* s = StateOf(actor)) {
        s->laserOn = 0;
        s->reactionTimer = 0.0f;
    }
}

void AutoTurretOpenAction::Update(Actor* actor, ActorControls*, AIActionResult* result, float dt) {
    AutoTurretState* s = StateOf(actor);
    ActorAIAutoTurret* ai = ActorAIAutoTurret::Of(actor);
    if (!s || !ai) return;
    // openTime is how far the shell has opened. Closing counts the same value down, so a turret
    // that loses its target after 0.4 seconds of opening needs 0.4 seconds to close.
    s->openTime += dt;
    s->open = 1;
    const float length = OpeningLength(actor);
    Actor* target = LivingTarget(actor);
    if (s->openTime > length) {
        // Cut back to the length so that closing takes exactly as long as opening. This test
        // precedes the target test, so a fully opened turret enters the attack even without a
        // target, and the attack sends it on to close.
        s->openTime = length;
        result->finished = 1;
        result->next = &ai->attack_action;
        return;
    }
    if (!target || s->hacked) {
        result->finished = 1;
        result->next = &ai->close_action;
        return;
    }
    CindervaleActorAI::TurnTowardsTarget(actor, dt);
    s->sightTimer += dt;
    if (s->sightTimer > 0.05f) {
        s->sightTimer = 0.0f;
        s->seesTarget = CindervaleActorAI::CanSeeActor(actor, target, false, true, ACTOR_FLAG_SEETHROUGH, 0.0f);
        if (s->seesTarget) s->lastTargetAngle = AngleTo(actor, target);
    }
}

void AutoTurretAttackAction::Begin(Actor* actor) {
    AIAction::Begin(actor);
    AutoTurretState* s = StateOf(actor);
    if (!s) return;
    s->reactionTimer = 0.0f;
    s->laserOn = 0;
    // The target counts as seen until the first sight test, and the current facing stands in for
    // its last known angle.
    s->seesTarget = 1;
    s->lastTargetAngle = actor->transform.node.GetAngle();
}

void AutoTurretAttackAction::Update(Actor* actor, ActorControls* controls, AIActionResult* result, float dt) {
    AutoTurretState* s = StateOf(actor);
    ActorAIAutoTurret* ai = ActorAIAutoTurret::Of(actor);
    if (!s || !ai) return;
    Actor* target = LivingTarget(actor);
    Weapon* weapon = actor->weapon;
    if (!target)
        if (Actor* dead = actor->targetHandle.Get())
            VQ_Log(0, "AutoTurret %d: target %d is dead.", actor->reference_number, dead->reference_number);
    if (!weapon || !target) {
        AIHelpers::ClearTarget(actor);
        result->finished = 1;
        result->next = &ai->close_action;
        return;
    }
    // While empty the turret only asks for a reload: it neither turns nor fires, and the hacked
    // flag below is not looked at until the weapon has ammunition.
    if (weapon->IsEmpty()) {
        if (controls) controls->actionBits |= ACTOR_ACTION_RELOAD;
        return;
    }
    if (s->hacked) {
        result->finished = 1;
        result->next = &ai->close_action;
        return;
    }
    s->sightTimer += dt;
    if (s->sightTimer > 0.05f) {
        s->sightTimer = 0.0f;
        s->seesTarget = ai->CanSeeTarget(actor, target);
        if (s->seesTarget) s->lastTargetAngle = AngleTo(actor, target);
    }
    if (s->seesTarget) {
        CindervaleActorAI::TurnTowardsTarget(actor, dt);
    } else {
        // Out of sight, the turret sways by up to 0.06 radians around the last angle at which it
        // saw the target. The actor's random phase keeps turrets from swaying in step.
        float goal = s->lastTargetAngle + 0.06f * sinf(kTwoPi * actor->randomPhase + 5.0f * actor->clock);
        TurnFacingTowards(actor, goal, actor->parameters.turn_speed * dt);
    }
    float off = fabsf(AIHelpers::WrappedAngleDifference(actor->transform.node.GetAngle(), AngleTo(actor, target)));
    // The launcher must point within 2 degrees of the target, other weapons within 22.5.
    float limit = IsRocketLauncher(actor) ? 0.034906585f : kPi / 8.0f;
    // Only asks for the shot through the control bits; the turret's Update reads the same bit
    // afterwards to signal its links.
    if (weapon->CanFire() && s->seesTarget && off < limit && controls) controls->actionBits |= ACTOR_ACTION_FIRE;
}

void AutoTurretCloseAction::Begin(Actor* actor) {
    AIAction::Begin(actor);
    if (AutoTurretState* s = StateOf(actor)) {
        s->laserOn = 0;
        s->reactionTimer = 0.0f;
    }
}

void AutoTurretCloseAction::Update(Actor* actor, ActorControls*, AIActionResult* result, float dt) {
    AutoTurretState* s = StateOf(actor);
    ActorAIAutoTurret* ai = ActorAIAutoTurret::Of(actor);
    if (!s || !ai) return;
    // Sweeps at full turning speed while closing, without the easing used when waiting.
    ActorAIAutoTurret::Sweep(actor, false, dt);
    s->openTime -= dt;
    s->open = 0;
    // Only a fully closed turret goes back to waiting, so each opening starts from 0.
    if (s->openTime <= 0.0f) {
        s->openTime = 0.0f;
        result->finished = 1;
        result->next = &ai->wait_action;
    }
}
